/*
 * Settles two stored settings and hands them to the player. Both checks take the same path: read
 * the key, use what is stored if it is usable, otherwise make a default and store it. A failed
 * store is only logged, so the player is still set up and the default is simply made again at the
 * next check.
 */
#include "shell/StartupDefaults.h"

#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#include "media/MyAVPlayer.h"
#include "platform/FileURL.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace shell {

// Returns the path even when the folder could not be created; the failure shows only in the log.
std::string StartupDefaults::getDefaultDirectory() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::filesystem::path folder =
        std::filesystem::path(documents.toStdString()) / kFolderName;
    // The overloads taking an error_code report file-system failures through it instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        if (std::filesystem::create_directories(folder, error)) {
            platform::Log::format("Create:%s", folder.c_str());
        } else {
            platform::Log::format("Fail to create: %s", folder.c_str());
        }
    }
    return folder.string();
}

void StartupDefaults::checkCurrentURL(media::MyAVPlayer& player) {
    auto& defaults = platform::UserDefaults::standard();
    // A stored folder may still be a plain path from an older settings file.
    std::string folder = defaults.stringForKey(kCurrentDirKey);
    if (folder.empty()) {
        // The setting holds a file URL, so the plain path is converted before it is stored and
        // given to the player.
        folder = platform::FileURL::fromPath(getDefaultDirectory());
        if (!defaults.set(kCurrentDirKey, platform::Value(folder)).ok()) {
            platform::Log::line("cannot store the working folder");
        }
    }
    player.setDefaultURL(folder);
}

void StartupDefaults::checkLensTypeDefault(media::MyAVPlayerSettings& player) {
    auto& defaults = platform::UserDefaults::standard();
    const platform::Value stored = defaults.get(kLensTypeKey);
    // A stored value of another type gives null here and is replaced below, just like a missing
    // one.
    if (const platform::Dictionary* lens = stored.dictionary()) {
        player.setLensCalibration(*lens);
        return;
    }
    // This dictionary comes from the player itself, so it is only stored and not passed back
    // through setLensCalibration().
    const platform::Dictionary& made = player.resetLensCalibration();
    if (!defaults.set(kLensTypeKey, platform::Value(made)).ok()) {
        platform::Log::line("cannot store the lens preset");
    }
}

}  // namespace shell
