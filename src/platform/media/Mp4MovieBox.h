#pragma once
// The movie box ("moov") of a finished MP4 file, read whole into memory, so that its boxes can be
// found, read and changed in place and written back where they were. Box sizes and offsets are
// checked in 64 bits against the file; a malformed or cut box is an error, never a read past it.
// Thread rule: one thread at a time; one edit of a file at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace platform::media {

class Mp4MovieBox {
public:
    // A movie box larger than this is refused (it is held whole).
    static constexpr uint64_t kMaxBytes = 64ull << 20;

    // One box; offsets are the file's.
    struct Box {
        uint32_t type = 0;
        uint64_t offset = 0;
        uint64_t size = 0;
        uint32_t length = 8;  // of the header
        uint64_t payload() const { return offset + length; }
        uint64_t end() const { return offset + size; }
    };

    Mp4MovieBox() = default;
    ~Mp4MovieBox();
    Mp4MovieBox(const Mp4MovieBox&) = delete;
    Mp4MovieBox& operator=(const Mp4MovieBox&) = delete;

    // Opens the file (for writing too when asked) and reads its first movie box.
    Status load(const std::string& path, bool writable);

    const Box& movie() const { return movie_; }
    uint64_t fileSize() const { return fileSize_; }
    int fd() const { return fd_; }
    // The movie box's bytes, from its header on.
    std::vector<uint8_t>& bytes() { return bytes_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // The box at `at`, which must lie inside [at, end) within the movie box.
    std::optional<Box> boxAt(uint64_t at, uint64_t end) const;
    // The nth child of the given type of a box whose children follow skip bytes of its payload.
    std::optional<Box> child(const Box& parent, uint32_t type, int nth = 0,
                             uint64_t skip = 0) const;
    // The image's bytes at a file offset inside the movie box.
    uint8_t* at(uint64_t offset) { return bytes_.data() + (offset - movie_.offset); }
    const uint8_t* at(uint64_t offset) const { return bytes_.data() + (offset - movie_.offset); }

    // Replaces a box with other bytes (a whole box, header included) and grows or shrinks the
    // boxes that hold it, given from the outermost below the movie box to its parent. Every
    // Box found before is stale afterwards.
    Status replace(const Box& box, const std::vector<uint8_t>& with,
                   const std::vector<Box>& parents);
    // Writes the movie box back over itself; when its size changed it must be the file's last
    // box, and the file ends with it.
    Status writeBack() const;

    static uint32_t be32(const uint8_t* p) {
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    static uint64_t be64(const uint8_t* p) { return (uint64_t{be32(p)} << 32) | be32(p + 4); }
    static void put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        }
    }
    static void put64(uint8_t* p, uint64_t v) {
        put32(p, static_cast<uint32_t>(v >> 32));
        put32(p + 4, static_cast<uint32_t>(v));
    }

private:
    std::string path_;
    int fd_ = -1;
    uint64_t fileSize_ = 0;
    Box movie_;
    uint64_t loadedSize_ = 0;  // of the movie box as read
    std::vector<uint8_t> bytes_;
};

}  // namespace platform::media
