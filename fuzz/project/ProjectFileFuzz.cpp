// Feeds arbitrary bytes to the project-file parser.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Uses the parser's own size limit, checked before the input is copied.
    if (size > media::ProjectFile::kMaxFileSize) {
        return 0;
    }
    const std::vector<uint8_t> bytes(data, data + size);
    media::ProjectFileData_t record;
    std::string error;
    // The outcome is ignored: rejecting a malformed file is a normal result here.
    media::ProjectFile::decode(bytes, record, error);
    return 0;
}
