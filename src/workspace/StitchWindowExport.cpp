// The Stitch page's export and what follows it: the output dialogs, the movie and still exports
// through the player, the export-finished step with its upload, and the audio alignment.

#include <QFileInfo>

#include "kit/KitStrings.h"
#include "kit/WarningDialog.h"
#include "media/MyAVPlayer.h"
#include "output/SimpleOutputDialog.h"
#include "output/StitchOutputDialog.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchUploadFlow.h"
#include "workspace/StitchWindow.h"

namespace workspace {

namespace {

// Carries an export from the output dialog to the optional upload. An accepted dialog either hands
// a panorama source straight to finishedREC or starts a movie or still export, whose panel later
// reports back through recFinishedFrom. The export, upload and alignment panels share maskdlg, so
// the cancel, finish and close handlers check the sender against it. Audio alignment runs apart
// from this: a timer and the search result together decide when its busy panel closes.
constexpr int kStillAspect = 21;  // 2:1
constexpr int kStillDialogType = 3;

}  // namespace

void StitchWindow::StitchPreviewWindowOnBtnOutput(StitchPreviewWindow*, QObject*) {
    if (!player) {
        return;
    }
    view_stitch->stopPlay();
    const QString first = QString::fromStdString(player->getFileURL(0));
    // An empty slot 0 alone is no error; the export is refused only when both slots are empty.
    if (first.isEmpty() && player->getFileURL(1).empty()) {
        warn("STR_Error", std::nullopt);
        return;
    }
    const QRectF area = pageAreaOnScreen();
    const QString suffix = QFileInfo(first).suffix();
    int code = 0;
    if (suffix == "jpg" || suffix == "JPG") {
        player->setOutputAspect(kStillAspect);
        // Both values are set before the dialog runs. Target 0 is what finishedREC reads as no
        // upload, so a target left from an earlier export does not carry over into a still.
        player->setOutputYoutube(0);
        output::SimpleOutputDialog dialog(player.get(), area, kStillDialogType, this);
        code = dialog.runModal();
        dialog.panel()->hide();
    } else {
        output::StitchOutputDialog dialog(player.get(), area, this);
        code = dialog.runModal();
        dialog.panel()->hide();
    }
    if (code == 0) {
        return;
    }
    if (slot0IsPanorama()) {
        // Nothing to encode: the file itself is the result.
        finishedREC(true);
        return;
    }
    closeDialogs();
    closeMenu();
    // Slot 0 alone picks the movie or still path for both inputs.
    const bool started = player->isMovie(0) ? recStart() : recImageStart();
    if (!started) {
        warn("STR_Error", std::nullopt);
    }
}

bool StitchWindow::recStart() {
    if (!player->startRec()) {
        return false;
    }
    kit::MaskController& panel =
        showPanel(kPanelExport, QString::fromStdString(player->getOutputFile()));
    panel.setReportSender(player.get());
    // Must come before execRec: the export reports from its own thread, and recFinishedFrom asks
    // outcome_ whether a report belongs to a started export.
    outcome_.started();
    // The player runs the export on its own thread and reports through its notifications.
    player->execRec();
    return true;
}

bool StitchWindow::recImageStart() {
    if (!player->startRecImage()) {
        return false;
    }
    kit::MaskController& panel =
        showPanel(kPanelExport, QString::fromStdString(player->getOutputFile()));
    panel.setReportSender(player.get());
    // Set before rendering, because executeRecImage keeps the main thread busy.
    panel.setComplete();
    outcome_.started();
    // The still is rendered on the main thread by the preview pane; the player writes it.
    player->executeRecImage();
    return true;
}

void StitchWindow::recCancelFrom(const void* sender) {
    // Without the maskdlg test a null sender would match a missing panel. Cancelling only clears
    // the player's recording flag; the panel is not closed here.
    if (maskdlg && sender == maskdlg.get() && player) {
        player->setRec(false);
    }
}

void StitchWindow::recFinishedFrom(const void* sender) {
    // Only this page's panel confirming this page's export.
    if (!outcome_.finished(sender, maskdlg.get())) {
        return;
    }
    finishedREC(outcome_.shouldUpload(player ? player->getOutputYoutube() : 0));
}

// The panorama path passes true, since no export ran that could have failed; recFinishedFrom
// passes the verdict of outcome_. The export panel is hidden first because the upload opens its
// own through showPanel.
void StitchWindow::finishedREC(bool mayUpload) {
    if (!bEnlarge) {
        displayManualSyncWindow(true);
    }
    hiddenMaskLoading();
    const int target = static_cast<int>(player->getOutputYoutube());
    if (target <= 0 || !mayUpload) {
        return;
    }
    const QString url = QString::fromStdString(player->getOutputURL());
    showPanel(
        target == StitchUploadFlow::kTargetYouTube ? kPanelUploadYouTube : kPanelUploadFacebook,
        url);
    if (!upload_) {
        // The flow is built once and keeps these hooks for later uploads. The QPointer turns null
        // when the page is destroyed, so a late callback does nothing; maskdlg is tested as well
        // because the panel can be gone while the page lives.
        const QPointer<StitchWindow> self(this);
        StitchUploadFlow::Hooks hooks;
        hooks.progress = [self](double progress) {
            if (self && self->maskdlg) {
                self->maskdlg->setProgress(progress);
            }
        };
        hooks.complete = [self] {
            if (self && self->maskdlg) {
                self->maskdlg->setComplete();
            }
        };
        hooks.fail = [self](const QString& message) {
            if (self) {
                kit::WarningDialog::displayWaringWideMessageFile(self->mainWindowFrame(), true,
                                                                 message, std::nullopt, self);
                self->hiddenMaskLoading();
            }
        };
        hooks.closePanel = [self] {
            if (self) {
                self->hiddenMaskLoading();
            }
        };
        upload_ = std::make_shared<StitchUploadFlow>(std::move(hooks), kProductNumber);
    }
    // Filled afresh from the player for each upload, as the flow itself is reused.
    StitchUploadFlow::Job job;
    job.target = target;
    job.movie = player->isMovie(0);
    job.nickname = player->getOutputSNSNinckname();
    job.file = player->getOutputURL();
    job.title = player->getOutputYoutubeTitle();
    job.description = player->getOutputYoutubeDescription();
    job.privacy = player->getOutputYoutubeType();
    upload_->start(job, mainWindowFrame());
}

bool StitchWindow::isUploading() const {
    return upload_ && upload_->isActive();
}

void StitchWindow::uploadPanelClosedFrom(const void* sender) {
    if (!maskdlg || sender != maskdlg.get()) {
        return;
    }
    if (upload_) {
        upload_->stop();
    }
    hiddenMaskLoading();
}

// ---- Audio alignment ----

void StitchWindow::StitchSourceWindowOnBtnAudio(StitchSourceWindow*, kit::MyButton*) {
    if (!player) {
        return;
    }
    showPanel(kPanelBusy, QString());
    startTimer(TimerUse::Audio, kAudioDelayMs, true);
    // Set before searchHead so that a result arriving at once still counts as pending. A failed
    // start undoes the flag, the timer and the panel.
    searchPending_ = true;
    if (!player->searchHead()) {
        searchPending_ = false;
        cancelTimer();
        warn("STR_Error", std::nullopt);
        hiddenMaskLoading();
    }
}

void StitchWindow::timerAudioSync() {
    // The timer was started as repeating, so it has to be stopped here.
    cancelTimer();
    // The busy panel stays while the search still reads both clips.
    if (!searchPending_) {
        hiddenMaskLoading();
    }
}

void StitchWindow::searchResult() {
    if (searchPending_) {
        searchPending_ = false;
        // While the alignment timer is still in use, closing the panel is left to timerAudioSync,
        // which keeps a quick search from making it flash.
        if (timerUse_ != TimerUse::Audio) {
            hiddenMaskLoading();
        }
    }
    // Two zero starts mean there is no shift to apply; starts of 0.0 and 1.2 go on to the seek.
    if (!player || (player->getStart(0) == 0.0 && player->getStart(1) == 0.0)) {
        return;
    }
    player->seekSearch();
}

}  // namespace workspace
