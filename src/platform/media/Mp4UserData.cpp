#include "platform/media/Mp4UserData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/FileIo.h"
#include "platform/Log.h"

namespace platform::media {

namespace {

constexpr uint32_t kMoov = UserDataBox::fourCC("moov");
constexpr uint32_t kUdta = UserDataBox::fourCC("udta");

Status fail(const std::string& path, const std::string& message) {
    Log::format("MP4 user data: %s: %s", path.c_str(), message.c_str());
    return Status::Error(message);
}

class Fd {
public:
    Fd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool readAt(int fd, uint64_t at, uint8_t* out, size_t n) {
    return platform::preadAll(fd, at, out, n);
}

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// One box header inside [begin, end).
struct Header {
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t length = 8;
    uint64_t payload() const { return offset + length; }
    uint64_t end() const { return offset + size; }
};

// The header at `at` of a box that must lie inside [at, end); nothing when it does not.
std::optional<Header> headerAt(const uint8_t* base, uint64_t baseOffset, uint64_t at,
                               uint64_t end) {
    if (end - at < 8) {
        return std::nullopt;
    }
    const uint8_t* p = base + (at - baseOffset);
    Header h;
    h.offset = at;
    h.type = be32(p + 4);
    h.size = be32(p);
    if (h.size == 1) {
        if (end - at < 16) {
            return std::nullopt;
        }
        h.size = (uint64_t{be32(p + 8)} << 32) | be32(p + 12);
        h.length = 16;
    } else if (h.size == 0) {
        h.size = end - at;
    }
    if (h.size < h.length || h.size > end - at) {
        return std::nullopt;
    }
    return h;
}

// The file's movie box, read whole, with its offset; an error when there is none or it is cut.
Status loadMovie(const std::string& path, int fd, uint64_t fileSize, Header& moov,
                 std::vector<uint8_t>& bytes) {
    uint64_t at = 0;
    while (fileSize - at >= 8) {
        uint8_t head[16] = {};
        const size_t n = fileSize - at >= 16 ? 16 : 8;
        if (!readAt(fd, at, head, n)) {
            return fail(path, "cannot read a box header");
        }
        Header box;
        box.offset = at;
        box.type = be32(head + 4);
        box.size = be32(head);
        if (box.size == 1) {
            if (n < 16) {
                return fail(path, "a box header is cut off");
            }
            box.size = (uint64_t{be32(head + 8)} << 32) | be32(head + 12);
            box.length = 16;
        } else if (box.size == 0) {
            box.size = fileSize - at;
        }
        if (box.size < box.length || box.size > fileSize - at) {
            return fail(path, "a box runs past the end of the file");
        }
        if (box.type == kMoov) {
            if (box.size > Mp4UserData::kMaxMovieBoxBytes) {
                return fail(path, "the movie box is too large");
            }
            bytes.resize(static_cast<size_t>(box.size));
            if (!readAt(fd, at, bytes.data(), bytes.size())) {
                return fail(path, "cannot read the movie box");
            }
            moov = box;
            return Status::Ok();
        }
        at += box.size;
    }
    return fail(path, "no movie box");
}

// The first user data among the movie box's children.
std::optional<Header> findUserData(const std::vector<uint8_t>& moovBytes, const Header& moov) {
    for (uint64_t at = moov.payload(); at < moov.end();) {
        const std::optional<Header> child = headerAt(moovBytes.data(), moov.offset, at, moov.end());
        if (!child) {
            return std::nullopt;
        }
        if (child->type == kUdta) {
            return child;
        }
        at = child->end();
    }
    return std::nullopt;
}

void appendBox(std::vector<uint8_t>& out, uint32_t type, const uint8_t* payload, uint64_t size) {
    put32(out, static_cast<uint32_t>(size + 8));
    put32(out, type);
    out.insert(out.end(), payload, payload + size);
}

}  // namespace

Status Mp4UserData::read(const std::string& path, std::vector<UserDataBox>& out) {
    out.clear();
    Fd fd(path, O_RDONLY);
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail(path, "cannot open");
    }
    Header moov;
    std::vector<uint8_t> bytes;
    Status s = loadMovie(path, fd.get(), static_cast<uint64_t>(st.st_size), moov, bytes);
    if (!s) {
        return s;
    }
    const std::optional<Header> udta = findUserData(bytes, moov);
    if (!udta) {
        return Status::Ok();
    }
    for (uint64_t at = udta->payload(); udta->end() - at >= 8;) {
        const std::optional<Header> child = headerAt(bytes.data(), moov.offset, at, udta->end());
        if (!child) {
            return fail(path, "a user-data box is malformed");
        }
        UserDataBox box;
        box.type = child->type;
        const uint8_t* p = bytes.data() + (child->payload() - moov.offset);
        box.payload.assign(p, p + (child->size - child->length));
        out.push_back(std::move(box));
        at = child->end();
    }
    return Status::Ok();
}

Status Mp4UserData::append(const std::string& path, const std::vector<UserDataBox>& boxes) {
    if (boxes.empty()) {
        return Status::Ok();
    }
    Fd fd(path, O_RDWR);
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail(path, "cannot open");
    }
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    Header moov;
    std::vector<uint8_t> bytes;
    Status s = loadMovie(path, fd.get(), fileSize, moov, bytes);
    if (!s) {
        return s;
    }
    if (moov.end() != fileSize) {
        return fail(path, "the movie box is not the last box of the file");
    }
    std::vector<uint8_t> added;
    for (const UserDataBox& box : boxes) {
        if (box.payload.size() > kMaxMovieBoxBytes) {
            return fail(path, "a user-data box is too large");
        }
        appendBox(added, box.type, box.payload.data(), box.payload.size());
    }
    // The new movie box: children before the user data, the user data with the boxes added
    // (or a new one at the end), children after it.
    const std::optional<Header> udta = findUserData(bytes, moov);
    std::vector<uint8_t> body;
    auto copy = [&](uint64_t from, uint64_t to) {
        body.insert(body.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from - moov.offset),
                    bytes.begin() + static_cast<std::ptrdiff_t>(to - moov.offset));
    };
    if (udta) {
        copy(moov.payload(), udta->offset);
        std::vector<uint8_t> content(
            bytes.begin() + static_cast<std::ptrdiff_t>(udta->payload() - moov.offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(udta->end() - moov.offset));
        content.insert(content.end(), added.begin(), added.end());
        appendBox(body, kUdta, content.data(), content.size());
        copy(udta->end(), moov.end());
    } else {
        copy(moov.payload(), moov.end());
        appendBox(body, kUdta, added.data(), added.size());
    }
    if (body.size() + 8 > 0xFFFFFFFFull) {
        return fail(path, "the movie box would not fit a 32-bit size");
    }
    std::vector<uint8_t> out;
    appendBox(out, kMoov, body.data(), body.size());
    if (!platform::pwriteAll(fd.get(), moov.offset, out.data(), out.size())) {
        return fail(path, std::string("cannot write the movie box: ") + std::strerror(errno));
    }
    if (::ftruncate(fd.get(), static_cast<off_t>(moov.offset + out.size())) != 0) {
        return fail(path, std::string("cannot end the file: ") + std::strerror(errno));
    }
    return Status::Ok();
}

}  // namespace platform::media
