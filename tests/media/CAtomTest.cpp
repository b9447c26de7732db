/*
 * Checks how the headers of MP4 boxes are read and stepped over. A CAtom reads its header at the
 * file's current position when it is constructed, and Skip or ReadData then moves that shared
 * position on, so the order of construction and calls decides which box comes next. Skip stops
 * right after the header of a container and at the end of other boxes, which turns the nested tree
 * into one flat loop.
 */
#include "media/CAtom.h"

#include <gtest/gtest.h>

#include "media/Mp4Builder.h"
#include "platform/Log.h"

namespace media {
namespace {

using mp4test::Bytes;
using mp4test::box;
using mp4test::cat;

std::shared_ptr<CFile> image(const mp4test::ScratchDir& dir, const Bytes& bytes) {
    const auto path = dir / "m.mp4";
    mp4test::writeFile(path, bytes);
    auto file = std::make_shared<CFile>();
    EXPECT_TRUE(file->Open(path).ok());
    return file;
}

TEST(CAtomTest, FlatWalkVisitsContainersAndPassesOverTheRest) {
    mp4test::ScratchDir dir;
    const Bytes movie = mp4test::movie(mp4test::videoTrak("avc1", 64, 64, 30, 1),
                                       mp4test::u32Box("ufdm", 1));
    auto file = image(dir, movie);
    std::vector<std::string> visited;
    while (file->GetPosition() < file->GetLength()) {
        CAtom atom(file);
        const uint32_t t = atom.GetType();
        // The type is a single big-endian word, so its first letter sits in the top byte.
        visited.push_back({static_cast<char>(t >> 24), static_cast<char>(t >> 16),
                           static_cast<char>(t >> 8), static_cast<char>(t)});
        ASSERT_TRUE(atom.Skip());
    }
    // The ufdm box is absent because udta is passed over whole, like stsd, whereas moov, trak,
    // mdia, minf and stbl are entered.
    const std::vector<std::string> expected = {"ftyp", "mdat", "moov", "trak", "mdia",
                                               "mdhd", "hdlr", "minf", "vmhd", "stbl",
                                               "stsd", "stts", "udta"};
    EXPECT_EQ(visited, expected);
}

TEST(CAtomTest, HeaderForms) {
    platform::Log::setSinkForTesting([](std::string_view) {});
    mp4test::ScratchDir dir;
    Bytes cutExtended;
    mp4test::be32(cutExtended, 1);
    mp4test::type4(cutExtended, "mdat");
    // The size 1 above announces a 64-bit size, but just four of its eight bytes follow, which
    // makes a 12-byte file.
    mp4test::be32(cutExtended, 0);
    const struct {
        const char* what;
        Bytes bytes;
        bool valid;
        uint64_t size;
        bool extended;
        bool skips;
        // Position after Skip. A refused Skip leaves it where the header read stopped, such as 8
        // for the box of size 5, or at the end of a shorter file.
        uint64_t after;
    } kCases[] = {
        {"32-bit box", box("free", Bytes(4, 0)), true, 12, false, true, 12},
        {"64-bit box", mp4test::box64("mdat", Bytes(4, 0)), true, 20, true, true, 20},
        {"64-bit container enters after 16 bytes",
         mp4test::box64("trak", box("free", {})), true, 24, true, true, 16},
        {"size 0 reaches to the end", mp4test::rawBox(0, "mdat", Bytes(20, 0)), true, 28, false,
         true, 28},
        {"size below the header stays put", mp4test::rawBox(5, "free", Bytes(4, 0)), false, 5,
         false, false, 8},
        {"size past the end", mp4test::rawBox(500, "free", Bytes(4, 0)), true, 500, false, false,
         12},
        {"64-bit size past the end", [] {
             Bytes b;
             mp4test::be32(b, 1);
             mp4test::type4(b, "mdat");
             // With the largest size, adding it to the position after the header would wrap round:
             // 16 plus this value gives 15, which looks like a valid end.
             mp4test::be64(b, ~0ull);
             return b;
         }(),
         true, ~0ull, true, false, 16},
        {"header cut off", Bytes{0, 0, 0, 9, 'f'}, false, 0, false, false, 5},
        {"extended header cut off", cutExtended, false, 1, false, false, 12},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto file = image(dir, c.bytes);
        CAtom atom(file);
        EXPECT_EQ(atom.IsValid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(atom.GetSize(), c.size);
            EXPECT_EQ(atom.IsExtendedSize(), c.extended);
        }
        EXPECT_EQ(atom.Skip(), c.skips);
        EXPECT_EQ(file->GetPosition(), c.after);
    }
    platform::Log::setSinkForTesting({});
}

TEST(CAtomTest, ReadDataTakesThePayloadAfterTheRealHeader) {
    mp4test::ScratchDir dir;
    auto file = image(dir, cat({mp4test::box64("stts", {1, 2, 3}), box("free", {9})}));
    CAtom first(file);
    ASSERT_TRUE(first.ReadData());
    EXPECT_EQ(first.GetData(), (Bytes{1, 2, 3}));
    // No Skip is needed in between, because ReadData leaves the position at the end of the box,
    // here byte 19.
    CAtom second(file);
    ASSERT_TRUE(second.ReadData());
    EXPECT_EQ(second.GetData(), Bytes{9});

    auto cut = image(dir, mp4test::rawBox(40, "stts", {1, 2}));
    CAtom broken(cut);
    // The box claims 32 payload bytes and two are there. The read fails as a whole and hands out
    // no partial data.
    EXPECT_FALSE(broken.ReadData());
    EXPECT_TRUE(broken.GetData().empty());
}

}  // namespace
}  // namespace media
