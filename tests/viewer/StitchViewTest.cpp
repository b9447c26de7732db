/*
 * Checks how StitchView turns frames and settings into renderer calls and pixels. Many tests hand
 * the view the recording renderer's function table and compare the calls it logged, written as
 * text with their arguments; others let the view open its default renderer and read back lens
 * rolls or grabbed pixels. The recorder is one shared object, so its log outlives a single test or
 * view. A test therefore builds its view, clears the log, performs one step and then reads the
 * log, and skipping the clear would mix in calls from earlier steps.
 */
#include "viewer/StitchView.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "ViewerTestSupport.h"

namespace viewer {
namespace {

using viewertest::quadrantFrame;
using viewertest::record;
using viewertest::RecordingRenderer;

class StitchViewTest : public ::testing::Test {
protected:
    // Empties the log left by an earlier test. A view built in the test body comes after this, so
    // tests that compare exact calls clear the log once more after construction.
    void SetUp() override { recorder.clear(); }
    RecordingRenderer& recorder = RecordingRenderer::shared();
};

// Gives the position of the first exact match, or -1 when the call was not logged. Order checks
// have to rule out -1 for the call expected first, because -1 is less than any real position and
// would pass as "earlier".
int indexOf(const std::vector<std::string>& calls, const std::string& call) {
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == call) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- Frames ----

TEST_F(StitchViewTest, DeclaresTheInputOncePerSizeAndBeforeTheUpload) {
    StitchView view(nullptr, QRect(0, 0, 64, 64), recorder.api());
    EXPECT_FALSE(view.has_image());
    recorder.clear();
    // Two frames of the same size: the size is declared once while both frames are uploaded.
    view.SetPixelFrameTimeNo(quadrantFrame(64, 32), {}, 0);
    view.SetPixelFrameTimeNo(quadrantFrame(64, 32), {}, 0);
    EXPECT_EQ(recorder.callsOf({"set_input"}), std::vector<std::string>{"set_input 1 64 32"});
    EXPECT_EQ(recorder.count("set_frame"), 2);
    EXPECT_TRUE(view.has_image());

    recorder.clear();
    // A new size has to be declared again, and before its upload. The last argument, 1, reappears
    // as the first value of the logged set_frame call.
    view.SetPixelFrameTimeNo(quadrantFrame(32, 32), {}, 1);
    const auto calls = recorder.calls();
    const int declared = indexOf(calls, "set_input 1 32 32");
    ASSERT_GE(declared, 0);
    // If the upload were missing, its index would be -1 and this would fail too, since declared is
    // already known to be at least 0.
    EXPECT_LT(declared, indexOf(calls, "set_frame 1 p"));

    view.viewClear();
    EXPECT_FALSE(view.has_image());
}

TEST_F(StitchViewTest, StillPicturesAreDeclaredAndShownOrRefused) {
    StitchView view(nullptr, QRect(0, 0, 64, 64), recorder.api());
    recorder.clear();
    QImage grey(16, 8, QImage::Format_Grayscale8);
    grey.fill(7);
    view.SetImage(grey);
    EXPECT_FALSE(view.has_image()) << "an 8-bit picture is refused";
    EXPECT_EQ(recorder.count("set_frame"), 0);

    // Three RGB888 pixels take 9 bytes, which QImage pads to a 12-byte row, so this small picture
    // also has rows that are not tightly packed.
    QImage rgb(3, 2, QImage::Format_RGB888);
    rgb.fill(Qt::red);
    view.SetImage(rgb);
    EXPECT_TRUE(view.has_image());
    EXPECT_EQ(recorder.callsOf({"set_input", "set_frame"}),
              (std::vector<std::string>{"set_input 1 3 2", "set_frame 0 p"}));
    EXPECT_EQ(recorder.callsOf({"reset_color_matching"}).front(), "reset_color_matching 1");
}

// ---- Settings ----

TEST_F(StitchViewTest, SepiaScalesTheEffectSaturation) {
    StitchView view(nullptr, QRect(0, 0, 64, 64), recorder.api());
    _adset_param param;
    param.saturation = 0.5f;
    view.setParam(param);
    recorder.clear();
    // The zeros are not what gets sent: sepia brings its own colour factors. Its saturation is the
    // current setting times 0.04, so 0.5 gives 0.02 here and 1.0 gives 0.04 below.
    view.setColorRGB(StitchView::kColorSepia, 0, 0, 0);
    EXPECT_EQ(recorder.callsOf({"set_color", "set_saturation"}),
              (std::vector<std::string>{"set_color 1.25 0.94 0.73", "set_saturation 0.02"}));
    recorder.clear();
    param.saturation = 1.0f;
    view.setParam(param);
    EXPECT_EQ(recorder.callsOf({"set_saturation"}),
              std::vector<std::string>{"set_saturation 0.04"});
    recorder.clear();
    // The custom colour passes its three factors through unchanged, even above 1, and sends the
    // saturation unscaled, so the sepia factor must not linger.
    view.setColorRGB(StitchView::kColorCustom, 0.5f, 0.25f, 2.0f);
    EXPECT_EQ(recorder.callsOf({"set_color", "set_saturation"}),
              (std::vector<std::string>{"set_color 0.5 0.25 2", "set_saturation 1"}));
}

TEST_F(StitchViewTest, SetParamOrderAndTheOptionalSeamOffset) {
    StitchView view(nullptr, QRect(0, 0, 64, 64), recorder.api());
    UnfoldData dual = record(2, 12, 102);
    dual.lensType = 3;
    // This mode carries a stitch position of its own, so the 12.6 expected below shows that the
    // value in the parameters is the one setParam sends.
    dual.lensStitchPos = 7.5;
    view.setMode(dual);

    _adset_param param;
    param.sharpnessFlag = 1;
    param.sharpnessLevel = 5;
    param.contrast = 0.6f;
    param.brightness = 0.4f;
    param.saturation = 0.7f;
    param.blendingFlag = 1;
    param.stitchPositionDeg = 12.6f;
    recorder.clear();
    view.setParam(param);
    // Compares the whole log, so an additional call or a changed order fails as well as a wrong
    // value.
    EXPECT_EQ(recorder.calls(),
              (std::vector<std::string>{"set_filter 5", "set_contrast 0.6", "set_brightness 0.4",
                                        "set_saturation 0.7", "set_blending 1",
                                        "set_stitching_offset 12.6"}));

    // Without a project's value the lens calibration's offset stays in force.
    param.sharpnessFlag = 0;
    param.stitchPositionDeg.reset();
    recorder.clear();
    view.setParam(param);
    EXPECT_EQ(recorder.count("set_stitching_offset"), 0);
    // sharpnessLevel is still 5 here, so the 0 comes from the cleared flag.
    EXPECT_EQ(recorder.callsOf({"set_filter"}), std::vector<std::string>{"set_filter 0"});
}

TEST_F(StitchViewTest, OpticalAxisNeedsEveryDenominatorAndARadius) {
    StitchView view(nullptr, QRect(0, 0, 64, 64), recorder.api());
    _OpticalAxis_t axis;
    // Each field is a numerator and denominator sent as their quotient: 15/10 becomes 1.5, -5/10
    // becomes -0.5 and 98/100 becomes 0.98.
    axis.Yaw = {15, 10};
    axis.Roll = {-5, 10};
    axis.Pitch = {1, 4};
    axis.X = {3, 100};
    axis.Y = {-2, 100};
    axis.Radius = {98, 100};
    // Each case replaces at most one field through a member pointer; a null pointer leaves the
    // axis as it is. One unusable field discards the whole calibration: the other values are not
    // kept, and zeros with a radius of 1 are sent instead.
    const struct {
        const char* name;
        media::dv_rational _OpticalAxis_t::*change;
        media::dv_rational value;
        const char* sent;
    } kCases[] = {
        {"usable", nullptr, {}, "set_factory_calib 1.5 -0.5 0.25 0.03 -0.02 0.98"},
        {"zero radius", &_OpticalAxis_t::Radius, {0, 1}, "set_factory_calib 0 0 0 0 0 1"},
        {"zero denominator", &_OpticalAxis_t::Pitch, {1, 0}, "set_factory_calib 0 0 0 0 0 1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        _OpticalAxis_t given = axis;
        if (c.change != nullptr) {
            given.*c.change = c.value;
        }
        recorder.clear();
        view.setOpticalAxis(&given);
        EXPECT_EQ(recorder.calls(), std::vector<std::string>{c.sent});
    }
}

// Uses the default renderer because the rolls are read back from it rather than from logged calls.
TEST_F(StitchViewTest, ReverseTurnsBothLensesAndBack) {
    StitchView view(nullptr, QRect(0, 0, 64, 64));
    ASSERT_NE(view.renderer(), nullptr);
    auto rolls = [&] {
        std::vector<float> out(2);
        for (int lens = 0; lens < 2; ++lens) {
            (void)ocvr_get_roll(view.renderer(), &out[static_cast<size_t>(lens)], lens);
        }
        return out;
    };
    // Read before the first setReverseInit call, as the baseline for all steps. The steps share
    // one view, so the last one shows that the half turn is taken back and not added again: 0,
    // then +180, then 0.
    const std::vector<float> first = rolls();
    const struct {
        int reverse;
        bool init;
        float turnDeg;  // from the first rolls
    } kSteps[] = {{0, true, 0.0f}, {1, false, 180.0f}, {0, false, 0.0f}};
    for (const auto& s : kSteps) {
        SCOPED_TRACE(std::to_string(s.reverse) + (s.init ? " init" : ""));
        view.setReverseInit(s.reverse, s.init);
        const std::vector<float> now = rolls();
        for (int lens = 0; lens < 2; ++lens) {
            EXPECT_NEAR(now[static_cast<size_t>(lens)],
                        first[static_cast<size_t>(lens)] + s.turnDeg, 1e-3);
        }
    }
}

TEST_F(StitchViewTest, StabilisationWithoutAShiftIsTheIdentity) {
    StitchView view(nullptr, QRect(0, 0, 64, 64), recorder.api());
    const float quaternion[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float shift[3] = {0.1f, 0.2f, 0.3f};
    recorder.clear();
    // Without a shift the given quaternion is dropped too: the identity 1 0 0 0 is sent with a
    // zero shift, not 0.5 four times.
    view.setStabilizerQuaternionAndShift(quaternion, nullptr);
    view.setStabilizerQuaternionAndShift(quaternion, shift);
    EXPECT_EQ(recorder.calls(),
              (std::vector<std::string>{"set_stabilize_data 1 0 0 0 0 0 0",
                                        "set_stabilize_data 0.5 0.5 0.5 0.5 0.1 0.2 0.3"}));
}

// ---- On screen ----

struct Rgb {
    int r, g, b;
};

// Takes the position as fractions of the image, so it works at any grabbed size: 0.2 of 320 by 240
// is pixel (64, 48). Fractions must stay below 1, since 1.0 would land one past the last column or
// row.
Rgb pixelAt(const QImage& image, double fx, double fy) {
    const QColor c = image.pixelColor(static_cast<int>(fx * image.width()),
                                      static_cast<int>(fy * image.height()));
    return {c.red(), c.green(), c.blue()};
}

TEST_F(StitchViewTest, FrontViewShowsTheFrameUprightInTrueColour) {
    StitchView view(nullptr, QRect(0, 0, 320, 240));
    ASSERT_NE(view.renderer(), nullptr);
    view.SetPixelFrameTimeNo(quadrantFrame(512, 512), {}, 0);
    const QImage shot = view.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(320, 240));
    // Only the top left quadrant is red, so a flipped or mirrored picture would move it to another
    // probe. The other three probes share one expectation, with red and blue both near 200.
    const struct {
        const char* where;
        double x, y;
        bool red;
    } kProbes[] = {
        {"top left", 0.2, 0.2, true},
        {"top right", 0.8, 0.2, false},
        {"bottom left", 0.2, 0.8, false},
        {"bottom right", 0.8, 0.8, false},
    };
    for (const auto& p : kProbes) {
        SCOPED_TRACE(p.where);
        const Rgb c = pixelAt(shot, p.x, p.y);
        if (p.red) {
            EXPECT_GT(c.r, 200);
            EXPECT_LT(c.g, 60);
            EXPECT_LT(c.b, 60) << "red and blue swapped";
        } else {
            EXPECT_NEAR(c.r, 200, 30);
            EXPECT_NEAR(c.b, 200, 30);
        }
    }
    EXPECT_GE(view.shownFrameCount(), 1u);
}

// A renderer whose next projection has first-frame steps: each prepare call does one while any
// is left, and notes how many frames had been drawn before it.
struct SteppedFirstFrame {
    // The state is static because prepare is called through a plain function pointer and gets no
    // pointer to the test. It persists between uses, so a test sets it before painting, and
    // recorder must be set before the first prepare call, which dereferences it.
    static inline int left = 0;
    static inline std::vector<int> framesBefore;
    static inline RecordingRenderer* recorder = nullptr;

    // Returns 1 after doing a step and 0 when none was left, so left = 3 answers 1, 1, 1, 0. The
    // call that finds nothing left is noted in framesBefore as well. A drawn frame is a logged
    // call that starts with "render 0".
    static int32_t prepare(ocvr_handle_t*) {
        int frames = 0;
        for (const std::string& call : recorder->callsOf({"render"})) {
            frames += call.rfind("render 0", 0) == 0 ? 1 : 0;
        }
        framesBefore.push_back(frames);
        if (left == 0) {
            return 0;
        }
        --left;
        return 1;
    }
};

// Fills four bytes per pixel. Green is the second byte whether red or blue comes first, so the
// colour does not depend on that order. Rows are fetched one by one from the lock, which makes no
// assumption about padding between them.
platform::PixelBufferRef greenFrame(int width, int height) {
    auto frame = platform::PixelBuffer::create(width, height);
    platform::PixelBuffer::ScopedLock lock(frame);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x + 0] = 0;
            row[4 * x + 1] = 220;
            row[4 * x + 2] = 0;
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

// The next file's first frame in a projection with steps: the paint that finds them does one and
// keeps the previous picture; the others run in later turns of the loop, and the frame is drawn
// and shown only once none is left.
TEST_F(StitchViewTest, AFirstFrameWithStepsIsShownAfterThemWithThePreviousPictureUntilThen) {
    OcvrApi api = recorder.api();
    // Replaced before the view is built, since the table is handed over in the constructor.
    api.prepare = &SteppedFirstFrame::prepare;
    SteppedFirstFrame::recorder = &recorder;
    SteppedFirstFrame::left = 0;
    StitchView view(nullptr, QRect(0, 0, 320, 240), api);
    ASSERT_NE(view.renderer(), nullptr);
    // A grab paints a hidden widget too, but the wait further down relies on paints from the event
    // loop, which Qt delivers only to visible widgets.
    view.show();
    view.SetPixelFrameTimeNo(quadrantFrame(512, 512), {}, 0);
    EXPECT_GT(pixelAt(view.grab().toImage(), 0.2, 0.2).r, 200) << "no steps: drawn at once";
    const uint64_t shown = view.shownFrameCount();

    // The steps are armed only after the red picture is on screen, so there is a previous picture
    // to keep. Clearing the log makes the frame counts start at 0 for the green frame.
    SteppedFirstFrame::left = 3;
    SteppedFirstFrame::framesBefore.clear();
    recorder.clear();
    view.SetPixelFrameTimeNo(greenFrame(512, 512), {}, 0);
    const Rgb during = pixelAt(view.grab().toImage(), 0.2, 0.2);
    EXPECT_GT(during.r, 200) << "the previous picture stays";
    EXPECT_LT(during.g, 60);
    EXPECT_EQ(SteppedFirstFrame::framesBefore.size(), 1u) << "the rest wait for later turns";

    // Runs the event loop so that the remaining steps and the paint after them can happen; the
    // count passes its old value only when the green frame is shown.
    ASSERT_TRUE(viewertest::pumpUntil([&] { return view.shownFrameCount() > shown; }));
    // Three steps, a call that finds none left, the paint's own check; no frame before them.
    EXPECT_EQ(SteppedFirstFrame::framesBefore, (std::vector<int>{0, 0, 0, 0, 0}));
    const Rgb after = pixelAt(view.grab().toImage(), 0.2, 0.2);
    EXPECT_GT(after.g, 200);
    EXPECT_LT(after.r, 60);
}

TEST_F(StitchViewTest, EmptyViewIsWhiteThenTheBackgroundColour) {
    StitchView view(nullptr, QRect(0, 0, 120, 80));
    const Rgb white = pixelAt(view.grab().toImage(), 0.5, 0.5);
    // The sum reaches 765 only if all three channels are 255.
    EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
    view.setBGColor(QColor(128, 128, 128));
    const Rgb grey = pixelAt(view.grab().toImage(), 0.5, 0.5);
    EXPECT_EQ(grey.r, 128);
    EXPECT_EQ(grey.g, 128);
    EXPECT_EQ(grey.b, 128);
    // A frame, then a clear: empty again.
    view.SetPixelFrameTimeNo(quadrantFrame(64, 64), {}, 0);
    view.viewClear();
    // Probes the quadrant that would be red if the frame were still drawn; 128 is the background
    // set above.
    EXPECT_EQ(pixelAt(view.grab().toImage(), 0.2, 0.2).r, 128);
}

TEST_F(StitchViewTest, RecordModeDrawsNothing) {
    StitchView view(nullptr, QRect(0, 0, 120, 80), recorder.api());
    view.SetPixelFrameTimeNo(quadrantFrame(64, 64), {}, 0);
    view.setRecordModeForTesting(true);
    recorder.clear();
    (void)view.grab();
    // Both ways to draw are tried in record mode: the paint caused by the grab and the direct
    // call. The frame given earlier is kept, so the first drawScene after record mode renders it
    // exactly once.
    view.drawScene();
    EXPECT_EQ(recorder.count("render"), 0);
    view.setRecordModeForTesting(false);
    view.drawScene();
    EXPECT_EQ(recorder.callsOf({"render"}), std::vector<std::string>{"render 0 0 0 0 1"});
}

TEST_F(StitchViewTest, AViewWithoutARendererStillPaintsItsFill) {
    OcvrApi failing = OcvrApi::real();
    // A lambda without captures converts to the plain function pointer the table holds. Only open
    // is replaced, so the view gets a null renderer while the other entries stay real.
    failing.open = [](void*, int32_t) -> ocvr_handle_t* { return nullptr; };
    StitchView view(nullptr, QRect(0, 0, 60, 40), failing);
    EXPECT_EQ(view.renderer(), nullptr);
    // Each of these calls runs with a null renderer and has to return normally, leaving the view
    // able to paint its fill.
    view.setMode(record(0, 3, 106));
    view.SetPixelFrameTimeNo(quadrantFrame(16, 16), {}, 0);
    view.viewClear();
    view.setBGColor(Qt::green);
    EXPECT_EQ(pixelAt(view.grab().toImage(), 0.5, 0.5).g, 255);
}

}  // namespace
}  // namespace viewer
