#include "viewer/StitchView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ManualViewTimers.h"
#include "ViewerTestSupport.h"
#include "viewer/ViewThreadTasks.h"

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

// Steps handed over from four threads at once run once each, on the owner's thread, in the order
// each thread gave them; a step handed over on the owner's thread runs at once.
TEST(StitchViewThreads, HandedOverStepsRunOnceInOrderOnTheOwnersThread) {
    QObject owner;
    ViewThreadTasks tasks(&owner);
    constexpr int kThreads = 4;
    constexpr int kSteps = 250;
    struct Ran {
        int thread;
        int step;
        bool onOwnersThread;
    };
    std::vector<Ran> ran;  // written by the steps only, so on the owner's thread
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kSteps; ++i) {
                tasks.run([&ran, &owner, t, i] {
                    ran.push_back({t, i, QThread::currentThread() == owner.thread()});
                });
            }
        });
    }
    // Drained while the senders still hand over, as the view's event loop does.
    EXPECT_TRUE(viewertest::pumpUntil([&] { return ran.size() >= kThreads * kSteps; }));
    for (auto& sender : senders) {
        sender.join();
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kSteps));
    std::vector<int> next(kThreads, 0);
    for (const Ran& r : ran) {
        EXPECT_TRUE(r.onOwnersThread) << "thread " << r.thread << " step " << r.step;
        EXPECT_EQ(r.step, next[r.thread]) << "thread " << r.thread;
        next[r.thread] = r.step + 1;
    }

    bool ranAtOnce = false;
    tasks.run([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

// Steps still waiting when the tasks go are dropped with what they hold, never run.
TEST(StitchViewThreads, WaitingStepsAreDroppedWithTheirOwner) {
    auto owner = std::make_unique<QObject>();
    auto* tasks = new ViewThreadTasks(owner.get());
    auto held = std::make_shared<int>(0);
    std::atomic<int> runs{0};
    std::thread sender([&] {
        for (int i = 0; i < 50; ++i) {
            tasks->run([&runs, held] { runs.fetch_add(1); });
        }
    });
    sender.join();
    owner.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(held.use_count(), 1);
}

// An export switching record mode from its own thread stops and restarts the rotation timer on
// the view's thread; a switch still waiting when the view goes never reaches it.
TEST(StitchViewThreads, RecordModeFromAnotherThreadReachesTheTimerOnTheViewsThread) {
    viewertest::ManualViewTimers timers;
    auto view = std::make_unique<StitchView>(nullptr, QRect(0, 0, 64, 64), OcvrApi::real(), timers);
    view->setMode(record(0, 3, 106));
    const int idle = timers.running();
    view->setRolling(10);
    ASSERT_EQ(timers.running(), idle + 1);

    auto fromExportThread = [&](bool on) {
        std::thread exporter([&] { view->setRecModeDir(on, 0, 0); });
        exporter.join();
    };
    fromExportThread(true);
    // The timer source belongs to the view's thread: the exporter left it alone.
    EXPECT_EQ(timers.running(), idle + 1);
    EXPECT_TRUE(viewertest::pumpUntil([&] { return timers.running() == idle; }));
    fromExportThread(false);
    EXPECT_TRUE(viewertest::pumpUntil([&] { return timers.running() == idle + 1; }));

    fromExportThread(true);
    view.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(timers.running(), 0);
}

}  // namespace
}  // namespace viewer
