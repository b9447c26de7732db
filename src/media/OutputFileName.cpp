/*
 * Tries numbered names until one is not taken: clip.mp4, then clip(1).mp4, then clip(2).mp4.
 */
#include "media/OutputFileName.h"

namespace media {

std::filesystem::path OutputFileName::uniquePath(const std::filesystem::path& folder,
                                                 const std::string& baseName,
                                                 const std::string& extension) {
    const std::string suffix = extension.empty() ? std::string() : "." + extension;
    std::filesystem::path candidate = folder / (baseName + suffix);
    std::error_code error;
    // A symbolic link counts as taken even when its target is gone. A failed lookup ends the
    // search with the current candidate.
    for (unsigned n = 1; std::filesystem::exists(std::filesystem::symlink_status(candidate, error));
         ++n) {
        candidate = folder / (baseName + "(" + std::to_string(n) + ")" + suffix);
    }
    return candidate;
}

}  // namespace media
