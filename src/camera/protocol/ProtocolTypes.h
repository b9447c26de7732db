#pragma once
// Wire constants and element records of the camera control protocol, with little-endian byte
// helpers. All multi-byte numbers on the wire are little-endian.
// Value types; no thread rule of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Command ids: 1001..1029 requests of the program, 2001/2002 requests of the camera,
// 3001..3004 camera notifications; 9999 also marks "no command awaited".
enum _net_control_cmd_ : uint32_t {
    CMD_SEND_APP_STATUS = 1001,
    CMD_GET_DSC_STATUS = 1002,
    CMD_SEND_DATE_TIME = 1003,
    CMD_GET_DSC_PARM = 1004,
    CMD_SET_DSC_PARM = 1005,
    CMD_GET_THUMBNAIL = 1006,
    CMD_CAPTURE = 1007,
    CMD_MOVIE_RECORD = 1008,
    CMD_LIVE_STREAM = 1009,
    CMD_PLAYBACK_MOVIE = 1010,
    CMD_DOWNLOAD_FILE = 1011,
    CMD_CANCEL_DOWNLOAD_FILE = 1012,
    CMD_DEL_FILE = 1013,
    CMD_TOUCH_FOCUS = 1014,
    CMD_SET_LENS = 1015,
    CMD_SET_DSC_CAP_OPERAT_MODE = 1016,
    CMD_NOTIFY_APP_SYSTEM_MSG = 1017,
    CMD_FORMAT_SD = 1018,
    CMD_RESET = 1019,
    CMD_GET_DSC_KEY = 1020,
    CMD_REGEN_THM_SCN = 1021,
    CMD_GET_PRIVATE_PROFILE = 1022,
    CMD_SET_PRIVATE_PROFILE = 1023,
    CMD_GET_NFC_AAR = 1024,
    CMD_SET_NFC_AAR = 1025,
    CMD_GET_VIDEO_ENC_ATTR = 1026,
    CMD_SET_VIDEO_ENC_ATTR = 1027,
    CMD_GET_UPDATE_FW_INFOR = 1029,
    CMD_GET_MOBILE_DEV_NAME = 2001,
    CMD_GET_MOBILE_HEARTBEAT = 2002,
    CMD_NOTIFY_DSC_PARA_CHANGE = 3001,
    CMD_NOTIFY_DSC_STATUS = 3002,
    CMD_NOTIFY_DSC_SYSTEM_MSG = 3003,
    CMD_NOTIFY_DSC_NFC_AAR = 3004,
    CMD_RESPONSE_ERROR = 9998,
    CMD_MAX = 9999,
};

enum SynAckCode : uint32_t {
    SYN_REQUEST = 0x80000001,
    SYN_HEARTBEAT = 0x80000002,
    SYN_NOTIFY = 0x80000003,
    ACK_RESPONSE = 0x80001001,
    ACK_SUCCESS = 0x80001002,
    ACK_BUSY = 0x80001003,
    ACK_FAIL = 0x80001004,
    ACK_ACTION = 0x80001005,
    ACK_NOT_SUPORT = 0x80001006,
    ACK_SESSION_OK = 0x80002001,
    ACK_SESSION_FAIL = 0x80002002,
    ACK_CAP_READY = 0x80003001,
    ACK_CAP_BUSY = 0x80003002,
    ACK_CAP_DISKFULL = 0x80003003,
    ACK_CAP_LENS_ERROR = 0x80003004,
    ACK_CAP_FINAL = 0x80003005,
    ACK_CAP_FAIL = 0x80003006,
    ACK_REC_READY = 0x80004001,
    ACK_REC_BUSY = 0x80004002,
    ACK_REC_DISKFULL = 0x80004003,
    ACK_REC_LENS_ERROR = 0x80004004,
    ACK_REC_FINAL = 0x80004005,
    ACK_REC_FAIL = 0x80004006,
    ACK_LENS_OK = 0x80005001,
    ACK_LENS_BUSY = 0x80005002,
    ACK_LENS_FAIL = 0x80005003,
    ACK_LENS_PARKING = 0x80005004,
    ACK_LENS_UNSUPPORT = 0x80005005,
    ACK_LENS_REINSTALL = 0x80005006,
    ACK_LENS_ERROR = 0x80005007,
    ACK_DISK_PROTECT = 0x80006001,
    ACK_DISK_FULL = 0x80006002,
    ACK_NAND_FULL = 0x80006003,
    ACK_MAX_FOLDER = 0x80006004,
    ACK_BATTERY_END_LEVEL = 0x80006005,
    ACK_FLASH_NOT_READY = 0x80006006,
    ACK_MAX = 0x8f000001,
};

namespace wire {

inline constexpr size_t kHeaderSize = 64;
inline constexpr size_t kDescriptorSize = 24;
inline constexpr size_t kEndMarkerSize = 8;
inline constexpr uint8_t kEndMarker[kEndMarkerSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
// Limits on what the camera may announce; the largest real answer is a few kilobytes.
inline constexpr uint32_t kMaxElementCount = 64;
inline constexpr uint32_t kMaxPayloadBytes = 1u << 20;

inline uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t s32(const uint8_t* p) {
    return static_cast<int32_t>(u32(p));
}
inline uint64_t u64(const uint8_t* p) {
    return static_cast<uint64_t>(u32(p)) | static_cast<uint64_t>(u32(p + 4)) << 32;
}
inline void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline void put64(uint8_t* p, uint64_t v) {
    put32(p, static_cast<uint32_t>(v));
    put32(p + 4, static_cast<uint32_t>(v >> 32));
}
// Copies text into a fixed field, always leaving room for its terminating NUL.
inline void putText(uint8_t* field, size_t fieldSize, const char* text, size_t textCapacity) {
    if (text == nullptr || fieldSize == 0) {
        return;
    }
    const size_t n = strnlen(text, textCapacity < fieldSize - 1 ? textCapacity : fieldSize - 1);
    std::memcpy(field, text, n);
}
// Reads a fixed text field into out (outSize bytes, NUL-terminated, truncated when needed).
inline void getText(const uint8_t* field, size_t fieldSize, char* out, size_t outSize) {
    if (outSize == 0) {
        return;
    }
    size_t n = strnlen(reinterpret_cast<const char*>(field), fieldSize);
    if (n > outSize - 1) {
        n = outSize - 1;
    }
    std::memcpy(out, field, n);
    std::memset(out + n, 0, outSize - n);
}

}  // namespace wire

// The 64-byte packet header (the reserved words are always zero).
struct _packet_header_t_ {
    uint32_t version = 0;
    uint32_t payloadLength = 0;
    uint32_t command = 0;
    uint32_t code = 0;
    uint32_t argument = 0;
    uint32_t one = 1;
    uint32_t zero = 0;
    uint32_t elementCount = 0;

    static _packet_header_t_ Decode(const uint8_t* bytes);  // 64 bytes
    void Encode(uint8_t* bytes) const;                      // 64 bytes
};

// One 24-byte element descriptor.
struct _packet_element_info_t_ {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t type = 0;

    static _packet_element_info_t_ Decode(const uint8_t* bytes);
};

// Camera status element (224 bytes on the wire).
struct _dsc_status_t_ {
    static constexpr size_t kSize = 224;
    char version[16] = {};
    uint32_t opMode = 0, netStat = 0, battery = 0, battStat = 0;
    uint32_t remMov = 0, remCap = 0, flash = 0, storage = 0;
    int32_t epOp = 0;
    uint32_t lvType = 0;
    uint64_t lvMovSize = 0;
    int32_t totalRec = 0;
    int32_t acc[3] = {};
    int32_t angle[3] = {};

    static _dsc_status_t_ Decode(const uint8_t* bytes);  // kSize bytes
};

struct live_status_t {
    static constexpr size_t kSize = 32;
    uint32_t type = 0;
    uint64_t movSize = 0;

    static live_status_t Decode(const uint8_t* bytes);
};

struct _dynamic_key_t_ {
    static constexpr size_t kSize = 80;
    uint8_t bytes[kSize] = {};
};

struct _private_profile_t_ {
    static constexpr size_t kSize = 228;
    char ssid[33] = {};
    char pwd[65] = {};
    int32_t pwsv = 0;
    int32_t cmdType = 0;

    static _private_profile_t_ Decode(const uint8_t* bytes);
    std::vector<uint8_t> Encode() const;
};

struct _update_fw_infor_t_ {
    static constexpr size_t kSize = 24;
    char version[17] = {};
    uint64_t freeSpace = 0;

    static _update_fw_infor_t_ Decode(const uint8_t* bytes);
};

struct _notify_t_ {
    static constexpr size_t kSize = 8;
    uint32_t para = 0;
    uint32_t msg = 0;

    static _notify_t_ Decode(const uint8_t* bytes);
};

// All camera settings: the reported element type, then one section per element type 1..29 and
// the output-format section (type 35), each laid out like that type's element.
class wifi_info {
public:
    static constexpr uint32_t kOutputFormatType = 35;

    wifi_info() { clear(); }
    void clear();

    // Section size of an element type; 0 for types the program does not keep.
    static size_t SectionSize(uint32_t type);
    static const char* SectionName(uint32_t type);

    // Copies one element into its section: at most the section's size, the rest zero.
    // False for an unknown type (nothing changes).
    bool Apply(uint32_t type, const uint8_t* data, size_t length);

    uint8_t* section(uint32_t type);
    const uint8_t* section(uint32_t type) const;
    uint32_t u32(uint32_t type, size_t offset) const;
    uint64_t u64(uint32_t type, size_t offset) const;
    void set32(uint32_t type, size_t offset, uint32_t value);
    void set64(uint32_t type, size_t offset, uint64_t value);

    uint64_t ID = 0;

private:
    static size_t SectionOffset(uint32_t type);
    static constexpr size_t kTotalBytes = 1544;
    std::array<uint8_t, kTotalBytes> bytes_{};
};

// Diagnostic names; an unknown value gives "unknown:%08lX" in a buffer the next unknown value
// of the same table overwrites.
const char* GetCmdIdName(uint32_t id);
const char* GetSynAckName(uint32_t code);

// "major.minor.patch" to major << 24 + minor << 16 + patch; -1 when absent or malformed.
long getProtocolVersion(const char* text);
