#include "media/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/AtomicFileWriter.h"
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
    m_pFileName = path;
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
    data.reserve(size + (size_t{64} << 10) + size / 256);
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
    m_pData = std::move(data);
    loaded_ = true;
    modified_ = false;
    m_CurrentPos = 0;
    return platform::Status::Ok();
}

platform::Status CFile::OpenNew(const std::filesystem::path& path) {
    m_pFileName = path;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(path, errnoText("cannot create"));
    }
    ownFd_ = fd;
    m_pData.clear();
    loaded_ = true;
    modified_ = false;
    m_CurrentPos = 0;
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
    if (!writeAll(ownFd_, m_pData.data(), m_pData.size(), 0) ||
        ::ftruncate(ownFd_, static_cast<off_t>(m_pData.size())) != 0) {
        return fail(m_pFileName, errnoText("write failed"));
    }
    return platform::Status::Ok();
}

platform::Status CFile::replaceAtomically() {
    platform::AtomicFileWriter writer(m_pFileName, mode_);
    platform::Status status = writer.open();
    if (status) {
        status = writer.write(m_pData.data(), m_pData.size());
    }
    if (status) {
        status = writer.commit();
    }
    if (!status) {
        return fail(m_pFileName, status.message());
    }
    return platform::Status::Ok();
}

platform::Status CFile::Remove() {
    if (ownFd_ >= 0) {
        ::close(ownFd_);
        ownFd_ = -1;
    }
    if (::unlink(m_pFileName.c_str()) != 0) {
        return fail(m_pFileName, errnoText("cannot delete"));
    }
    return platform::Status::Ok();
}

void CFile::SetLength(uint64_t length) {
    if (length != m_pData.size()) {
        m_pData.resize(static_cast<size_t>(length), 0);
        modified_ = true;
    }
    loaded_ = true;
    m_CurrentPos = std::min<uint64_t>(m_CurrentPos, m_pData.size());
}

uint64_t CFile::SeekNForm(int64_t offset, int origin) {
    if (!loaded_) {
        return 0;
    }
    const auto length = static_cast<int64_t>(m_pData.size());
    int64_t base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = static_cast<int64_t>(m_CurrentPos); break;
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
    m_CurrentPos = static_cast<uint64_t>(target);
    return m_CurrentPos;
}

uint64_t CFile::SeekToEnd() {
    m_CurrentPos = m_pData.size();
    return GetPosition();
}

uint32_t CFile::ReadNCount(void* destination, uint32_t count) {
    if (!loaded_ || m_CurrentPos >= m_pData.size()) {
        return 0;
    }
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, m_pData.size() - m_CurrentPos));
    std::memcpy(destination, m_pData.data() + m_CurrentPos, n);
    m_CurrentPos += n;
    return n;
}

void CFile::WriteNCount(const void* source, size_t count) {
    loaded_ = true;
    if (count == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (m_CurrentPos + count <= m_pData.size() &&
        std::memcmp(m_pData.data() + m_CurrentPos, bytes, count) == 0) {
        m_CurrentPos += count;  // same bytes: nothing changes
        return;
    }
    if (m_CurrentPos + count > m_pData.size()) {
        m_pData.resize(static_cast<size_t>(m_CurrentPos + count));  // overwritten just below
    }
    std::memcpy(m_pData.data() + m_CurrentPos, bytes, count);
    m_CurrentPos += count;
    modified_ = true;
}

bool CFile::RemoveData(uint64_t count) {
    if (!loaded_ || m_CurrentPos > m_pData.size() || count > m_pData.size() - m_CurrentPos) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    const auto first = m_pData.begin() + static_cast<std::ptrdiff_t>(m_CurrentPos);
    m_pData.erase(first, first + static_cast<std::ptrdiff_t>(count));
    modified_ = true;
    return true;
}

void CFile::InsertNCount(const void* source, size_t count) {
    loaded_ = true;
    if (count == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    m_pData.insert(m_pData.begin() + static_cast<std::ptrdiff_t>(m_CurrentPos), bytes, bytes + count);
    m_CurrentPos += count;
    modified_ = true;
}

}  // namespace media
