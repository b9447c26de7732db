/*
 * Checks the parameter store by itself, with no GL context: a test builds a fresh ExpanderParam,
 * chooses a mode and view, and reads back what the store kept. Each mode has a record (pan, tilt,
 * zoom, position) and a limit row, and a gesture changes a capture that the row then clamps or
 * wraps. Setters mostly answer 1 for a value taken and 0 for one refused, so setup calls sit in
 * ASSERT to stop a test before it measures the wrong mode. The frame tests follow pixel data from
 * SetBuffer to the bytes the store offers for drawing, including who holds a frame and its lock.
 */
#include "renderer/ExpanderParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace renderer {
namespace {

// Compares field by field with EXPECT, so a failure names the field and the remaining fields are
// still reported. The limits allow float rounding, while the wrap flags must match exactly. A
// caller that loops over modes adds SCOPED_TRACE, since the message from here does not tell which
// row failed.
void expectRowsEqual(const LimitRow& a, const LimitRow& b) {
    EXPECT_FLOAT_EQ(a.panDefault, b.panDefault);
    EXPECT_FLOAT_EQ(a.panMin, b.panMin);
    EXPECT_FLOAT_EQ(a.panMax, b.panMax);
    EXPECT_EQ(a.panWraps, b.panWraps);
    EXPECT_FLOAT_EQ(a.tiltDefault, b.tiltDefault);
    EXPECT_FLOAT_EQ(a.tiltMin, b.tiltMin);
    EXPECT_FLOAT_EQ(a.tiltMax, b.tiltMax);
    EXPECT_EQ(a.tiltWraps, b.tiltWraps);
    EXPECT_FLOAT_EQ(a.zoomDefault, b.zoomDefault);
    EXPECT_FLOAT_EQ(a.zoomMin, b.zoomMin);
    EXPECT_FLOAT_EQ(a.zoomMax, b.zoomMax);
}

TEST(ExpanderParam, FreshStoreHasItsDocumentedDefaults) {
    ExpanderParam p;
    EXPECT_EQ(p.GetExpandMode(), 0);
    int w = 0;
    int h = 0;
    EXPECT_EQ(p.GetViewInfo(&w, &h), 1);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_NEAR(p.record(10).zoom, 2.2089323f, 1e-6);
    float c[4];
    EXPECT_EQ(p.GetCrop(&c[0], &c[1], &c[2], &c[3]), 1);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.0f);
    float red = 0;
    float green = 0;
    float blue = 0;
    EXPECT_EQ(p.GetColor(&red, &green, &blue), 1);
    EXPECT_EQ(red, 1.0f);
    EXPECT_EQ(p.contrast(), 0.5f);
    EXPECT_EQ(p.transparency()[2], 1.0f);
    EXPECT_EQ(p.lensCalibration(1).customRadius, 1.0f);
    EXPECT_EQ(p.factoryCalib().radius, 1.0f);
    EXPECT_TRUE(p.colorMatchingReset());

    // Rows replaced by the alternatives at the first reset (the tilt limits of rows 1 and 4 are
    // then narrowed by the tilt rule for the 4:3 view, see TiltLimitsFollowViewAndZoom).
    expectRowsEqual(p.limitRow(14), ExpanderParam::kLimitData2[2]);
    expectRowsEqual(p.limitRow(15), ExpanderParam::kLimitData2[2]);
    for (int mode : {17, 19, 21, 22, 23}) {
        SCOPED_TRACE(mode);
        expectRowsEqual(p.limitRow(mode), ExpanderParam::kLimitData2[3]);
    }
    // Rows 1 and 4 are checked by a zoom limit instead of as whole rows, because the tilt rule has
    // already changed their tilt limits and a comparison with the table would fail.
    EXPECT_FLOAT_EQ(p.limitRow(1).zoomMax, 90.0f);
    EXPECT_FLOAT_EQ(p.limitRow(4).zoomMin, 6.0f);
    EXPECT_FLOAT_EQ(p.record(1).zoom, 65.0f);
    EXPECT_FLOAT_EQ(p.record(1).pan, 180.0f);
    EXPECT_FLOAT_EQ(p.record(0).pan, 180.0f);
    EXPECT_FLOAT_EQ(p.record(3).pan, 270.0f);
}

// View mode 16 is 1 << 4, the bit four of the name. Mode and view mode are set before SetDefault
// because the reset depends on both. The whole row can be compared here, tilt limits included,
// since this reset does not narrow them for the view.
TEST(ExpanderParam, ModeOneResetWithBitFourTakesItsOwnRowAndSkipsTheTiltRule) {
    ExpanderParam p;
    ASSERT_EQ(p.SetExpandMode(1), 1);
    ASSERT_EQ(p.SetViewMode(16), 1);
    ASSERT_EQ(p.SetDefault(), 1);
    expectRowsEqual(p.limitRow(1), ExpanderParam::kLimitData2[4]);
    EXPECT_FLOAT_EQ(p.record(1).tilt, 0.0f);
}

TEST(ExpanderParam, TiltLimitsFollowViewAndZoom) {
    const struct {
        int mode;
        int width;
        int height;
        float zoom;
        float min;
        float max;
    } kCases[] = {
        {1, 800, 600, 65.0f, 19.75f, 90.0f}, {3, 1920, 1080, 4.0f, -0.81083f, 0.81083f},
        {3, 1920, 1080, 1.0f, 0.0f, 0.0f},   {2, 800, 600, 2.0f, -0.5f, 0.5f},
        {7, 800, 600, 1.0f, 0.0f, 360.0f},  // wrapping rows keep their limits
        {11, 800, 600, 3.0f, 0.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        // A fresh store for each case, because limitTilt writes its result into the store's limit
        // row and would carry one case's limits into the next.
        ExpanderParam p;
        ASSERT_EQ(p.SetViewInfo(c.width, c.height), 1);
        // This is a copy: the zoom set below reaches limitTilt through the argument and leaves the
        // store's own record alone. The result is then read from the store's row, not from this
        // copy.
        ocvr_parameter_all_t record = p.record(c.mode);
        record.zoom = c.zoom;
        // Wrapping rows are not passed to limitTilt, so the case for mode 7 checks that
        // SetViewInfo by itself leaves the limits at 0 to 360.
        if (!p.limitRow(c.mode).tiltWraps) {
            p.limitTilt(c.mode, &record);
        }
        EXPECT_NEAR(p.limitRow(c.mode).tiltMin, c.min, 1e-4);
        EXPECT_NEAR(p.limitRow(c.mode).tiltMax, c.max, 1e-4);
    }
}

// The pan limits depend on the zoom of the record passed in, not on the one stored. For mode 27
// the values here fit zoom minus one: zoom 3 gives -2 to 2, and zoom 1 leaves no room to pan.
TEST(ExpanderParam, PanLimitsOfTheSphereModes) {
    ExpanderParam p;
    ocvr_parameter_all_t record{};
    record.zoom = 3.0f;
    p.limitPan(27, &record);
    EXPECT_FLOAT_EQ(p.limitRow(27).panMin, -2.0f);
    EXPECT_FLOAT_EQ(p.limitRow(27).panMax, 2.0f);
    record.zoom = 4.0f;
    p.limitPan(28, &record);
    EXPECT_FLOAT_EQ(p.limitRow(28).panMax, 1.0f);

    // Zoom 1 in mode 27: both limits 0 and a drag is clamped back to 0.
    ASSERT_EQ(p.SetExpandMode(27), 1);
    ptzr_params_t* capture = nullptr;
    ASSERT_EQ(p.GetCapture(&capture), 1);
    capture->zoom = 1.0f;
    capture->pan = 0.0f;
    // The drag has to refit row 27 to the capture's zoom before it clamps. limitPan left the row
    // at -2 to 2 above, and with those limits a drag of 100 could move pan away from 0.
    ASSERT_EQ(p.SetPtrDelta(capture, 100.0f, 0.0f, 0.0f), 1);
    EXPECT_FLOAT_EQ(capture->pan, 0.0f);
    EXPECT_FLOAT_EQ(p.limitRow(27).panMin, 0.0f);
    EXPECT_EQ(ExpanderParam::ReleaseCapture(capture), 1);
}

// Pan must end in the half-open range from 0 up to but not including 360, however far the drag
// goes. For example 10 + 1085 = 1095, which is three turns and 15, and 10 - 1090 = -1080, which is
// exactly three turns back and gives 0. A single correction by 360 would pass the first two cases
// and fail these.
TEST(ExpanderParam, WrappingStaysInRangeForAnyNumberOfTurns) {
    // Mode 11 drags pan by a = dx / (W z) * 360 on a 360-wide view at zoom 1: a == dx.
    const struct {
        float start;
        float step;
        float expected;
    } kCases[] = {
        {359.0f, 2.0f, 1.0f},    {0.0f, -1.0f, 359.0f},   {10.0f, 720.0f, 10.0f},
        {10.0f, 1085.0f, 15.0f}, {10.0f, -1090.0f, 0.0f}, {0.0f, 360.0f, 0.0f},
    };
    ExpanderParam p;
    ASSERT_EQ(p.SetViewInfo(360, 200), 1);
    ASSERT_EQ(p.SetExpandMode(11), 1);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.step);
        ptzr_params_t capture = p.record(11);
        // Zoom is fixed at 1 so that the drag distance equals the change in degrees; the record's
        // own zoom would scale the step and spoil the expected values.
        capture.zoom = 1.0f;
        capture.pan = c.start;
        ASSERT_EQ(p.SetPtrDelta(&capture, c.step, 0.0f, 0.0f), 1);
        EXPECT_NEAR(capture.pan, c.expected, 1e-3);
        EXPECT_GE(capture.pan, 0.0f);
        EXPECT_LT(capture.pan, 360.0f);
    }
}

// A drag formula that divides by the zoom, as mode 11's does, has no finite result at zoom 0: 40 /
// 0 is infinite and 0 / 0 is NaN. A NaN kept in a capture would spoil each later sum made with it,
// so the test drives the zoom to 0 first and then tries both kinds of drag.
TEST(ExpanderParam, ZeroZoomRowNeverTurnsADragIntoNotANumber) {
    ExpanderParam p;
    ASSERT_EQ(p.SetViewInfo(800, 600), 1);
    ASSERT_EQ(p.SetExpandMode(6), 1);
    ptzr_params_t* capture = nullptr;
    ASSERT_EQ(p.GetCapture(&capture), 1);
    ASSERT_EQ(p.SetZoomDelta(capture, 3.0f), 1);
    EXPECT_EQ(capture->zoom, 0.0f) << "mode 6's zoom row clamps to 0";
    ASSERT_EQ(p.SetPtrDelta(capture, 40.0f, 30.0f, 0.0f), 1);
    ASSERT_EQ(p.SetViewDelta(capture, 40, 30, 1.0f), 1);
    EXPECT_FALSE(std::isnan(capture->pan));
    EXPECT_FALSE(std::isnan(capture->tilt));
    EXPECT_FALSE(std::isnan(capture->zoom));
    // A NaN handed in is clamped back inside the row.
    capture->tilt = std::numeric_limits<float>::quiet_NaN();
    // The drag is zero on purpose, so the result depends on the clamp alone. Comparisons with NaN
    // are false, which means a clamp that merely asks whether the value is below the minimum or
    // above the maximum would let it through.
    ASSERT_EQ(p.SetPtrDelta(capture, 0.0f, 0.0f, 0.0f), 1);
    EXPECT_FALSE(std::isnan(capture->tilt));
    ExpanderParam::ReleaseCapture(capture);
}

// An effect mode can redirect reads and writes to another record than the expand mode's: with
// expand mode 22, effect 3 selects record 24, effect 1 selects 25, and effect 0 returns to 22. The
// value 42 is written while 24 is selected, so finding it in 22 would mean the redirection was
// missed.
TEST(ExpanderParam, RecordSelectionFollowsTheEffectMode) {
    ExpanderParam p;
    ASSERT_EQ(p.SetExpandMode(22), 1);
    ASSERT_EQ(p.SetEffectMode(3), 1);
    EXPECT_EQ(p.selectedMode(), 24);
    ocvr_parameter_all_t record{};
    record.pan = 42.0f;
    ASSERT_EQ(p.SetCameraParamAll(&record), 1);
    EXPECT_EQ(p.record(24).pan, 42.0f);
    EXPECT_NE(p.record(22).pan, 42.0f);
    ASSERT_EQ(p.SetEffectMode(1), 1);
    EXPECT_EQ(p.selectedMode(), 25);
    ASSERT_EQ(p.SetEffectMode(0), 1);
    EXPECT_EQ(p.selectedMode(), 22);
    float pan = -1;
    // GetView accepts null for values the caller does not want, but a call with three nulls asks
    // for nothing and answers 0.
    ASSERT_EQ(p.GetView(&pan, nullptr, nullptr), 1);
    EXPECT_EQ(pan, p.record(22).pan);
    EXPECT_EQ(p.GetView(nullptr, nullptr, nullptr), 0);
}

// Some modes ignore the zoom gesture, and mode 0 follows it once the picture is cropped. Both mode
// 0 cases use the same delta and differ in the crop, which shows that the crop decides.
TEST(ExpanderParam, ZoomGestureByMode) {
    const struct {
        int mode;
        float crop;   // width scale; 1 means a reset crop
        float delta;  // signed so that the zoom moves away from its limit where it moves
        bool changes;
    } kCases[] = {{16, 1, 1, false},  {12, 1, 1, false}, {13, 1, 1, false},
                  {18, 1, 1, false},  {20, 1, 1, false}, {0, 1, 1, false},
                  {0, 0.5f, 1, true}, {2, 1, 1, true},   {1, 1, -1, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        ExpanderParam p;
        ASSERT_EQ(p.SetViewInfo(800, 600), 1);
        ASSERT_EQ(p.SetExpandMode(c.mode), 1);
        // A width scale of 1 is paired with height 1 and no offset, the reset crop. The other case
        // uses 0.5 by 0.25, a true crop. The crop has to be in place before SetZoomDelta, which
        // takes it into account.
        ASSERT_EQ(p.SetCrop(c.crop, c.crop == 1 ? 1.0f : 0.25f, 0, 0), 1);
        ptzr_params_t capture = p.record(c.mode);
        const float before = capture.zoom;
        ASSERT_EQ(p.SetZoomDelta(&capture, c.delta), 1);
        if (c.changes) {
            EXPECT_NE(capture.zoom, before);
        } else {
            EXPECT_EQ(capture.zoom, before);
        }
        // The limits are checked for unchanged zooms too, so a mode that ignores the gesture must
        // still start from a zoom inside its row.
        EXPECT_GE(capture.zoom, p.limitRow(c.mode).zoomMin);
        EXPECT_LE(capture.zoom, p.limitRow(c.mode).zoomMax);
    }
    ExpanderParam p;
    // A null capture is accepted by SetZoomDelta, which answers 1, while the drag, view and
    // position calls refuse it with 0. Callers cannot treat the four answers alike.
    EXPECT_EQ(p.SetZoomDelta(nullptr, 1.0f), 1);
    EXPECT_EQ(p.SetPtrDelta(nullptr, 1, 1, 1), 0);
    EXPECT_EQ(p.SetViewDelta(nullptr, 1, 1, 1), 0);
    EXPECT_EQ(p.SetPositionDelta(nullptr, 1, 1), 0);
    ASSERT_EQ(p.SetExpandMode(2), 1);
    // The factor for a delta of 1 is 1.5 to the power -0.1, about 0.960, so one step changes the
    // zoom by roughly four percent.
    EXPECT_NEAR(p.CalcZoomCoeff(1.0f), std::pow(1.5, -0.1), 1e-6);
}

TEST(ExpanderParam, RefusedValuesLeaveTheOldOnes) {
    ExpanderParam p;
    ASSERT_EQ(p.SetCrop(1, 1, 0, 0), 1);
    EXPECT_EQ(p.SetCrop(1.2f, 1, 0, 0), 0);
    EXPECT_EQ(p.crop()[0], 1.0f);
    // Channels are judged one by one: red 2 is refused and keeps its 1, while green 1.2 and blue
    // 0.7 are taken, and the call answers 1. The later call with 2, 2 and 0.1 has no acceptable
    // channel and answers 0.
    EXPECT_EQ(p.SetColor(2, 1.2f, 0.7f), 1);
    EXPECT_EQ(p.colorR(), 1.0f);
    EXPECT_EQ(p.colorG(), 1.2f);
    EXPECT_EQ(p.colorB(), 0.7f);
    EXPECT_EQ(p.SetColor(2, 2, 0.1f), 0);
    EXPECT_EQ(p.SetExpandMode(30), 0);
    EXPECT_EQ(p.SetExpandMode(-1), 0);
    EXPECT_EQ(p.GetExpandMode(), 0);
    EXPECT_EQ(p.SetViewMode(129), 0);
    EXPECT_EQ(p.SetViewMode(128), 1);
    EXPECT_EQ(p.SetFilter(9), 0);
    EXPECT_EQ(p.SetContrast(1.01f), 0);
    // NaN needs its own case because it is neither below nor above a limit; a check written as two
    // such comparisons would store it.
    EXPECT_EQ(p.SetContrast(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(p.contrast(), 0.5f);
    EXPECT_EQ(p.SetStitchingOffset(36), 0);
    EXPECT_EQ(p.SetImageAspect(0), 0);
    EXPECT_EQ(p.SetImageAspect(1), 1);
    // A radius the shader would divide by is refused; another lens index is ignored.
    EXPECT_EQ(p.SetCustomRadius(0.0f, 0), 0);
    EXPECT_EQ(p.SetCustomRadius(-2.0f, 1), 0);
    EXPECT_EQ(p.lensCalibration(0).customRadius, 1.0f);
    EXPECT_EQ(p.SetCustomRadius(0.9f, 1), 1);
    EXPECT_EQ(p.lensCalibration(1).customRadius, 0.9f);
    // Lens index 2 is ignored here with answer 1, whereas GetRoll below answers 0 for the same
    // index because it has no value to hand back.
    EXPECT_EQ(p.SetPan(5.0f, 2), 1);
    float roll = 0;
    EXPECT_EQ(p.SetRoll(12.5f, 1), 1);
    EXPECT_EQ(p.GetRoll(&roll, 1), 1);
    EXPECT_EQ(roll, 12.5f);
    EXPECT_EQ(p.GetRoll(&roll, 2), 0);
    // The answer is the setting from before the call, not success: the first call finds it off,
    // the second finds it on.
    EXPECT_EQ(p.SetOutputEnable(true), false);
    EXPECT_EQ(p.SetOutputEnable(true), true);
}

TEST(ExpanderParam, InputSizesAreCheckedAndFramesCopiedRowByRow) {
    ExpanderParam p;
    ASSERT_EQ(p.SetInputBuffer(2), 1);
    EXPECT_EQ(p.SetInputBuffer(5), 0);
    EXPECT_EQ(p.SetInputInfo(1, 32768, 10), 0) << "sides are 16-bit at the interface";
    EXPECT_EQ(p.SetInputInfo(1, -1, 10), 0);
    ASSERT_EQ(p.SetInputInfo(1, 5, 3), 1);
    uint8_t* buffer = nullptr;
    ASSERT_EQ(p.GetBuffer(1, &buffer), 1);
    ASSERT_NE(buffer, nullptr);

    // A padded frame: only width x 4 bytes of each row are taken.
    auto frame = platform::PixelBuffer::create(5, 3);
    ASSERT_NE(frame, nullptr);
    // Guards the test itself: a row of 5 pixels needs 20 bytes, and without padding behind them a
    // plain copy of the whole block would pass as well.
    ASSERT_GT(frame->bytesPerRow(), 20u);
    {
        platform::PixelBuffer::ScopedLock lock(frame);
        // Marks the padding. Each picture byte is then set to its own offset in a packed frame, at
        // most 2 * 20 + 19 = 59, so copied padding would show as 0xEE at byte 20, where 20
        // belongs.
        std::memset(lock.data(), 0xEE, frame->dataSize());
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 20; ++x) {
                lock.row(y)[x] = static_cast<uint8_t>(y * 20 + x);
            }
        }
    }
    ASSERT_EQ(p.SetBuffer(1, frame), 1);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(buffer[i], i) << "byte " << i;
    }
    EXPECT_EQ(frame->lockCount(), 0);

    // Another size clears the buffer; another format, a null frame or index are refused.
    auto larger = platform::PixelBuffer::create(8, 8);
    // A frame of the wrong size is answered with 1, unlike the refusals below, yet it replaces the
    // picture with black. The pointer fetched earlier stays in use, so the check sees the store's
    // buffer change in place.
    ASSERT_EQ(p.SetBuffer(1, larger), 1);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(buffer[i], 0);
    }
    auto rgba = platform::PixelBuffer::create(5, 3, platform::PixelFormat::RGBA32);
    EXPECT_EQ(p.SetBuffer(1, rgba), 0);
    EXPECT_EQ(p.SetBuffer(2, frame), 0);
    EXPECT_EQ(p.SetBuffer(-1, frame), 0);
    EXPECT_EQ(p.SetBuffer(0, nullptr), 0);
    EXPECT_EQ(p.GetBuffer(4, &buffer), 0);
}

// Packed frames are drawn from in place: the pool that made the frame must not hand it out
// again while it is the input, and the store's own buffer must still show it to a host.
TEST(ExpanderParam, PackedFramesAreKeptUntilTheNextFrameAndNotReusedMeanwhile) {
    ExpanderParam p;
    ASSERT_EQ(p.SetInputBuffer(1), 1);
    ASSERT_EQ(p.SetInputInfo(1, 16, 4), 1);
    platform::PixelBufferPool pool(16, 4, 2);
    auto fill = [](const platform::PixelBufferRef& frame, uint8_t value) {
        platform::PixelBuffer::ScopedLock lock(frame);
        std::memset(lock.data(), value, frame->dataSize());
    };
    platform::PixelBufferRef first = pool.acquire();
    ASSERT_NE(first, nullptr);
    // Drawing in place depends on rows without padding: 16 pixels of 4 bytes make 64. With a
    // longer row the store would have to copy, and the checks below would test another path.
    ASSERT_EQ(first->bytesPerRow(), 64u) << "a packed frame";
    fill(first, 0x11);
    ASSERT_EQ(p.SetBuffer(0, first.get()), 1);
    // Locked just to learn the address for the comparison. The unlock after it gives back this
    // lock alone, and the store's own hold on the frame must outlast it.
    const uint8_t* bytes = first->lockBaseAddress();
    EXPECT_EQ(p.inputBuffer(0), bytes) << "drawn in place, not copied";
    first->unlockBaseAddress();

    // The host lets go of it: the store's reference keeps the pool from reusing it.
    platform::PixelBuffer* kept = first.get();
    first.reset();
    platform::PixelBufferRef second = pool.acquire();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), kept);
    EXPECT_EQ(p.inputBuffer(0)[0], 0x11);

    // The next frame replaces it, and the first one goes back to the pool unlocked.
    fill(second, 0x22);
    ASSERT_EQ(p.SetBuffer(0, second), 1);
    EXPECT_EQ(p.inputBuffer(0)[63], 0x22);
    platform::PixelBufferRef again = pool.acquire();
    // Getting the same frame back shows that the store dropped its reference when the second frame
    // arrived, and the lock count of 0 shows that it unlocked first.
    EXPECT_EQ(again.get(), kept);
    EXPECT_EQ(again->lockCount(), 0);

    // A host writing the frame itself gets the store's own buffer, holding the kept frame's bytes.
    uint8_t* own = nullptr;
    // GetBuffer does more than return a pointer: it copies the kept frame into the store's buffer,
    // makes that the input and releases the frame. Both the first byte and the last, 16 * 4 * 4 -
    // 1 = 255, are checked to show the whole picture came across.
    ASSERT_EQ(p.GetBuffer(0, &own), 1);
    EXPECT_EQ(p.inputBuffer(0), own);
    EXPECT_EQ(own[0], 0x22);
    EXPECT_EQ(own[16 * 4 * 4 - 1], 0x22);
    EXPECT_EQ(second->lockCount(), 0);

    // A frame of another size lets the kept one go and draws black; so does a new input size.
    ASSERT_EQ(p.SetBuffer(0, second), 1);
    auto larger = platform::PixelBuffer::create(32, 4);
    ASSERT_EQ(p.SetBuffer(0, larger), 1);
    EXPECT_EQ(p.inputBuffer(0), own);
    EXPECT_EQ(own[0], 0);
    EXPECT_EQ(second->lockCount(), 0);
    ASSERT_EQ(p.SetBuffer(0, second), 1);
    // The second frame was set again just before this so that there is a lock to release; a new
    // input size must drop it even though no other frame arrives.
    ASSERT_EQ(p.SetInputInfo(1, 32, 4), 1);
    EXPECT_EQ(second->lockCount(), 0) << "the reference goes with the lock";
}

// A two-input view draws both inputs from the first frame on: an input whose frame has not come
// yet must be black, not what the freed memory of an earlier size held (the allocator hands the
// same blocks back when the size returns).
TEST(ExpanderParam, InputsWithoutAFrameAreBlackAfterEverySizeChange) {
    ExpanderParam p;
    ASSERT_EQ(p.SetInputBuffer(2), 1);
    constexpr int kW = 24;
    constexpr int kH = 16;
    constexpr size_t kBytes = kW * kH * 4;
    const struct {
        int width;
        int height;
    } kSizes[] = {{kW, kH}, {kW, kH + 1}, {kW, kH}, {kH, kW}, {kW, kH}};
    for (const auto& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        ASSERT_EQ(p.SetInputInfo(1, size.width, size.height), 1);
        for (int input = 0; input < 2; ++input) {
            uint8_t* bytes = nullptr;
            ASSERT_EQ(p.GetBuffer(input, &bytes), 1);
            ASSERT_NE(bytes, nullptr);
            const size_t length = static_cast<size_t>(size.width) * size.height * 4;
            for (size_t i = 0; i < length; ++i) {
                ASSERT_EQ(bytes[i], 0) << "input " << input << ", byte " << i;
            }
            // What a frame leaves behind, for the next size's blocks to inherit.
            std::memset(bytes, 0xA5, std::min(length, kBytes));
        }
    }
}

TEST(ExpanderParam, CalibrationAppliesToSquareInputOnly) {
    ExpanderParam p;
    ASSERT_EQ(p.SetExpandMode(5), 1);
    ptzr_params_t record = p.record(5);
    record.posx = 0.1f;
    record.posy = -0.2f;
    record.zoom = 0.9f;
    ASSERT_EQ(p.SetCameraParamAll(&record), 1);
    // Starting from 9, a value no case expects, shows that the call writes its outputs even when
    // it has no calibration to apply.
    float x = 9;
    float y = 9;
    float s = 9;
    ASSERT_EQ(p.SetInputInfo(1, 1920, 1080), 1);
    ASSERT_EQ(p.GetCalibrationParam(&x, &y, &s), 1);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(s, 1.0f);
    ASSERT_EQ(p.SetInputInfo(1, 1080, 1080), 1);
    ASSERT_EQ(p.GetCalibrationParam(&x, &y, &s), 1);
    // The position comes back with its sign turned, 0.1 as -0.1 and -0.2 as 0.2, while the scale
    // passes unchanged. The record was set before both size changes, so the non-square input hid
    // it without erasing it.
    EXPECT_FLOAT_EQ(x, -0.1f);
    EXPECT_FLOAT_EQ(y, 0.2f);
    EXPECT_FLOAT_EQ(s, 0.9f);
}

TEST(ExpanderParam, OverlayStatusTakesOneValuePerFlagBit) {
    ExpanderParam p;
    // Word 0 is the number of boxes and each box takes 9 words, so the flags of box 0 are at index
    // 1 and those of box 1 at index 10. The alignas makes the array fit to be read as the
    // structure.
    alignas(ocvr_osd_information_t) int32_t words[1 + 18] = {2};
    words[1] = 0b000101;   // box 0: cell column and x shift
    words[10] = 0b110000;  // box 1: both overrides
    // Values are packed without gaps: a set flag bit takes the next one and a clear bit takes
    // none. Bits 0 and 2 of box 0 use 3 and 7, then bits 4 and 5 of box 1 use 40 and 50. Box 0's
    // cell row, whose bit is clear, stays 0.
    const int32_t values[] = {3, 7, 40, 50};
    EXPECT_EQ(p.SetOSDStatus(1, values, 0.5f), 1);
    EXPECT_EQ(p.GetOSDEnable(), 0) << "no status while no description is stored";
    ASSERT_EQ(p.SetOSDInfo(reinterpret_cast<ocvr_osd_information_t*>(words)), 1);
    // The same call is repeated because the first one, made before a description existed, answered
    // 1 but kept nothing.
    ASSERT_EQ(p.SetOSDStatus(1, values, 0.5f), 1);
    int status = 0;
    const EXP_OSD_ANIMEATION_STATE* states = nullptr;
    float transparency = 0;
    ASSERT_EQ(p.GetOSDState(&status, &states, &transparency), 1);
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states[0].cellColumn, 3);
    EXPECT_EQ(states[0].shiftX, 7);
    EXPECT_EQ(states[0].cellRow, 0);
    EXPECT_EQ(states[1].widthOverride, 40);
    EXPECT_EQ(states[1].heightOverride, 50);
    EXPECT_EQ(transparency, 0.5f);
    words[0] = -1;
    EXPECT_EQ(p.SetOSDInfo(reinterpret_cast<ocvr_osd_information_t*>(words)), 0);
}

}  // namespace
}  // namespace renderer
