// Feeds arbitrary datagrams to the discovery reply parser and its acceptance check.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "camera/protocol/CServerSearcher.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::Log::setSinkForTesting([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    // Larger inputs are dropped before the parser sees them.
    if (size > 4096) {
        return 0;
    }
    CServerSearcher::Reply reply;
    // Nothing here depends on how the parse went: AcceptReply below gets the same bytes and the
    // same reply object either way.
    CServerSearcher::ParseReply(data, size, &reply);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    // The sender is fixed to loopback, in network byte order as sockaddr_in requires.
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    CServerSearcher::AcceptReply(data, size, from, &reply);
    return 0;
}
