#include "viewer/ExportRing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ViewerTestSupport.h"
#include "fixtures/FixturePictures.h"
#include "viewer/StitchView.h"

namespace viewer {
namespace {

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
        view.SetPixelFrameTimeNo(frame, {}, 0);
    }
    StitchView view{nullptr, QRect(0, 0, 160, 90)};
    platform::PixelBufferRef frame = positionFrame(256, 256);
};

TEST_F(ExportRingTest, ThirteenRendersGoRoundTheTwelveSlots) {
    view.setRecModeDir(true, 0, 0);
    ASSERT_TRUE(view.getRec());
    std::vector<uint8_t*> taken;
    for (int i = 0; i < 13; ++i) {
        taken.push_back(view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 64, 32, false));
        ASSERT_NE(taken.back(), nullptr);
    }
    EXPECT_EQ(taken[12], taken[0]);
    for (int i = 0; i < 12; ++i) {
        for (int j = i + 1; j < 12; ++j) {
            EXPECT_NE(taken[static_cast<size_t>(i)], taken[static_cast<size_t>(j)]);
        }
    }
    view.setRecModeDir(false, 0, 0);
    EXPECT_FALSE(view.getRec());
}

TEST_F(ExportRingTest, OutsideRecordModeOnlyUploads) {
    view.viewClear();
    EXPECT_EQ(view.SetPixelBuff2WidthHeight(frame, nullptr, 64, 32), nullptr);
    EXPECT_TRUE(view.has_image());
}

TEST_F(ExportRingTest, SizesBeyondASlotAreRefusedWithoutTakingASlot) {
    view.setRecModeDir(true, 0, 0);
    uint8_t* before = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 16, 16, false);
    ASSERT_NE(before, nullptr);
    const struct { int width, height; } kRefused[] = {{0, 0}, {-4, 16}, {5761, 2880}, {7680, 3840}};
    for (const auto& c : kRefused) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(view.SetPixelBuff2WidthHeightPrev(frame, nullptr, c.width, c.height, false),
                  nullptr);
    }
    uint8_t* after = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 16, 16, false);
    EXPECT_EQ(after - before, static_cast<ptrdiff_t>(ExportRing::kSlotBytes))
        << "a refused size took a slot";
    EXPECT_TRUE(ExportRing::fits(5760, 2880));
    view.setRecModeDir(false, 0, 0);
}

TEST_F(ExportRingTest, ARingRenderEqualsADirectReadBackAndStaysInsideItsRows) {
    constexpr int kW = 1920;
    constexpr int kH = 1080;
    constexpr size_t kBytes = static_cast<size_t>(kW) * kH * 4;
    view.setRecModeDir(true, 0, 0);
    uint8_t* first = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, kW, kH, false);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 11; ++i) {
        ASSERT_NE(view.SetPixelBuff2WidthHeightPrev(frame, nullptr, kW, kH, false), nullptr);
    }
    // The next render lands in the first slot again: mark what lies past its rows.
    std::memset(first + kBytes, 0xA5, 4096);
    uint8_t* again = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, kW, kH, false);
    ASSERT_EQ(again, first);
    for (size_t i = 0; i < 4096; ++i) {
        ASSERT_EQ(first[kBytes + i], 0xA5) << "written past the frame at " << i;
    }

    std::vector<uint8_t> direct(kBytes);
    view.glContext()->lock();
    (void)ocvr_set_output(view.renderer(), 0, kW, kH);
    ASSERT_EQ(ocvr_render(view.renderer(), 0, direct.data(), nullptr, nullptr, 0), 1);
    view.glContext()->unlock();
    EXPECT_EQ(std::memcmp(direct.data(), again, kBytes), 0);
    view.setRecModeDir(false, 0, 0);
}

}  // namespace
}  // namespace viewer
