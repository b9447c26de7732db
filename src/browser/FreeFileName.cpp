/*
 * Tries the camera's own name first and then numbered ones, checking each for length, folder and
 * use. Nothing is created or reserved, so a caller working through a batch must put each returned
 * path, as its string, into the reserved set before asking again. Every failure ends in an empty
 * optional.
 */
#include "browser/FreeFileName.h"

#include <system_error>

#include "camera/files/MyFileManager.h"

namespace {

// Gives up on a folder that holds this many copies of one name.
constexpr long kMaxTries = 100000;

// A status query that fails for a reason other than a missing file also counts as taken.
bool taken(const std::filesystem::path& path, const std::set<std::string>& reserved) {
    std::error_code error;
    // A dangling link counts as taken: writing through it would land elsewhere.
    return std::filesystem::symlink_status(path, error).type() !=
               std::filesystem::file_type::not_found ||
           reserved.count(path.string()) > 0;
}

}  // namespace

std::string FreeFileName::numbered(std::string_view name, long k) {
    const size_t dot = name.rfind('.');
    // Only the last dot splits: "a.tar.gz" with k = 2 gives "a.tar(2).gz", and ".profile", whose
    // dot is at 0, gives ".profile(2)".
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    const std::string_view base = hasExtension ? name.substr(0, dot) : name;
    std::string out(base);
    out += "(" + std::to_string(k) + ")";
    if (hasExtension) {
        out += name.substr(dot);
    }
    return out;
}

std::optional<std::filesystem::path> FreeFileName::inFolder(const std::filesystem::path& folder,
                                                            std::string_view name,
                                                            const std::set<std::string>& reserved) {
    if (!MyFileManager::isSafeFileName(name)) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        return std::nullopt;
    }
    for (long k = 0; k <= kMaxTries; ++k) {
        const std::string candidate = k == 0 ? std::string(name) : numbered(name, k);
        // Later numbers are never shorter, so the search can stop here.
        if (candidate.size() > kMaxNameBytes) {
            return std::nullopt;
        }
        const std::filesystem::path path = parent / candidate;
        if (path.parent_path() != parent) {
            return std::nullopt;  // the name named a folder after all
        }
        if (!taken(path, reserved)) {
            return path;
        }
    }
    return std::nullopt;
}
