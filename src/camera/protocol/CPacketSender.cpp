/*
 * Writes a packet and then the end marker, each through sendAll, which loops over partial sends.
 * If the packet fails, the marker is not sent.
 */
#include "camera/protocol/CPacketSender.h"

#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "camera/protocol/ProtocolTypes.h"

namespace {

// Returns 0 or an errno value. Tries are counted over the whole call, not reset by progress, so
// the fifth EINTR or EAGAIN gives up.
int sendAll(int socket, const uint8_t* data, size_t length) {
    size_t done = 0;
    int tries = 0;
    while (done < length) {
        const ssize_t n = send(socket, data + done, length - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        const int error = n < 0 ? errno : EPIPE;
        if ((error == EINTR || error == EAGAIN) && ++tries < 5) {
            continue;
        }
        return error;
    }
    return 0;
}

}  // namespace

int CPacketSender::Send(int socket, const CPacketPacker& packer) {
    if (socket < 0) {
        return EBADF;
    }
    const std::vector<uint8_t> buffer = packer.GenBuffer();
    if (const int error = sendAll(socket, buffer.data(), buffer.size()); error != 0) {
        return error;
    }
    return sendAll(socket, wire::kEndMarker, wire::kEndMarkerSize);
}
