/*
 * Builds tiny MP4 files byte by byte and checks reading and appending of the boxes in the movie's
 * user data. Helper functions nest size-prefixed boxes into a file, which is written out, read,
 * appended to and read again. The payloads are mere filler, since only the box structure is under
 * test.
 */
#include "platform/media/Mp4UserData.h"

#include <gtest/gtest.h>

#include "MediaTestSupport.h"

namespace platform::media {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends v with its highest byte first, as MP4 stores integers: 13 becomes 0, 0, 0, 13.
void be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// Without a size the header states the true length, 8 bytes of header plus payload. A nonzero size
// is written as given, which is how the malformed files come to lie about their lengths.
Bytes box(const char (&type)[5], const Bytes& payload, uint32_t size = 0) {
    Bytes out;
    be32(out, size ? size : static_cast<uint32_t>(payload.size() + 8));
    be32(out, UserDataBox::fourCC(type));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST(Mp4UserDataTest, ReadsAndAppendsTheMoviesUserData) {
    testing::ScratchDir dir;
    const Bytes head = cat({box("ftyp", Bytes(8, 1)), box("mdat", Bytes(32, 2))});
    const Bytes trak = box("trak", Bytes(20, 3));
    const struct {
        const char* what;
        Bytes moovPayload;
        size_t before;  // user-data boxes before the append
    } kCases[] = {
        {"user data last", cat({trak, box("udta", cat({box("ufdm", {0, 0, 0, 5})}))}), 1},
        {"user data first", cat({box("udta", box("m vr", {0, 2})), trak}), 1},
        {"no user data", trak, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("movie.mp4");
        testing::writeBytes(path, cat({head, box("moov", c.moovPayload)}));
        std::vector<UserDataBox> boxes;
        ASSERT_TRUE(Mp4UserData::read(path, boxes).ok());
        EXPECT_EQ(boxes.size(), c.before);
        ASSERT_TRUE(Mp4UserData::append(path, {{UserDataBox::fourCC("pofs"), Bytes(5, 9)}}).ok());
        // The vector still holds the earlier result, so the count below also shows that read
        // replaces its contents.
        ASSERT_TRUE(Mp4UserData::read(path, boxes).ok());
        ASSERT_EQ(boxes.size(), c.before + 1);
        EXPECT_EQ(boxes.back().type, UserDataBox::fourCC("pofs"));
        EXPECT_EQ(boxes.back().payload, Bytes(5, 9));
        // Everything before the movie box stays where it was.
        const Bytes after = testing::readBytes(path);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), after.begin()));
        // The new box takes 8 + 5 = 13 bytes, and a movie without user data needs 8 more for the
        // container's header. In that last case the file has 56 + 8 + 28 + 13 + 8 = 113 bytes.
        EXPECT_EQ(after.size(),
                  head.size() + 8 + c.moovPayload.size() + 13 + (c.before == 0 ? 8 : 0));
    }
}

TEST(Mp4UserDataTest, RejectsMalformedMovies) {
    testing::ScratchDir dir;
    const Bytes ftyp = box("ftyp", Bytes(8, 1));
    // Reading and appending are judged apart. A broken child spoils reading, yet the append is
    // still expected to work; a movie box followed by media data reads well, but growing it would
    // shift that data, so the append is refused.
    const struct {
        const char* what;
        Bytes bytes;
        bool readOk;
        bool appendOk;
    } kCases[] = {
        {"no movie box", cat({ftyp, box("mdat", Bytes(8, 0))}), false, false},
        {"movie box past the end", cat({ftyp, box("moov", Bytes(8, 0), 4000)}), false, false},
        {"box below its header", cat({ftyp, box("mdat", {}, 4)}), false, false},
        {"user-data child past its container",
         cat({ftyp, box("moov", box("udta", box("pose", Bytes(4, 0), 900)))}), false, true},
        {"movie box not last", cat({ftyp, box("moov", box("udta", {})), box("mdat", Bytes(8, 0))}),
         true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("bad.mp4");
        testing::writeBytes(path, c.bytes);
        std::vector<UserDataBox> boxes;
        // Reading goes first, because a successful append changes the file.
        EXPECT_EQ(Mp4UserData::read(path, boxes).ok(), c.readOk);
        EXPECT_EQ(Mp4UserData::append(path, {{UserDataBox::fourCC("ufdm"), Bytes(4, 0)}}).ok(),
                  c.appendOk);
    }
}

}  // namespace
}  // namespace platform::media
