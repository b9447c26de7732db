/*
 * Splits a packet into header, descriptors and body, checks the command, and lets the base class
 * copy the elements into the record.
 */
#include "camera/protocol/CWiFiInfoParser.h"

#include <vector>

#include "camera/protocol/CPacketParser.h"

bool CWiFiInfoParser::GetInfo(const uint8_t* packet, size_t size, wifi_info* info) {
    if (info == nullptr) {
        return false;
    }
    info->clear();
    _packet_header_t_ header;
    std::vector<_packet_element_info_t_> descriptors;
    const uint8_t* body = CPacketParser::GetBody(packet, size, &header, &descriptors);
    if (body == nullptr || header.command != CMD_GET_DSC_PARM) {
        return false;
    }
    // Elements before the bad one are already applied, so a failure clears the record again.
    if (!ApplyElements(body, header.payloadLength, descriptors, descriptors.size(), info)) {
        info->clear();
        return false;
    }
    return true;
}
