#pragma once
// The movie-level user data of an MP4 file (the children of "moov"/"udta"): read as a list of
// boxes, and extended with more boxes in a movie whose movie box is the file's last box (as the
// muxer writes it), by rewriting only that movie box. Box sizes and offsets are checked in 64
// bits against the file; a malformed or cut box structure is an error, never a read past it.
// Thread rule: no state; any thread, one edit of a file at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Status.h"
#include "platform/media/Mp4MovieBox.h"

namespace platform::media {

struct UserDataBox {
    uint32_t type = 0;  // the four type bytes, big-endian
    std::vector<uint8_t> payload;

    static constexpr uint32_t fourCC(const char (&s)[5]) {
        return (uint32_t{static_cast<uint8_t>(s[0])} << 24) |
               (uint32_t{static_cast<uint8_t>(s[1])} << 16) |
               (uint32_t{static_cast<uint8_t>(s[2])} << 8) | uint32_t{static_cast<uint8_t>(s[3])};
    }
};

class Mp4UserData {
public:
    // A box whose payload is larger than this is refused (the movie box is held whole).
    static constexpr uint64_t kMaxMovieBoxBytes = Mp4MovieBox::kMaxBytes;

    // The children of the first "udta" of the movie box, in file order; none when there is no
    // user data.
    static Status read(const std::string& path, std::vector<UserDataBox>& out);
    // Appends the boxes to the movie's first user data (made at the end of the movie box when
    // there is none). Refused unless the movie box is the last box of the file.
    static Status append(const std::string& path, const std::vector<UserDataBox>& boxes);
};

}  // namespace platform::media
