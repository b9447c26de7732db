/*
 * Works out each directory anew per call from the environment, the user-dirs file and the location
 * of the binary. The one piece of kept state is the resource folder set by tests, which is guarded
 * by a mutex and comes before every other candidate. Resource files are looked up relative to
 * whichever resource folder was chosen.
 */
#include "platform/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace platform {
namespace {

std::mutex gMutex;  // guards gResourceOverride
std::filesystem::path gResourceOverride;

std::filesystem::path homeDirectory() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, since paths built on it would be relative to the working
    // directory.
    return home != nullptr && *home != '\0' ? std::filesystem::path(home)
                                            : std::filesystem::path("/tmp");
}

std::filesystem::path configHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG base directory rules ask; the test also turns away
    // an empty one.
    if (config != nullptr && *config == '/') {
        return config;
    }
    return homeDirectory() / ".config";
}

std::filesystem::path executableDirectory() {
    std::error_code error;
    // This link names the running binary whatever the working directory is. On failure the result
    // is empty, which resourceDirectory checks for.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::filesystem::path Paths::documentsDirectory() {
    // user-dirs.dirs holds lines such as XDG_DOCUMENTS_DIR="$HOME/Documents".
    std::ifstream dirs(configHome() / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(dirs, line)) {
        // Searching from position 0 makes this a starts-with test, so commented-out lines do not
        // match. A line that passes it is not empty, which back() needs.
        if (line.rfind(key, 0) != 0 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            // The slash after $HOME is dropped too, because appending a path with a leading slash
            // would replace the home directory. "$HOME/Docs" leaves "Docs", and "$HOME" alone
            // leaves nothing to append.
            return homeDirectory() / value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
        }
        // Any other relative value is passed over and the search goes on to the next line.
        if (!value.empty() && value[0] == '/') {
            return value;
        }
    }
    return homeDirectory() / "Documents";
}

std::filesystem::path Paths::configDirectory() {
    return configHome() / "ZELMAR Sphere Studio";
}

std::filesystem::path Paths::resourceDirectory() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gResourceOverride.empty()) {
            return gResourceOverride;
        }
    }
    std::error_code error;
    const auto exeDir = executableDirectory();
    // Build tree, beside the binary, and an installed program's share/ folder.
    for (const auto& candidate : {exeDir / ".." / "resources", exeDir / "resources",
                                  exeDir / ".." / "share" / "zelmar-sphere-studio" / "resources"}) {
        // The shaders folder tells the program's resources from an unrelated folder of the same
        // name. With an empty exeDir the candidates would be relative to the working directory, so
        // they are refused.
        if (!exeDir.empty() && std::filesystem::is_directory(candidate / "shaders", error)) {
            // Resolves the "..": /opt/app/bin/../resources becomes /opt/app/resources.
            return std::filesystem::weakly_canonical(candidate, error);
        }
    }
#ifdef ZSS_SOURCE_RESOURCE_DIR
    return ZSS_SOURCE_RESOURCE_DIR;
#else
    return exeDir / "resources";
#endif
}

void Paths::setResourceDirectoryForTesting(std::filesystem::path directory) {
    std::lock_guard<std::mutex> lock(gMutex);
    gResourceOverride = std::move(directory);
}

std::filesystem::path Paths::resourcePath(const std::string& name, const std::string& type) {
    const std::string file = type.empty() ? name : name + "." + type;
    const std::filesystem::path directory = resourceDirectory();
    const std::filesystem::path path = directory / file;
#if defined(ZSS_SOURCE_RESOURCE_DIR) && defined(ZSS_GENERATED_RESOURCE_DIR)
    // The source tree's resources lack what configuring makes: that stays in the build tree
    // until it is installed beside the others.
    std::error_code error;
    const std::filesystem::path generated = std::filesystem::path(ZSS_GENERATED_RESOURCE_DIR) / file;
    // Compares the folders themselves, not their spelling, so an override or an installed folder
    // gets no build-tree files. A file present in the source tree wins over a generated one, and
    // when neither exists the plain path is returned.
    if (std::filesystem::equivalent(directory, ZSS_SOURCE_RESOURCE_DIR, error) &&
        !std::filesystem::exists(path, error) && std::filesystem::exists(generated, error)) {
        return generated;
    }
#endif
    return path;
}

}  // namespace platform
