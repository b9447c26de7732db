/*
 * Checks the viewer helpers that need no window: which menu list belongs to a mode, kind and
 * projection, how the overlay's opacity moves in time, and which colour gains a preset yields. The
 * menu tests compare tags, images and list addresses with tables. The fade tests move a manual
 * clock by hand; the fade reads its flags from FadePage and writes opacity, hidden state and
 * balloon closes back through hooks, so its timing can be checked to the millisecond. The gains
 * test writes to the shared user defaults, so it removes its keys and resets the log sink at the
 * end.
 */
#include <QHash>
#include <QString>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ManualViewTimers.h"
#include "SkinSizes.h"
#include "kit/KitStrings.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "viewer/ViewerBalloonLists.h"
#include "viewer/ViewerOSDFade.h"
#include "viewer/WhiteBalanceGains.h"

namespace viewer {
namespace {

using namespace std::chrono_literals;

// Reduces a list to its tags, so that one vector comparison covers order, missing items and
// duplicates alike.
std::vector<int64_t> tags(const ViewerBalloonLists::List& list) {
    std::vector<int64_t> out;
    for (const auto& item : list) {
        out.push_back(item.tag());
    }
    return out;
}

TEST(ViewerBalloonLists, ListsHoldTheirItemsInOrder) {
    const ViewerBalloonLists lists;
    const struct {
        const char* name;
        // Refers into the lists object above, which therefore has to outlive the table.
        const ViewerBalloonLists::List& list;
        std::vector<int64_t> tags;
    } kCases[] = {
        {"11", lists.btnList_11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"11Rec", lists.btnList_11Rec, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"21", lists.btnList_21, {12, 13, 15, 14}},
        {"21Rec", lists.btnList_21Rec, {13, 15, 14}},
        {"11Dir", lists.btnList_11Dir, {106, 107}},
        {"11EqDir", lists.btnList_11EqDir, {106, 107, 108, 109, 110, 111}},
        {"21Dir", lists.btnList_21Dir, {102, 103, 100, 101, 104, 105}},
        {"21EqDir", lists.btnList_21EqDir, {102, 103}},
        {"WB", lists.btnList_WB, {400, 402, 404, 401, 403}},
    };
    const QHash<QString, QSize> sizes = viewertest::skinSizes();
    // With no sizes at all the image checks below would fail one by one; stopping here leaves a
    // single clear failure.
    ASSERT_FALSE(sizes.isEmpty());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tags(c.list), c.tags);
        for (const auto& item : c.list) {
            SCOPED_TRACE(item.imageName().toStdString());
            EXPECT_EQ(item.imageSize(), QSizeF(38, 38));
            EXPECT_FALSE(item.imageTitle().isEmpty());
            // QHash::value gives an invalid QSize for an unknown name, so an image that is absent
            // from the skin fails here too.
            EXPECT_EQ(sizes.value(item.imageName()), QSize(38, 38));
        }
    }
    // Magic planet carries the Magic flat title.
    EXPECT_EQ(lists.btnList_21[1].imageTitle(), kit::KitStrings::localized("STR_Magic_flat"));
}

// The lookups do not share their tags: 106 is a direction, so the projection lookup has nothing
// for it, and 13 is a projection, unknown to the direction lookup. 16 and 405 lie one past the
// highest projection and colour tags.
TEST(ViewerBalloonLists, ImagesAreLookedUpByTag) {
    const ViewerBalloonLists lists;
    const struct {
        std::optional<QString> (ViewerBalloonLists::*lookUp)(int64_t) const;
        int64_t tag;
        std::optional<QString> image;
    } kCases[] = {
        {&ViewerBalloonLists::getImageNameFromBtnList, 1, "BT_SGUM_Front43.png"},
        {&ViewerBalloonLists::getImageNameFromBtnList, 12, "BT_VRUM_Equirectangular.png"},
        {&ViewerBalloonLists::getImageNameFromBtnList, 15, "BT_VRUM_LittlePlanet.png"},
        {&ViewerBalloonLists::getImageNameFromBtnList, 16, std::nullopt},
        {&ViewerBalloonLists::getImageNameFromBtnList, 106, std::nullopt},
        {&ViewerBalloonLists::getImageNameFromDirBtnList, 109, "BT_SGVD_FrontBWD.png"},
        {&ViewerBalloonLists::getImageNameFromDirBtnList, 100, "BT_VRVD_4KLENS_UP.png"},
        {&ViewerBalloonLists::getImageNameFromDirBtnList, 13, std::nullopt},
        {&ViewerBalloonLists::getImageNameFromWBBtnList, 404, "BT_EFFECT_Custom.png"},
        {&ViewerBalloonLists::getImageNameFromWBBtnList, 405, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ((lists.*c.lookUp)(c.tag), c.image);
    }
}

// The colour menu ignores kind and projection, while the other two return null for kinds 3 and 4.
// Directions depend on both: projection 12 gives btnList_21EqDir for kind 1 but btnList_21Dir for
// kind 2, and for kind 0 projections 9 and 11 give the longer list. An unknown mode such as 7 has
// no list.
TEST(ViewerBalloonLists, MenusShowTheListOfTheirKindAndProjection) {
    const ViewerBalloonLists lists;
    constexpr int kP = ViewerBalloonLists::kModeProjection;
    constexpr int kD = ViewerBalloonLists::kModeDirection;
    constexpr int kC = ViewerBalloonLists::kModeColour;
    const struct {
        int mode, kind, unfold;
        bool recording;
        // Compared as an address: listFor has to hand out the object's own list, and null means
        // that there is no menu to show.
        const ViewerBalloonLists::List* expect;
    } kCases[] = {
        {kP, 0, 0, false, &lists.btnList_11},
        {kP, 0, 0, true, &lists.btnList_11Rec},
        {kP, 1, 12, false, &lists.btnList_21},
        {kP, 2, 13, true, &lists.btnList_21Rec},
        {kP, 3, 2, false, nullptr},
        {kP, 4, 1, false, nullptr},
        {kD, 0, 5, false, &lists.btnList_11Dir},
        {kD, 0, 9, false, &lists.btnList_11EqDir},
        {kD, 0, 11, false, &lists.btnList_11EqDir},
        {kD, 0, 12, false, &lists.btnList_11Dir},
        {kD, 1, 12, false, &lists.btnList_21EqDir},
        {kD, 1, 13, false, &lists.btnList_21Dir},
        {kD, 2, 12, false, &lists.btnList_21Dir},
        {kD, 3, 2, false, nullptr},
        {kD, 4, 1, false, nullptr},
        {kC, 0, 0, false, &lists.btnList_WB},
        {kC, 3, 2, false, &lists.btnList_WB},
        {kC, 4, 1, true, &lists.btnList_WB},
        {7, 0, 0, false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " kind " + std::to_string(c.kind) +
                     " unfold " + std::to_string(c.unfold));
        EXPECT_EQ(lists.listFor(c.mode, c.kind, c.unfold, c.recording), c.expect);
    }
    // During path recording the lists lack exactly Front 4:3 and both Equirectangulars.
    EXPECT_EQ(lists.listFor(kP, 0, 0, true)->size(), 10u);
    // The four tags 12, 13, 15, 14 without 12 leave three; above, the twelve tags 0 to 11 without
    // 1 and 11 leave ten.
    EXPECT_EQ(lists.listFor(kP, 1, 13, true)->size(), 3u);
}

// The page's side of the fade: its flags and what the fade shows.
struct FadePage {
    bool full = true;
    bool rec = false;
    bool calib = false;
    float alpha = 1.0f;
    bool hidden = false;
    int balloonCloses = 0;
    ViewerOSDFade::Page hooks() {
        // The hooks are matched by position: three flags read by the fade, then opacity, hidden
        // state and balloon close written by it. They capture this, so the page must stay where it
        // is for as long as the fade lives.
        return {[this] { return full; },        [this] { return rec; },
                [this] { return calib; },       [this](float a) { alpha = a; },
                [this](bool h) { hidden = h; }, [this] { ++balloonCloses; }};
    }
};

class ViewerOSDFadeTest : public ::testing::Test {
protected:
    // Steps of 0.02 s until the opacity reaches `end` (and, going out, the overlay is hidden);
    // the count of steps taken, or -1 after 30.
    int stepsUntil(float end) {
        // Bounded, so a fade that stalls gives -1 and a failed comparison instead of a hang.
        for (int steps = 1; steps <= 30; ++steps) {
            clock.advance(20ms);
            // The comparison is exact on purpose: a fade has to land on 0 or 1 itself, not merely
            // close to it.
            if (page.alpha == end && (end > 0.0f || page.hidden)) {
                return steps;
            }
        }
        return -1;
    }
    // From a fresh page in the full layout: shown, held, faded out and hidden.
    void fadeOutFully() {
        // The page starts at opacity 1, so the fade-in is over after a single step and the hold
        // begins with it.
        fade.updateOSD();
        ASSERT_EQ(stepsUntil(1.0f), 1);
        clock.advance(ViewerOSDFade::kHold);
        ASSERT_EQ(stepsUntil(0.0f), 10);
    }

    // Declaration order matters: the fade uses the clock and the page's hooks, so it is built
    // after them and destroyed before them.
    viewertest::ManualViewTimers clock;
    FadePage page;
    ViewerOSDFade fade{clock, page.hooks()};
};

TEST_F(ViewerOSDFadeTest, FullLayoutFadesInInTenStepsHoldsFiveSecondsAndFadesOutInTen) {
    fadeOutFully();
    EXPECT_TRUE(page.hidden);
    EXPECT_EQ(page.balloonCloses, 1);
    EXPECT_FALSE(fade.isFadeRunning());
    EXPECT_FALSE(fade.isHoldRunning());

    // A press brings it in from hidden: ten steps, shown from the first.
    fade.updateOSD();
    clock.advance(20ms);
    EXPECT_FALSE(page.hidden);
    // The first of ten steps of 0.1; the nine counted next make up the rest.
    EXPECT_FLOAT_EQ(page.alpha, 0.1f);
    EXPECT_EQ(stepsUntil(1.0f), 9);
    EXPECT_FALSE(fade.isFadeRunning());
    EXPECT_TRUE(fade.isHoldRunning());
    // Held for exactly five seconds.
    clock.advance(ViewerOSDFade::kHold - 1ms);
    EXPECT_EQ(page.alpha, 1.0f);
    // The last millisecond of the hold starts the fade-out by itself, without another press.
    clock.advance(1ms);
    EXPECT_TRUE(fade.isFadeRunning());
    EXPECT_EQ(stepsUntil(0.0f), 10);
    EXPECT_TRUE(page.hidden);
    EXPECT_EQ(page.balloonCloses, 2);
}

TEST_F(ViewerOSDFadeTest, PressesRestartTheCycle) {
    fade.updateOSD();
    clock.advance(20ms);
    clock.advance(3s);
    fade.updateOSD();  // during the hold
    clock.advance(20ms);
    // More than eight seconds after the first press. Had the press at three seconds not restarted
    // the hold, the overlay would have begun to fade two seconds after it.
    clock.advance(ViewerOSDFade::kHold - 1ms);
    EXPECT_EQ(page.alpha, 1.0f);
    // One millisecond ends the hold and five steps take 0.5 off, so the next press needs five
    // steps back to 1, not ten.
    clock.advance(5 * 20ms + 1ms);
    EXPECT_NEAR(page.alpha, 0.5f, 1e-6);
    fade.updateOSD();  // half faded out: back in from there
    EXPECT_EQ(stepsUntil(1.0f), 5);
    EXPECT_FALSE(page.hidden);
}

TEST_F(ViewerOSDFadeTest, StaysShownWhileAnExportRuns) {
    fadeOutFully();
    page.rec = true;
    fade.updateOSD();
    // The fade-in still runs during an export; what is left out is the hold that would lead to a
    // fade-out.
    EXPECT_EQ(stepsUntil(1.0f), 10);
    clock.advance(ViewerOSDFade::kHold);
    clock.advance(1s);
    EXPECT_EQ(page.alpha, 1.0f);
    EXPECT_FALSE(page.hidden);
    EXPECT_FALSE(fade.isFadeRunning());
    EXPECT_FALSE(fade.isHoldRunning());
    EXPECT_EQ(clock.running(), 0);
}

TEST_F(ViewerOSDFadeTest, OutsideTheFullLayoutShownAtOnceAndHiddenOnlyWhileCalibrating) {
    fadeOutFully();
    page.full = false;
    fade.updateOSD();
    EXPECT_EQ(page.alpha, 1.0f);
    EXPECT_FALSE(page.hidden);
    EXPECT_EQ(clock.running(), 0);
    clock.advance(10s);
    EXPECT_EQ(page.alpha, 1.0f);

    // Mid-fade in the full layout, then out of it: shown at once, both timers stopped.
    page.full = true;
    fade.updateOSD();
    // One step of fade-in, the whole hold and three steps of fade-out leave the opacity near 0.7.
    clock.advance(ViewerOSDFade::kHold + 20ms + 3 * 20ms);
    ASSERT_LT(page.alpha, 1.0f);
    page.full = false;
    fade.updateOSD();
    EXPECT_EQ(page.alpha, 1.0f);
    EXPECT_EQ(clock.running(), 0);

    page.calib = true;
    fade.updateOSD();
    EXPECT_TRUE(page.hidden);
    page.calib = false;
    fade.updateOSD();
    EXPECT_FALSE(page.hidden);
}

// A gain outside 0.5 to 1.5 is replaced by 1, not clamped: 2.0 reads as 1.0, not 1.5. Each channel
// is judged alone, so 1.2 survives beside two bad neighbours, and a text is refused even when it
// spells a number, as "1.2" does.
TEST(WhiteBalanceGains, CustomGainsOutsideTheirRangeOrNoNumberReadAsOne) {
    auto& defaults = platform::UserDefaults::standard();
    const char* const keys[] = {"COLOR_R", "COLOR_G", "COLOR_B"};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Discards log output while bad values are read; the empty sink at the end undoes it.
    platform::Log::setSinkForTesting([](std::string_view) {});
    const struct {
        const char* name;
        // An empty optional stands for a key that is not stored at all.
        std::vector<std::optional<platform::Value>> stored;
        WhiteBalanceGains expect;
    } kCases[] = {
        {"out of range", {2.0, 0.4, 1.2}, {1.0f, 1.0f, 1.2f}},
        {"the range's ends", {0.5, 1.5, 0.75}, {0.5f, 1.5f, 0.75f}},
        {"not a number", {nan, 1.1, 0.9}, {1.0f, 1.1f, 0.9f}},
        {"texts", {"abc", "1.2", 1.3}, {1.0f, 1.0f, 1.3f}},
        {"missing", {std::nullopt, std::nullopt, 0.6}, {1.0f, 1.0f, 0.6f}},
        {"negative and infinite",
         {-1.0, std::numeric_limits<double>::infinity(), 1.0},
         {1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) {
            if (c.stored[i]) {
                // A value the file cannot hold (NaN) stays in memory; that is what is read.
                (void)defaults.set(keys[i], *c.stored[i]);
            } else {
                // The key may still hold the previous case's value, so a failed removal would
                // spoil the case.
                ASSERT_TRUE(defaults.remove(keys[i]).ok());
            }
        }
        const WhiteBalanceGains custom = WhiteBalanceGains::forPreset(404);
        EXPECT_EQ(custom, c.expect);
        for (float gain : {custom.red, custom.green, custom.blue}) {
            // NaN fails both comparisons, so it cannot slip through this check.
            EXPECT_TRUE(gain >= 0.5f && gain <= 1.5f);
        }
        // Every other preset has unit gains, whatever is stored.
        for (int preset : {400, 401, 402, 403}) {
            EXPECT_EQ(WhiteBalanceGains::forPreset(preset), WhiteBalanceGains{});
        }
    }
    // The defaults are shared with other tests, which must not find these gains.
    for (const char* key : keys) {
        (void)defaults.remove(key);
    }
    platform::Log::setSinkForTesting({});
}

}  // namespace
}  // namespace viewer
