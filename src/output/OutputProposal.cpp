/*
 * Turns the project's or the first source's path into a proposed output path. The two public
 * methods differ only in the file they start from; near splits that file into folder and base name
 * and leaves the final name to uniquePath.
 */
#include "output/OutputProposal.h"

#include <filesystem>

#include "media/MyAVPlayer.h"
#include "media/OutputFileName.h"

namespace output {

std::string OutputProposal::fromProject(const media::MyAVPlayer* player, bool still,
                                        const std::string& extension) {
    // Without a player the empty string sends near to its default names.
    return near(player != nullptr ? player->getProjectFileName() : std::string(), player, still,
                extension);
}

std::string OutputProposal::fromSource(const media::MyAVPlayer* player, bool still,
                                       const std::string& extension) {
    return near(player != nullptr ? player->getFileURL(0) : std::string(), player, still,
                extension);
}

std::string OutputProposal::near(const std::string& file, const media::MyAVPlayer* player,
                                 bool still, const std::string& extension) {
    std::filesystem::path folder;
    std::string base;
    if (!file.empty()) {
        const std::filesystem::path path(file);
        // The old extension is dropped and only the last one counts: /clips/trip.final.mov gives
        // folder /clips and base trip.final.
        folder = path.parent_path();
        base = path.stem().string();
    } else {
        // Without a player the folder stays empty too.
        folder = player != nullptr ? player->getDefaultFolderPath() : std::string();
        base = still ? "NewImage" : "NewVideo";
    }
    return media::OutputFileName::uniquePath(folder, base, extension).string();
}

}  // namespace output
