/*
 * Checks the file class under the movie editing code, which holds the content as an image with one
 * read and write position. Reads, writes, insertions and removals act on that image, and the disk
 * changes when Close writes it out. The tests also look at the directory itself, at inodes, modes,
 * leftover entries and symlinks, because the promise is that a file is replaced whole or not
 * touched.
 */
#include "media/CFile.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "media/Mp4Builder.h"
#include "platform/Log.h"

namespace media {
namespace {

using mp4test::Bytes;

class CFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setSinkForTesting([](std::string_view) {});
    }
    void TearDown() override { platform::Log::setSinkForTesting({}); }

    std::filesystem::path make(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        mp4test::writeFile(path, bytes);
        return path;
    }
    // Counts what lies in the scratch directory, so that a temporary file left behind by Close
    // shows up as a second entry.
    size_t entries() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            ++n;
        }
        return n;
    }

    mp4test::ScratchDir dir_;
};

TEST_F(CFileTest, OpenRefusesMissingAndEmptyFilesAndCreatesNothing) {
    CFile missing;
    EXPECT_FALSE(missing.Open(dir_ / "none.mp4").ok());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none.mp4"));
    CFile empty;
    EXPECT_FALSE(empty.Open(make("empty.mp4", {})).ok());
    EXPECT_EQ(std::filesystem::file_size(dir_ / "empty.mp4"), 0u);
    CFile folder;
    EXPECT_FALSE(folder.Open(dir_.path()).ok());
}

TEST_F(CFileTest, SeekClampsToTheImage) {
    CFile f;
    ASSERT_TRUE(f.Open(make("a", Bytes(100, 1))).ok());
    const struct {
        int64_t offset;
        // 0 counts from the start, 1 from the current position and 2 from the end, so -10 from the
        // end of 100 bytes gives 90. The INT64 rows would overflow if the offset were added before
        // clamping.
        int origin;
        uint64_t start;
        uint64_t expected;
    } kCases[] = {
        {-5, 0, 50, 0},          {110, 0, 50, 100},     {40, 0, 50, 40},  {-60, 1, 50, 0},
        {60, 1, 50, 100},        {-10, 1, 50, 40},      {-10, 2, 50, 90}, {5, 2, 50, 100},
        {INT64_MAX, 1, 50, 100}, {INT64_MIN, 1, 50, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " from " << c.origin);
        f.SeekNForm(static_cast<int64_t>(c.start), 0);
        EXPECT_EQ(f.SeekNForm(c.offset, c.origin), c.expected);
        EXPECT_EQ(f.GetPosition(), c.expected);
    }
    f.SeekNForm(30, 0);
    // An unknown origin also returns 0, the same as a seek to the start, but here the position
    // stays at 30.
    EXPECT_EQ(f.SeekNForm(5, 7), 0u);
    EXPECT_EQ(f.GetPosition(), 30u);
    CFile none;
    EXPECT_EQ(none.SeekNForm(5, 0), 0u);
}

TEST_F(CFileTest, ReadWriteInsertRemove) {
    Bytes start(16);
    for (size_t i = 0; i < start.size(); ++i) {
        start[i] = static_cast<uint8_t>(i);
    }
    CFile f;
    ASSERT_TRUE(f.Open(make("b", start)).ok());
    f.SeekNForm(12, 0);
    const Bytes eight(8, 0xEE);
    f.WriteNCount(eight.data(), eight.size());
    EXPECT_EQ(f.GetLength(), 20u);  // 8 bytes at length - 4 grow the image by 4
    EXPECT_EQ(f.GetPosition(), 20u);

    uint8_t buffer[10] = {};
    f.SeekNForm(15, 0);
    EXPECT_EQ(f.ReadNCount(buffer, 10), 5u);  // only what is there
    EXPECT_EQ(f.GetPosition(), 20u);
    EXPECT_EQ(f.ReadNCount(buffer, 10), 0u);

    f.SeekNForm(2, 0);
    const uint8_t inserted[3] = {0xA0, 0xA1, 0xA2};
    // Insertion shifts the tail: the byte of value 2 moves from index 2 to 5, and the position
    // ends after the three new bytes.
    f.InsertNCount(inserted, 3);
    EXPECT_EQ(f.GetPosition(), 5u);
    EXPECT_EQ(f.ReadAt(2, 1), Bytes{0xA0});
    EXPECT_EQ(f.ReadAt(5, 1), Bytes{2});
    f.SeekNForm(2, 0);
    EXPECT_TRUE(f.RemoveData(3));
    EXPECT_EQ(f.ReadAt(2, 1), Bytes{2});
    // From position 2 there are 18 bytes left, so a removal of 100 is refused rather than
    // shortened.
    EXPECT_FALSE(f.RemoveData(100));  // not all there: nothing removed
    EXPECT_EQ(f.GetLength(), 20u);
    f.SetLength(4);
    EXPECT_EQ(f.GetLength(), 4u);
    // ReadAt, the refused removal and the cut to four bytes have all left the position at 2, which
    // is still inside the image.
    EXPECT_EQ(f.GetPosition(), 2u);
}

TEST_F(CFileTest, CloseWritesOnlyAChangedImageAndReplacesTheFileWhole) {
    const auto path = make("movie.mp4", Bytes(64, 7));
    ::chmod(path.c_str(), 0640);
    struct stat before {};
    ::stat(path.c_str(), &before);
    {
        CFile f;
        ASSERT_TRUE(f.Open(path).ok());
        f.SeekNForm(10, 0);
        const Bytes same(4, 7);
        f.WriteNCount(same.data(), same.size());
        // Writing bytes equal to those already there does not count as a change, so Close has
        // nothing to write and the inode stays the same.
        EXPECT_FALSE(f.IsModified());
        EXPECT_TRUE(f.Close().ok());
    }
    struct stat untouched {};
    ::stat(path.c_str(), &untouched);
    EXPECT_EQ(untouched.st_ino, before.st_ino);
    {
        CFile f;
        ASSERT_TRUE(f.Open(path).ok());
        const uint8_t one = 1;
        f.WriteNCount(&one, 1);
        EXPECT_TRUE(f.Close().ok());
    }
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one
    // The replacement is a new file, so the permission bits have to be carried over to it; the
    // mask removes the file type bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(mp4test::readFile(path)[0], 1);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(CFileTest, AFailedWriteLeavesTheOriginalIntact) {
    const Bytes original(200000, 3);
    const auto path = make("big.mp4", original);
    CFile f;
    ASSERT_TRUE(f.Open(path).ok());
    const Bytes change(10, 9);
    f.WriteNCount(change.data(), change.size());

    // A file-size limit below the image makes the write fail part-way, as a full disk would.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ ends the process by default. Ignored, it lets the write beyond the limit fail with
    // an error that Close can report.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // The hard limit stays as it was, so the process may raise the soft limit again afterwards.
    limit.rlim_cur = 50000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The status is kept and checked after the limit and the signal handler are restored, so the
    // checks themselves run under normal conditions.
    const platform::Status status = f.Close();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_FALSE(status.ok());
    EXPECT_EQ(mp4test::readFile(path), original);
    EXPECT_EQ(entries(), 1u) << "the temporary file is gone";
    // The change has not reached the disk, so the image must still count as modified.
    EXPECT_TRUE(f.IsModified());
}

TEST_F(CFileTest, StagingFileIsCreatedExclusivelyAndNeverThroughASymlink) {
    const auto taken = make("taken.work.tmp", Bytes(3, 1));
    CFile a;
    EXPECT_FALSE(a.OpenNew(taken).ok());
    EXPECT_EQ(mp4test::readFile(taken), Bytes(3, 1));

    const auto target = make("victim", Bytes(5, 2));
    // The link leads to an existing file, and opening through it would put the staging data into
    // that file.
    std::filesystem::create_symlink(target, dir_ / "link.work.tmp");
    CFile b;
    EXPECT_FALSE(b.OpenNew(dir_ / "link.work.tmp").ok());
    EXPECT_EQ(mp4test::readFile(target), Bytes(5, 2));

    CFile c;
    ASSERT_TRUE(c.OpenNew(dir_ / "new.work.tmp").ok());
    const Bytes tail(300, 4);
    c.WriteNCount(tail.data(), tail.size());
    // The written bytes are compared on disk after Close, since until then they are in the image.
    EXPECT_TRUE(c.Close().ok());
    EXPECT_EQ(mp4test::readFile(dir_ / "new.work.tmp"), tail);
    EXPECT_TRUE(c.Remove().ok());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "new.work.tmp"));
}

}  // namespace
}  // namespace media
