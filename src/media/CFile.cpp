#include "media/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Log.h"

namespace media {

namespace {

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeAll(int fd, const uint8_t* data, size_t size, off_t at) {
    size_t done = 0;
    while (done < size) {
        const size_t chunk = std::min<size_t>(size - done, size_t{1} << 30);
        const ssize_t n = ::pwrite(fd, data + done, chunk, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

platform::Status fail(const std::filesystem::path& path, std::string message) {
    platform::Log::format("CFile: %s: %s", path.c_str(), message.c_str());
    return platform::Status::Error(std::move(message));
}

}  // namespace

CFile::~CFile() {
    if (ownFd_ >= 0) {
        ::close(ownFd_);
    }
}

platform::Status CFile::Open(const std::filesystem::path& path) {
    if (path.empty()) {
        return fail(path, "no file");
    }
    fileName_ = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return fail(path, errnoText("cannot open"));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(path, "not a regular file");
    }
    if (st.st_size == 0) {
        ::close(fd);
        return fail(path, "the file is empty");
    }
    mode_ = st.st_mode & 07777;
    // Room for the few boxes an edit adds, so growing the image does not copy it.
    const auto size = static_cast<size_t>(st.st_size);
    Buffer data;
    data.reserve(size + (size_t{1} << 20) + size / 256);
    data.resize(size);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + done, data.size() - done,
                                  static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            return fail(path, n == 0 ? std::string("the file shrank while it was read")
                                     : errnoText("read failed"));
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    data_ = std::move(data);
    loaded_ = true;
    modified_ = false;
    position_ = 0;
    return platform::Status::Ok();
}

platform::Status CFile::OpenNew(const std::filesystem::path& path) {
    fileName_ = path;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(path, errnoText("cannot create"));
    }
    ownFd_ = fd;
    data_.clear();
    loaded_ = true;
    modified_ = false;
    position_ = 0;
    return platform::Status::Ok();
}

platform::Status CFile::Close() {
    if (!loaded_ || !modified_) {
        return platform::Status::Ok();
    }
    platform::Status status = ownFd_ >= 0 ? writeOwnFile() : replaceAtomically();
    if (status.ok()) {
        modified_ = false;
    }
    return status;
}

platform::Status CFile::writeOwnFile() {
    if (!writeAll(ownFd_, data_.data(), data_.size(), 0) ||
        ::ftruncate(ownFd_, static_cast<off_t>(data_.size())) != 0) {
        return fail(fileName_, errnoText("write failed"));
    }
    return platform::Status::Ok();
}

platform::Status CFile::replaceAtomically() {
    std::filesystem::path folder = fileName_.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string tmpl = (folder / ("." + fileName_.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(fileName_, errnoText("cannot create a temporary file"));
    }
    auto abandon = [&](std::string message) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return fail(fileName_, std::move(message));
    };
    if (::fchmod(fd, mode_) != 0) {
        return abandon(errnoText("cannot set the mode"));
    }
    if (!writeAll(fd, data_.data(), data_.size(), 0)) {
        return abandon(errnoText("write failed"));
    }
    if (::fsync(fd) != 0) {
        return abandon(errnoText("fsync failed"));
    }
    if (::close(fd) != 0) {
        ::unlink(tmpl.c_str());
        return fail(fileName_, errnoText("close failed"));
    }
    if (::rename(tmpl.c_str(), fileName_.c_str()) != 0) {
        const std::string message = errnoText("rename failed");
        ::unlink(tmpl.c_str());
        return fail(fileName_, message);
    }
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return platform::Status::Ok();
}

platform::Status CFile::Remove() {
    if (ownFd_ >= 0) {
        ::close(ownFd_);
        ownFd_ = -1;
    }
    if (::unlink(fileName_.c_str()) != 0) {
        return fail(fileName_, errnoText("cannot delete"));
    }
    return platform::Status::Ok();
}

void CFile::SetLength(uint64_t length) {
    if (length != data_.size()) {
        data_.resize(static_cast<size_t>(length), 0);
        modified_ = true;
    }
    loaded_ = true;
    position_ = std::min<uint64_t>(position_, data_.size());
}

uint64_t CFile::SeekNForm(int64_t offset, int origin) {
    if (!loaded_) {
        return 0;
    }
    const auto length = static_cast<int64_t>(data_.size());
    int64_t base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = static_cast<int64_t>(position_); break;
        case 2: base = length; break;
        default: return 0;
    }
    int64_t target;
    if (offset > 0 && base > length - offset) {
        target = length;
    } else if (offset < 0 && base + offset < 0) {
        target = 0;
    } else {
        target = std::clamp<int64_t>(base + offset, 0, length);
    }
    position_ = static_cast<uint64_t>(target);
    return position_;
}

uint64_t CFile::SeekToEnd() {
    position_ = data_.size();
    return GetPosition();
}

uint32_t CFile::ReadNCount(void* destination, uint32_t count) {
    if (!loaded_ || position_ >= data_.size()) {
        return 0;
    }
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, data_.size() - position_));
    std::memcpy(destination, data_.data() + position_, n);
    position_ += n;
    return n;
}

void CFile::WriteNCount(const void* source, size_t count) {
    loaded_ = true;
    if (count == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (position_ + count <= data_.size() &&
        std::memcmp(data_.data() + position_, bytes, count) == 0) {
        position_ += count;  // same bytes: nothing changes
        return;
    }
    if (position_ + count > data_.size()) {
        data_.resize(static_cast<size_t>(position_ + count));  // overwritten just below
    }
    std::memcpy(data_.data() + position_, bytes, count);
    position_ += count;
    modified_ = true;
}

bool CFile::RemoveData(uint64_t count) {
    if (!loaded_ || position_ > data_.size() || count > data_.size() - position_) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    const auto first = data_.begin() + static_cast<std::ptrdiff_t>(position_);
    data_.erase(first, first + static_cast<std::ptrdiff_t>(count));
    modified_ = true;
    return true;
}

void CFile::InsertNCount(const void* source, size_t count) {
    loaded_ = true;
    if (count == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    data_.insert(data_.begin() + static_cast<std::ptrdiff_t>(position_), bytes, bytes + count);
    position_ += count;
    modified_ = true;
}

}  // namespace media
