#pragma once
// One packet the session sends, with the element bytes it carries: the requests' packets (app
// status, capture and recording, settings, profile, deleting files, the plain queries) and the
// session's answers to the camera (heartbeat, device name, notification); and what a request's
// acknowledgement code means as a result.
// Thread rule: a value built and sent on one thread. Not copied or moved: the packer points
// into the packet's own element bytes.

#include <cstdint>
#include <vector>

#include "camera/protocol/CPacketPacker.h"
#include "camera/protocol/ProtocolTypes.h"
#include "camera/protocol/QWFTypes.h"

class CRequestPacket {
public:
    // A packet without elements (a plain query by default).
    explicit CRequestPacket(uint32_t command, uint32_t code = SYN_REQUEST, uint32_t argument = 0);
    // A packet with one element.
    CRequestPacket(uint32_t command, uint32_t code, uint32_t argument, std::vector<uint8_t> element,
                   uint32_t elementType = 0);
    CRequestPacket(const CRequestPacket&) = delete;
    CRequestPacket& operator=(const CRequestPacket&) = delete;

    const CPacketPacker& packer() const { return packer_; }

    // The app-status request: the status word and its phase.
    static CRequestPacket AppStatus(uint32_t status, uint32_t phase);
    static CRequestPacket StillCapture();
    static CRequestPacket StartRec();
    static CRequestPacket StopRec();
    static CRequestPacket SetProfile(const _PrivateProfile_t& profile);
    static CRequestPacket GetProfile();
    // At most the delete element's room of indexes, closed by -1.
    static CRequestPacket DeleteFiles(const std::vector<int32_t>& indexes);
    static CRequestPacket HeartbeatAnswer();
    static CRequestPacket DeviceNameAnswer();
    static CRequestPacket NotifyAnswer(uint32_t command, uint32_t argument);

    // The request's result (WIFI_RESULT_…) for an acknowledgement code; ACK_MAX is a time-out.
    static int ResultOfCode(uint32_t code);

private:
    // Capture and recording: the action word and a zero.
    static CRequestPacket Action(uint32_t command, uint32_t action);

    const std::vector<uint8_t> element_;  // before packer_, which points into it
    CPacketPacker packer_;
};
