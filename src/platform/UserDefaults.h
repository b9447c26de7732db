#pragma once
// The user's settings: a dictionary of Values kept in one JSON file. Every change is written at
// once and atomically (temporary file, fsync, rename), so a crash leaves the old file or the new
// one, never a broken one. A file that cannot be read is moved aside, reported once, and the
// store starts empty.
// Thread-safe.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Status.h"
#include "platform/Value.h"

namespace platform {

class UserDefaults {
public:
    // The application's store in $XDG_CONFIG_HOME (or ~/.config)/ZELMAR Sphere Studio/.
    static UserDefaults& standard();
    static std::filesystem::path standardPath();

    explicit UserDefaults(std::filesystem::path file);

    Value get(std::string_view key) const;
    bool contains(std::string_view key) const;
    int64_t integerForKey(std::string_view key, int64_t fallback = 0) const;
    double doubleForKey(std::string_view key, double fallback = 0.0) const;
    bool boolForKey(std::string_view key, bool fallback = false) const;
    std::string stringForKey(std::string_view key, std::string fallback = {}) const;

    // Shared objects are not stored. A failed write keeps the value in memory, logs one line and
    // answers the error.
    Status set(std::string_view key, Value value);
    Status remove(std::string_view key);

    // Registered defaults answer for keys the user has not set; they are never written.
    void registerDefaults(const Dictionary& defaults);

    const std::filesystem::path& path() const { return path_; }

    // Tests simulate a crash: the next write stops after this many bytes of the temporary file
    // and returns before the rename.
    void failNextWriteAfterBytesForTesting(size_t bytes);

private:
    void load();
    Status write();

    const std::filesystem::path path_;
    mutable std::mutex mutex_;  // guards everything below
    Dictionary values_;
    Dictionary registered_;
    long failAfterBytes_ = -1;
};

}  // namespace platform
