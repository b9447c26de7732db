/*
 * Tests the ring of memory slots into which StitchView renders frames for a movie export. A ring
 * render hands back a pointer to the next slot, and that slot is written again once the ring has
 * gone round, so its picture lasts for eleven further renders. The tests compare these pointers,
 * plant marker bytes around slots and touch the guard page behind the last one. The final test
 * runs a whole export through MyAVPlayer, whose delegate renders each frame into the ring and
 * passes the slot on, then reads the movie back.
 */
#include "viewer/ExportRing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ViewerTestSupport.h"
#include "fixtures/CameraClips.h"
#include "fixtures/FixturePictures.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerDelegate.h"
#include "platform/media/VideoFrameReader.h"
#include "viewer/StitchView.h"

namespace viewer {
namespace {

using platform::media::MediaTime;
using viewertest::record;

platform::PixelBufferRef positionFrame(int width, int height) {
    auto frame = platform::PixelBuffer::create(width, height);
    fixtures::fillPicture(frame, fixtures::Picture::Position, fixtures::Layout::Flat, 0);
    return frame;
}

class ExportRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setMode(record(0, 3, 106));
        // Gives the view its input picture, and with it the input's size, before a test renders.
        view.SetPixelFrameTimeNo(frame, {}, 0);
    }
    StitchView view{nullptr, QRect(0, 0, 160, 90)};
    platform::PixelBufferRef frame = positionFrame(256, 256);
};

TEST_F(ExportRingTest, ThirteenRendersGoRoundTheTwelveSlots) {
    view.setRecModeDir(true, 0, 0);
    ASSERT_TRUE(view.getRec());
    std::vector<uint8_t*> taken;
    // One render more than there are slots, so the last has to come back to the first.
    for (int i = 0; i < 13; ++i) {
        taken.push_back(view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 64, 32, false));
        ASSERT_NE(taken.back(), nullptr);
    }
    // Pointers are compared only with each other, so the test does not depend on which slot the
    // ring starts with.
    EXPECT_EQ(taken[12], taken[0]);
    for (int i = 0; i < 12; ++i) {
        // All 66 pairs among the first twelve must differ, or a slot would be reused too early.
        for (int j = i + 1; j < 12; ++j) {
            EXPECT_NE(taken[static_cast<size_t>(i)], taken[static_cast<size_t>(j)]);
        }
    }
    view.setRecModeDir(false, 0, 0);
    EXPECT_FALSE(view.getRec());
}

TEST_F(ExportRingTest, OutsideRecordModeOnlyUploads) {
    // Drops the picture from SetUp, so that has_image below can only be true through the next
    // call.
    view.viewClear();
    // Null is no failure here: without record mode there is no slot to return, but the picture
    // still reaches the view.
    EXPECT_EQ(view.SetPixelBuff2WidthHeight(frame, nullptr, 64, 32), nullptr);
    EXPECT_TRUE(view.has_image());
}

TEST_F(ExportRingTest, SizesBeyondASlotAreRefusedWithoutTakingASlot) {
    view.setRecModeDir(true, 0, 0);
    uint8_t* before = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 16, 16, false);
    ASSERT_NE(before, nullptr);
    // 5761 is one pixel wider than the largest frame that fits; zero and negative sizes must be
    // refused as well.
    const struct { int width, height; } kRefused[] = {{0, 0}, {-4, 16}, {5761, 2880}, {7680, 3840}};
    for (const auto& c : kRefused) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(view.SetPixelBuff2WidthHeightPrev(frame, nullptr, c.width, c.height, false),
                  nullptr);
    }
    uint8_t* after = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 16, 16, false);
    // Slots lie back to back, so the next one starts exactly kSlotBytes further on. Had each of
    // the four refusals taken a slot, the distance would be five slots.
    EXPECT_EQ(after - before, static_cast<ptrdiff_t>(ExportRing::kSlotBytes))
        << "a refused size took a slot";
    EXPECT_TRUE(ExportRing::fits(5760, 2880));
    view.setRecModeDir(false, 0, 0);
}

// Renders small frames until the shared counter names the given slot next.
uint8_t* renderUpTo(StitchView& view, const platform::PixelBufferRef& frame, int slotIndex) {
    const ExportRing& ring = view.exportRing();
    for (int i = 0; i < ExportRing::kSlots; ++i) {
        uint8_t* slot = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 16, 16, false);
        // The slot before the wanted one has just been used, so the wanted one is next. Adding
        // kSlots keeps the index from going negative: for slot 0 it is (0 + 12 - 1) % 12 = 11.
        if (slot == ring.slot((slotIndex + ExportRing::kSlots - 1) % ExportRing::kSlots)) {
            return ring.slot(slotIndex);
        }
    }
    return nullptr;
}

TEST_F(ExportRingTest, RefusedSizesWriteNothingAndAFullSlotEndsAtTheGuardPage) {
    view.setRecModeDir(true, 0, 0);
    uint8_t* last = renderUpTo(view, frame, ExportRing::kSlots - 1);
    ASSERT_NE(last, nullptr);
    // Canaries where a refused frame would land: the next slot and the slot before it.
    std::memset(last, 0x5A, 4096);
    // This is the tail of the slot before, which the 16 x 16 frame of 1024 bytes at that slot's
    // start does not reach.
    std::memset(last - 4096, 0x5A, 4096);
    const struct { int width, height; } kRefused[] = {{0, 0}, {5761, 2880}, {7680, 3840}};
    for (const auto& c : kRefused) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(view.SetPixelBuff2WidthHeightPrev(frame, nullptr, c.width, c.height, false),
                  nullptr);
        for (size_t i = 0; i < 4096; ++i) {
            ASSERT_EQ(last[i], 0x5A) << "written at " << i;
            ASSERT_EQ(last[i - 4096], 0x5A) << "written before the slot at " << i;
        }
    }
    // The largest frame fills the last slot to its end; one byte more would hit the guard page.
    uint8_t* full = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 5760, 2880, false);
    // Getting this slot also shows that the refusals did not move the ring on. At four bytes a
    // pixel, 5760 x 2880 takes 66,355,200 bytes.
    ASSERT_EQ(full, last);
    view.setRecModeDir(false, 0, 0);
}

TEST_F(ExportRingTest, TheGuardPageAfterTheLastSlotFaults) {
    uint8_t* end = view.exportRing().slot(ExportRing::kSlots - 1) + ExportRing::kSlotBytes;
    end[-1] = 1;  // the last byte of the last slot is writable
    // The child starts afresh: this process has the renderer's and Qt's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The write happens in the child process, so this one survives the fault. Without volatile the
    // compiler could drop a store whose value is never read.
    EXPECT_DEATH(*static_cast<volatile uint8_t*>(end) = 1, "");
}

TEST_F(ExportRingTest, ARingRenderEqualsADirectReadBackAndStaysInsideItsRows) {
    constexpr int kW = 1920;
    constexpr int kH = 1080;
    constexpr size_t kBytes = static_cast<size_t>(kW) * kH * 4;
    view.setRecModeDir(true, 0, 0);
    uint8_t* first = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, kW, kH, false);
    ASSERT_NE(first, nullptr);
    // With the render above these make twelve, so each slot has been used once.
    for (int i = 0; i < 11; ++i) {
        ASSERT_NE(view.SetPixelBuff2WidthHeightPrev(frame, nullptr, kW, kH, false), nullptr);
    }
    // The next render lands in the first slot again: mark what lies past its rows.
    std::memset(first + kBytes, 0xA5, 4096);
    uint8_t* again = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, kW, kH, false);
    ASSERT_EQ(again, first);
    // The frame takes 8,294,400 bytes, far less than a slot, so the marked bytes still belong to
    // the first slot.
    for (size_t i = 0; i < 4096; ++i) {
        ASSERT_EQ(first[kBytes + i], 0xA5) << "written past the frame at " << i;
    }

    std::vector<uint8_t> direct(kBytes);
    // These calls go to the renderer directly and not through the view, so the context is locked
    // here around both of them.
    view.glContext()->lock();
    (void)ocvr_set_output(view.renderer(), 0, kW, kH);
    ASSERT_EQ(ocvr_render(view.renderer(), 0, direct.data(), nullptr, nullptr, 0), 1);
    view.glContext()->unlock();
    // Both pictures come from the same renderer, input and size, so they must agree in every byte.
    EXPECT_EQ(std::memcmp(direct.data(), again, kBytes), 0);
    view.setRecModeDir(false, 0, 0);
}

// The player may read a slot until eleven further ring renders have happened: a delegate that
// spoils each slot right after that still gets the rendered pictures into the movie.
class SpoilingDelegate : public media::MyAVPlayerDelegate {
public:
    SpoilingDelegate(StitchView& view, int width, int height)
        : view_(view), width_(width), height_(height) {}
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player, MediaTime time,
                                              const platform::PixelBufferRef& buf1, MediaTime,
                                              const platform::PixelBufferRef&,
                                              const media::MyAVPlayerAudioRef& audio) override {
        // Empty only before the first successful render; from then on at least one slot stays in
        // the list.
        if (rendered_.empty()) {
            view_.SetPixelFrameTimeNo(buf1, time, 0);  // declares the input's size
        }
        uint8_t* slot = view_.SetPixelBuff2WidthHeightPrev(buf1, nullptr, width_, height_, false);
        // A refused render stops the recording and is remembered for the test; the null pointer
        // never reaches the player.
        if (slot == nullptr) {
            failed = true;
            player.setRec(false);
            return;
        }
        rendered_.push_back(slot);
        // Frame 11 makes the list twelve long, with the slot of frame 0 at the front, which is the
        // one the ring hands out next. Over 30 frames, nineteen slots are spoiled this way.
        if (rendered_.size() > ExportRing::kSlots - 1) {
            // Magenta over the slot of eleven renders ago.
            uint8_t* old = rendered_.front();
            for (size_t i = 0; i < static_cast<size_t>(width_) * height_; ++i) {
                old[4 * i + 0] = 255;
                old[4 * i + 1] = 0;
                old[4 * i + 2] = 255;
                old[4 * i + 3] = 255;
            }
            rendered_.pop_front();
        }
        // The player gets a bare pointer into the ring, so the bytes have to stay intact until it
        // has read them.
        player.setRecBuffFrameTimeAudio(slot, time, audio);
        ++frames;
    }
    int frames = 0;
    bool failed = false;

private:
    StitchView& view_;
    int width_;
    int height_;
    std::deque<uint8_t*> rendered_;
};

TEST_F(ExportRingTest, AnExportKeepsTheRenderedFramesWhenSlotsAreReusedAfterEleven) {
    char pattern[] = "/tmp/zss-viewer-ring-XXXXXX";
    // mkdtemp writes the real name into pattern, so dir can be built only after it.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    fixtures::ClipRecipe recipe;
    recipe.width = 256;
    recipe.height = 256;
    recipe.frames = 30;
    const std::string source = (dir / "source.mp4").string();
    ASSERT_TRUE(fixtures::writeCameraMovie(source, recipe).ok());

    media::MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(source, 0));
    const std::string out = (dir / "out.mp4").string();
    player.setOutputFile(out);
    player.setOutputSize(10);  // 640 x 360
    player.setOutputAudio(0);
    player.setTrimingStart(0.0);
    // The whole clip is exported, so all 30 source frames are due in the result.
    player.setTrimingEnd(player.getDuration(0));
    // The size must match the output size set above, because the player is handed a pointer
    // without dimensions.
    auto delegate = std::make_shared<SpoilingDelegate>(view, 640, 360);
    player.setDelegate(delegate);
    view.setMode(record(3, 0, 106));
    view.setRecModeDir(true, 0, 0);
    ASSERT_TRUE(player.startRec());
    player.execRec();
    // The recording has to be over before record mode is switched off and the delegate's fields
    // are read.
    player.waitForRec();
    view.setRecModeDir(false, 0, 0);
    EXPECT_FALSE(delegate->failed);
    EXPECT_EQ(delegate->frames, 30);

    platform::media::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(out).ok());
    int frames = 0;
    while (auto frame = reader.nextFrame()) {
        SCOPED_TRACE(frames);
        platform::PixelBuffer::ScopedLock lock(frame->buffer);
        // The middle of the picture is the source's mid grey, never the spoiling magenta.
        const uint8_t* p = lock.row(frame->buffer->height() / 2) + 4 * (frame->buffer->width() / 2);
        // Magenta has green 0 and blue 255, so a spoiled frame fails both checks. The margin of 40
        // leaves room for what lossy coding changes.
        EXPECT_NEAR(p[1], 128, 40) << "green " << int(p[1]);
        EXPECT_LT(std::abs(int(p[0]) - int(p[1])), 40) << "blue " << int(p[0]);
        ++frames;
    }
    // A short count would mean that frames were lost, which the colour checks in the loop cannot
    // notice.
    EXPECT_EQ(frames, 30);
    std::error_code error;
    // The overload with an error_code does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(dir, error);
}

}  // namespace
}  // namespace viewer
