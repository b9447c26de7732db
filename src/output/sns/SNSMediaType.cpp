/*
 * Looks up a lower-cased file extension in a small fixed table, without opening the file.
 */
#include "output/sns/SNSMediaType.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>

namespace SNSMediaType {

std::string forPath(const std::string& path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".mp4", "video/mp4"},  {".m4v", "video/mp4"},   {".mov", "video/quicktime"},
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"},
    };
    // extension() gives the part from the last dot, dot included, so "/a/b.tar.MP4" yields ".MP4"
    // and matches ".mp4" once lowered. Table entries must therefore be in lower case.
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [ending, type] : kTypes) {
        if (extension == ending) {
            return std::string(type);
        }
    }
    return "application/octet-stream";
}

}  // namespace SNSMediaType
