#pragma once
// Free target names in a folder for files that come from the camera: "name", then
// "base(k).extension" for k = 1, 2, ... while the name is taken on disk or reserved by the same
// batch. A camera name that could leave the folder, or a free name longer than a file system
// allows, gives none. Pure apart from looking at the folder.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class FreeFileName {
public:
    static constexpr size_t kMaxNameBytes = 255;

    // "base(k).extension" ("base(k)" for a name without an extension).
    static std::string numbered(std::string_view name, long k);
    // The first free path for name in folder; the answer is not reserved here.
    static std::optional<std::filesystem::path> inFolder(const std::filesystem::path& folder,
                                                         std::string_view name,
                                                         const std::set<std::string>& reserved);
};
