// The stitched export end to end through the preview pane: two 2880 x 2880 H.264 lens clips,
// each frame pair rendered by the pane's callbacks through its 360 view into the export ring and
// encoded by the player. Reports frames per second and, per frame, the wait for the view's lock,
// the view's part (render and read-back into the ring) and the player's part (the copy into the
// writer and any wait for the encoder) apart, with the main thread drawing the pane's view all
// along or held (no events) for the whole export, and the memory the ring touches at each size.

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "WorkspaceBenchSupport.h"

#include "fixtures/CameraClips.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/OutputSizeTable.h"
#include "platform/GlContext.h"
#include "platform/NotificationCenter.h"
#include "viewer/ExportRing.h"
#include "viewer/StitchView.h"
#include "workspace/StitchPreviewWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kClipDir = "/tmp/zss-bench-workspace";
constexpr int kClipSide = 2880;
constexpr int kClipFrames = 20;

// The two lens clips, written once.
const std::string& clip(int lens) {
    static const std::string paths[2] = {kClipDir + "/lens0.mp4", kClipDir + "/lens1.mp4"};
    static const bool made = [] {
        std::filesystem::create_directories(kClipDir);
        for (const std::string& path : paths) {
            if (std::filesystem::exists(path)) {
                continue;
            }
            fixtures::ClipRecipe recipe;
            recipe.width = kClipSide;
            recipe.height = kClipSide;
            recipe.frames = kClipFrames;
            recipe.picture = fixtures::Picture::Position;
            if (!fixtures::writeCameraMovie(path, recipe).ok()) {
                return false;
            }
        }
        return true;
    }();
    (void)made;
    return paths[lens];
}

// Times each call of the pane's export callback: the wait for the view's lock (taken and given
// back just before the call, as the pane's render takes it), then the render, read-back and
// append.
class TimingForwarder : public media::MyAVPlayerDelegate {
public:
    TimingForwarder(std::shared_ptr<media::MyAVPlayerDelegate> pane, platform::GlContext* context)
        : pane_(std::move(pane)), context_(context) {}
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time1,
                                              const platform::PixelBufferRef& buf1,
                                              platform::media::MediaTime time2,
                                              const platform::PixelBufferRef& buf2,
                                              const media::MyAVPlayerAudioRef& audio) override {
        const auto start = Clock::now();
        context_->lock();
        const auto locked = Clock::now();
        context_->unlock();
        pane_->myPlayerExecuteRecBuf1Time2Buf2Audio(player, time1, buf1, time2, buf2, audio);
        const auto done = Clock::now();
        lockWait += locked - start;
        work += done - locked;
        ++frames;
    }
    std::chrono::duration<double> lockWait{0};
    std::chrono::duration<double> work{0};
    std::atomic<int> frames{0};

private:
    std::shared_ptr<media::MyAVPlayerDelegate> pane_;
    platform::GlContext* context_;
};

// Frames delivered for preview and the source sizes declared to the view, before the export.
void primeView(workspace::StitchPreviewWindow& pane, media::MyAVPlayer& player) {
    for (int lens = 0; lens < 2; ++lens) {
        pane.view_stitch->SetPixelFrameTimeNo(player.getImageTime(lens, 0.0),
                                              platform::media::MediaTime{0, 30000}, lens);
    }
}

void BM_StitchExport(benchmark::State& state) {
    const int sizeIndex = static_cast<int>(state.range(0));
    const bool mainHeld = state.range(1) != 0;
    for (auto _ : state) {
        auto player = std::make_shared<media::MyAVPlayer>();
        workspace::StitchPreviewWindow pane(nullptr);
        pane.resize(960, 600);
        pane.show();
        pane.setPlayer(player);
        if (!player->openFileIndex(clip(0), 0) || !player->openFileIndex(clip(1), 1)) {
            state.SkipWithError("cannot open the clips");
            return;
        }
        QApplication::processEvents();
        primeView(pane, *player);
        int32_t width = 0;
        int32_t height = 0;
        media::OutputSizeTable::getImageSizeWidthHeight(sizeIndex, &width, &height);
        platform::media::VideoCodec codec{};
        media::MyAVPlayer::codecForSize(width, height, player->getOutputCodec(), &codec, nullptr);
        const std::string out = kClipDir + "/export.mp4";
        player->setOutputFile(out);
        player->setOutputSize(static_cast<uint32_t>(sizeIndex));
        player->setOutputAudio(0);
        player->setTrimingStart(0.0);
        player->setTrimingEnd(player->getTotalDuration());
        auto forwarder =
            std::make_shared<TimingForwarder>(pane.exportDelegate(), pane.view_stitch->glContext());
        player->setDelegate(forwarder);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double rssBefore = workspacebench::statusMiB("VmRSS:");
        const auto start = Clock::now();
        if (!player->startRec()) {
            state.SkipWithError("the export did not start");
            return;
        }
        player->execRec();
        int paints = 0;
        if (!mainHeld) {
            // The pane draws while the export renders: both meet at the view's lock.
            while (forwarder->frames < kClipFrames &&
                   Clock::now() - start < std::chrono::minutes(10)) {
                pane.view_stitch->repaint();
                QApplication::processEvents();
                ++paints;
            }
        }
        player->waitForRec();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const int frames = forwarder->frames;
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["lock_wait_ms_per_frame"] = 1000.0 * forwarder->lockWait.count() / frames;
        state.counters["render_append_ms_per_frame"] = 1000.0 * forwarder->work.count() / frames;
        state.counters["render_readback_ms_per_frame"] =
            1e-6 * static_cast<double>(pane.exportDelegate()->renderNanoseconds()) / frames;
        state.counters["append_encoder_ms_per_frame"] =
            1e-6 * static_cast<double>(pane.exportDelegate()->appendNanoseconds()) / frames;
        state.counters["main_paints"] = paints;
        state.counters["ui_updates_run"] = static_cast<double>(pane.exportUpdatesRun());
        state.counters["ring_touched_MiB"] =
            viewer::ExportRing::kSlots * 4.0 * width * height / (1024.0 * 1024.0);
        state.counters["rss_growth_MiB"] = workspacebench::statusMiB("VmHWM:") - rssBefore;
        state.SetLabel(std::to_string(width) + "x" + std::to_string(height) +
                       (codec == platform::media::VideoCodec::HEVC ? " HEVC" : " H.264") +
                       (mainHeld ? ", main thread held" : ", main thread drawing"));
        platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerRecFinished,
                                                           nullptr);
        QApplication::processEvents();
        std::error_code error;
        std::filesystem::remove(out, error);
    }
}
BENCHMARK(BM_StitchExport)
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return workspacebench::runBenchmarks(argc, argv);
}
