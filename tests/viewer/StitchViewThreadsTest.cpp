#include "viewer/StitchView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <thread>

#include "ViewerTestSupport.h"

// Frames from a decoding thread, drawing on the main thread and settings from a third, as the
// player, the page and an effect dialog do; the ThreadSanitizer tree runs this suite.

namespace viewer {
namespace {

using viewertest::quadrantFrame;
using viewertest::record;

TEST(StitchViewThreads, FramesDrawingAndSettingsFromThreeThreads) {
    StitchView view(nullptr, QRect(0, 0, 160, 120));
    view.setMode(record(0, 3, 106));
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        auto a = quadrantFrame(128, 128);
        auto b = quadrantFrame(96, 96);
        for (int i = 0; !stop.load(); ++i) {
            view.SetPixelFrameTimeNo(i % 8 < 4 ? a : b, {}, 0);
        }
    });
    std::thread settings([&] {
        _adset_param param;
        for (int i = 0; !stop.load(); ++i) {
            param.contrast = 0.4f + 0.01f * static_cast<float>(i % 20);
            view.setParam(param);
            view.setColorRGB(400 + i % 5, 1, 1, 1);
        }
    });
    const uint64_t before = view.shownFrameCount();
    for (int i = 0; i < 40; ++i) {
        view.drawScene();
        QCoreApplication::processEvents();
    }
    stop = true;
    frames.join();
    settings.join();
    QCoreApplication::processEvents();
    EXPECT_GT(view.shownFrameCount(), before);
    EXPECT_TRUE(view.has_image());
}

// The main thread turns the view with keys, the wheel and the rotation timer while another
// thread records a path from its frames and switches record mode, as an export's start and end
// do on the export thread.
TEST(StitchViewThreads, InteractionBesidePathRecordingAndRecordModeFromAnotherThread) {
    StitchView view(nullptr, QRect(0, 0, 160, 120));
    view.setMode(record(0, 3, 106));
    view.setRolling(10);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        auto frame = quadrantFrame(64, 64);
        view.setProc(true);
        for (int i = 0; !stop.load(); ++i) {
            view.SetPixelFrameTimeNo(frame, platform::media::MediaTime{i, 30}, 0);
            if (i % 16 == 0) {
                view.setRecModeDir(i % 32 == 0, 0, 0);
            }
        }
        view.setProc(false);
        view.setRecModeDir(false, 0, 0);
    });
    int i = 0;
    // Until the worker has recorded a stretch of path (or the deadline passes).
    EXPECT_TRUE(viewertest::pumpUntil([&] {
        view.setPTR(i % 2 == 0 ? StitchView::kBitLeft : StitchView::kBitZoomIn);
        view.scrollWheel(0.0f, 1.0f);
        view.setRolling(i++ % 3 == 0 ? 0 : 10);
        return i >= 60 && view.recordedPathLength() >= 30;
    }));
    stop = true;
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.getRec());
    EXPECT_FALSE(view.getProc());
    EXPECT_GE(view.recordedPathLength(), 30u);
}

// Two views rendering into their rings on two threads share one slot counter: 24 renders take
// each counter value once, so every slot number comes up exactly twice.
TEST(StitchViewThreads, TwoViewsShareTheRingCounter) {
    StitchView a(nullptr, QRect(0, 0, 64, 64));
    StitchView b(nullptr, QRect(0, 0, 64, 64));
    int uses[ExportRing::kSlots] = {};
    std::mutex usesMutex;
    auto renderTwelve = [&](StitchView& view) {
        auto frame = quadrantFrame(32, 32);
        view.SetPixelFrameTimeNo(frame, {}, 0);
        view.setRecModeDir(true, 0, 0);
        for (int i = 0; i < 12; ++i) {
            uint8_t* slot = view.SetPixelBuff2WidthHeightPrev(frame, nullptr, 16, 16, false);
            ASSERT_NE(slot, nullptr);
            const auto index =
                (slot - view.exportRing().slot(0)) / static_cast<ptrdiff_t>(ExportRing::kSlotBytes);
            std::lock_guard<std::mutex> lock(usesMutex);
            ++uses[index];
        }
        view.setRecModeDir(false, 0, 0);
    };
    std::thread first([&] { renderTwelve(a); });
    std::thread second([&] { renderTwelve(b); });
    first.join();
    second.join();
    for (int i = 0; i < ExportRing::kSlots; ++i) {
        EXPECT_EQ(uses[i], 2) << "slot " << i;
    }
}

}  // namespace
}  // namespace viewer
