// Feeds samples to the HEVC picture reader of the pass-through copy: the first byte picks the
// length size, the rest is the sample (and, read as one, a configuration record); the
// broken-link marking runs on a copy of it.

#include <cstdint>
#include <vector>

#include "FuzzFile.h"
#include "platform/media/HevcNalUnits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > fuzzmedia::kMaxInput) {
        return 0;
    }
    using platform::media::HevcNalUnits;
    const int lengthSize = (data[0] & 0x03) + 1;
    (void)HevcNalUnits::lengthSize(data + 1, size - 1);
    (void)HevcNalUnits::picture(data + 1, size - 1, lengthSize);
    std::vector<uint8_t> sample(data + 1, data + size);
    (void)HevcNalUnits::markBrokenLink(sample.data(), sample.size(), lengthSize);
    return 0;
}
