#pragma once
// The two defaults the shell settles at start-up: the working folder ("CURRENT_DIR", a file
// URL, made in the user's documents folder when none is stored; a stored one is used unchecked)
// and the lens preset ("LENS_TYPE", the player's default dictionary when none or no dictionary
// is stored).
// Main thread only.

#include <string>

namespace media {
class MyAVPlayerSettings;
class MyAVPlayer;
}  // namespace media

namespace shell {

class StartupDefaults {
public:
    static constexpr const char* kCurrentDirKey = "CURRENT_DIR";
    static constexpr const char* kLensTypeKey = "LENS_TYPE";
    static constexpr const char* kFolderName = "ZELMAR Sphere Studio";

    static void checkCurrentURL(media::MyAVPlayer& player);
    static void checkLensTypeDefault(media::MyAVPlayerSettings& player);
    // The documents folder's "ZELMAR Sphere Studio", created when missing.
    static std::string getDefaultDirectory();
};

}  // namespace shell
