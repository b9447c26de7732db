#pragma once
// Writes a file so that the target path holds either its old contents or the complete new ones:
// bytes go to a temporary file in the same folder, which replaces the target only on commit
// (after fsync). A writer destroyed without commit removes its temporary file. A commit that
// keeps an existing file never replaces one, not even one that appeared after open.
// Thread rule: one thread at a time per writer.

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/Status.h"

namespace platform {

class AtomicFileWriter {
public:
    // What a commit does with a file that stands at the target.
    enum class Existing { Replace, Keep };

    // mode: permissions of a new target (an existing one keeps its own).
    explicit AtomicFileWriter(std::filesystem::path target, unsigned mode = 0644);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file (and the target's folder when missing).
    Status open();
    Status write(const void* data, size_t size);
    // fsync, rename over the target (or, with Keep, put it there only while no file stands
    // there: an existing file is left untouched and the commit fails), fsync the folder.
    // The temporary file is gone afterwards either way.
    Status commit(Existing existing = Existing::Replace);
    // Drops the temporary file; the target is untouched.
    void abandon();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporaryPath() const { return temp_; }

    // The whole job in one call.
    static Status writeFile(const std::filesystem::path& target, const void* data, size_t size);

private:
    const std::filesystem::path target_;
    std::filesystem::path temp_;
    const unsigned mode_;
    int fd_ = -1;
};

}  // namespace platform
