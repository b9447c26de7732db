#pragma once
// Writes a rendered still as the program's JPEG: the picture at the highest quality, EXIF with
// make, model, software and date, the camera's maker note and, for a 2:1 panorama, the
// panorama XMP packet. The file is replaced in one atomic write, so a failure leaves any
// earlier still in place.
// Thread rule: no state; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace media {

class StillWriter {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailWrite = 30;
    static constexpr int kFailMemory = 31;

    struct Still {
        const uint8_t* bgra = nullptr;  // width x height, packed rows
        int width = 0;
        int height = 0;
        int cameraType = 0;
        bool imageAdjust = false;
    };

    // 0, or the failure code of "MyAVPlayerRecFail" (30 the file, 31 memory).
    static int write(const std::string& path, const Still& still);

    // The 84-byte maker note of a still.
    static std::vector<uint8_t> makerNote(int width, int height, bool imageAdjust, int cameraType);
    static std::string modelName(int cameraType);
    // The panorama XMP packet of a width x height still, as it stands in the file.
    static std::string panoramaPacket(int width, int height);
};

}  // namespace media
