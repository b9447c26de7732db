/*
 * Drives a StitchView with synthetic Qt events and direct calls, and checks what it asks of the
 * renderer and what it posts. The view gets a logging renderer table and a hand-driven clock, so
 * gestures are compared as lines of text and repeats, fades and rotation advance only when a test
 * says so. A test usually sets the expand mode, which also empties the log, then sends an event
 * and reads the moves. Two further tests need no view: one checks the key code table, the other
 * runs the real Qt timer source.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ManualViewTimers.h"
#include "RecordingRenderer.h"
#include "ViewerTestSupport.h"
#include "platform/NotificationCenter.h"
#include "viewer/QtViewTimerSource.h"
#include "viewer/StitchView.h"
#include "viewer/StitchViewNotifications.h"
#include "viewer/ViewKeyCodes.h"

namespace viewer {
namespace {

using namespace std::chrono_literals;
using viewertest::ManualViewTimers;
using viewertest::quadrantFrame;
using viewertest::record;
using viewertest::RecordingRenderer;

// The gesture and step calls of the renderer; the rest of the log is left out.
const std::initializer_list<const char*> kMoves = {"set_ptr_d", "set_position_d", "set_view_d",
                                                   "set_zoom_d"};

// Collects the notifications a view posts under one name.
class Posts {
public:
    // The observer is tied to this one view and captures this, so the object has to stay where it
    // was built. The token is declared after infos and so is destroyed before it.
    Posts(std::string_view name, const StitchView& view)
        : token_(platform::NotificationCenter::defaultCenter().addObserver(
              name, &view,
              [this](const platform::Notification& n) { infos.push_back(n.userInfo); })) {}
    std::vector<platform::Dictionary> infos;

private:
    platform::NotificationCenter::Token token_;
};

class StitchViewInteractionTest : public ::testing::Test {
protected:
    // Gives the view a picture to work on, then drops the calls this caused from the log.
    void SetUp() override {
        view.SetPixelFrameTimeNo(quadrantFrame(64, 64), {}, 0);
        recorder.clear();
    }

    // Calls the renderer directly instead of through the logging table, with the view's GL context
    // locked around the call. The log is emptied last, so a case sees only the calls made after
    // the mode was set.
    void setExpandMode(int mode) {
        view.glContext()->lock();
        (void)ocvr_set_mode(view.renderer(), mode, 1);
        view.glContext()->unlock();
        ASSERT_EQ(view.getViewMode(), mode);
        recorder.clear();
    }
    // Qt names no button as the cause of a move, so only held says whether it is a drag. For a
    // release, held no longer contains the button that went up.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    }
    // The angle is in Qt's unit of an eighth of a degree, 120 for one notch of a common mouse
    // wheel; pixels is what touchpads send.
    void wheel(QPoint angle, QPoint pixels = {}) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &e);
    }
    // The scan code tells the physical key, whatever character Shift makes of it. A value of 0
    // stands for an event without one.
    void key(QEvent::Type type, int qtKey, uint32_t scanCode = 0, bool autoRepeat = false,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent e(type, qtKey, modifiers, scanCode, 0, 0, QString(), autoRepeat);
        QCoreApplication::sendEvent(&view, &e);
    }
    std::vector<std::string> moves() const { return recorder.callsOf(kMoves); }
    // The renderer gives three values; only the first, which the fade changes, is returned.
    float transparency() {
        float a = 0, b = 0, c = 0;
        view.glContext()->lock();
        (void)ocvr_get_transparency(view.renderer(), &a, &b, &c);
        view.glContext()->unlock();
        return a;
    }

    // The order of these members matters: the view's constructor takes the recorder's table and
    // the clock, so both must exist before it and outlive it.
    RecordingRenderer& recorder = RecordingRenderer::shared();
    ManualViewTimers clock;
    StitchView view{nullptr, QRect(0, 0, 320, 240), recorder.api(), clock};
};

// With 10 to the right and 4 up, mode 3 gives 10 -4 with the vertical part negated, mode 17 gives
// 4 10 with the axes swapped and mode 8 gives -10 -4 with both negated. The mode also picks the
// renderer function.
TEST_F(StitchViewInteractionTest, ADragMovesTheViewByTheExpandModesRule) {
    // Ten points right and four up: Qt's y grows downwards, the gesture's upwards.
    const struct {
        int mode;
        std::string call;
    } kCases[] = {
        {3, "set_ptr_d * 10 -4 0"},     {1, "set_ptr_d * 10 4 0"},  {17, "set_ptr_d * 4 10 0"},
        {5, "set_position_d * 10 4"},   {7, "set_view_d * 10 4 0"}, {8, "set_view_d * -10 -4 0"},
        {11, "set_position_d * 10 -4"},
    };
    Posts down(MSG_MyMouseDown, view);
    Posts dragged(MSG_MyMouseDragged, view);
    Posts up(MSG_MyMouseUp, view);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        setExpandMode(c.mode);
        mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
        EXPECT_EQ(recorder.callsOf({"get_capture"}).size(), 1u);
        recorder.clear();
        mouse(QEvent::MouseMove, {110, 96}, Qt::LeftButton);
        EXPECT_EQ(moves(), std::vector<std::string>{c.call});
        // Each step gives back the capture it started from, takes a new one and updates it, in
        // that order, so one capture is held throughout the drag.
        EXPECT_EQ(
            recorder.callsOf({"get_capture", "release_capture", "update_capture"}),
            (std::vector<std::string>{"release_capture *", "get_capture *", "update_capture p"}));
        // The next step measures from where the last one ended.
        recorder.clear();
        // Again 10 right and 4 up from the previous point. Measured from the press it would be 20
        // and 8, and the call would differ.
        mouse(QEvent::MouseMove, {120, 92}, Qt::LeftButton);
        EXPECT_EQ(moves(), std::vector<std::string>{c.call});
        recorder.clear();
        mouse(QEvent::MouseButtonRelease, {110, 96}, Qt::NoButton);
        EXPECT_EQ(recorder.callsOf({"release_capture"}).size(), 1u);
    }
    // Each of the seven cases presses once, moves twice and releases once, which makes 7, 14 and 7
    // posts.
    ASSERT_EQ(down.infos.size(), std::size(kCases));
    EXPECT_EQ(dragged.infos.size(), 2 * std::size(kCases));
    EXPECT_EQ(up.infos.size(), std::size(kCases));
    const platform::Value& event = down.infos.front().get(kKeyEvent);
    EXPECT_EQ(event[kKeyEventX].toDouble(), 100.0);
    // The posted y keeps Qt's downward direction; counted from the bottom of this 240 high view it
    // would be about 140.
    EXPECT_EQ(event[kKeyEventY].toDouble(), 100.0);
    EXPECT_EQ(event[kKeyEventButtons].toInt(), Qt::LeftButton);
    EXPECT_EQ(event[kKeyEventClickCount].toInt(), 1);
}

TEST_F(StitchViewInteractionTest, MovesWithoutAButtonArePostedInsideTheView) {
    Posts moved(MSG_MyMouseMoved, view);
    QEnterEvent enter(QPointF(50, 60), QPointF(50, 60), QPointF(50, 60));
    QCoreApplication::sendEvent(&view, &enter);
    mouse(QEvent::MouseMove, {50, 60}, Qt::NoButton);
    // x = 500 lies outside the 320 wide view, so this move is not posted and the count below stays
    // at one.
    mouse(QEvent::MouseMove, {500, 60}, Qt::NoButton);
    ASSERT_EQ(moved.infos.size(), 1u);
    EXPECT_EQ(moved.infos[0].get(kKeyEvent)[kKeyEventY].toDouble(), 60.0);
    EXPECT_TRUE(moves().empty());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    // Leaving the view turns mouse tracking off, so moves without a button no longer reach it.
    EXPECT_FALSE(view.hasMouseTracking());
}

// The length of the delta counts, at 120 for one step: (360, -480) is 600 long and gives 5, with a
// minus sign although x is positive. A purely sideways (-240, 0) gives -2. Touchpad pixels are
// divided by 10 instead, so 20 gives 2.
TEST_F(StitchViewInteractionTest, TheWheelZoomsByTheLengthOfItsDelta) {
    const struct {
        QPoint angle;
        std::string call;
    } kCases[] = {
        {{360, -480}, "set_zoom_d * -5"},
        {{0, 240}, "set_zoom_d * 2"},
        {{-240, 0}, "set_zoom_d * -2"},
    };
    setExpandMode(3);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.call);
        recorder.clear();
        wheel(c.angle);
        EXPECT_EQ(moves(), std::vector<std::string>{c.call});
        // The wheel keeps no working copy.
        EXPECT_EQ(recorder.count("get_capture"), recorder.count("release_capture"));
    }
    recorder.clear();
    wheel({}, {0, 20});  // a touchpad's pixels
    EXPECT_EQ(moves(), std::vector<std::string>{"set_zoom_d * 2"});

    recorder.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A delta that is not finite has to be dropped before the renderer is touched; the whole log
    // is checked, so not even a capture may be taken.
    view.scrollWheel(nan, 1.0f);
    view.scrollWheel(1.0f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(recorder.calls().empty());
}

// In mode 3 the locked wheel does nothing. In modes 7 and 8 one notch of 120 still arrives, as 1
// in the third argument of set_view_d.
TEST_F(StitchViewInteractionTest, TheZoomLockHoldsExceptInTheDomeAndRing) {
    view.setZoomLock(true);
    const struct {
        int mode;
        std::vector<std::string> wheelCalls;
    } kCases[] = {
        {3, {}},
        {7, {"set_view_d * 0 0 1"}},
        {8, {"set_view_d * 0 0 1"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        setExpandMode(c.mode);
        wheel({0, 120});
        EXPECT_EQ(moves(), c.wheelCalls);
    }
    // Keys and panel buttons do not zoom a locked view either.
    setExpandMode(3);
    view.setPTR(StitchView::kBitZoomIn);
    EXPECT_TRUE(moves().empty());
}

TEST_F(StitchViewInteractionTest, TheWheelIsIgnoredWhileAFlatPathIsRecorded) {
    view.setMode(record(1, 12, 102));
    view.setProc(true);
    recorder.clear();
    wheel({0, 120});
    EXPECT_TRUE(recorder.calls().empty());
    view.setProc(false);
    wheel({0, 120});
    // Looks for the capture and not for a certain move, since all that matters here is that the
    // wheel reaches the renderer again.
    EXPECT_FALSE(recorder.callsOf({"get_capture"}).empty());
}

// The press steps at once, the first repeat comes after 200 ms and later ones every 20 ms. The
// totals follow from that: 1 at 199 ms, 2 at 200, still 2 at 219, 3 at 220, 4 at 240 and 7 at 300.
TEST_F(StitchViewInteractionTest, AHeldArrowStepsAtOnceThenRepeatsFaster) {
    setExpandMode(3);
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(moves(), std::vector<std::string>{"set_ptr_d * -5 0 0"});
    const struct {
        std::chrono::milliseconds step;
        size_t total;
    } kTimeline[] = {{199ms, 1}, {1ms, 2}, {19ms, 2}, {1ms, 3}, {20ms, 4}, {60ms, 7}};
    for (const auto& t : kTimeline) {
        clock.advance(t.step);
        SCOPED_TRACE(clock.now().count());
        EXPECT_EQ(moves().size(), t.total);
    }
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_FALSE(view.keyRepeatRunning());
    clock.advance(1s);
    EXPECT_EQ(moves().size(), 7u);
}

// Mode 5 has no longer first wait: steps fall at 0, 100, 200, 300 and 400 ms, so 1 at 99 ms, 2 at
// 100 and 5 at 400. Its step is 1 instead of the 5 of mode 3.
TEST_F(StitchViewInteractionTest, AdjustModeRepeatsEveryTenthOfASecond) {
    setExpandMode(5);
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(moves(), std::vector<std::string>{"set_position_d * -1 0"});
    clock.advance(99ms);
    EXPECT_EQ(moves().size(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(moves().size(), 2u);
    clock.advance(300ms);
    EXPECT_EQ(moves().size(), 5u);
    key(QEvent::KeyRelease, Qt::Key_Right);
}

// Up is -5 in mode 3 and 5 in mode 21, and in mode 17 left goes into the second argument. Zoom
// steps are 0.3 in mode 3 but 0.1 in mode 5. Two bits at once match no step, so nothing is called.
TEST_F(StitchViewInteractionTest, TheStepTableFollowsTheExpandMode) {
    const struct {
        int mode;
        int bits;
        std::vector<std::string> calls;
    } kCases[] = {
        {3, StitchView::kBitUp, {"set_ptr_d * 0 -5 0"}},
        {3, StitchView::kBitLeft, {"set_ptr_d * 5 0 0"}},
        {3, StitchView::kBitZoomOut, {"set_zoom_d * -0.3"}},
        {21, StitchView::kBitUp, {"set_ptr_d * 0 5 0"}},
        {21, StitchView::kBitDown, {"set_ptr_d * 0 -5 0"}},
        {5, StitchView::kBitZoomIn, {"set_zoom_d * 0.1"}},
        {5, StitchView::kBitUp, {"set_position_d * 0 1"}},
        {17, StitchView::kBitLeft, {"set_ptr_d * 0 5 0"}},
        {3, StitchView::kBitUp | StitchView::kBitRight, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.bits));
        setExpandMode(c.mode);
        view.setPTR(c.bits);
        EXPECT_EQ(moves(), c.calls);
    }
}

TEST_F(StitchViewInteractionTest, TwoHeldKeysStepNothingWhileBothAreHeld) {
    setExpandMode(3);
    key(QEvent::KeyPress, Qt::Key_Up);
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(moves().size(), 2u);  // each press steps once with its own bit
    recorder.clear();
    // The repeat goes on ticking, but the two bits together give no step. Once Up is released only
    // the bit for Right is left, and the next tick 20 ms later steps with it.
    clock.advance(1s);
    EXPECT_TRUE(moves().empty());
    key(QEvent::KeyRelease, Qt::Key_Up);
    clock.advance(20ms);
    EXPECT_EQ(moves(), std::vector<std::string>{"set_ptr_d * -5 0 0"});
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(clock.running(), 0);
}

TEST_F(StitchViewInteractionTest, EscapeIsPostedAndStartsNoTimer) {
    Posts escape(MSG_MyKeyESC, view);
    key(QEvent::KeyPress, Qt::Key_Escape);
    key(QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_EQ(escape.infos.size(), 1u);
    EXPECT_EQ(clock.running(), 0);
    // The message is built only if the check fails, and then moves() has a first element to show.
    EXPECT_TRUE(moves().empty()) << moves().front();
}

// A key held down can reach the view as pairs of release and press marked as auto-repeat. The view
// has its own repeat timer, so it must take them neither as a new press nor as the end of the
// hold. The clock stands still here, so an extra step could come only from these events.
TEST_F(StitchViewInteractionTest, AutoRepeatedKeyEventsAddNoSteps) {
    setExpandMode(3);
    key(QEvent::KeyPress, Qt::Key_Left);
    for (int i = 0; i < 5; ++i) {
        key(QEvent::KeyRelease, Qt::Key_Left, 0, true);
        key(QEvent::KeyPress, Qt::Key_Left, 0, true);
    }
    EXPECT_EQ(moves().size(), 1u);
    EXPECT_TRUE(view.keyRepeatRunning());
    key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_FALSE(view.keyRepeatRunning());
}

// After either event the key's release may go to another window, so the view has to forget the key
// by itself or it would step on without end. The second round also shows that a new press starts
// the repeat again.
TEST_F(StitchViewInteractionTest, LosingTheFocusOrTheWindowReleasesHeldKeys) {
    setExpandMode(3);
    for (const QEvent::Type lost : {QEvent::FocusOut, QEvent::ActivationChange}) {
        SCOPED_TRACE(lost);
        key(QEvent::KeyPress, Qt::Key_Right);
        ASSERT_TRUE(view.keyRepeatRunning());
        if (lost == QEvent::FocusOut) {
            QFocusEvent e(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(&view, &e);
        } else {
            QEvent e(QEvent::ActivationChange);  // the view's window is not active here
            QCoreApplication::sendEvent(&view, &e);
        }
        EXPECT_EQ(view.heldKeyBits(), 0);
        EXPECT_FALSE(view.keyRepeatRunning());
        recorder.clear();
        clock.advance(1s);
        EXPECT_TRUE(moves().empty());
    }
}

// Shift turns the released key into a colon, which differs from the semicolon that was pressed.
// The scan code ties the two together; without it the zoom bit would stay set and the repeat would
// go on.
TEST_F(StitchViewInteractionTest, AZoomKeyReleasedWithShiftIsMatchedByItsScanCode) {
    setExpandMode(3);
    constexpr uint32_t kSemicolonScan = 47;
    key(QEvent::KeyPress, Qt::Key_Semicolon, kSemicolonScan);
    EXPECT_EQ(moves(), std::vector<std::string>{"set_zoom_d * 0.3"});
    EXPECT_EQ(view.heldKeyBits(), StitchView::kBitZoomIn);
    key(QEvent::KeyRelease, Qt::Key_Colon, kSemicolonScan, false, Qt::ShiftModifier);
    EXPECT_EQ(view.heldKeyBits(), 0);
    EXPECT_FALSE(view.keyRepeatRunning());
}

// A release gives the code of the press with the same scan code, even if the key value has
// changed, as from plus to semicolon on 47. The rows with scan code 0 use the same key for both,
// so the value alone is enough there.
TEST(ViewKeyCodes, PressesAndReleasesGiveTheViewsCodes) {
    const struct {
        int pressKey;
        int releaseKey;
        uint32_t scan;
        int code;
    } kCases[] = {
        {Qt::Key_Up, Qt::Key_Up, 111, ViewKeyCodes::kUp},
        {Qt::Key_Down, Qt::Key_Down, 116, ViewKeyCodes::kDown},
        {Qt::Key_Left, Qt::Key_Left, 0, ViewKeyCodes::kLeft},
        {Qt::Key_Right, Qt::Key_Right, 114, ViewKeyCodes::kRight},
        {Qt::Key_Plus, Qt::Key_Semicolon, 47, ViewKeyCodes::kZoomIn},
        {Qt::Key_Semicolon, Qt::Key_Colon, 47, ViewKeyCodes::kZoomIn},
        {Qt::Key_Minus, Qt::Key_Underscore, 20, ViewKeyCodes::kZoomOut},
        {Qt::Key_Minus, Qt::Key_Minus, 0, ViewKeyCodes::kZoomOut},
        {Qt::Key_Escape, Qt::Key_Escape, 9, ViewKeyCodes::kEscape},
        {Qt::Key_A, Qt::Key_A, 38, ViewKeyCodes::kOther},
    };
    ViewKeyCodes codes;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pressKey);
        EXPECT_EQ(codes.pressed(c.pressKey, c.scan), c.code);
        EXPECT_EQ(codes.released(c.releaseKey, c.scan), c.code);
    }
    // A cleared press is forgotten: its release is read by its value.
    EXPECT_EQ(codes.pressed(Qt::Key_Semicolon, 47), ViewKeyCodes::kZoomIn);
    codes.clear();
    // Had the press been remembered, scan code 47 would give the zoom-in code here; A by its value
    // gives kOther.
    EXPECT_EQ(codes.released(Qt::Key_A, 47), ViewKeyCodes::kOther);
}

// The fade takes 0.1 off the transparency value every 200 ms, starting one interval after the
// zoom: 1 at 199 ms, 0.9 at 200 and 0 at 2000.
TEST_F(StitchViewInteractionTest, AZoomedOutDomeFadesAwayAndResetRestoresIt) {
    setExpandMode(7);
    view.setZoomAngle(0.2f);
    view.setZoom(0.0f);
    ASSERT_TRUE(view.fadeRunning());
    EXPECT_FLOAT_EQ(transparency(), 1.0f);
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        clock.advance(199ms);
        EXPECT_NEAR(transparency(), 1.0f - 0.1f * static_cast<float>(step - 1), 1e-5);
        clock.advance(1ms);
        EXPECT_NEAR(transparency(), 1.0f - 0.1f * static_cast<float>(step), 1e-5);
    }
    // The value has reached 0 but the timer still runs; it takes an eleventh tick, at 2200 ms, to
    // end the fade.
    EXPECT_TRUE(view.fadeRunning());
    clock.advance(200ms);
    EXPECT_FALSE(view.fadeRunning());

    // Zoomed in again it fades back; a reset stops that and restores the transparency.
    view.setZoomAngle(1.0f);
    view.setZoom(0.0f);
    // Three ticks of 200 ms bring the value from 0 up to 0.3, so the reset below meets a fade that
    // is under way.
    clock.advance(600ms);
    EXPECT_NEAR(transparency(), 0.3f, 1e-5);
    recorder.clear();
    view.resetPTRZ();
    EXPECT_FALSE(view.fadeRunning());
    // The order is checked too: the defaults first, then the transparency with its three values.
    EXPECT_EQ(recorder.callsOf({"set_default", "set_transparency"}),
              (std::vector<std::string>{"set_default", "set_transparency 1 1 0.8"}));
    EXPECT_EQ(clock.running(), 0);
}

// Speed 3 comes out as 0 points a tick, yet the calls still go out; speed 10 gives 1 point here,
// where the same speed in mode 3 turns by 1.8 a step.
TEST_F(StitchViewInteractionTest, RotationMovesByWholePointsInTheFrontMode) {
    setExpandMode(11);
    const struct {
        int speed;
        std::string call;
    } kCases[] = {{3, "set_position_d * 0 0"}, {10, "set_position_d * 1 0"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.speed);
        view.setRolling(c.speed);
        ASSERT_TRUE(view.rollingRunning());
        recorder.clear();
        clock.advance(100ms);  // three ticks of 1/30 s
        EXPECT_EQ(moves(), (std::vector<std::string>(3, c.call)));
    }
    view.setRolling(0);
    // 34 ms is just over one tick of 1/30 s, so a timer that ends itself on its next tick has had
    // time to do so.
    clock.advance(34ms);
    EXPECT_FALSE(view.rollingRunning());
}

// The two kinds of stop differ. Leaving record mode lets the rotation go on by itself with its old
// speed, while the end of a path recording does not; there setRolling has to be called again.
TEST_F(StitchViewInteractionTest, RecordModeAndPathRecordingStopTheRotation) {
    setExpandMode(3);
    view.setRolling(10);
    ASSERT_TRUE(view.rollingRunning());
    view.setRecModeDir(true, 0, 0);
    EXPECT_FALSE(view.rollingRunning());
    view.setRecModeDir(false, 0, 0);
    EXPECT_TRUE(view.rollingRunning());

    view.setProc(true);
    EXPECT_FALSE(view.rollingRunning());
    // While recording, each recorded frame takes one rotation step instead.
    recorder.clear();
    // Two frames give two rotation steps and two entries in the recorded path, without the clock
    // moving at all.
    view.SetPixelFrameTimeNo(quadrantFrame(64, 64), {}, 0);
    view.SetPixelFrameTimeNo(quadrantFrame(64, 64), {}, 0);
    EXPECT_EQ(moves(), (std::vector<std::string>(2, "set_ptr_d * 1.8 0 0")));
    view.setProc(false);
    EXPECT_FALSE(view.rollingRunning());
    view.setRolling(10);
    EXPECT_TRUE(view.rollingRunning());
    // A new recording empties the path and stops the rotation again.
    ASSERT_EQ(view.recordedPathLength(), 2u);
    // The path outlives the end of its recording and is emptied only when the next one starts.
    view.setProc(true);
    EXPECT_EQ(view.recordedPathLength(), 0u);
    EXPECT_FALSE(view.rollingRunning());
    view.setProc(false);
    view.setRolling(0);
}

// The drop is sent even when the drag was not accepted, so the view must check the files and the
// enabled flag again at the drop. Several files come in one post, in the order of the drag.
TEST_F(StitchViewInteractionTest, DroppedLocalFilesArePostedWhenDropsAreEnabled) {
    const struct {
        const char* name;
        bool enabled;
        QList<QUrl> urls;
        bool offered;
        std::vector<std::string> posted;
    } kCases[] = {
        {"two local files",
         true,
         {QUrl::fromLocalFile("/tmp/a.mp4"), QUrl::fromLocalFile("/tmp/b c.jpg")},
         true,
         {"/tmp/a.mp4", "/tmp/b c.jpg"}},
        {"drops disabled", false, {QUrl::fromLocalFile("/tmp/a.mp4")}, false, {}},
        {"a web address", true, {QUrl("http://127.0.0.1/a.mp4")}, false, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        view.setDropEnable(c.enabled);
        Posts dropped(MSG_MyDropFile, view);
        QMimeData mime;
        mime.setUrls(c.urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        EXPECT_EQ(enter.isAccepted(), c.offered);
        if (c.offered) {
            // The source allows copy and link; the view settles on copy.
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        }
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &drop);
        std::vector<std::string> posted;
        for (const platform::Dictionary& info : dropped.infos) {
            const platform::Value& files = info.get(kKeyFiles);
            for (size_t i = 0; i < files.size(); ++i) {
                posted.push_back(files.at(i).toString());
            }
        }
        EXPECT_EQ(posted, c.posted);
        EXPECT_LE(dropped.infos.size(), 1u);
    }
}

// Copy is not among the actions the source allows here, so the view has to answer with a link
// instead of its usual copy.
TEST_F(StitchViewInteractionTest, ALinkOnlyDragIsOfferedALink) {
    view.setDropEnable(true);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.mp4")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
}

TEST(QtViewTimerSource, ATimerStoppedInItsOwnTickTicksNoMore) {
    QtViewTimerSource& source = QtViewTimerSource::shared();
    int first = 0;
    // Declared on its own first, because the callback has to refer to it in order to destroy its
    // own timer. The reset runs while the tick is still being handled, which the source has to
    // survive.
    std::unique_ptr<ViewTimerSource::Timer> a;
    a = source.startRepeating(1ms, [&] {
        if (++first == 3) {
            a.reset();
        }
    });
    ASSERT_TRUE(viewertest::pumpUntil([&] { return first >= 3; }));
    // A second timer of the same interval ticks five times; the stopped one stays at three.
    int second = 0;
    // Its five ticks prove that the event loop ran long enough for the first timer to tick again,
    // had it still been alive.
    auto b = source.startRepeating(1ms, [&] { ++second; });
    ASSERT_TRUE(viewertest::pumpUntil([&] { return second >= 5; }));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(a, nullptr);
}

}  // namespace
}  // namespace viewer
