#pragma once
// The movie walker: reads the camera's user-data boxes and the stream facts (frame size, codec,
// audio, frame timing) box header by box header, seeking over everything else. Every box size is
// checked against its container and the file before it is used.
// Thread rule: one thread per object.

#include <cstdint>

#include "media/DvFileInfo.h"

namespace media {

class DvMp4Info : public DvFileInfo {
public:
    enum class Level { Movie, Track, Media, MediaInformation, SampleTable, UserData };

    int process() override;

protected:
    // The walk from position 0: "ftyp" first, then the first "moov".
    int main_chunk();
    // Walks the children of one container; 1 at its end, 0 when a header or size is bad.
    // cut: the file ends at start + length, inside this container's own box.
    int sub_chunk(uint64_t start, uint64_t length, Level level, bool cut = false);

private:
    // Acts on one child; false ends the container's walk (a failed numeric read in user data).
    bool visit(Level level, const char type[5], uint64_t payloadStart, uint64_t payloadLength);
    bool visitUserData(const char type[5], uint64_t payloadStart, uint64_t payloadLength);
    bool readPrefix(uint64_t payloadStart, uint64_t payloadLength, uint64_t wanted,
                    std::vector<uint8_t>& out);
    bool readWholePayload(const char* name, uint64_t payloadStart, uint64_t payloadLength,
                          uint64_t cap, OwnedBytes& out);
    bool readU32(uint64_t payloadStart, uint64_t payloadLength, uint32_t& out);
    bool readU16(uint64_t payloadStart, uint64_t payloadLength, uint16_t& out);
    bool readRational(uint64_t payloadStart, uint64_t payloadLength, dv_rational& out);
    void pairingCheck();

    uint64_t pendingTimeScale_ = 0;
    uint64_t pendingSampleDelta_ = 0;
};

}  // namespace media
