#pragma once
// Names a new output file: folder, base name and extension, and while that file exists the next
// free "(n)" before the extension.
// Thread rule: any thread (it only looks at the file system).

#include <filesystem>
#include <string>

namespace media {

class OutputFileName {
public:
    // extension without the dot ("mp4"); empty for none.
    static std::filesystem::path uniquePath(const std::filesystem::path& folder,
                                            const std::string& baseName,
                                            const std::string& extension);
};

}  // namespace media
