/*
 * Checks a key-value store that is backed by a JSON file, each test in a temporary folder of its
 * own. The usual pattern is to write through one UserDefaults, then build a second one on the same
 * path, so that what it answers can only have come from disk. Failures are provoked with a write
 * cut short, a damaged file and a path that can't be a folder, and log lines are caught by a sink
 * installed before the store is built.
 */
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zss-defaults-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The "settings" folder is not created here, so a first successful set() also shows that
        // the store makes its parent folders.
        file_ = dir_ / "settings" / "defaults.json";
    }
    void TearDown() override {
        // A sink may hold references to a test's locals, which are gone by the time TearDown runs,
        // so it is replaced before anything else happens.
        Log::setSinkForTesting({});
        fs::remove_all(dir_);
    }
    // Answers an empty string when the file can't be opened, so a "does not contain" check on the
    // result needs a file that was really written.
    std::string read(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesAReload) {
    const Value nested(Dictionary{{"LensType", 2},
                                  {"NormalWithCover", Value(Dictionary{{"RADIUSA", 1.25}})},
                                  {"list", Value::Array{1, "two", 3.5, true, Value()}}});
    {
        UserDefaults defaults(file_);
        ASSERT_TRUE(defaults.set("CURRENT_DIR", "/home/u/ZELMAR Sphere Studio").ok());
        ASSERT_TRUE(defaults.set("LENS_TYPE", nested).ok());
        ASSERT_TRUE(defaults.set("blob", Value::Bytes{0, 0xFF, 0x10}).ok());
        // 2^40 does not fit in 32 bits, so a store that narrowed integers would fail on reload.
        ASSERT_TRUE(defaults.set("big", int64_t{1} << 40).ok());
        ASSERT_TRUE(defaults.set("gone", 1).ok());
        ASSERT_TRUE(defaults.remove("gone").ok());
    }
    UserDefaults reloaded(file_);
    EXPECT_EQ(reloaded.stringForKey("CURRENT_DIR"), "/home/u/ZELMAR Sphere Studio");
    EXPECT_EQ(reloaded.get("LENS_TYPE"), nested);
    EXPECT_EQ(reloaded.get("blob"), Value(Value::Bytes{0, 0xFF, 0x10}));
    EXPECT_EQ(reloaded.integerForKey("big"), int64_t{1} << 40);
    EXPECT_FALSE(reloaded.contains("gone"));
    EXPECT_EQ(reloaded.integerForKey("missing", 7), 7);
}

TEST_F(UserDefaultsTest, CrashMidWriteLeavesThePreviousFileIntact) {
    {
        UserDefaults defaults(file_);
        ASSERT_TRUE(defaults.set("COLOR_R", 1.5).ok());
        const std::string before = read(file_);
        // The next write stops after five bytes. The settings file must still match the earlier
        // snapshot byte for byte, so a partial write must never reach it.
        defaults.failNextWriteAfterBytesForTesting(5);
        EXPECT_FALSE(defaults.set("COLOR_G", 0.5).ok());
        EXPECT_EQ(read(file_), before);
    }
    UserDefaults reloaded(file_);
    EXPECT_DOUBLE_EQ(reloaded.doubleForKey("COLOR_R"), 1.5);
    EXPECT_FALSE(reloaded.contains("COLOR_G"));
}

TEST_F(UserDefaultsTest, CorruptFileIsKeptAsideReportedOnceAndStoreStartsEmpty) {
    fs::create_directories(file_.parent_path());
    // The temporary stream closes at the end of the statement, so the broken text is on disk
    // before the store reads it.
    std::ofstream(file_) << "{\"COLOR_R\": 1.5, trunc";
    std::vector<std::string> lines;
    Log::setSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });

    UserDefaults defaults(file_);
    EXPECT_FALSE(defaults.contains("COLOR_R"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("unreadable"), std::string::npos);

    int kept = 0;
    // Exactly one set-aside copy must exist, with the damaged text unchanged, so that a user's
    // settings could still be recovered by hand.
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
            ++kept;
            EXPECT_EQ(read(entry.path()), "{\"COLOR_R\": 1.5, trunc");
        }
    }
    EXPECT_EQ(kept, 1);
    ASSERT_TRUE(defaults.set("COLOR_R", 2.0).ok());
    EXPECT_DOUBLE_EQ(UserDefaults(file_).doubleForKey("COLOR_R"), 2.0);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUntilSetAndAreNeverWritten) {
    UserDefaults defaults(file_);
    defaults.registerDefaults(Dictionary{{"port", 5175}});
    EXPECT_EQ(defaults.integerForKey("port"), 5175);
    // Storing another key forces a write; without it there would be no file, and the search for
    // 5175 would pass on empty text.
    ASSERT_TRUE(defaults.set("other", 1).ok());
    EXPECT_EQ(read(file_).find("5175"), std::string::npos);
    ASSERT_TRUE(defaults.set("port", 40000).ok());
    EXPECT_EQ(defaults.integerForKey("port"), 40000);
}

TEST_F(UserDefaultsTest, UnwritableFolderReportsAnErrorAndKeepsTheValueInMemory) {
    // A regular file stands where the folder should be. Unlike missing permissions, this also
    // stops a root user from creating it.
    fs::path blocked = dir_ / "file-not-folder";
    std::ofstream(blocked) << "x";
    Log::setSinkForTesting([](std::string_view) {});
    UserDefaults defaults(blocked / "defaults.json");
    EXPECT_FALSE(defaults.set("k", 1).ok());
    EXPECT_EQ(defaults.integerForKey("k"), 1);
}

}  // namespace
}  // namespace platform
