/*
 * Builds a file under a temporary name and moves it over the target in one step. create() makes
 * the file, the caller writes to path(), and commit() renames it. A non-empty tempPath_ means
 * there is a file to remove, which the destructor, a failed commit() and a repeated create() all
 * do through discard().
 */
#include "platform/media/TempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Log.h"

namespace platform::media {

namespace {
Status systemError(const std::string& what, int err) {
    std::string message = what + ": " + std::strerror(err);
    Log::line(message);
    return Status::Error(message);
}
}  // namespace

TempFile::~TempFile() { discard(); }

Status TempFile::create(const std::string& targetPath) {
    discard();
    if (targetPath.empty()) {
        return Status::Error("no output path");
    }
    // The same folder keeps the rename within one file system. "/a/b.mp4" gives the pattern
    // "/a/.b.mp4.XXXXXX", and plain "b.mp4" gives "./.b.mp4.XXXXXX".
    const size_t slash = targetPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : targetPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    std::string pattern = folder + "/." + name + ".XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        return systemError("cannot create a file beside " + targetPath, errno);
    }
    ::close(fd);
    targetPath_ = targetPath;
    tempPath_ = buffer.data();
    return Status::Ok();
}

Status TempFile::commit() {
    if (tempPath_.empty()) {
        return Status::Error("nothing to commit");
    }
    if (std::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        // Saved first, because the unlink in discard() may change errno.
        const int err = errno;
        discard();
        return systemError("cannot replace " + targetPath_, err);
    }
    // With the path cleared, the destructor has nothing left to remove.
    tempPath_.clear();
    return Status::Ok();
}

void TempFile::discard() {
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

Status TempFile::writeAtomically(const std::string& path, const void* data, size_t size) {
    TempFile file;
    Status status = file.create(path);
    if (!status) {
        return status;
    }
    const int fd = ::open(file.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return systemError("cannot open " + file.path(), errno);
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // write() may take fewer bytes than asked: if 4 of 10 are taken, the next call passes 6 from
    // offset 4.
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            ::close(fd);
            return systemError("cannot write " + path, err);
        }
        done += static_cast<size_t>(n);
    }
    // A delayed write error may show only at close, so the target is replaced after that succeeds.
    if (::close(fd) != 0) {
        return systemError("cannot write " + path, errno);
    }
    return file.commit();
}

}  // namespace platform::media
