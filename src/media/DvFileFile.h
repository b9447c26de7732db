#pragma once
// The byte source of one read: a walker (DvMp4Info or DvJpegInfo) over a regular file opened
// read-only under a shared advisory lock for the length of the walk.
// Thread rule: one thread per object; each call of the entry point makes its own.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "media/DvFileInfo.h"

namespace media {

template <class Walker>
class DvFileFile final : public Walker {
public:
    DvFileFile() = default;
    ~DvFileFile() override { closeFile(); }

    // Opens, walks and closes; 0 when the file cannot be opened or is not a regular file.
    int GetInfo(const char* path) {
        this->reset();
        // Non-blocking open so a FIFO at the path cannot hang the reader.
        fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            this->noteError(std::string("cannot open: ") + std::strerror(errno));
            return 0;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            this->noteError("not a regular file");
            closeFile();
            return 0;
        }
        int lockResult;
        do {
            lockResult = ::flock(fd_, LOCK_SH);
        } while (lockResult != 0 && errno == EINTR);
        length_ = static_cast<uint64_t>(st.st_size);
        position_ = 0;
        const int result = this->process();
        closeFile();
        return result;
    }

    bool file_seek(uint64_t position) override {
        if (position > length_) {
            return false;
        }
        position_ = position;
        return true;
    }
    bool get_byte(uint8_t& out) override { return readExact(&out, 1); }
    bool get_word(uint16_t& out) override {
        uint8_t b[2];
        if (!readExact(b, 2)) {
            return false;
        }
        out = static_cast<uint16_t>((b[0] << 8) | b[1]);
        return true;
    }
    bool get_dword(uint32_t& out) override {
        uint8_t b[4];
        if (!readExact(b, 4)) {
            return false;
        }
        out = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        return true;
    }
    bool read_buf(uint64_t n, std::vector<uint8_t>& out) override {
        // The caller bounds n; this check keeps a bad n from allocating past the file.
        if (n > length_ - position_) {
            return false;
        }
        out.resize(static_cast<size_t>(n));
        if (n == 0) {
            return true;
        }
        if (!readExact(out.data(), static_cast<size_t>(n))) {
            out.clear();
            return false;
        }
        return true;
    }
    bool read_raw(uint8_t* destination, uint64_t n) override {
        return n <= length_ - position_ && readExact(destination, static_cast<size_t>(n));
    }
    bool get_code(char out[5]) override {
        if (!readExact(reinterpret_cast<uint8_t*>(out), 4)) {
            return false;
        }
        out[4] = 0;
        return true;
    }
    uint64_t file_length() const override { return length_; }
    uint64_t file_position() const override { return position_; }

private:
    bool readExact(uint8_t* destination, size_t count) {
        if (fd_ < 0 || count > length_ - position_) {
            return false;
        }
        size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd_, destination + done, count - done,
                                        static_cast<off_t>(position_ + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            done += static_cast<size_t>(got);
        }
        position_ += count;
        return true;
    }

    void closeFile() {
        if (fd_ >= 0) {
            ::close(fd_);  // releases the lock
            fd_ = -1;
        }
    }

    int fd_ = -1;
    uint64_t length_ = 0;
    uint64_t position_ = 0;
};

}  // namespace media
