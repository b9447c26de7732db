/*
 * Lists a movie's user-data boxes and adds to them. Both ways load the movie box through
 * Mp4MovieBox and look up its first user data. append leaves the loaded image as it is, so offsets
 * found in it stay good, builds a whole new movie box beside it and writes that over the old one
 * once the size checks have passed.
 */
#include "platform/media/Mp4UserData.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/FileIo.h"
#include "platform/Log.h"
#include "platform/media/Mp4MovieBox.h"

namespace platform::media {

namespace {

constexpr uint32_t kMoov = UserDataBox::fourCC("moov");
constexpr uint32_t kUdta = UserDataBox::fourCC("udta");

// The path goes to the log only; the caller gets the bare message.
Status fail(const std::string& path, const std::string& message) {
    Log::format("MP4 user data: %s: %s", path.c_str(), message.c_str());
    return Status::Error(message);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// The first user data among the movie box's children.
std::optional<Mp4MovieBox::Box> findUserData(const Mp4MovieBox& movie) {
    return movie.child(movie.movie(), kUdta);
}

// The size counts the 8 header bytes: a payload of 20 gives 28. It is cut to 32 bits here, so
// append has to bound it.
void appendBox(std::vector<uint8_t>& out, uint32_t type, const uint8_t* payload, uint64_t size) {
    put32(out, static_cast<uint32_t>(size + 8));
    put32(out, type);
    out.insert(out.end(), payload, payload + size);
}

}  // namespace

Status Mp4UserData::read(const std::string& path, std::vector<UserDataBox>& out) {
    out.clear();
    Mp4MovieBox movie;
    if (Status s = movie.load(path, false); !s) {
        return fail(path, s.message());
    }
    const std::optional<Mp4MovieBox::Box> udta = findUserData(movie);
    if (!udta) {
        return Status::Ok();
    }
    // Fewer than 8 bytes left cannot hold a header and end the list without an error.
    for (uint64_t at = udta->payload(); udta->end() - at >= 8;) {
        const std::optional<Mp4MovieBox::Box> child = movie.boxAt(at, udta->end());
        if (!child) {
            return fail(path, "a user-data box is malformed");
        }
        UserDataBox box;
        box.type = child->type;
        const uint8_t* p = movie.at(child->payload());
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
    Mp4MovieBox movie;
    if (Status s = movie.load(path, true); !s) {
        return fail(path, s.message());
    }
    const Mp4MovieBox::Box moov = movie.movie();
    const std::vector<uint8_t>& bytes = movie.bytes();
    // A longer movie box would run over a box behind it. With the movie box last, sample data
    // before it stays where the chunk offsets point.
    if (moov.end() != movie.fileSize()) {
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
    const std::optional<Mp4MovieBox::Box> udta = findUserData(movie);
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
        // Added boxes come last, so read gives them after the old ones: 40 bytes of old children
        // and one new payload of 20 make 68 here, 76 with the header.
        content.insert(content.end(), added.begin(), added.end());
        appendBox(body, kUdta, content.data(), content.size());
        copy(udta->end(), moov.end());
    } else {
        copy(moov.payload(), moov.end());
        appendBox(body, kUdta, added.data(), added.size());
    }
    // body holds the user-data box too, so passing this also shows that its size, already written,
    // was not cut.
    if (body.size() + 8 > 0xFFFFFFFFull) {
        return fail(path, "the movie box would not fit a 32-bit size");
    }
    std::vector<uint8_t> out;
    appendBox(out, kMoov, body.data(), body.size());
    if (!platform::pwriteAll(movie.fd(), moov.offset, out.data(), out.size())) {
        return fail(path, std::string("cannot write the movie box: ") + std::strerror(errno));
    }
    // The file can end up shorter: 16-byte headers are rewritten as 8, so a movie box and user
    // data that both had long ones save 16 bytes, while one added empty box takes 8.
    if (::ftruncate(movie.fd(), static_cast<off_t>(moov.offset + out.size())) != 0) {
        return fail(path, std::string("cannot end the file: ") + std::strerror(errno));
    }
    return Status::Ok();
}

}  // namespace platform::media
