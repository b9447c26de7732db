/*
 * Checks two helpers for writing output: a table that maps an index to a picture size and a value,
 * and a search for a file name not yet taken. The size lookups are plain calls with no state,
 * while the name search depends on what the directory holds, so that test builds up a temporary
 * directory step by step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "media/OutputFileName.h"
#include "media/OutputSizeTable.h"

namespace media {
namespace {

namespace fs = std::filesystem;

TEST(OutputSizeTable, RowsAndTheEndOfTheWalk) {
    const struct {
        int64_t index;
        bool still;
        int32_t width, height, value;
    } kCases[] = {
        {0, false, 5760, 2880, 0}, {1, false, 3840, 1920, 0}, {5, false, 720, 360, 4},
        {6, false, 3840, 2160, 5}, {15, false, 640, 480, 14}, {16, false, 0, 0, 0},
        {-1, false, 0, 0, 0},      {3, true, 7360, 3680, 1},  {13, true, 7680, 3840, 2},
        {16, true, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.still ? " still" : " movie"));
        // Starting at -1 shows that an index outside the table writes zeros instead of leaving the
        // outputs alone.
        int32_t w = -1, h = -1;
        const int32_t value = c.still ? OutputSizeTable::getStillImageSizeWidthHeight(c.index, &w, &h)
                                      : OutputSizeTable::getImageSizeWidthHeight(c.index, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // The value is not the index: movie rows 0 and 1 both give 0, and row 5 gives 4.
        EXPECT_EQ(value, c.value);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(OutputSizeTable::kMovie[i].width, 2 * OutputSizeTable::kMovie[i].height);
    }
    EXPECT_EQ(OutputSizeTable::getImageSizeWidthHeight(2, nullptr, nullptr), 1);
}

TEST(OutputFileName, NextFreeNumberGoesBeforeTheExtension) {
    // A writable array, because mkdtemp replaces the X characters in place; dir has to be built
    // after that call.
    char pattern[] = "/tmp/zss-names-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    EXPECT_EQ(OutputFileName::uniquePath(dir, "clip", "mp4"), dir / "clip.mp4");
    std::ofstream(dir / "clip.mp4") << "x";
    std::ofstream(dir / "clip(1).mp4") << "x";
    // A check that follows links would report this name as free, since the target does not exist.
    fs::create_symlink(dir / "missing-target", dir / "clip(2).mp4");  // a dangling link counts
    EXPECT_EQ(OutputFileName::uniquePath(dir, "clip", "mp4"), dir / "clip(3).mp4");
    EXPECT_EQ(OutputFileName::uniquePath(dir, "clip", "jpg"), dir / "clip.jpg");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace media
