/*
 * Checks the version, memory and free-disk queries of MySystemUtil, partly against the real
 * machine and partly against values the tests supply. Supplied values come in through callables
 * handed to the static set...ForTesting functions. That source is shared by the whole process and
 * outlives the test body, so each test that sets one clears it again: the fixture does this in
 * TearDown, the others before they return. Checks on the real machine assert bounds or relations,
 * because its figures vary.
 */
#include "kit/MySystemUtil.h"

#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

#include <string>

namespace kit {
namespace {

class MySystemUtilVersion : public ::testing::Test {
protected:
    void useVersion(std::string version) {
        // Captures the string by value, because the source is called after useVersion has returned
        // and its parameter is gone.
        MySystemUtil::setVersionSourceForTesting([version] { return version; });
    }
    // Runs even when an assertion has failed, so a fake version cannot leak into the next test.
    // WithoutASourceItAnswersAsACurrentSystem depends on this null source.
    void TearDown() override { MySystemUtil::setVersionSourceForTesting(nullptr); }
};

TEST(MySystemUtil, SplitsVersionStrings) {
    // Each part is read up to its first non-digit and counts as 0 when it has no digits: "11b.2c"
    // gives 11 and 2, ".5" gives 0 and 5. A major too large for 32 bits saturates at INT32_MAX,
    // and the minor after it is still read.
    const struct {
        const char* text;
        int major;
        int minor;
    } kCases[] = {
        {"10.13.6", 10, 13}, {"10.9", 10, 9},   {"12", 12, 0}, {"", 0, 0},
        {"10.x", 10, 0},     {"11b.2c", 11, 2}, {".5", 0, 5},  {"99999999999.1", INT32_MAX, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, a value no case expects, so an output left unwritten fails even where 0 is
        // expected.
        int32_t major = -1;
        int32_t minor = -1;
        MySystemUtil::shortedVersionNumberMajorMinor(c.text, &major, &minor);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        int32_t onlyMinor = -1;
        // A caller may pass null for a part it does not want; the other part must still come out
        // right.
        MySystemUtil::shortedVersionNumberMajorMinor(c.text, nullptr, &onlyMinor);
        EXPECT_EQ(onlyMinor, c.minor);
    }
}

TEST_F(MySystemUtilVersion, VersionChecksFollowTheSystemVersion) {
    // The bounds are inclusive: 10.10 counts as over 10.10. The major decides before the minor, so
    // 11.2 is over 10.13 although 2 is less than 13. Parts compare as numbers, so 10.9.5 stays
    // below 10.10, which a decimal or text comparison would get wrong.
    const struct {
        const char* version;
        bool over10_10;
        bool is10_11;
        bool over10_13;
    } kCases[] = {
        {"10.10", true, false, false},   {"10.11.6", true, true, false},
        {"10.9.5", false, false, false}, {"11.2", true, false, true},
        {"10.12.6", true, false, false}, {"10.13", true, false, true},
        {"10.14.1", true, false, true},  {"11.0", true, false, true},
        {"", false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.version);
        useVersion(c.version);
        EXPECT_EQ(MySystemUtil::getVersionOver10_10(), c.over10_10);
        EXPECT_EQ(MySystemUtil::isVersion10_11(), c.is10_11);
        EXPECT_EQ(MySystemUtil::overVersionMinor(10, 13), c.over10_13);
    }
    // An empty version reads as 0.0, which still meets the inclusive bound (0, 0) but not (1, 0).
    useVersion("");
    EXPECT_TRUE(MySystemUtil::overVersionMinor(0, 0));
    EXPECT_FALSE(MySystemUtil::overVersionMinor(1, 0));
}

TEST_F(MySystemUtilVersion, WithoutASourceItAnswersAsACurrentSystem) {
    EXPECT_TRUE(MySystemUtil::getVersionOver10_10());
    EXPECT_FALSE(MySystemUtil::isVersion10_11());
}

TEST(MySystemUtil, MemoryIsRoundedDownToWholeGiB) {
    // 8589934592 is 8 × 2^30; one byte less must drop to 7, which shows truncation rather than
    // rounding to nearest.
    EXPECT_EQ(MySystemUtil::memoryGiBFromBytes(8589934592ull), 8);
    EXPECT_EQ(MySystemUtil::memoryGiBFromBytes(8589934591ull), 7);
    EXPECT_EQ(MySystemUtil::memoryGiBFromBytes(0), 0);
    EXPECT_GE(MySystemUtil::getMachineMemory(), 0);
}

TEST(MySystemUtil, DiskIsFullOnlyWhenTheNeedExceedsTheFreeSpaceOfTheParent) {
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/out.mp4";
    // Other processes write to the same disk: take the boundary when two reads agree.
    bool checked = false;
    for (int attempt = 0; attempt < 20 && !checked; ++attempt) {
        const double before = MySystemUtil::freeSizeOfParent(file);
        const bool atBoundary = MySystemUtil::isDiskFullSize(file, before);
        const double after = MySystemUtil::freeSizeOfParent(file);
        if (before == after) {
            // Zero is also the answer for an unreadable parent, so a boundary check at 0 would
            // prove nothing about a real disk.
            ASSERT_GT(before, 0);
            EXPECT_FALSE(atBoundary);
            checked = true;
        }
    }
    EXPECT_TRUE(checked);
    const double free = MySystemUtil::freeSizeOfParent(file);
    // Doubling and adding 1e12 leaves a wide margin should space be freed between the two calls,
    // and keeps the need positive even if the free space is 0.
    EXPECT_TRUE(MySystemUtil::isDiskFullSize(file, free * 2 + 1e12));
    EXPECT_FALSE(MySystemUtil::isDiskFullSize(file, 0));
}

TEST(MySystemUtil, UnreadableParentCountsAsNoFreeSpace) {
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/missing/folder/out.mp4";
    EXPECT_EQ(MySystemUtil::freeSizeOfParent(file), 0.0);
    EXPECT_TRUE(MySystemUtil::isDiskFullSize(file, 1));
    // A need of 0 does not exceed a free space of 0, so even an unreadable parent is not reported
    // as full.
    EXPECT_FALSE(MySystemUtil::isDiskFullSize(file, 0));
}

TEST(MySystemUtil, FreeSpaceSeamAnswersWhatTheTestSets) {
    std::vector<std::string> asked;
    MySystemUtil::setFreeSpaceSourceForTesting([&](const std::string& path) {
        asked.push_back(path);
        return 5e9;
    });
    EXPECT_EQ(MySystemUtil::freeSizeOfParent("/some/where/out.mp4"), 5e9);
    EXPECT_TRUE(MySystemUtil::isDiskFullSize("/some/where/out.mp4", 6e9));
    EXPECT_FALSE(MySystemUtil::isDiskFullSize("/some/where/out.mp4", 4e9));
    // The source refers to the local vector, so it has to be removed before the test returns. The
    // next query then reaches the real disk, where the folder is expected to be missing, and adds
    // nothing to the three recorded calls.
    MySystemUtil::setFreeSpaceSourceForTesting({});
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(MySystemUtil::freeSizeOfParent("/some/where/out.mp4"), 0.0);
}

TEST(MySystemUtil, MachineMemorySeamAnswersWhatTheTestSets) {
    const struct {
        uint64_t bytes;
        int32_t gib;
    } kCases[] = {{5ull << 30, 5}, {(6ull << 30) - 1, 5}, {6ull << 30, 6}, {0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes);
        // The capture refers to the current table element, which lives until the test ends; the
        // reset after the loop removes the last source before that.
        MySystemUtil::setMachineMemorySourceForTesting([&] { return c.bytes; });
        EXPECT_EQ(MySystemUtil::getMachineMemory(), c.gib);
    }
    MySystemUtil::setMachineMemorySourceForTesting({});
    EXPECT_GE(MySystemUtil::getMachineMemory(), 0);
}

}  // namespace
}  // namespace kit
