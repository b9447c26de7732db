#pragma once
// Whole reads and writes at a file offset, retried over short transfers and interrupts.
// Thread rule: as the file descriptor allows (pread/pwrite do not move a shared position).

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

// False when the file ends (errno EIO) or fails first.
inline bool preadAll(int fd, uint64_t offset, void* out, size_t size) {
    auto* p = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(offset + done));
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

inline bool pwriteAll(int fd, uint64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const size_t chunk = size - done < (size_t{1} << 30) ? size - done : size_t{1} << 30;
        const ssize_t n = ::pwrite(fd, p + done, chunk, static_cast<off_t>(offset + done));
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

}  // namespace platform
