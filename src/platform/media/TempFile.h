#pragma once
// A new file next to a target path that becomes the target only on commit(): the target is
// replaced by one rename, so a failed or abandoned write never destroys the previous file.
// Without commit() the temporary file is removed when this object goes.
// Thread rule: one thread at a time.

#include <string>

#include "platform/Status.h"

namespace platform::media {

class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates an empty, uniquely named hidden file in the target's folder.
    Status create(const std::string& targetPath);
    const std::string& path() const { return tempPath_; }
    const std::string& targetPath() const { return targetPath_; }
    bool isOpen() const { return !tempPath_.empty(); }

    // Renames the temporary file over the target.
    Status commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    // Writes bytes to path through a TempFile.
    static Status writeAtomically(const std::string& path, const void* data, size_t size);

private:
    std::string targetPath_;
    std::string tempPath_;
};

}  // namespace platform::media
