/*
 * Turns a camera's file name into a local target path and a list of save types. Both go through
 * split(), so a refused name yields no path and no types.
 */
#include "camerapages/WiFiDownloadName.h"

#include "camera/files/MyFileManager.h"
#include "media/OutputFileName.h"

namespace camerapages {

std::optional<WiFiDownloadName::Parts> WiFiDownloadName::split(std::string_view cameraName) {
    if (cameraName.size() > kMaxNameBytes || !MyFileManager::isSafeFileName(cameraName)) {
        return std::nullopt;
    }
    // The last dot decides: "a.b.jpg" gives stem "a.b" and extension "jpg", while ".jpg" has an
    // empty stem and is refused.
    const size_t dot = cameraName.rfind('.');
    Parts parts;
    if (dot == std::string_view::npos) {
        parts.stem = std::string(cameraName);
    } else {
        parts.stem = std::string(cameraName.substr(0, dot));
        parts.extension = std::string(cameraName.substr(dot + 1));
    }
    if (parts.stem.empty()) {
        return std::nullopt;
    }
    return parts;
}

std::optional<std::filesystem::path> WiFiDownloadName::getDownloadURL(
    const std::filesystem::path& folder, std::string_view cameraName) {
    const std::optional<Parts> parts = split(cameraName);
    if (!parts) {
        return std::nullopt;
    }
    return media::OutputFileName::uniquePath(folder, parts->stem, parts->extension);
}

std::vector<std::string> WiFiDownloadName::allowedFileTypes(std::string_view cameraName) {
    const std::optional<Parts> parts = split(cameraName);
    if (!parts) {
        return {};
    }
    // The comparison is exact, and the list starts with the upper-case form whichever spelling
    // matched; other extensions give an empty list.
    if (parts->extension == "mp4" || parts->extension == "MP4") {
        return {"MP4", "mp4"};
    }
    if (parts->extension == "jpg" || parts->extension == "JPG") {
        return {"JPG", "jpg"};
    }
    return {};
}

}  // namespace camerapages
