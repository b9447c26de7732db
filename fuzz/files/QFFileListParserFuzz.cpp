// Feeds arbitrary bytes to the camera file-list walker. The first byte picks the camera product
// and how many element checks pass before an abort request (0: never), so the abort path and all
// three field dialects are walked.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "camera/files/QFFileListParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kMaxInput = 1 << 20;
    if (size < 1 || size > kMaxInput) {
        return 0;
    }
    static const QFURL kList =
        QFURL::parse("http://127.0.0.1:8080/?custom=1&usr=u&pwd=p&k").value();
    const int64_t product = data[0] % 3;
    const int abortAfter = (data[0] >> 2) % 16;
    int checks = 0;
    auto result = QFFileListParser::parse(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), kList, product,
        [&] { return abortAfter != 0 && ++checks >= abortAfter; });
    for (const auto& record : result.files) {
        (void)record.size();
    }
    return 0;
}
