/*
 * Checks how an unfold record becomes renderer calls, and how the view's frame is fitted to the
 * record's aspect. A view is built on the recording renderer, earlier records bring it into a
 * starting state, the log is cleared, and the calls of the last record are then compared with a
 * table. The modes are also read back from the renderer, because the result depends on the state
 * before as well as on the record. Further tests cover the adjust mode, which holds back mode
 * changes, and the letterbox arithmetic.
 */
#include "viewer/UnfoldModeMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "ViewerTestSupport.h"
#include "viewer/StitchView.h"

namespace viewer {
namespace {

using viewertest::record;
using viewertest::RecordingRenderer;

struct Modes {
    int mode;
    int viewMode;
};

Modes rendererModes(StitchView& view) {
    // Both start at -1, a value no table row expects, so a query that wrote nothing would show up
    // as a mismatch.
    int32_t mode = -1;
    int32_t code = -1;
    (void)ocvr_get_mode(view.renderer(), &mode);
    (void)ocvr_get_viewmode(view.renderer(), &code);
    return {mode, code};
}

// True when every expected call appears in calls, in that order.
::testing::AssertionResult inOrder(const std::vector<std::string>& calls,
                                   const std::vector<std::string>& expected) {
    // The search only moves forward, so order counts but gaps are allowed: a, c is found in a, b,
    // c, while c, a is not.
    auto at = calls.begin();
    for (const std::string& e : expected) {
        at = std::find(at, calls.end(), e);
        if (at == calls.end()) {
            std::string log;
            for (const std::string& c : calls) {
                log += "\n  " + c;
            }
            return ::testing::AssertionFailure() << "missing or out of order: " << e << log;
        }
        // Steps past the match, so a call expected twice has to appear twice.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

bool anyCallNamed(const std::vector<std::string>& calls, const std::string& name) {
    // Compares the whole word before the first space, so set_default does not match
    // set_default_all. A call without arguments has no space and is compared entire.
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.substr(0, c.find(' ')) == name; });
}

TEST(UnfoldModeMapping, SetModeCallsAndResultingModes) {
    // Seam values that differ from one another, so that a mix-up of the two lens radii would show
    // in the calls.
    UnfoldData dual = record(2, 12, 103);
    dual.lensStitchPos = 4.5;
    dual.lensRadiusA = 1.05;
    dual.lensRadiusB = 0.95;
    dual.opticalFlowStitch = true;
    UnfoldData dualOther = dual;
    dualOther.unfold = 5;

    // Entering or leaving the ring flips bit 0 of the view mode, and the direction may then
    // overwrite it. In the row for ring out with LCD up, the earlier record leaves 0, the flip
    // gives 1 and nothing follows, so 1 stays; with down, 3 is set after the flip. Re-applying the
    // ring flips nothing. Rows that forbid set_mode expect 11 and 0, the modes of a view that has
    // had no mode set.
    const struct {
        const char* name;
        std::vector<UnfoldData> before;
        UnfoldData last;
        std::vector<std::string> calls;   // in this order, among the last record's calls
        std::vector<std::string> absent;  // names of calls the last record must not make
        Modes modes;
        int effectMode;
    } kCases[] = {
        {"ring in, LCD up: the view mode's bit 0 turns",
         {},
         record(0, 8, 108),
         {"set_viewmode 1", "set_mode 8 1", "set_transparency 1 1 0.8"},
         {},
         {8, 1},
         0},
        {"ring in, up: the direction sets the view mode",
         {},
         record(0, 8, 106),
         {"set_viewmode 1", "set_viewmode 0", "set_mode 8 1"},
         {},
         {8, 0},
         0},
        {"ring out, LCD up: the turned bit stays",
         {record(0, 8, 106)},
         record(0, 3, 108),
         {"set_viewmode 1", "set_mode 2 1"},
         {},
         {2, 1},
         0},
        {"ring out, down",
         {record(0, 8, 106)},
         record(0, 3, 107),
         {"set_viewmode 1", "set_viewmode 3", "set_mode 2 1"},
         {},
         {2, 3},
         0},
        {"ring re-applied twice: no further turn",
         {record(0, 8, 108), record(0, 8, 108)},
         record(0, 8, 108),
         {"set_mode 8 1"},
         {"set_viewmode"},
         {8, 1},
         0},
        {"magic flat from another mode resets its view",
         {},
         record(0, 10, 106),
         {"set_viewmode 0", "set_mode 1 1", "set_default"},
         {},
         {1, 0},
         0},
        {"magic flat re-applied keeps the user's view",
         {record(0, 10, 106)},
         record(0, 10, 106),
         {"set_mode 1 1"},
         {"set_default"},
         {1, 0},
         0},
        {"square equirectangular with a 2:1 direction changes no mode",
         {},
         record(0, 11, 100, 0),
         {"reset_crop", "set_camera_type 1", "set_output 0 1440 720"},
         {"set_mode", "set_viewmode", "set_effectmode"},
         {11, 0},
         0},
        {"dual fisheye, panorama tag: seam settings only",
         {},
         dualOther,
         {"set_blending 0", "set_stitching_offset 4.5", "set_custom_radius 0 1.05",
          "set_custom_radius 1 0.95", "set_optical_flow_stitch 1"},
         {"set_mode", "set_viewmode", "set_effectmode"},
         {11, 0},
         0},
        {"dual fisheye, flat, LCD down",
         {},
         dual,
         {"set_blending 0", "set_optical_flow_stitch 1", "set_viewmode 7", "set_mode 23 1",
          "set_effectmode 3"},
         {},
         {23, 7},
         3},
        {"panorama, little planet, logo down",
         {},
         record(1, 15, 105),
         {"set_mode 21 1", "set_effectmode 1", "set_viewmode 23"},
         {},
         {21, 23},
         1},
        {"aspect fill keeps the output size",
         {record(0, 3, 106, 2)},
         record(0, 4, 106, 3),
         {"set_mode 4 1"},
         {"set_output"},
         {4, 0},
         0},
    };
    RecordingRenderer& recorder = RecordingRenderer::shared();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so no mode carries over from the previous row.
        StitchView view(nullptr, QRect(0, 0, 320, 240), recorder.api());
        for (const UnfoldData& r : c.before) {
            view.setMode(r);
        }
        // Drops the calls made by construction and by the earlier records; the table describes
        // only the last one.
        recorder.clear();
        view.setMode(c.last);
        const std::vector<std::string> calls = recorder.calls();
        EXPECT_TRUE(inOrder(calls, c.calls));
        for (const std::string& name : c.absent) {
            EXPECT_FALSE(anyCallNamed(calls, name)) << name;
        }
        const Modes modes = rendererModes(view);
        EXPECT_EQ(modes.mode, c.modes.mode);
        EXPECT_EQ(modes.viewMode, c.modes.viewMode);
        EXPECT_EQ(view.effectMode(), c.effectMode);
    }
}

TEST(UnfoldModeMapping, AdjustModeHoldsAgainstSquareRecords) {
    RecordingRenderer& recorder = RecordingRenderer::shared();
    StitchView view(nullptr, QRect(0, 0, 320, 240), recorder.api());
    view.setMode(record(0, 3, 106, 2));
    // The first argument turns the adjust mode on; the renderer goes to mode 5 although the record
    // asked for another.
    view.setAdjustModeWithDraw(true, false);
    EXPECT_TRUE(view.calibSingleGlobal());
    EXPECT_EQ(rendererModes(view).mode, 5);

    recorder.clear();
    // While adjusting, a new record still sets crop, camera type and output size, but its mode is
    // held back.
    view.setMode(record(0, 4, 106, 2));
    EXPECT_FALSE(anyCallNamed(recorder.calls(), "set_mode"));
    EXPECT_TRUE(
        inOrder(recorder.calls(), {"reset_crop", "set_camera_type 1", "set_output 0 1440 1080"}));
    EXPECT_EQ(rendererModes(view).mode, 5);

    // Off without drawing: nothing reaches the renderer, which stays in the adjust mode.
    recorder.clear();
    // Only the flag changes. Without drawing the renderer is left alone, so flag and renderer mode
    // disagree until something is applied again.
    view.setAdjustModeWithDraw(false, false);
    EXPECT_FALSE(view.calibSingleGlobal());
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(rendererModes(view).mode, 5);

    // Off with drawing re-applies the record.
    view.setAdjustModeWithDraw(true, false);
    view.setAdjustModeWithDraw(false, true);
    // Mode 4 comes from the record set during the adjust mode, which shows that it was stored and
    // not lost.
    EXPECT_EQ(rendererModes(view).mode, 4);
}

TEST(UnfoldModeMapping, FitFrameLetterboxesForTheAspect) {
    // The largest rectangle of the aspect is centred in the frame. For 2:1 in 400x300 the height
    // is 200 and the margin 50, so y is 20 + 50 = 70. For 16:9 the height is 225 and the margin
    // 37.5, which rounds to 38. Aspect 3 and a view without a record use the whole frame.
    const struct {
        const char* name;
        bool hasRecord;
        int aspect;
        QRect frame;
        QRect fitted;
    } kCases[] = {
        {"2:1 in a tall frame", true, 0, QRect(10, 20, 400, 300), QRect(10, 70, 400, 200)},
        {"2:1 in a wide frame", true, 0, QRect(0, 0, 900, 300), QRect(150, 0, 600, 300)},
        {"16:9, rounded once", true, 1, QRect(0, 0, 400, 300), QRect(0, 38, 400, 225)},
        {"4:3 in a wide frame", true, 2, QRect(0, 0, 800, 300), QRect(200, 0, 400, 300)},
        {"fill", true, 3, QRect(5, 5, 333, 111), QRect(5, 5, 333, 111)},
        {"no record", false, 0, QRect(5, 5, 333, 111), QRect(5, 5, 333, 111)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StitchView view(nullptr, c.frame);
        if (c.hasRecord) {
            view.setMode(record(0, 3, 106, c.aspect));
        }
        // The frame is set again after the record, so the fit is worked out with the aspect
        // already known.
        view.setFrame(c.frame);
        EXPECT_EQ(view.fitFrame(), c.fitted);
        EXPECT_EQ(view.geometry(), c.fitted);
        // The full frame is kept beside the fitted one; fitting from the already reduced geometry
        // would lose the space given.
        EXPECT_EQ(view.maxFrame(), c.frame);
    }
}

}  // namespace
}  // namespace viewer
