#pragma once
// Sends one built packet on the control socket: the packet, then the 8-byte end marker.
// Stateless; one writer per socket at a time.

#include "camera/protocol/CPacketPacker.h"

class CPacketSender {
public:
    // 0 when both parts went out; otherwise the error number (EBADF without a socket).
    static int Send(int socket, const CPacketPacker& packer);
};
