// Feeds arbitrary bytes to the live-view reader in every dialect, as video and as audio, in
// pieces whose sizes come from the input itself.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/liveview/MemorySource.h"
#include "camera/liveview/MultipartReader.h"
#include "camera/liveview/SocketBuffer.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::Log::setSinkForTesting([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    // Large enough for thousands of parts in one stream.
    if (size < 1 || size > 1024 * 1024) {
        return 0;
    }
    // The first byte picks the dialect, the client kind and the piece size.
    const int product = data[0] % 3;
    const bool audio = (data[0] & 4) != 0;
    const size_t chunk = (data[0] >> 3) == 0 ? 0 : (data[0] >> 3);
    camera::MemorySource source(data + 1, size - 1, chunk);
    camera::SocketBuffer buffer(source);
    camera::MultipartReader reader(product, audio, buffer);
    reader.beginConnection(product == 0);
    size_t delivered = 0;
    reader.readStream([] { return false; },
                      [&](std::vector<uint8_t>&& part) { delivered += part.size(); });
    return 0;
}
