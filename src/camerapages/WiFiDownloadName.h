#pragma once
// Where a camera file is downloaded to. The name comes from the camera's file list, so it is
// outside input: it must be one safe path component (no separators, no "." or "..", no control
// characters, at most 255 bytes) with a non-empty stem, or nothing is downloaded. The target is
// the first free "stem.ext", "stem(1).ext", ... in the folder (a dangling link counts as taken).
// Pure functions; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace camerapages {

class WiFiDownloadName {
public:
    static constexpr size_t kMaxNameBytes = 255;

    struct Parts {
        std::string stem;
        std::string extension;  // without the dot; empty for none
    };

    // The name split at its last dot; none when the name is unsafe or its stem is empty.
    static std::optional<Parts> split(std::string_view cameraName);
    // `getDownloadURL`: the unique target in the folder; none when the name is refused.
    static std::optional<std::filesystem::path> getDownloadURL(const std::filesystem::path& folder,
                                                               std::string_view cameraName);
    // The save panel's file types for the name's extension; empty: no panel, no download.
    static std::vector<std::string> allowedFileTypes(std::string_view cameraName);
};

}  // namespace camerapages
