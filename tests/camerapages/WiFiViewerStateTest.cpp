/*
 * Checks the state behind the viewer page for a file already on the camera. The picture's shape
 * and the file's image type are classified first, which fixes the kind, the projection, the
 * direction and the controls to show; menu tags then change projection and direction from there.
 * Further tests cover what the state exchanges with the player, namely the output size it writes
 * and the lens preset it reads, and the text made from a file's date, name and duration.
 */
#include "camerapages/WiFiViewerState.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "camera/files/QFFileInfoKeys.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiModeState.h"
#include "media/MyAVPlayerSettings.h"

namespace camerapages {
namespace {

// A null list gives an empty vector; where a menu must be absent, the tests compare the pointer
// instead.
std::vector<int64_t> tags(const WiFiBalloonLists::List* list) {
    std::vector<int64_t> out;
    if (list != nullptr) {
        for (const auto& item : *list) {
            out.push_back(item.tag());
        }
    }
    return out;
}

// Takes a ready-made value and not a number, so that a test can also store the type as text.
platform::Dictionary withImageType(platform::Value type) {
    platform::Dictionary info;
    info.set(QFFileInfoImgTypeKey, std::move(type));
    return info;
}

TEST(WiFiViewerState, ClassifiesTheScreennailByItsShape) {
    const platform::Dictionary dual = withImageType(platform::Value(int64_t{3}));
    const platform::Dictionary otherType = withImageType(platform::Value(int64_t{7}));
    const platform::Dictionary textType = withImageType(platform::Value(std::string("3")));
    // A width of exactly twice the height gives kind 1, or kind 2 when the image type is the
    // integer 3; the text "3" does not count. One pixel more, 1921 x 960, is no longer 2:1 and is
    // treated like 3:2 as a flat picture of kind 3. 4:3 gives kind 4 and a square gives kind 0.
    const struct {
        const char* name;
        int width;
        int height;
        const platform::Dictionary* info;
        int kind;
        int unfold;
        int dir;
        bool projectionControls;
        bool lens;
        bool viewEnabled;
    } kCases[] = {
        {"exact 2:1", 1920, 960, nullptr, 1, 13, 102, true, false, true},
        {"2:1 of image type 3", 1920, 960, &dual, 2, 13, 102, true, true, true},
        {"2:1 of an unknown image type", 1920, 960, &otherType, 1, 13, 102, true, false, true},
        {"2:1 with the type as text", 1920, 960, &textType, 1, 13, 102, true, false, true},
        {"2:1 plus a pixel", 1921, 960, nullptr, 3, 2, 108, false, false, false},
        {"3:2", 1500, 1000, nullptr, 3, 2, 108, false, false, false},
        {"4:3", 1440, 1080, nullptr, 4, 1, 108, false, false, false},
        {"square", 1440, 1440, nullptr, 0, 0, 108, true, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WiFiViewerState state;
        state.classify(c.width, c.height, c.info);
        EXPECT_EQ(state.currentFile, c.kind);
        EXPECT_EQ(state.unfoldMode, c.unfold);
        EXPECT_EQ(state.dirMode, c.dir);
        EXPECT_EQ(state.showsProjectionControls(), c.projectionControls);
        EXPECT_EQ(state.showsLens(), c.lens);
        EXPECT_EQ(state.viewEnabled, c.viewEnabled);
        // Kind 0, the square picture, is the one kind in this table that lets the control panel
        // stay open.
        EXPECT_EQ(state.closesControlPanel(), c.kind != 0);
    }
}

TEST(WiFiViewerState, SquarePictureEnablesDirectionsWithTheProjection) {
    WiFiViewerState state;
    state.classify(1440, 1440, nullptr);
    // Projections 1 and 2 are missing from the menu because they belong to the flat 4:3 and 3:2
    // pictures.
    EXPECT_EQ(tags(state.menuFor(WiFiModeState::kBalloonUnfold)),
              (std::vector<int64_t>{0, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    for (int unfold = 3; unfold <= 11; ++unfold) {
        SCOPED_TRACE(unfold);
        // Classifying again puts the state back to projection 0, so each projection is reached
        // from the same starting point and not from the previous one.
        state.classify(1440, 1440, nullptr);
        state.applyMenuTag(unfold);
        EXPECT_TRUE(state.viewEnabled);
        EXPECT_EQ(state.dirMode, 106);
        // Projections 3 to 8 have two directions, 9 to 11 have six.
        EXPECT_EQ(tags(state.menuFor(WiFiModeState::kBalloonView)).size(), unfold >= 9 ? 6u : 2u);
    }
}

TEST(WiFiViewerState, GroupsDecideWhetherTheDirectionResets) {
    WiFiViewerState state;
    state.classify(1920, 960, nullptr);  // kind 1
    state.applyMenuTag(104);
    state.applyMenuTag(14);  // 13 → 14: same group
    EXPECT_EQ(state.dirMode, 104);
    state.applyMenuTag(13);
    state.applyMenuTag(104);
    state.applyMenuTag(12);  // 13 → 12 on a panorama: groups 4 and 3
    EXPECT_EQ(state.dirMode, 102);
    EXPECT_EQ(tags(state.menuFor(WiFiModeState::kBalloonView)), (std::vector<int64_t>{102, 103}));
    // The way back resets too: 12 to 13 changes the group again, so 103 is replaced by 102.
    state.applyMenuTag(103);
    state.applyMenuTag(13);
    EXPECT_EQ(state.dirMode, 102);
    EXPECT_EQ(state.unfoldImage, "BT_VRUM_MagicPlanet.png");
    // 16:9 is a flat picture, so both menus disappear even though the state held a panorama
    // before.
    state.classify(1920, 1080, nullptr);
    EXPECT_EQ(state.menuFor(WiFiModeState::kBalloonUnfold), nullptr);
    EXPECT_EQ(state.menuFor(WiFiModeState::kBalloonView), nullptr);
}

TEST(WiFiViewerState, AspectLookupsWriteThePlayersOutputSize) {
    media::MyAVPlayerSettings player;
    WiFiViewerState state(&player);
    const struct {
        int unfold;
        int aspect;
        int outputAspect;
    } kCases[] = {{0, 1, 169}, {1, 2, 43},  {2, 1, 169}, {9, 1, 169}, {10, 3, 0},
                  {11, 0, 21}, {12, 0, 21}, {13, 3, 0},  {15, 3, 0}};
    // Full screen makes no difference to the result; the same table has to hold in both rounds.
    for (bool fullScreen : {false, true}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.unfold);
            state.bFullScreen = fullScreen;
            // This call is more than a lookup: it also writes the aspect to the player, so it must
            // come before the two checks of the player's values.
            EXPECT_EQ(state.getViewAspectSettings(c.unfold), c.aspect);
            EXPECT_EQ(player.getStillOutputSize(), c.aspect);
            EXPECT_EQ(player.total.outputAspect, c.outputAspect);
        }
    }
}

TEST(WiFiViewerState, LensModelIsTheConnectedCamerasOwn) {
    media::MyAVPlayerSettings player;
    // The preset 2 matters to the dual-lens camera alone, which adds it to 3 and gets 5. The other
    // two cameras give 1 and 2 whatever the player holds.
    player.setLensType(2);
    WiFiViewerState state(&player);
    state.classify(1920, 960, nullptr);
    const struct {
        int64_t camera;
        int64_t lensType;
    } kCases[] = {{kCamera410, 1}, {kCamera420, 2}, {kCamera430, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.camera);
        // The camera is read when the record is built, so changing it takes effect without
        // classifying the picture again.
        state.currentCamName = c.camera;
        EXPECT_EQ(state.unfoldData().lensType, c.lensType);
    }
}

TEST(WiFiViewerState, FileLineAndDurationFromCameraNumbers) {
    // The camera counts in milliseconds: 3725000 is 3725 seconds, or 1 hour, 2 minutes and 5
    // seconds. Zero, negative, missing and non-integer values yield no text at all instead of
    // 00:00:00.
    const struct {
        const char* name;
        std::optional<platform::Value> duration;
        std::optional<QString> text;
    } kCases[] = {
        {"an hour and more", platform::Value(int64_t{3725000}), QStringLiteral("01:02:05")},
        {"zero", platform::Value(int64_t{0}), std::nullopt},
        {"negative", platform::Value(int64_t{-5000}), std::nullopt},
        {"text", platform::Value(std::string("3725000")), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        platform::Dictionary info;
        if (c.duration) {
            info.set(QFFileInfoDurationKey, *c.duration);
        }
        EXPECT_EQ(WiFiViewerState::durationText(WiFiViewerState::durationMs(&info)), c.text);
    }
    EXPECT_EQ(WiFiViewerState::durationMs(nullptr), 0);
    // The seconds are built from a local time because the line shows local time; a fixed number
    // would tie the test to one time zone.
    const QDateTime local(QDate(2024, 3, 9), QTime(7, 5, 3), Qt::LocalTime);
    EXPECT_EQ(WiFiViewerState::fileLine(local.toSecsSinceEpoch(), "R0010001.JPG"),
              "2024/03/09 07:05:03 Name:R0010001.JPG");
}

}  // namespace
}  // namespace camerapages
