/*
 * Drives the mode state the way the page does: a camera is set, the state is reset to that
 * camera's defaults, and balloon tags or size rows are then applied one after another. The tests
 * read back the projection, direction, file format, lens and capture mode, and check which of them
 * change together. A size row sets the file format, the format and projection decide the direction
 * group, and a change of group resets the direction. Side effects go to a recording object that
 * only counts calls.
 */
#include "camerapages/WiFiModeState.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "camerapages/WiFiCameraCodes.h"
#include "kit/KitStrings.h"

namespace camerapages {
namespace {

// Stands in for the page and counts the calls. The counters start at zero with each fixture and
// are not cleared when a test connects another camera.
struct RecordingEffects : WiFiModeEffects {
    void closeControlPanel() override { ++closed; }
    void applyOpticalAxis() override { ++axis; }
    void displayRecordChanged() override { ++records; }
    int closed = 0;
    int axis = 0;
    int records = 0;
};

QString title(const char* key) {
    return kit::KitStrings::localized(QString::fromLatin1(key));
}

QStringList titles(const WiFiModeState& state) {
    QStringList out;
    for (const WiFiViewData* row : state.currentSizeArray()) {
        out << row->viewTitle();
    }
    return out;
}

// A null list comes back as an empty vector, so tests that must tell "no balloon" from "empty
// balloon" compare the pointer itself.
std::vector<int64_t> tags(const WiFiBalloonLists::List* list) {
    std::vector<int64_t> out;
    if (list != nullptr) {
        for (const auto& item : *list) {
            out.push_back(item.tag());
        }
    }
    return out;
}

class WiFiModeStateTest : public ::testing::Test {
protected:
    // Sets the camera before the reset, so that the values checked afterwards are the defaults of
    // that camera. Tests call it again in their loops to start each case from those defaults on
    // the same state object.
    void connect(int64_t camera) {
        state.setCamera(camera);
        state.reset();
    }
    RecordingEffects effects;
    // The state receives a pointer to effects, so effects is declared first: it is built before
    // the state and destroyed after it.
    WiFiModeState state{&effects};
};

TEST_F(WiFiModeStateTest, TableHasEveryRowOnceInOrder) {
    const auto& rows = state.arrayWifiView();
    ASSERT_EQ(rows.size(), 34u);
    // A row's index is not its position in the table. Position 13 holds index 15 and the last
    // position, 33, holds index 47, so code must not use one for the other.
    EXPECT_EQ(rows[13].index(), 15);
    EXPECT_EQ(rows[13].imageSize(), QSizeF(3526, 2644));
    EXPECT_EQ(rows[15].index(), 20);
    EXPECT_EQ(rows[33].index(), 47);
    EXPECT_EQ(rows[33].modeSendToCam(), 4);
}

TEST_F(WiFiModeStateTest, SingleLensPhotoDomeOffersOneRowAndFrontModeTwo) {
    connect(kCamera410);
    state.applyBalloonTag(kCapPhoto);
    ASSERT_EQ(state.currentSizeArray().size(), 1u);
    EXPECT_EQ(titles(state), QStringList{title("STR_size_10m_11")});
    ASSERT_NE(state.getWifiViewData(), nullptr);
    EXPECT_EQ(state.getWifiViewData()->modeSendToCam(), 0);

    state.applyBalloonTag(kCamFront);
    EXPECT_EQ(titles(state), (QStringList{title("STR_size_5m"), title("STR_size_2m")}));
    // Choosing the lens also selects its first size row, and that row brings the format and
    // projection along: 4:3 goes with projection 1, which has a picture for the button although
    // the button is not shown.
    EXPECT_EQ(state.currentFile, kFormat43);
    EXPECT_EQ(state.unfoldMode, 1);
    EXPECT_EQ(state.look().unfoldImage, "BT_SGUM_Front43.png");
    EXPECT_FALSE(state.look().unfoldShown);
    // The count covers the whole sequence since the fixture was built: connecting, choosing photo
    // and choosing the front lens close the panel once in total.
    EXPECT_EQ(effects.closed, 1);
}

TEST_F(WiFiModeStateTest, DualLensMovieRowOfFifteenFpsSwitchesToThePanoramaDirections) {
    connect(kCamera430);
    ASSERT_EQ(state.currentSizeArray().size(), 3u);
    state.applyBalloonTag(12);  // equirectangular on two circles: same group as 13
    state.applyBalloonTag(104);
    ASSERT_EQ(state.dirMode, 104);
    // The row changes the format from dual fisheye to stitched while the projection starts at 12.
    // On a stitched file that projection belongs to a group that offers only 102 and 103, so the
    // chosen direction 104 cannot stay and falls back to 102.
    ASSERT_TRUE(state.chooseRow(1));
    EXPECT_EQ(state.getWifiViewData()->index(), 1);
    EXPECT_EQ(state.dirMode, 102);
    EXPECT_EQ(state.currentFile, kFormatStitched);
    EXPECT_EQ(state.unfoldData().fileMode, kFormatStitched);
    EXPECT_EQ(tags(state.balloonListFor(WiFiModeState::kBalloonView)),
              (std::vector<int64_t>{102, 103}));
}

TEST_F(WiFiModeStateTest, LensBalloonOffersVROnlyForTheDualLensCamera) {
    const struct {
        int64_t camera;
        std::vector<int64_t> lens;
    } kCases[] = {
        {kCamera410, {301, 302}},
        {kCamera420, {301, 302}},
        {kCamera430, {300, 301, 302}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.camera);
        connect(c.camera);
        EXPECT_EQ(tags(state.balloonListFor(WiFiModeState::kBalloonCamera)), c.lens);
        // The table has to agree with the balloon: a VR row for a single-lens camera would be a
        // mode that no lens entry could reach.
        for (const WiFiViewData& row : state.arrayWifiView()) {
            if (row.camName() == c.camera && c.camera != kCamera430) {
                EXPECT_NE(row.camMode(), kCamVR);
            }
        }
    }
}

TEST_F(WiFiModeStateTest, ProjectionGroupDecidesWhetherTheDirectionResets) {
    const struct {
        int format;
        int expectDir;
    } kCases[] = {{kFormatDualFisheye, 104}, {kFormatStitched, 102}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        connect(kCamera430);
        // The format is written directly so that it is the only difference between the two cases.
        // Going from projection 13 to 12 keeps direction 104 on a dual fisheye file, where both
        // share a group, but resets it to 102 on a stitched one.
        state.currentFile = c.format;
        state.applyBalloonTag(104);
        ASSERT_EQ(state.unfoldMode, 13);
        state.applyBalloonTag(12);
        EXPECT_EQ(state.unfoldMode, 12);
        EXPECT_EQ(state.dirMode, c.expectDir);
    }
}

TEST_F(WiFiModeStateTest, BalloonTagRangesChangeTheirOwnField) {
    // All balloons share one number space, and the cases probe its edges: 15 is still a projection
    // while 16 is already a direction. Tag 303 belongs to nothing and must leave the defaults 0,
    // 108, movie and dome as they were.
    const struct {
        int64_t tag;
        int unfold;
        int dir;
        int capture;
        int lens;
    } kCases[] = {
        {3, 3, 106, kCapMovie, kCamDome},     // projection; new group, new direction
        {15, 15, 102, kCapMovie, kCamDome},   // projection of the two-lens group
        {16, 0, 16, kCapMovie, kCamDome},     // lowest direction tag
        {111, 0, 111, kCapMovie, kCamDome},   // highest direction tag
        {200, 0, 108, kCapPhoto, kCamDome},   // capture: lens back to the default
        {302, 2, 108, kCapMovie, kCamFront},  // lens: its first row is 16:9
        {303, 0, 108, kCapMovie, kCamDome},   // above every range
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        // Reconnecting restores the defaults, so that the fields a tag should not touch have known
        // values in each case.
        connect(kCamera410);
        state.applyBalloonTag(c.tag);
        EXPECT_EQ(state.unfoldMode, c.unfold);
        EXPECT_EQ(state.dirMode, c.dir);
        EXPECT_EQ(state.captureMode, c.capture);
        EXPECT_EQ(state.cameraMode, c.lens);
    }
}

TEST_F(WiFiModeStateTest, DomeDirectionsFollowTheProjection) {
    const struct {
        int unfold;
        size_t directions;
        bool viewEnabled;
        int dir;
    } kCases[] = {{0, 2, false, 108}, {2, 2, false, 108}, {3, 2, true, 106},
                  {8, 2, true, 106},  {9, 6, true, 106},  {11, 6, true, 106}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.unfold);
        connect(kCamera420);
        state.applyBalloonTag(c.unfold);
        // The list and the button are separate. For projections 0 and 2 the list still holds two
        // directions although viewEnabled is false.
        EXPECT_EQ(tags(state.balloonListFor(WiFiModeState::kBalloonView)).size(), c.directions);
        EXPECT_EQ(state.look().viewEnabled, c.viewEnabled);
        EXPECT_EQ(state.dirMode, c.dir);
    }
}

TEST_F(WiFiModeStateTest, FrontModeOffersNoProjectionOrDirectionBalloon) {
    connect(kCamera420);
    state.applyBalloonTag(kCamFront);
    EXPECT_EQ(state.balloonListFor(WiFiModeState::kBalloonUnfold), nullptr);
    EXPECT_EQ(state.balloonListFor(WiFiModeState::kBalloonView), nullptr);
    // The first of the four rows is 16:9 for this camera, which gives projection 2; on kCamera410
    // in photo mode the first front row is 4:3 and gives projection 1.
    EXPECT_EQ(state.currentFile, kFormat169);
    EXPECT_EQ(state.unfoldMode, 2);
    ASSERT_EQ(state.currentSizeArray().size(), 4u);
}

TEST_F(WiFiModeStateTest, AspectOfEveryProjection) {
    // The position in the array is the projection number: 1 gives aspect 2, 11 and 12 give 0, 13
    // to 15 give 3, and the others give 1.
    const int kAspect[16] = {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 3, 3, 3};
    for (int u = 0; u < 16; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(WiFiModeState::getViewAspectSettings(u), kAspect[u]);
    }
}

TEST_F(WiFiModeStateTest, ResetGivesEachCameraItsDefaults) {
    const struct {
        int64_t camera;
        int lens;
        int64_t row;
        int format;
        int unfold;
        int dir;
        bool viewEnabled;
        int64_t lensType;
    } kCases[] = {
        {kCamera430, kCamVR, 0, kFormatDualFisheye, 13, 102, true, 3},
        {kCamera420, kCamDome, 20, kFormatSquare, 0, 108, false, 0},
        {kCamera410, kCamDome, 40, kFormatSquare, 0, 108, false, 0},
    };
    // One state object passes through the three cameras, the dual-lens one first, so a value that
    // survived a reset would show: direction 102, for example, has to become 108 for the second
    // camera.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.camera);
        connect(c.camera);
        EXPECT_EQ(state.captureMode, kCapMovie);
        EXPECT_EQ(state.cameraMode, c.lens);
        ASSERT_NE(state.getWifiViewData(), nullptr);
        EXPECT_EQ(state.getWifiViewData()->index(), c.row);
        EXPECT_EQ(state.currentFile, c.format);
        EXPECT_EQ(state.unfoldMode, c.unfold);
        EXPECT_EQ(state.dirMode, c.dir);
        EXPECT_EQ(state.look().viewEnabled, c.viewEnabled);
        const viewer::UnfoldData record = state.unfoldData();
        EXPECT_EQ(record.lensType, c.lensType);
        EXPECT_EQ(record.viewAspect, WiFiModeState::getViewAspectSettings(c.unfold));
        EXPECT_EQ(record.lensRadiusA, 1.0);
    }
    // Three resets have run, yet the optical axis was applied just once.
    EXPECT_EQ(effects.axis, 1);
}

TEST_F(WiFiModeStateTest, NoCameraLeavesNoCurrentRow) {
    // A camera with rows is connected first, so the checks below prove that the old row is dropped
    // and not merely that none was ever chosen.
    connect(kCamera430);
    ASSERT_NE(state.getWifiViewData(), nullptr);
    connect(kCameraNone);
    EXPECT_EQ(state.getWifiViewData(), nullptr);
    EXPECT_TRUE(state.currentSizeArray().empty());
    EXPECT_FALSE(state.look().unfoldEnabled);
    EXPECT_FALSE(state.look().viewEnabled);
    // With an empty size list even row 0 is out of range, and the call reports that by returning
    // false.
    EXPECT_FALSE(state.chooseRow(0));
}

TEST_F(WiFiModeStateTest, PictureLookupsSearchTheirListsInOrder) {
    const WiFiBalloonLists& lists = state.lists();
    EXPECT_EQ(lists.getImageNameFromCamMode(300), "BT_LDIR_VR.png");
    EXPECT_EQ(lists.getImageNameFromUnfoldMode(11), "BT_VRUM_Equirectangular.png");
    EXPECT_EQ(lists.getImageNameFromViewMode(102), "BT_VRVD_LCD_UP.png");
    EXPECT_EQ(lists.getImageNameFromViewMode(108), "BT_SGVD_FrontFWD.png");
    // A tag without a picture gives an empty optional, which callers have to check before using
    // the name.
    EXPECT_FALSE(lists.getImageNameFromCapMode(202).has_value());
    EXPECT_FALSE(lists.getImageNameFromUnfoldMode(6).has_value());
}

}  // namespace
}  // namespace camerapages
