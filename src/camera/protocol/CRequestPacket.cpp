/*
 * Builds the session's outgoing packets. Each factory encodes its element bytes, if it has any,
 * and returns a CRequestPacket that owns them, while its packer_ keeps only a pointer; the packet
 * must therefore outlive the send, which reads packer(). ResultOfCode goes the other way and folds
 * acknowledgement codes into WIFI_RESULT values.
 */
#include "camera/protocol/CRequestPacket.h"

#include "camera/protocol/CSessionElements.h"

namespace {

// The delete element's size: 53 indexes and the closing -1.
constexpr size_t kDeleteElementBytes = 216;

}  // namespace

CRequestPacket::CRequestPacket(uint32_t command, uint32_t code, uint32_t argument)
    : packer_(command, code, argument) {}

// The bytes are moved into element_ first and AddBuf is given the member's data, not the
// parameter's, which would be gone after the call. A factory's return value is built in place, so
// the pointer stays valid though the class cannot be moved.
CRequestPacket::CRequestPacket(uint32_t command, uint32_t code, uint32_t argument,
                               std::vector<uint8_t> element, uint32_t elementType)
    : element_(std::move(element)), packer_(command, code, argument) {
    packer_.AddBuf(element_.data(), static_cast<uint32_t>(element_.size()), elementType);
}

CRequestPacket CRequestPacket::AppStatus(uint32_t status, uint32_t phase) {
    return CRequestPacket(CMD_SEND_APP_STATUS, SYN_REQUEST, 0,
                          CSessionElements::AppStatusElement(status, phase));
}

// The element is two 32-bit words: action 2 starts a capture or recording and 3 stops a recording.
CRequestPacket CRequestPacket::Action(uint32_t command, uint32_t action) {
    std::vector<uint8_t> e(8, 0);
    wire::put32(e.data(), action);
    wire::put32(e.data() + 4, 0);
    return CRequestPacket(command, SYN_REQUEST, 0, std::move(e));
}

CRequestPacket CRequestPacket::StillCapture() {
    return Action(CMD_CAPTURE, 2);
}

CRequestPacket CRequestPacket::StartRec() {
    return Action(CMD_MOVIE_RECORD, 2);
}

CRequestPacket CRequestPacket::StopRec() {
    return Action(CMD_MOVIE_RECORD, 3);
}

CRequestPacket CRequestPacket::SetProfile(const _PrivateProfile_t& profile) {
    _private_profile_t_ p;
    wire::getText(reinterpret_cast<const uint8_t*>(profile.ssid), sizeof profile.ssid, p.ssid,
                  sizeof p.ssid);
    wire::getText(reinterpret_cast<const uint8_t*>(profile.password), sizeof profile.password,
                  p.pwd, sizeof p.pwd);
    p.pwsv = CSessionElements::PowerSaveSeconds(profile.powerSave);
    // cmdType is 2 in the packet that sets the profile and 1 in the one that asks for it.
    p.cmdType = 2;
    return CRequestPacket(CMD_SET_PRIVATE_PROFILE, SYN_REQUEST, 0, p.Encode());
}

CRequestPacket CRequestPacket::GetProfile() {
    _private_profile_t_ p;
    p.cmdType = 1;
    return CRequestPacket(CMD_GET_PRIVATE_PROFILE, SYN_REQUEST, 0, p.Encode());
}

CRequestPacket CRequestPacket::DeleteFiles(const std::vector<int32_t>& indexes) {
    std::vector<uint8_t> e(kDeleteElementBytes, 0);
    size_t i = 0;
    // Stops with one 4-byte slot left for the closing -1: at i = 52 the test is 212 < 216, at i =
    // 53 it is 216 < 216 and fails. Indexes after the 53rd are not sent; an empty list gives -1 in
    // the first slot.
    for (; i < indexes.size() && 4 * (i + 1) < kDeleteElementBytes; ++i) {
        wire::put32(e.data() + 4 * i, static_cast<uint32_t>(indexes[i]));
    }
    wire::put32(e.data() + 4 * i, 0xFFFFFFFFu);
    return CRequestPacket(CMD_DEL_FILE, SYN_REQUEST, 1, std::move(e));
}

CRequestPacket CRequestPacket::HeartbeatAnswer() {
    return CRequestPacket(CMD_GET_MOBILE_HEARTBEAT, ACK_RESPONSE, 0);
}

CRequestPacket CRequestPacket::DeviceNameAnswer() {
    return CRequestPacket(CMD_GET_MOBILE_DEV_NAME, ACK_SUCCESS, 0,
                          CSessionElements::DeviceNameElement());
}

CRequestPacket CRequestPacket::NotifyAnswer(uint32_t command, uint32_t argument) {
    return CRequestPacket(command, ACK_RESPONSE, argument);
}

// Several codes share one result. A code not listed gives WIFI_RESULT_OTHER, so an unknown answer
// is not taken for success.
int CRequestPacket::ResultOfCode(uint32_t code) {
    switch (code) {
        case ACK_SUCCESS:
        case ACK_ACTION:
        case ACK_SESSION_OK:
        case ACK_CAP_READY:
        case ACK_REC_READY:
        case ACK_CAP_FINAL:
        case ACK_REC_FINAL:
            return WIFI_RESULT_SUCCESS;
        case ACK_FAIL:
        case ACK_SESSION_FAIL:
        case ACK_CAP_FAIL:
        case ACK_REC_FAIL:
            return WIFI_RESULT_FAIL;
        case ACK_BUSY:
        case ACK_CAP_BUSY:
        case ACK_REC_BUSY:
            return WIFI_RESULT_BUSY;
        case ACK_NOT_SUPORT:
            return WIFI_RESULT_NOT_SUPPORTED;
        case ACK_CAP_DISKFULL:
        case ACK_REC_DISKFULL:
        case ACK_DISK_FULL:
        case ACK_NAND_FULL:
            return WIFI_RESULT_STORAGE_FULL;
        case ACK_DISK_PROTECT:
            return WIFI_RESULT_CARD_PROTECTED;
        case ACK_MAX_FOLDER:
            return WIFI_RESULT_FOLDER_LIMIT;
        case ACK_BATTERY_END_LEVEL:
            return WIFI_RESULT_BATTERY_LOW;
        case ACK_MAX:
            return WIFI_RESULT_TIMEOUT;
        default:
            return WIFI_RESULT_OTHER;
    }
}
