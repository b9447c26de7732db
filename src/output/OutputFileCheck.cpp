/*
 * Compares paths as files on disk, so that an output that would overwrite a loaded source can be
 * recognised.
 */
#include "output/OutputFileCheck.h"

#include <filesystem>
#include <system_error>

#include "media/MyAVPlayer.h"

namespace output {

bool OutputFileCheck::sameFile(const std::string& a, const std::string& b) {
    // An empty slot or output matches nothing, not even another empty path.
    if (a.empty() || b.empty()) {
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error) {
            return same;
        }
    }
    // Reached when a path does not exist yet or the comparison failed. The existing front part is
    // resolved and the rest tidied, so /b/./new.mp4 equals /b/new.mp4.
    const fs::path left = fs::weakly_canonical(a, error);
    if (error) {
        return a == b;
    }
    const fs::path right = fs::weakly_canonical(b, error);
    return error ? a == b : left == right;
}

bool OutputFileCheck::replacesSource(const media::MyAVPlayer* player, const std::string& output) {
    if (player == nullptr) {
        return false;
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (sameFile(player->getFileURL(slot), output)) {
            return true;
        }
    }
    return false;
}

}  // namespace output
