/*
 * Converts the camera's binary records to and from structs at fixed offsets, and keeps the
 * camera's settings as one byte block cut into typed sections. The section table drives that
 * block: sizes and offsets are derived from it, and the accessors check type and bounds through it
 * before touching bytes. The record decoders, in contrast, check no lengths, so their callers must
 * supply complete records. The rest maps command and code numbers to names for display and packs a
 * version text into one number.
 */
#include "camera/protocol/ProtocolTypes.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Log.h"

// Reads eight consecutive 32-bit words, so b must hold at least 32 bytes.
_packet_header_t_ _packet_header_t_::Decode(const uint8_t* b) {
    _packet_header_t_ h;
    h.version = wire::u32(b);
    h.payloadLength = wire::u32(b + 4);
    h.command = wire::u32(b + 8);
    h.code = wire::u32(b + 12);
    h.argument = wire::u32(b + 16);
    h.one = wire::u32(b + 20);
    h.zero = wire::u32(b + 24);
    h.elementCount = wire::u32(b + 28);
    return h;
}

// The caller's buffer must hold wire::kHeaderSize bytes, because the whole header is cleared
// before the words are written. Keep the offsets in step with Decode.
void _packet_header_t_::Encode(uint8_t* b) const {
    std::memset(b, 0, wire::kHeaderSize);
    wire::put32(b, version);
    wire::put32(b + 4, payloadLength);
    wire::put32(b + 8, command);
    wire::put32(b + 12, code);
    wire::put32(b + 16, argument);
    wire::put32(b + 20, one);
    wire::put32(b + 24, zero);
    wire::put32(b + 28, elementCount);
}

_packet_element_info_t_ _packet_element_info_t_::Decode(const uint8_t* b) {
    _packet_element_info_t_ d;
    d.offset = wire::u32(b);
    d.length = wire::u32(b + 4);
    d.type = wire::u32(b + 8);
    return d;
}

// Reads up to byte 116, so b must hold at least that many. The bytes at 52, 60 and 72 to 87 are
// skipped and their content is not kept.
_dsc_status_t_ _dsc_status_t_::Decode(const uint8_t* b) {
    _dsc_status_t_ s;
    // Copied as raw bytes; no terminating NUL is added here.
    std::memcpy(s.version, b, sizeof s.version);
    s.opMode = wire::u32(b + 16);
    s.netStat = wire::u32(b + 20);
    s.battery = wire::u32(b + 24);
    s.battStat = wire::u32(b + 28);
    s.remMov = wire::u32(b + 32);
    s.remCap = wire::u32(b + 36);
    s.flash = wire::u32(b + 40);
    s.storage = wire::u32(b + 44);
    s.epOp = wire::s32(b + 48);
    s.lvType = wire::u32(b + 56);
    s.lvMovSize = wire::u64(b + 64);
    s.totalRec = wire::s32(b + 88);
    for (int i = 0; i < 3; ++i) {
        // Two groups of three words, not interleaved: acc at 92, 96 and 100, angle at 104, 108 and
        // 112.
        s.acc[i] = wire::s32(b + 92 + 4 * i);
        s.angle[i] = wire::s32(b + 104 + 4 * i);
    }
    return s;
}

live_status_t live_status_t::Decode(const uint8_t* b) {
    live_status_t s;
    s.type = wire::u32(b);
    // The 64-bit value starts at 8, not right after the type; the four bytes between are ignored.
    s.movSize = wire::u64(b + 8);
    return s;
}

_private_profile_t_ _private_profile_t_::Decode(const uint8_t* b) {
    _private_profile_t_ p;
    wire::getText(b, 32, p.ssid, sizeof p.ssid);
    wire::getText(b + 32, 64, p.pwd, sizeof p.pwd);
    p.pwsv = wire::s32(b + 96);
    p.cmdType = wire::s32(b + 160);
    return p;
}

// Starts from zeros, so the gap between pwsv and cmdType (bytes 100 to 159) is sent as zero.
// Decode does not keep those bytes, so a profile that is read and sent back loses whatever they
// held.
std::vector<uint8_t> _private_profile_t_::Encode() const {
    std::vector<uint8_t> out(kSize, 0);
    wire::putText(out.data(), 32, ssid, sizeof ssid);
    wire::putText(out.data() + 32, 64, pwd, sizeof pwd);
    wire::put32(out.data() + 96, static_cast<uint32_t>(pwsv));
    wire::put32(out.data() + 160, static_cast<uint32_t>(cmdType));
    return out;
}

_update_fw_infor_t_ _update_fw_infor_t_::Decode(const uint8_t* b) {
    _update_fw_infor_t_ f;
    wire::getText(b, 16, f.version, sizeof f.version);
    f.freeSpace = wire::u64(b + 16);
    return f;
}

_notify_t_ _notify_t_::Decode(const uint8_t* b) {
    _notify_t_ n;
    n.para = wire::u32(b);
    n.msg = wire::u32(b + 4);
    return n;
}

namespace {

struct Section {
    uint32_t type;
    size_t size;
    const char* name;
};

// The order here fixes where each section lies in the block: type 3 starts at 144 + 88 = 232.
// Types 30 to 34 have no section, so a type number cannot serve as an index.
constexpr Section kSections[] = {
    {1, 144, "EV"},         {2, 88, "ISO"},        {3, 288, "SV"},
    {4, 288, "AV"},         {5, 40, ""},           {6, 88, "PCAP"},
    {7, 88, "TL"},          {8, 32, "WB"},         {9, 32, "Flash"},
    {10, 32, "CapSize"},    {11, 48, "MovSize"},   {12, 32, "ImgQ"},
    {13, 32, "FOV"},        {14, 48, "ColFilter"}, {15, 48, "SCN"},
    {16, 32, "CapMode"},    {17, 32, "SelfCap"},   {18, 32, "CapOpMode"},
    {19, 4, "blink"},       {20, 4, "ascn"},       {21, 4, "cs_aspectratio"},
    {22, 4, "face_detect"}, {23, 4, "save_raw"},   {24, 4, "animal_cap"},
    {25, 4, "burst_cap"},   {26, 48, "loopRec"},   {27, 4, "motDet"},
    {28, 4, "unfold"},      {29, 4, "gSensor"},    {35, 32, "OutputFormat"},
};

constexpr size_t totalSectionBytes() {
    size_t total = 0;
    for (const Section& s : kSections) {
        total += s.size;
    }
    return total;
}

const Section* findSection(uint32_t type) {
    for (const Section& s : kSections) {
        if (s.type == type) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

// Catches a changed size or a dropped row at compile time, but not two swapped rows.
static_assert(totalSectionBytes() == 1544, "wifi_info sections");

void wifi_info::clear() {
    ID = 0;
    bytes_.fill(0);
}

// 0 means an unknown type. Apply and section() rely on this, so no row may have size 0.
size_t wifi_info::SectionSize(uint32_t type) {
    const Section* s = findSection(type);
    return s != nullptr ? s->size : 0;
}

const char* wifi_info::SectionName(uint32_t type) {
    const Section* s = findSection(type);
    return s != nullptr ? s->name : "";
}

size_t wifi_info::SectionOffset(uint32_t type) {
    size_t offset = 0;
    for (const Section& s : kSections) {
        if (s.type == type) {
            return offset;
        }
        offset += s.size;
    }
    // Not a usable position: callers must rule out unknown types through SectionSize first, as
    // Apply and section() do.
    return kTotalBytes;
}

// Replaces the whole section whatever the length. For type 8 (32 bytes), 12 bytes of data are
// copied and the other 20 cleared; of 40 bytes, only the first 32 are taken. An unknown type
// changes nothing and returns false.
bool wifi_info::Apply(uint32_t type, const uint8_t* data, size_t length) {
    const size_t size = SectionSize(type);
    if (size == 0) {
        return false;
    }
    uint8_t* dst = bytes_.data() + SectionOffset(type);
    const size_t n = length < size ? length : size;
    // With length 0, data may be null, which memcpy does not allow even for zero bytes; the
    // section is then just cleared.
    if (n > 0) {
        std::memcpy(dst, data, n);
    }
    std::memset(dst + n, 0, size - n);
    return true;
}

uint8_t* wifi_info::section(uint32_t type) {
    return SectionSize(type) == 0 ? nullptr : bytes_.data() + SectionOffset(type);
}

const uint8_t* wifi_info::section(uint32_t type) const {
    return SectionSize(type) == 0 ? nullptr : bytes_.data() + SectionOffset(type);
}

// An unknown type or a read past the section's end gives 0, which the caller cannot tell from a
// stored 0. In the 4-byte section 25, offset 0 is readable and offset 4 yields 0.
uint32_t wifi_info::u32(uint32_t type, size_t offset) const {
    const uint8_t* s = section(type);
    return s != nullptr && offset + 4 <= SectionSize(type) ? wire::u32(s + offset) : 0;
}

uint64_t wifi_info::u64(uint32_t type, size_t offset) const {
    const uint8_t* s = section(type);
    return s != nullptr && offset + 8 <= SectionSize(type) ? wire::u64(s + offset) : 0;
}

// A write that does not fit entirely in its section is dropped without notice, so it can never
// spill into the next section.
void wifi_info::set32(uint32_t type, size_t offset, uint32_t value) {
    uint8_t* s = section(type);
    if (s != nullptr && offset + 4 <= SectionSize(type)) {
        wire::put32(s + offset, value);
    }
}

void wifi_info::set64(uint32_t type, size_t offset, uint64_t value) {
    uint8_t* s = section(type);
    if (s != nullptr && offset + 8 <= SectionSize(type)) {
        wire::put64(s + offset, value);
    }
}

namespace {

struct Name {
    uint32_t value;
    const char* name;
};

constexpr Name kCmdNames[] = {
    {1001, "SEND_APP_STATUS"},
    {1002, "GET_DSC_STATUS"},
    {1003, "SEND_DATE_TIME"},
    {1004, "GET_DSC_PARM"},
    {1005, "SET_DSC_PARM"},
    {1006, "GET_THUMBNAIL"},
    {1007, "CAPTURE"},
    {1008, "MOVIE_RECORD"},
    {1009, "LIVE_STREAM"},
    {1010, "PLAYBACK_MOVIE"},
    {1011, "DOWNLOAD_FILE"},
    {1012, "CANCEL_DOWNLOAD_FILE"},
    {1013, "DEL_FILE"},
    {1014, "TOUCH_FOCUS"},
    {1015, "SET_LENS"},
    {1016, "SET_DSC_CAP_OPERAT_MODE"},
    {1017, "NOTIFY_APP_SYSTEM_MSG"},
    {1018, "FORMAT_SD"},
    {1019, "RESET"},
    {1020, "GET_DSC_KEY"},
    {1021, "REGEN_THM_SCN"},
    {1022, "GET_PRIVATE_PROFILE"},
    {1023, "SET_PRIVATE_PROFILE"},
    {1024, "GET_NFC_AAR"},
    {1025, "SET_NFC_AAR"},
    {1026, "GET_VIDEO_ENC_ATTR"},
    {1027, "SET_VIDEO_ENC_ATTR"},
    {1029, "GET_UPDATE_FW_INFOR"},
    {2001, "GET_MOBILE_DEV_NAME"},
    {2002, "GET_MOBILE_HEARTBEAT"},
    {3001, "NOTIFY_DSC_PARA_CHANGE"},
    {3002, "NOTIFY_DSC_STATUS"},
    {3003, "NOTIFY_DSC_SYSTEM_MSG"},
    {3004, "NOTIFY_DSC_NFC_AAR"},
    {9998, "RESPONSE_ERROR"},
    {9999, "MAX"},
};

constexpr Name kCodeNames[] = {
    {0x80000001, "SYN_REQUEST"},
    {0x80000002, "SYN_HEARTBEAT"},
    {0x80000003, "SYN_NOTIFY"},
    {0x80001001, "ACK_RESPONSE"},
    {0x80001002, "ACK_SUCCESS"},
    {0x80001003, "ACK_BUSY"},
    {0x80001004, "ACK_FAIL"},
    {0x80001005, "ACK_ACTION"},
    {0x80001006, "ACK_NOT_SUPORT"},
    {0x80002001, "ACK_SESSION_OK"},
    {0x80002002, "ACK_SESSION_FAIL"},
    {0x80003001, "ACK_CAP_READY"},
    {0x80003002, "ACK_CAP_BUSY"},
    {0x80003003, "ACK_CAP_DISKFULL"},
    {0x80003004, "ACK_CAP_LENS_ERROR"},
    {0x80003005, "ACK_CAP_FINAL"},
    {0x80003006, "ACK_CAP_FAIL"},
    {0x80004001, "ACK_REC_READY"},
    {0x80004002, "ACK_REC_BUSY"},
    {0x80004003, "ACK_REC_DISKFULL"},
    {0x80004004, "ACK_REC_LENS_ERROR"},
    {0x80004005, "ACK_REC_FINAL"},
    {0x80004006, "ACK_REC_FAIL"},
    {0x80005001, "ACK_LENS_OK"},
    {0x80005002, "ACK_LENS_BUSY"},
    {0x80005003, "ACK_LENS_FAIL"},
    {0x80005004, "ACK_LENS_PARKING"},
    {0x80005005, "ACK_LENS_UNSUPPORT"},
    {0x80005006, "ACK_LENS_REINSTALL"},
    {0x80005007, "ACK_LENS_ERROR"},
    {0x80006001, "ACK_DISK_PROTECT"},
    {0x80006002, "ACK_DISK_FULL"},
    {0x80006003, "ACK_NAND_FULL"},
    {0x80006004, "ACK_MAX_FOLDER"},
    {0x80006005, "ACK_BATTERY_END_LEVEL"},
    {0x80006006, "ACK_FLASH_NOT_READY"},
    {0x8f000001, "ACK_MAX"},
};

// Returns either a literal from the table or the caller's buffer, so that buffer must outlive the
// use of the result. 1028, which is not in the command table, becomes "unknown:00000404".
template <size_t N>
const char* lookup(const Name (&table)[N], uint32_t value, char* unknown, size_t unknownSize) {
    for (const Name& n : table) {
        if (n.value == value) {
            return n.name;
        }
    }
    std::snprintf(unknown, unknownSize, "unknown:%08lX", static_cast<unsigned long>(value));
    return unknown;
}

}  // namespace

// The text for an unknown id lasts until this thread looks up another unknown id; copy it to keep
// it longer.
const char* GetCmdIdName(uint32_t id) {
    // One buffer per table and thread, so that two threads never tear each other's text.
    thread_local char unknown[32];
    return lookup(kCmdNames, id, unknown, sizeof unknown);
}

// Can be used together with GetCmdIdName in one log call, since the buffers differ. Two unknown
// codes in the same call would show the same text.
const char* GetSynAckName(uint32_t code) {
    thread_local char unknown[32];
    return lookup(kCodeNames, code, unknown, sizeof unknown);
}

// Packs "1.2.3" into 0x01020003, so results compare in version order as long as minor stays below
// 256 and patch below 65536. Null or fewer than two dots gives -1.
long getProtocolVersion(const char* text) {
    if (text == nullptr) {
        platform::Log::line("No protocol version");
        return -1;
    }
    const char* dot1 = std::strchr(text, '.');
    if (dot1 == nullptr) {
        return -1;
    }
    const char* dot2 = std::strchr(dot1 + 1, '.');
    if (dot2 == nullptr) {
        return -1;
    }
    // strtol stops at the first non-digit, so each part ends at its dot and text after the patch
    // number is ignored. A part without digits counts as 0 and is not reported as an error.
    const long major = std::strtol(text, nullptr, 10);
    const long minor = std::strtol(dot1 + 1, nullptr, 10);
    const long patch = std::strtol(dot2 + 1, nullptr, 10);
    return (major << 24) + (minor << 16) + patch;
}
