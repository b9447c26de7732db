/*
 * Turns a parameter notification into a notify record plus the settings it carries, and logs such
 * a pair. GetDscNotify takes the notify words from the front of the body and passes the rest to
 * ApplyElements, inherited from the base class. The para word becomes info's ID, which Dump later
 * uses to choose the sections to print.
 */
#include "camera/protocol/CNotifyDscParaChgParser.h"

#include <vector>

#include "camera/protocol/CPacketParser.h"
#include "platform/Log.h"

bool CNotifyDscParaChgParser::GetDscNotify(const uint8_t* packet, size_t size, _notify_t_* notify,
                                           wifi_info* info) {
    if (notify == nullptr || info == nullptr) {
        return false;
    }
    *notify = _notify_t_{};
    info->clear();
    _packet_header_t_ header;
    std::vector<_packet_element_info_t_> descriptors;
    const uint8_t* body = CPacketParser::GetBody(packet, size, &header, &descriptors);
    if (body == nullptr || header.command != CMD_NOTIFY_DSC_PARA_CHANGE) {
        return false;
    }
    if (header.elementCount != 2 && header.elementCount != 39) {
        return false;
    }
    // Must come before the decode and the subtraction below: the lengths are unsigned, so a
    // shorter payload would wrap to a huge remaining length.
    if (header.payloadLength < _notify_t_::kSize) {
        platform::Log::format("parameter notification rejected: %u bytes", header.payloadLength);
        return false;
    }
    *notify = _notify_t_::Decode(body);
    info->ID = notify->para;
    // The setting descriptors count from just after the notify words.
    const size_t count = header.elementCount == 2 ? 1 : 39;
    if (!ApplyElements(body + _notify_t_::kSize, header.payloadLength - _notify_t_::kSize,
                       descriptors, count, info)) {
        *notify = _notify_t_{};
        // Both outputs are cleared again, so a caller never sees notify words or an ID from a
        // packet whose settings were refused.
        info->clear();
        return false;
    }
    return true;
}

namespace {

// A list section holds the current value at byte 0, the entry count at 4 and four-byte entries
// from 8, so entry 2 is at 16.
void dumpList(const wifi_info& info, uint32_t type, size_t capacity) {
    const int32_t count = static_cast<int32_t>(info.u32(type, 4));
    platform::Log::format("%s val:0x%08X ct:%d\r\n", wifi_info::SectionName(type),
                          info.u32(type, 0), count);
    const size_t shown = count < 0 ? 0 : static_cast<size_t>(count);
    // The count comes from the section itself, so capacity also bounds the loop: with 34, the last
    // entry read is at 8 + 4 * 33 = 140. A negative count prints no entries.
    for (size_t i = 0; i < shown && i < capacity; ++i) {
        platform::Log::format("[%d]%d\r\n", static_cast<int>(i),
                              static_cast<int32_t>(info.u32(type, 8 + 4 * i)));
    }
}

void dumpBits32(const wifi_info& info, uint32_t type) {
    platform::Log::format("%s ava:0x%08X vis:0x%08X val:0x%08X\r\n", wifi_info::SectionName(type),
                          info.u32(type, 0), info.u32(type, 4), info.u32(type, 8));
}

// Same three fields as dumpBits32, but eight bytes each, at 0, 8 and 16. They print as signed, so
// a mask with its top bit set shows as negative.
void dumpBits64(const wifi_info& info, uint32_t type) {
    platform::Log::format("%s ava:%lld vis:%lld val:%lld\r\n", wifi_info::SectionName(type),
                          static_cast<long long>(info.u64(type, 0)),
                          static_cast<long long>(info.u64(type, 8)),
                          static_cast<long long>(info.u64(type, 16)));
}

// Picks the layout by section type; the list cases differ only in how many entries they may print.
void dumpSection(const wifi_info& info, uint32_t type) {
    switch (type) {
        case 1:
            dumpList(info, type, 34);
            break;
        case 2:
        case 6:
        case 7:
            dumpList(info, type, 20);
            break;
        case 3:
        case 4:
            dumpList(info, type, 70);
            break;
        case 5: {
            auto w = [&](size_t i) { return static_cast<int32_t>(info.u32(5, 4 * i)); };
            platform::Log::format(
                "type:%d oStep:%d dStep:%d oValue:%d dValue:%d magInt:%d magDec:%d\r\n", w(0), w(1),
                w(2), w(3), w(4), w(5), w(6));
            break;
        }
        case 11:
        case 14:
        case 15:
            dumpBits64(info, type);
            break;
        case 26:
            platform::Log::format("loopRec:%llu\r\n",
                                  static_cast<unsigned long long>(info.u64(26, 16)));
            break;
        default:
            // Types without a case are printed by size: 32 bytes as three bit words, 4 bytes as
            // one number, and other sizes not at all.
            if (wifi_info::SectionSize(type) == 32) {
                dumpBits32(info, type);
            } else if (wifi_info::SectionSize(type) == 4) {
                platform::Log::format("%s:%d\r\n", wifi_info::SectionName(type),
                                      static_cast<int32_t>(info.u32(type, 0)));
            }
            break;
    }
}

}  // namespace

void CNotifyDscParaChgParser::Dump(const _notify_t_& notify, const wifi_info& info) {
    platform::Log::format("para:0x%08X\r\n", notify.para);
    platform::Log::format("msg:0x%08X\r\n", notify.msg);
    platform::Log::format("ID:%lu\r\n", static_cast<unsigned long>(info.ID));
    // ID 0 prints sections 1 to 29; an ID above 29 prints only the three lines above.
    if (info.ID == 0) {
        for (uint32_t type = 1; type <= 29; ++type) {
            dumpSection(info, type);
        }
    } else if (info.ID <= 29) {
        dumpSection(info, static_cast<uint32_t>(info.ID));
    }
}
