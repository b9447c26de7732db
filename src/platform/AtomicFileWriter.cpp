/*
 * Replaces a file by way of a temporary one beside it: open, any number of writes, then commit.
 * Two fields carry the state: fd_ is the open descriptor or -1, and temp_ names the temporary file
 * still to be removed, or is empty. Each exit from commit leaves both reset, so the abandon in the
 * destructor then finds nothing to do.
 */
#include "platform/AtomicFileWriter.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

namespace platform {
namespace {

// Reads errno, so it has to run before any cleanup call can change it. That is why the callers
// build the status first and unlink afterwards.
Status failure(const char* what, const std::filesystem::path& path) {
    std::string message =
        std::string(what) + " " + path.string() + " (" + std::strerror(errno) + ")";
    Log::format("AtomicFileWriter : %s", message.c_str());
    return Status::Error(message);
}

// Moves from onto to only while nothing stands at to; EEXIST otherwise. File systems without
// the atomic no-replace rename get a hard link (which never replaces either) and an unlink.
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // These errors mean that the kernel or file system lacks the no-replace rename. Any other one,
    // EEXIST included, is the final answer, and errno is left for commit to read.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return false;
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, unsigned mode)
    : target_(std::move(target)), mode_(mode) {}

AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

Status AtomicFileWriter::open() {
    abandon();
    std::error_code error;
    const auto folder = target_.has_parent_path() ? target_.parent_path() : ".";
    std::filesystem::create_directories(folder, error);
    // A unique hidden name beside the target, so the final rename never crosses file systems.
    // Long names are cut so the temporary name stays within the file system's limit.
    std::string name = target_.filename().string().substr(0, 200);
    // The dot, at most 200 bytes of name and the 7-byte suffix make 208 bytes, below the 255 usual
    // on Linux.
    std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
    // The X's are overwritten in place, so pattern holds the real path afterwards.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        return failure("cannot create a temporary file for", target_);
    }
    temp_ = pattern;
    return Status::Ok();
}

Status AtomicFileWriter::write(const void* data, size_t size) {
    if (fd_ < 0) {
        return Status::Error("file is not open: " + target_.string());
    }
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A write may take only part of the data: if 6 of 10 bytes go out, the next round offers
        // the other 4.
        ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;  // a write that takes nothing would loop forever
            }
            return failure("cannot write", temp_);
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return Status::Ok();
}

Status AtomicFileWriter::commit(Existing existing) {
    if (fd_ < 0) {
        return Status::Error("file is not open: " + target_.string());
    }
    // An existing target keeps its permissions; a new one gets the writer's mode.
    struct stat old {};
    // The mask keeps the permission bits and drops the file type. They are set before the rename,
    // so the target never appears with mkostemp's owner-only mode.
    const bool replaces = existing == Existing::Replace && ::stat(target_.c_str(), &old) == 0;
    ::fchmod(fd_, replaces ? (old.st_mode & 07777) : mode_);
    // The contents must reach the disk before the rename, or a crash could leave the target name
    // on incomplete data.
    if (::fsync(fd_) != 0) {
        Status status = failure("cannot flush", temp_);
        abandon();
        return status;
    }
    int fd = fd_;
    // Forgotten before the close, because Linux releases the descriptor even when close reports an
    // error, and a second close could hit a number already reused.
    fd_ = -1;
    if (::close(fd) != 0) {
        Status status = failure("cannot close", temp_);
        ::unlink(temp_.c_str());
        temp_.clear();
        return status;
    }
    const bool moved = existing == Existing::Replace ? ::rename(temp_.c_str(), target_.c_str()) == 0
                                                     : moveWithoutReplacing(temp_, target_);
    if (!moved) {
        Status status = errno == EEXIST ? failure("a file already exists at", target_)
                                        : failure("cannot replace", target_);
        ::unlink(temp_.c_str());
        temp_.clear();
        return status;
    }
    temp_.clear();
    const auto folder = target_.has_parent_path() ? target_.parent_path() : ".";
    // The rename is a change to the folder, so the folder is flushed as well. The target already
    // has its new contents, so nothing here fails the commit.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Status::Ok();
}

// Works in any state, before open, after commit or twice in a row, since each field is checked and
// then reset.
void AtomicFileWriter::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

Status AtomicFileWriter::writeFile(const std::filesystem::path& target, const void* data,
                                   size_t size) {
    // The early returns below rely on the writer's destructor to remove the temporary file.
    AtomicFileWriter writer(target);
    if (Status s = writer.open(); !s) {
        return s;
    }
    if (Status s = writer.write(data, size); !s) {
        return s;
    }
    return writer.commit();
}

}  // namespace platform
