/*
 * Checks how a player keeps its picture settings, seam position, lens calibration and project
 * file, without opening a movie. Values go in through setters, are written by createProjectFile
 * and are read back by a second player, so nothing left in the first one's memory can satisfy a
 * check. A player double answers the slot times and counts slot closings, while an installed
 * environment collects warnings for the tests to inspect. That environment and the log sink are
 * set through static calls, so they outlive a single player and have to be taken down after each
 * test.
 */
#include "media/MyAVPlayerSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "media/MyAVPlayerNotifications.h"
#include "media/PlayerEnvironment.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Stands in for the kit's warning dialog.
class RecordingEnvironment : public PlayerEnvironment {
public:
    void displayWarning(const std::string& message, const std::string&) override {
        warnings.push_back(message);
    }
    // The project error gets a readable text because FailedReadWarnsAndLeavesDefaults looks for it
    // at the start of the warning; other keys come back unchanged.
    std::string localize(const std::string& key) const override {
        return key == "IDS_ERR_PROJECT" ? "Cannot read the project" : key;
    }
    std::vector<std::string> warnings;
};

// A player double: slot times and the slot-closing hook.
class TestPlayer : public MyAVPlayerSettings {
public:
    // Both arrays are indexed by slot without a check, so only slots 0 and 1 may be asked for.
    // Slot 1's start, 1.25, turns up again in the save and read test.
    double starts[2] = {0.5, 1.25};
    double durations[2] = {12.0, 11.0};
    bool stitched = false;
    // Counts hook calls, so a test can tell that reading a project closed the slots exactly once,
    // even when the read fails.
    int closes = 0;

protected:
    void closeSlotsForProjectRelease() override { ++closes; }
    double projectSlotStart(int slot) const override { return starts[slot]; }
    double projectSlotDuration(int slot) const override { return durations[slot]; }
    bool slotZeroIsStitchedPanorama() const override { return stitched; }
};

class MyAVPlayerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zss-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        environment_ = std::make_shared<RecordingEnvironment>();
        // The fixture keeps its own reference, which lets tests read and clear the warnings while
        // the environment is installed.
        PlayerEnvironment::install(environment_);
        platform::Log::setSinkForTesting([](std::string_view) {});
    }
    void TearDown() override {
        PlayerEnvironment::install(nullptr);
        platform::Log::setSinkForTesting({});
        fs::remove_all(dir_);
    }
    // The temporary stream closes at the end of its statement, so the file is on disk before the
    // path is returned. Its single byte is no movie; the tests using it depend on the path and
    // extension only.
    std::string touch(const std::string& name) {
        auto path = (dir_ / name).string();
        std::ofstream(path) << "x";
        return path;
    }

    fs::path dir_;
    std::shared_ptr<RecordingEnvironment> environment_;
    // gtest builds a new fixture object for each test, so this player starts from its defaults
    // every time.
    TestPlayer player_;
};

TEST_F(MyAVPlayerSettingsTest, EditMarkFollowsRealChangesOnly) {
    EXPECT_FALSE(player_.isProjectEdit());
    player_.setOutputSize(3);
    EXPECT_TRUE(player_.isProjectEdit());
    // Saving clears the edit mark, which gives the next lines a clean state to test against.
    ASSERT_TRUE(player_.createProjectFile((dir_ / "a.QXVR").string()));
    EXPECT_FALSE(player_.isProjectEdit());
    player_.setOutputSize(3);
    EXPECT_FALSE(player_.isProjectEdit()) << "same value marked the project edited";
    player_.setStitchPosition(player_.getStitchPosition());
    EXPECT_TRUE(player_.isProjectEdit()) << "stitch position always marks";
    // The preceding line left the mark set, so the "no" that follows comes from the stitched
    // panorama in slot 0 overriding it.
    player_.stitched = true;
    EXPECT_FALSE(player_.isProjectEdit());
}

TEST_F(MyAVPlayerSettingsTest, PictureSettingsByMode) {
    // Modes 1 and 2 have a store; for others the setter has no effect and the getter answers 50.
    // The stored modes run first on purpose-sized data: when 0 and 3 are asked, both stores hold
    // 70, so a mode wrongly reading one of them would show it.
    const struct {
        int mode;
        bool stored;
    } kCases[] = {{1, true}, {2, true}, {0, false}, {3, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        player_.setContrastMode(70, c.mode);
        player_.setSharpnessEnableMode(true, c.mode);
        EXPECT_EQ(player_.getContrast(c.mode), c.stored ? 70u : 50u);
        EXPECT_EQ(player_.getSharpnessEnable(c.mode), c.stored);
    }
    // The two stores are separate.
    player_.setBrightnessMode(10, 2);
    EXPECT_EQ(player_.getBrightness(1), 50u);
    // A value past 16 bits counts as a change and keeps its low half.
    player_.initProjectFile();
    // 65586 has 50 in its low 16 bits, the same figure untouched settings answer. Comparing after
    // narrowing could miss the change, so the comparison has to use the full value.
    player_.setSaturationMode(65536 + 50, 1);
    EXPECT_TRUE(player_.isProjectEdit());
    EXPECT_EQ(player_.getSaturation(1), 50u);
}

TEST_F(MyAVPlayerSettingsTest, StitchPositionAndCalibrationAreStoredAsFixedFractions) {
    // The fraction is cut, not rounded: in hundredths, 0.257 would round to 0.26.
    player_.setStitchPosition(0.257);
    EXPECT_DOUBLE_EQ(player_.getStitchPosition(), 0.25);
    // Counted in thousandths this is -0.4, which has to become 0; rounding downwards would store
    // -1.
    player_.setPanVal(0, -0.0004);
    EXPECT_EQ(player_.projectRecord().inputs[0].pan.nume, 0);
    player_.setPanVal(1, -1.5);
    EXPECT_DOUBLE_EQ(player_.getPan(1), -1.5);
    // There is no slot 2, so the value is dropped and the getter answers 0.
    player_.setPanVal(2, 3.0);
    EXPECT_EQ(player_.getPan(2), 0.0);
    player_.setDistanceVal(0, 1.2345);
    EXPECT_EQ(player_.getDistance(0).nume, 1234u);
    // An unknown slot answers a fraction with denominator 0, so callers have to look at deno
    // before dividing.
    EXPECT_EQ(player_.getDistance(5).deno, 0u);
    // If 16 were stored and -1 then ignored, the check below would see 16.
    player_.setStillOutputSize(16);
    player_.setStillOutputSize(-1);
    EXPECT_EQ(player_.getStillOutputSize(), 0);
}

TEST_F(MyAVPlayerSettingsTest, EffectParameterAnnouncesTheModesValues) {
    // The seam offset is announced raw, and only by a player holding a project's value.
    player_.setFileNameUrl(0, touch("front.MP4"));
    // A project saved with a file count of 0 is refused on reading, so one existing input is
    // registered before saving.
    player_.setFileCount(1);
    player_.setStitchPosition(0.25);
    const std::string project = (dir_ / "seam.QXVR").string();
    ASSERT_TRUE(player_.createProjectFile(project));
    // Saving does not make player_ a holder of a project; only reading does. That leaves one
    // player of each kind for the cases below.
    TestPlayer loaded;
    ASSERT_TRUE(loaded.readProjectFile(project));

    const struct {
        const char* name;
        TestPlayer* player;
        bool hasStitchPos;
    } kCases[] = {{"project loaded", &loaded, true}, {"no project", &player_, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.player->isProject(), c.hasStitchPos);
        c.player->setContrastMode(80, 1);
        platform::Dictionary seen;
        const void* sender = nullptr;
        // With nullptr as the object, posts from any sender arrive, which is why the sender is
        // recorded and compared. The values are checked right after the call without pumping a
        // queue, so the post has to be delivered synchronously.
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            MSG_MyParamChanged, nullptr, [&](const platform::Notification& n) {
                seen = n.userInfo;
                sender = n.object;
            });
        c.player->setEffectParameter(1);
        EXPECT_EQ(sender, static_cast<const void*>(c.player));
        EXPECT_EQ(seen.contains("STITCHPOS"), c.hasStitchPos);
        if (c.hasStitchPos) {
            EXPECT_NEAR(seen.get("STITCHPOS").toDouble(), 0.25, 1e-5);
        }
        EXPECT_NEAR(seen.get("CONTRASTVAL").toDouble(), 0.8, 1e-6);
        EXPECT_EQ(seen.get("SHARPNESSVAL").toInt(), 5);
        EXPECT_TRUE(seen.get("BLENDFLG").toBool());
        // Mode 3 has no store, so the neutral 50 is announced as 0.5 although mode 1 still holds
        // 80, announced as 0.8 above.
        c.player->setEffectParameter(3);
        EXPECT_NEAR(seen.get("CONTRASTVAL").toDouble(), 0.5, 1e-6);
        EXPECT_FALSE(seen.get("SHARPNESSFLG").toBool(true));
    }
}

TEST_F(MyAVPlayerSettingsTest, LensCalibrationDictionaryRules) {
    EXPECT_DOUBLE_EQ(player_.getLensCalibRadiusA(), 1.0);  // no dictionary yet
    player_.resetLensCalibration();
    // The call both selects type 2 and fills that type's preset. The getters then read the
    // selected preset, while NormalWithCover, the preset of type 0, keeps its 1.0.
    player_.setLensCalibLensALensBStitchPos(2, 1.05, 0.98, 1.5);
    EXPECT_EQ(player_.getLensType(), 2);
    EXPECT_DOUBLE_EQ(player_.getLensCalibRadiusB(), 0.98);
    EXPECT_DOUBLE_EQ(player_.getLensCalibration().get("NormalWithCover")["RADIUSB"].toDouble(),
                     1.0);
    player_.setLensCalibLensALensBStitchPos(4, 9.0, 9.0, 9.0);  // out of range: ignored
    EXPECT_EQ(player_.getLensType(), 2);

    // A missing radius reads as 1.0 and a missing seam position as 0.0, each on its own: the last
    // case still answers its stored 2.0.
    const struct {
        const char* name;
        platform::Dictionary calibration;
        double radiusA, radiusB, stitch;
    } kCases[] = {
        {"type outside presets", platform::Dictionary{{"LensType", 7}}, 1.0, 1.0, 0.0},
        {"preset missing", platform::Dictionary{{"LensType", 1}}, 1.0, 1.0, 0.0},
        {"radii missing",
         platform::Dictionary{{"LensType", 0},
                              {"NormalWithCover", platform::Dictionary{{"STITCHPOS", 2.0}}}},
         1.0, 1.0, 2.0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        player_.setLensCalibration(c.calibration);
        EXPECT_DOUBLE_EQ(player_.getLensCalibRadiusA(), c.radiusA);
        EXPECT_DOUBLE_EQ(player_.getLensCalibRadiusB(), c.radiusB);
        EXPECT_DOUBLE_EQ(player_.getLensCalibStitchPos(), c.stitch);
    }
    // Only the type changes; the presets stored by the last case stay in the dictionary.
    player_.setLensType(3);
    EXPECT_EQ(player_.getLensType(), 3);
    EXPECT_TRUE(player_.getLensCalibration().contains("NormalWithCover"));
}

// A stored calibration is outside input: whatever it holds, the player answers values inside
// the calibration panel's ranges, and a missing value is the neutral one.
TEST_F(MyAVPlayerSettingsTest, StoredLensCalibrationIsReadClampedByThePlayer) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Taking Values lets a case mix numbers, texts and non-finite numbers in one preset.
    const auto preset = [](platform::Value a, platform::Value b, platform::Value stitch) {
        return platform::Dictionary{
            {"RADIUSA", std::move(a)}, {"RADIUSB", std::move(b)}, {"STITCHPOS", std::move(stitch)}};
    };
    // Radii are held to 0.95 to 1.05 and the seam position to -10 to 10, so 1.5 answers 1.05 and
    // 35.0 answers 10.0. Infinity is treated as missing and gives the neutral value, not the
    // nearest limit.
    struct Expected {
        int64_t type;
        double radiusA, radiusB, stitch;
    };
    // The type is brought into 0 to 3 before its preset is looked up: 9 becomes 3 and answers
    // WaterproofInWater's 0.96, -4 becomes 0. A text or NaN also gives type 0.
    const struct {
        const char* name;
        platform::Dictionary calibration;
        Expected expect;
    } kCases[] = {
        {"in range",
         {{"LensType", 2}, {"WaterproofInAir", preset(1.02, 0.97, -3.5)}},
         {2, 1.02, 0.97, -3.5}},
        {"above and below",
         {{"LensType", 1}, {"NormalWithoutCover", preset(1.5, 0.0, 35.0)}},
         {1, 1.05, 0.95, 10.0}},
        {"negative",
         {{"LensType", 0}, {"NormalWithCover", preset(-2.0, -1.0, -99.0)}},
         {0, 0.95, 0.95, -10.0}},
        {"texts",
         {{"LensType", 3}, {"WaterproofInWater", preset("abc", "1.0", "x")}},
         {3, 1.0, 1.0, 0.0}},
        {"not finite",
         {{"LensType", 3}, {"WaterproofInWater", preset(nan, inf, -inf)}},
         {3, 1.0, 1.0, 0.0}},
        {"values missing",
         {{"LensType", 2}, {"WaterproofInAir", platform::Dictionary{}}},
         {2, 1.0, 1.0, 0.0}},
        {"preset not a dictionary",
         {{"LensType", 1}, {"NormalWithoutCover", 1.02}},
         {1, 1.0, 1.0, 0.0}},
        {"type a text",
         {{"LensType", "two"}, {"NormalWithCover", preset(1.01, 1.0, 0.0)}},
         {0, 1.01, 1.0, 0.0}},
        {"type above",
         {{"LensType", 9}, {"WaterproofInWater", preset(0.96, 1.0, 0.0)}},
         {3, 0.96, 1.0, 0.0}},
        {"type below",
         {{"LensType", -4}, {"NormalWithCover", preset(0.99, 1.0, 0.0)}},
         {0, 0.99, 1.0, 0.0}},
        {"type not finite", {{"LensType", nan}}, {0, 1.0, 1.0, 0.0}},
        {"empty", {}, {0, 1.0, 1.0, 0.0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // One player serves all cases, so each call has to replace the whole dictionary. If it
        // merged, "type not finite" would answer the 0.99 left by the case before it instead of
        // 1.0.
        player_.setLensCalibration(c.calibration);
        EXPECT_EQ(player_.getLensType(), c.expect.type);
        EXPECT_DOUBLE_EQ(player_.getLensCalibRadiusA(), c.expect.radiusA);
        EXPECT_DOUBLE_EQ(player_.getLensCalibRadiusB(), c.expect.radiusB);
        EXPECT_DOUBLE_EQ(player_.getLensCalibStitchPos(), c.expect.stitch);
    }
}

TEST_F(MyAVPlayerSettingsTest, SaveAndReadAProjectThroughThePlayer) {
    const std::string front = touch("front.MP4");
    const std::string back = touch("back.mp4");
    player_.setFileNameUrl(0, front);
    player_.setFileNameUrl(1, back);
    player_.setFileCount(2);
    player_.setOutputFile((dir_ / "out.mp4").string());
    player_.total.trimingStart = 2.0;
    // 10000 s is 10,000,000,000 microseconds, while a signed 32-bit count ends at 2,147,483,647,
    // about 2147 s.
    player_.total.trimingEnd = 10000.0;  // past what 32-bit microseconds hold
    const std::string project = (dir_ / "NewProject.QXVR").string();
    ASSERT_TRUE(player_.createProjectFile(project));

    TestPlayer other;
    int readPosts = 0;
    // Registered before the read, because the post is expected to have arrived by the time
    // readProjectFile returns.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        MSG_MyAVPlayerReadProject, &other, [&](const platform::Notification&) { ++readPosts; });
    ASSERT_TRUE(other.readProjectFile(project));
    EXPECT_EQ(readPosts, 1);
    EXPECT_TRUE(other.isProject());
    EXPECT_FALSE(other.isProjectNew());
    EXPECT_DOUBLE_EQ(other.total.trimingStart, 2.0);
    EXPECT_DOUBLE_EQ(other.total.trimingEnd, 10000.0);
    EXPECT_DOUBLE_EQ(other.projectRecord().inputs[1].start.seconds(), 1.25);
    EXPECT_EQ(other.getProjectInputFileURL(0), front);
    // The stored output path is a suggestion until the user confirms it.
    EXPECT_TRUE(other.isOutputFileFromProject());
    // Passing the same path back is enough: the call itself confirms it, not a changed value.
    other.setOutputFile(other.getOutputFile());
    EXPECT_FALSE(other.isOutputFileFromProject());
    EXPECT_TRUE(environment_->warnings.empty());
}

TEST_F(MyAVPlayerSettingsTest, ProjectInputsMissingOrOfUnknownKindAreReported) {
    // Slot 0 names a file that was never created; slot 1 names one that exists but has an
    // extension the player does not take.
    player_.setFileNameUrl(0, (dir_ / "gone.MP4").string());
    player_.setFileNameUrl(1, touch("script.sh"));
    player_.setFileCount(2);
    const std::string project = (dir_ / "p.QXVR").string();
    ASSERT_TRUE(player_.createProjectFile(project));
    TestPlayer other;
    // Bad inputs do not fail the read. They are gathered into a single warning naming both files,
    // and the input of unknown kind answers an empty path.
    ASSERT_TRUE(other.readProjectFile(project));
    EXPECT_EQ(other.getProjectInputFileURL(1), "");
    ASSERT_EQ(environment_->warnings.size(), 1u);
    EXPECT_NE(environment_->warnings[0].find("gone.MP4"), std::string::npos);
    EXPECT_NE(environment_->warnings[0].find("script.sh"), std::string::npos);
}

TEST_F(MyAVPlayerSettingsTest, FailedReadWarnsAndLeavesDefaults) {
    // Writing a project without inputs succeeds; it is the later read that refuses it.
    player_.setFileCount(0);
    const std::string empty = (dir_ / "empty.QXVR").string();
    ASSERT_TRUE(player_.createProjectFile(empty));
    // Opening the file again truncates it, so the text replaces the byte written by touch.
    std::ofstream(touch("junk.QXVR")) << "not a project";

    for (const std::string& path : {empty, (dir_ / "junk.QXVR").string(), std::string()}) {
        SCOPED_TRACE(path);
        // The environment is shared by all passes, so earlier warnings have to go before the count
        // of one is checked.
        environment_->warnings.clear();
        TestPlayer other;
        // Sets a value other than the default, so the 0 found afterwards shows that a failed read
        // still resets the settings.
        other.setOutputSize(9);
        EXPECT_FALSE(other.readProjectFile(path));
        EXPECT_EQ(other.getOutputSize(), 0u);
        EXPECT_FALSE(other.isProject());
        EXPECT_EQ(other.closes, 1);
        ASSERT_EQ(environment_->warnings.size(), 1u);
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(environment_->warnings[0].rfind("Cannot read the project\n<", 0), 0u);
    }
}

}  // namespace
}  // namespace media
