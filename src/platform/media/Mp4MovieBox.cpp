/*
 * Finds a file's movie box by walking the top-level boxes, keeps its bytes as an image in memory
 * and edits that image. load must succeed before the rest is used. boxAt and child then give boxes
 * by their file offsets, which at() turns into places in the image. replace swaps a box's bytes
 * and corrects its holders' sizes; the file changes only in writeBack, through the descriptor load
 * opened.
 */
#include "platform/media/Mp4MovieBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileIo.h"

namespace platform::media {

namespace {

constexpr uint32_t kMoov = 0x6d6f6f76;  // "moov"

// A box header from up to 16 bytes at `at`, checked against [at, end).
std::optional<Mp4MovieBox::Box> parseHeader(const uint8_t* p, size_t available, uint64_t at,
                                            uint64_t end) {
    if (end < at || end - at < 8 || available < 8) {
        return std::nullopt;
    }
    Mp4MovieBox::Box box;
    box.offset = at;
    box.type = Mp4MovieBox::be32(p + 4);
    box.size = Mp4MovieBox::be32(p);
    // A size of 1 means that the real size follows the type as 64 bits, so the header is 16 bytes
    // long; 0 means the box runs to the end of its range.
    if (box.size == 1) {
        if (end - at < 16 || available < 16) {
            return std::nullopt;
        }
        box.size = Mp4MovieBox::be64(p + 8);
        box.length = 16;
    } else if (box.size == 0) {
        box.size = end - at;
    }
    // A size below the header's would stall a walk. With this check each step to box.end() goes at
    // least 8 bytes further and not past end, so the callers' unsigned differences cannot wrap.
    if (box.size < box.length || box.size > end - at) {
        return std::nullopt;
    }
    return box;
}

}  // namespace

Mp4MovieBox::~Mp4MovieBox() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Status Mp4MovieBox::load(const std::string& path, bool writable) {
    path_ = path;
    fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        return Status::Error("cannot open");
    }
    fileSize_ = static_cast<uint64_t>(st.st_size);
    uint64_t at = 0;
    while (fileSize_ - at >= 8) {
        uint8_t head[16] = {};
        // A last box of 8 to 15 bytes has no 16 to read; parseHeader then refuses it if it claims
        // a 64-bit size.
        const size_t n = fileSize_ - at >= 16 ? 16 : 8;
        if (!platform::preadAll(fd_, at, head, n)) {
            return Status::Error("cannot read a box header");
        }
        const std::optional<Box> box = parseHeader(head, n, at, fileSize_);
        if (!box) {
            return Status::Error("a box runs past the end of the file");
        }
        if (box->type == kMoov) {
            if (box->size > kMaxBytes) {
                return Status::Error("the movie box is too large");
            }
            bytes_.resize(static_cast<size_t>(box->size));
            if (!platform::preadAll(fd_, at, bytes_.data(), bytes_.size())) {
                return Status::Error("cannot read the movie box");
            }
            movie_ = *box;
            // Stays the size on disk while replace changes movie_.size; writeBack tells a resize
            // by it.
            loadedSize_ = box->size;
            return Status::Ok();
        }
        at = box->end();
    }
    return Status::Error("no movie box");
}

std::optional<Mp4MovieBox::Box> Mp4MovieBox::boxAt(uint64_t at, uint64_t end) const {
    if (at < movie_.offset || end > movie_.end() || at >= end) {
        return std::nullopt;
    }
    return parseHeader(this->at(at), static_cast<size_t>(end - at), at, end);
}

std::optional<Mp4MovieBox::Box> Mp4MovieBox::child(const Box& parent, uint32_t type, int nth,
                                                   uint64_t skip) const {
    // With a skip past the payload, the unsigned difference in the loop would wrap.
    if (skip > parent.size - parent.length) {
        return std::nullopt;
    }
    for (uint64_t at = parent.payload() + skip; parent.end() - at >= 8;) {
        const std::optional<Box> box = boxAt(at, parent.end());
        if (!box) {
            return std::nullopt;
        }
        // nth counts down on boxes of the type only: with nth 1 the first match makes it 0 and the
        // second is returned.
        if (box->type == type && nth-- == 0) {
            return box;
        }
        at = box->end();
    }
    return std::nullopt;
}

Status Mp4MovieBox::replace(const Box& box, const std::vector<uint8_t>& with,
                            const std::vector<Box>& parents) {
    if (box.offset < movie_.payload() || box.end() > movie_.end()) {
        return Status::Error("the box lies outside the movie box");
    }
    // Signed, as the box may shrink: 60 bytes for a box of 100 give -40, which is added to each
    // holder's size.
    const int64_t change = static_cast<int64_t>(with.size()) - static_cast<int64_t>(box.size);
    std::vector<Box> holders{movie_};
    holders.insert(holders.end(), parents.begin(), parents.end());
    for (const Box& holder : holders) {
        if (box.offset < holder.payload() || box.end() > holder.end()) {
            return Status::Error("a box does not hold the one replaced");
        }
        const uint64_t size = static_cast<uint64_t>(static_cast<int64_t>(holder.size) + change);
        uint8_t* header = at(holder.offset);
        if (holder.length == 16) {
            put64(header + 8, size);
        } else if (size > 0xFFFFFFFFull) {
            return Status::Error("a box would not fit its 32-bit size");
        } else {
            put32(header, static_cast<uint32_t>(size));
        }
    }
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(box.offset - movie_.offset);
    bytes_.insert(bytes_.erase(from, from + static_cast<std::ptrdiff_t>(box.size)), with.begin(),
                  with.end());
    movie_.size = bytes_.size();
    return Status::Ok();
}

Status Mp4MovieBox::writeBack() const {
    const bool resized = bytes_.size() != loadedSize_;
    // A movie box of unchanged size may lie anywhere; a longer one would run over the box after
    // it, and a shorter one would leave a gap.
    if (resized && movie_.offset + loadedSize_ != fileSize_) {
        return Status::Error("the movie box is not the last box of the file");
    }
    if (!platform::pwriteAll(fd_, movie_.offset, bytes_.data(), bytes_.size())) {
        return Status::Error(std::string("cannot write the movie box: ") + std::strerror(errno));
    }
    // After shrinking, the old tail is still in the file and has to be cut off; after growing, the
    // write has already extended the file.
    if (resized && ::ftruncate(fd_, static_cast<off_t>(movie_.offset + bytes_.size())) != 0) {
        return Status::Error(std::string("cannot end the file: ") + std::strerror(errno));
    }
    return Status::Ok();
}

}  // namespace platform::media
