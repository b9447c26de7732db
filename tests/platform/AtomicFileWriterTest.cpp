/*
 * Checks that a file written through AtomicFileWriter appears at its target whole or not at all.
 * Each case works in a fresh folder and follows the writer from open through write to commit, or
 * leaves out a step. Besides the target's bytes and permissions, the cases count the folder's
 * entries, which shows up a temporary file left behind.
 */
#include "platform/AtomicFileWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class AtomicFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zss-atomic-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Log lines are swallowed during a case, as some cases fail on purpose; TearDown gives the
        // log its usual sink back.
        Log::setSinkForTesting([](std::string_view) {});
    }
    void TearDown() override {
        Log::setSinkForTesting({});
        fs::remove_all(dir_);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts whatever lies directly in the folder, so a leftover temporary raises the number above
    // the expected 1.
    size_t entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    fs::path dir_;
};

TEST_F(AtomicFileWriterTest, TargetKeepsOldBytesUntilCommitAndNoTemporaryRemains) {
    const fs::path target = dir_ / "movie.mp4";
    // The unnamed stream is destroyed at the end of the statement, so the old bytes are on disk
    // before the writer starts.
    std::ofstream(target) << "old";
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.open().ok());
    ASSERT_TRUE(writer.write("new bytes", 9).ok());
    EXPECT_EQ(read(target), "old");
    // The temporary must share the target's folder, because a rename can replace a file only
    // within one file system.
    EXPECT_EQ(writer.temporaryPath().parent_path(), dir_);
    ASSERT_TRUE(writer.commit().ok());
    EXPECT_EQ(read(target), "new bytes");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileWriterTest, AbandonedWriteLeavesTheTargetAlone) {
    const fs::path target = dir_ / "keep.txt";
    std::ofstream(target) << "precious";
    {
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.open().ok());
        ASSERT_TRUE(writer.write("partial", 7).ok());
    }  // destroyed without commit, as after a failed or cancelled export
    // Going out of scope without a commit must drop the partial bytes and remove the temporary.
    EXPECT_EQ(read(target), "precious");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileWriterTest, ExistingTargetKeepsItsPermissionsAndNewOnesGetTheMode) {
    const fs::path existing = dir_ / "existing";
    std::ofstream(existing) << "x";
    // 0640 is set explicitly so that the expected value doesn't hang on the umask of the test run.
    fs::permissions(existing, fs::perms(0640));
    ASSERT_TRUE(AtomicFileWriter::writeFile(existing, "y", 1).ok());
    EXPECT_EQ(static_cast<unsigned>(fs::status(existing).permissions()), 0640u);

    // The folder "sub" doesn't exist yet, so open() has to create it. Nothing is written either:
    // an empty file can be committed.
    const fs::path fresh = dir_ / "sub" / "fresh";
    AtomicFileWriter writer(fresh, 0600);
    ASSERT_TRUE(writer.open().ok());
    ASSERT_TRUE(writer.commit().ok());
    EXPECT_EQ(static_cast<unsigned>(fs::status(fresh).permissions()), 0600u);
}

TEST_F(AtomicFileWriterTest, NamesNearTheFileSystemLimitStillGetATemporaryFile) {
    // The name has 250 + 4 = 254 characters, one below the usual limit of 255, so a temporary name
    // made by adding a longer suffix to it would be refused.
    const fs::path target = dir_ / (std::string(250, 'n') + ".mp4");
    ASSERT_TRUE(AtomicFileWriter::writeFile(target, "long", 4).ok());
    EXPECT_EQ(read(target), "long");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileWriterTest, KeepingCommitLandsOnAFreeTargetAndNeverReplacesAFile) {
    const struct {
        const char* name;
        bool fileAppears;  // a file is made at the target after open, as by another program
    } kCases[] = {{"free target", false}, {"a file appeared at the target", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir_ / "100_0001(2).JPG";
        // The first round leaves its file behind; the second must again start with a free target.
        fs::remove(target);
        AtomicFileWriter writer(target, 0600);
        ASSERT_TRUE(writer.open().ok());
        ASSERT_TRUE(writer.write("downloaded", 10).ok());
        // The file turns up between open and commit, so a check made only at open would miss it;
        // the commit itself must refuse to replace it.
        if (c.fileAppears) {
            std::ofstream(target) << "the user's own";
            fs::permissions(target, fs::perms(0640));
        }
        const fs::path temporary = writer.temporaryPath();
        const Status status = writer.commit(AtomicFileWriter::Existing::Keep);
        EXPECT_EQ(status.ok(), !c.fileAppears);
        EXPECT_EQ(read(target), c.fileAppears ? "the user's own" : "downloaded");
        // The differing modes tell whose file it is: 0640 belongs to the one that appeared, 0600
        // to the writer's.
        EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()),
                  c.fileAppears ? 0640u : 0600u);
        if (c.fileAppears) {
            EXPECT_NE(status.message().find("already exists"), std::string::npos)
                << status.message();
        }
        // The temporary has to go after a refused commit as well as after a successful one.
        EXPECT_FALSE(fs::exists(temporary));
        EXPECT_EQ(entries(), 1u);
    }
}

TEST_F(AtomicFileWriterTest, ReportsErrorsInsteadOfPretendingSuccess) {
    const fs::path notAFolder = dir_ / "file";
    std::ofstream(notAFolder) << "x";
    // The parent is a regular file, so no folder can be made there and the write must fail.
    EXPECT_FALSE(AtomicFileWriter::writeFile(notAFolder / "child", "a", 1).ok());
    // Without open() there is no temporary to write to, so write and commit both report an error
    // and the target is not created.
    AtomicFileWriter unopened(dir_ / "never");
    EXPECT_FALSE(unopened.write("a", 1).ok());
    EXPECT_FALSE(unopened.commit().ok());
    EXPECT_FALSE(fs::exists(dir_ / "never"));
}

}  // namespace
}  // namespace platform
