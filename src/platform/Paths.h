#pragma once
// Where the program's files live: the user's Documents folder, the configuration folder and the
// application's resources. Thread-safe.

#include <filesystem>
#include <string>

namespace platform {

class Paths {
public:
    // XDG_DOCUMENTS_DIR from user-dirs.dirs, else ~/Documents.
    static std::filesystem::path documentsDirectory();
    // $XDG_CONFIG_HOME (or ~/.config)/ZELMAR Sphere Studio
    static std::filesystem::path configDirectory();
    // The resources folder beside the executable (../resources or ./resources), else the source
    // tree's; tests may point it elsewhere.
    static std::filesystem::path resourceDirectory();
    static void setResourceDirectoryForTesting(std::filesystem::path directory);
    // A file of the resources folder; when that is the source tree's, a file that configuring
    // made is found in the build tree's resources.
    static std::filesystem::path resourcePath(const std::string& name, const std::string& type);
};

}  // namespace platform
