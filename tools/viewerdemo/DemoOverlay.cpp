/*
 * Lays the viewer's overlay over the view and connects it to the player. The overlay's export
 * button leads to startExportSample; the player's ready notification puts the view in recording
 * mode, Renderer supplies the frames or the still, and the stop or fail notification queues the
 * switch back. An opened file refreshes the overlay and, the first time, starts playback.
 */
#include "DemoOverlay.h"

#include <QImage>
#include <QPointer>

#include <vector>

#include "media/MyAVPlayerDelegate.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/OutputSizeTable.h"
#include "platform/MainQueue.h"

// The page's export callbacks: each movie frame rendered into the view's export ring at the
// output size; a still from the picture the view shows.
class DemoOverlay::Renderer : public media::MyAVPlayerDelegate {
public:
    explicit Renderer(viewer::StitchView& view) : view_(view) {}

    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time,
                                              const platform::PixelBufferRef& buf1,
                                              platform::media::MediaTime,
                                              const platform::PixelBufferRef&,
                                              const media::MyAVPlayerAudioRef& audio) override {
        // The size is looked up for each frame from the player's current setting, so the renderer
        // keeps no copy of what was chosen in the overlay.
        int32_t w = 0, h = 0;
        media::OutputSizeTable::getImageSizeWidthHeight(player.getOutputSize(), &w, &h);
        (void)view_.execRecParam(time);
        uint8_t* slot = view_.SetPixelBuff2WidthHeightPrev(buf1, nullptr, w, h, true);
        // No slot means no picture to encode, so the recording is stopped instead of handing over
        // null.
        if (slot == nullptr) {
            player.setRec(false);
            return;
        }
        player.setRecBuffFrameTimeAudio(slot, time, audio);
    }

    void myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player, const platform::PixelBufferRef&,
                                     const platform::PixelBufferRef&) override {
        int32_t w = 0, h = 0;
        media::OutputSizeTable::getStillImageSizeWidthHeight(player.getStillOutputSize(), &w, &h);
        // A setting without a usable still size falls back to row 0 of the table.
        if (w <= 0 || h <= 0) {
            media::OutputSizeTable::getStillImageSizeWidthHeight(0, &w, &h);
        }
        // ARGB32 is B, G, R, A in memory on this machine: the player's BGRA.
        const QImage shot = view_.grab()
                                .toImage()
                                .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
        // The rows are packed without gaps, w * 4 bytes each: at 1920x1080 the buffer takes
        // 8,294,400 bytes and row 1 starts at byte 7680. Scaling without keeping the aspect ratio
        // makes the picture exactly w by h, so the copy below stays inside it. Going row by row
        // avoids relying on the image's own line stride.
        std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            std::copy_n(shot.constScanLine(y), static_cast<size_t>(w) * 4, &bgra[y * w * 4ull]);
        }
        (void)player.saveJPEG(bgra.data());
    }

private:
    viewer::StitchView& view_;
};

DemoOverlay::DemoOverlay(std::shared_ptr<media::MyAVPlayer> player, viewer::StitchView& view,
                         bool full)
    : player_(std::move(player)), view_(view) {
    osd_ = viewer::ViewerWindowOSD::create(&view_);
    osd_->setPlayer(player_);
    osd_->setDelegate(this);
    player_->setOutputAspect(21);
    // The player gets its delegate before the observers are added and before any button can start
    // an export.
    renderer_ = std::make_shared<Renderer>(view_);
    player_->setDelegate(renderer_);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Ready comes from startRec on the main thread, before the first frame renders; the end
    // comes from the export thread and only queues the switch back.
    readyToken_ = center.addObserver(
        media::MSG_MyAVPlayerRecReady, player_.get(), [this](const platform::Notification&) {
            view_.setRecModeDir(true, static_cast<int>(player_->getOutputExpander()),
                                static_cast<int>(player_->getOutputDirection()));
        });
    // Captures a guarded pointer to the view and not this, so a switch back that is already queued
    // still works after the overlay object is gone, and does nothing if the view is gone too.
    const auto ended = [view =
                            QPointer<viewer::StitchView>(&view_)](const platform::Notification&) {
        platform::MainQueue::async([view] {
            if (view) {
                view->setRecModeDir(false, 0, 0);
            }
        });
    };
    stopToken_ = center.addObserver(media::MSG_MyAVPlayerRecStop, player_.get(), ended);
    failToken_ = center.addObserver(media::MSG_MyAVPlayerRecFail, player_.get(), ended);
    // Queued after the overlay's own open handler, as the shell's open steps follow the player's.
    openToken_ = center.addObserver(
        media::MSG_MyAVPlayerOpen, player_.get(),
        [this, view = QPointer<viewer::StitchView>(&view_)](const platform::Notification&) {
            platform::MainQueue::async([this, view] {
                if (!view) {
                    return;
                }
                osd_->notifyOpenFile();
                osd_->changeLayout();
                // Only the first open presses play; files opened later just refresh the overlay
                // and its layout.
                if (!played_) {
                    played_ = true;
                    osd_->onBtnPlay();
                }
            });
        });
    // The overlay has its geometry and is shown before the enlarge button is pressed for a full
    // start.
    layout();
    if (full) {
        osd_->onBtnEnlarge();
    }
}

DemoOverlay::~DemoOverlay() {
    // Observers are dropped before the recording is stopped, so the handlers do not run for the
    // stop made here. The wait matters because Renderer uses the view by reference on the player's
    // thread.
    openToken_.reset();
    readyToken_.reset();
    stopToken_.reset();
    failToken_.reset();
    player_->setRec(false);
    player_->waitForRec();
}

void DemoOverlay::layout() {
    // The geometry comes first so that changeLayout works with the view's present size; raise then
    // puts the overlay above its sibling widgets.
    osd_->setGeometry(view_.rect());
    osd_->changeLayout();
    osd_->show();
    osd_->raise();
}

void DemoOverlay::ViewerWindowOSDOnBtn(viewer::ViewerWindowOSD* osd, int code) {
    if (code == viewer::kOSDCodeExport) {
        // The second argument is true only for a movie with unfold_ above 11: a movie at 12 passes
        // true, while a movie at 11 or a still at 12 passes false. Other button codes are ignored.
        osd->startExportSample(unfold_, player_->isMovie(0) && unfold_ > 11);
    }
}

void DemoOverlay::ViewerWindowOSDSetProc(viewer::ViewerWindowOSD*, bool on) {
    view_.setProc(on);
}

void DemoOverlay::ViewerWindowOSDResetProc(viewer::ViewerWindowOSD*, bool) {
    view_.resetProc();
}

void DemoOverlay::ViewerWindowOSDSetPlayerFull(viewer::ViewerWindowOSD*, bool) {
    // The flag is not needed, since layout takes the size from the view whether it grew or shrank.
    layout();
}
