/*
 * Drives the overlay's output work: re-recording and exporting a movie, snapshots, trim copies,
 * and sharing the result through an upload. Button handlers and notifications enter here; the
 * player, the trim copy or the upload controller does the work, and its reports come back on the
 * main thread to move one shared progress panel, maskdlg_. A movie export follows statusRec_ from
 * idle through an optional recording pass to exporting and back to idle in finishSteps(). An
 * upload runs from msgShare() through login and post, and ends in endUpload() or when its panel is
 * closed. The panel and the upload controller are released on a later main-queue step, because the
 * call that ends them may come from inside them.
 */
#include "viewer/ViewerRecController.h"

#include <QFileInfo>
#include <QUrl>

#include <filesystem>

#include "kit/DialogPlacement.h"
#include "kit/FileChooser.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MySystemUtil.h"
#include "kit/ViewerNotifications.h"
#include "kit/WarningDialog.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "output/ExportOutputDialog.h"
#include "output/OutputSavePanel.h"
#include "output/ShareDialog.h"
#include "output/SimpleOutputDialog.h"
#include "platform/FileURL.h"
#include "platform/MainQueue.h"
#include "viewer/TrimCopyController.h"
#include "viewer/ViewerWindowOSD.h"

namespace viewer {

namespace {

// The comparison is exact, so only these two spellings count as a movie; a file with any other
// extension is shared as a photo.
bool isMoviePath(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".mp4" || ext == ".MP4";
}

QString fileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

}  // namespace

// The upload controller's delegate for one share: hops to the main queue and names the
// controller it came from, so the overlay hears only its current share.
class ViewerRecController::UploadDelegate : public SNSDelegate {
public:
    // The owner is held through a QPointer, which turns null when the QObject is destroyed, so a
    // late upload callback does not carry a dangling pointer.
    explicit UploadDelegate(ViewerRecController* owner) : owner_(owner) {}

    void mySNSResultLogIn(SNSController& s, const SNSResult& r) override {
        hop(s, r, &ViewerRecController::resultLogIn);
    }
    void mySNSResultPostImage(SNSController& s, const SNSResult& r) override {
        hop(s, r, &ViewerRecController::resultPost);
    }
    void mySNSResultPostMovie(SNSController& s, const SNSResult& r) override {
        hop(s, r, &ViewerRecController::resultPost);
    }
    void mySNSResultLogOut(SNSController& s, const SNSResult& r) override {
        hop(s, r, &ViewerRecController::resultLogOut);
    }
    void mySNSDidSendData(SNSController& s, const SNSResult& r) override {
        hop(s, r, &ViewerRecController::didSendData);
    }
    void mySNSDidFailWithError(SNSController& s, const SNSResult& r) override {
        hop(s, r, &ViewerRecController::didFailWithError);
    }

private:
    using Handler = void (ViewerRecController::*)(const SNSController&, const SNSResult&);
    // The result is captured by value because the reference belongs to the callback, which may
    // have returned by the time the main thread runs the handler.
    void hop(SNSController& s, const SNSResult& r, Handler handler) {
        // The controller is compared by address on the main thread, never dereferenced there
        // unless it is still the current one.
        const SNSController* from = &s;
        kit::runOnMainThread(owner_.data(), [from, r, handler](ViewerRecController* owner) {
            if (owner->sns_.get() == from) {
                (owner->*handler)(*from, r);
            }
        });
    }
    QPointer<ViewerRecController> owner_;
};

// Parented to the overlay, so Qt deletes this controller together with it.
ViewerRecController::ViewerRecController(ViewerWindowOSD& osd) : QObject(&osd), osd_(osd) {}

ViewerRecController::~ViewerRecController() {
    sns_.reset();
    if (maskdlg_) {
        maskdlg_->close();
    }
}

// The tokens go to the caller, who decides how long the observers last. The lambdas hold only a
// QPointer, so a notification arriving after this object is gone finds null rather than a stale
// address.
void ViewerRecController::observe(std::vector<platform::NotificationCenter::Token>& tokens) {
    using platform::Notification;
    platform::NotificationCenter& nc = platform::NotificationCenter::defaultCenter();
    const QPointer<ViewerRecController> self(this);
    // The panels post on the main thread; anything else is moved there.
    auto onMain = [self](void (ViewerRecController::*handler)(const platform::Dictionary&)) {
        return [self, handler](const Notification& n) {
            // Only the user info is copied for the hop; the handlers reached this way do not learn
            // who posted.
            kit::runOnMainThread(self.data(), [info = n.userInfo, handler](ViewerRecController* c) {
                (c->*handler)(info);
            });
        };
    };
    tokens.push_back(
        nc.addObserver(media::MSG_MyAVPlayerRecCancel, nullptr, [self](const Notification&) {
            kit::runOnMainThread(self.data(), [](ViewerRecController* c) { c->cancelREC(); });
        }));
    tokens.push_back(nc.addObserver(media::MSG_MyAVPlayerRecFinished, nullptr,
                                    onMain(&ViewerRecController::recFinished)));
    tokens.push_back(
        nc.addObserver(kit::MSG_MyViewerShare, nullptr, onMain(&ViewerRecController::msgShare)));
    // Only the overlay's own panel: another page's panel neither closes nor stops ours.
    auto fromOwnPanel = [self](void (ViewerRecController::*handler)()) {
        return [self, handler](const Notification& n) {
            const void* from = n.object;
            kit::runOnMainThread(self.data(), [from, handler](ViewerRecController* c) {
                // The comparison waits until the main thread, where maskdlg_ is changed. A message
                // from a panel that has since been closed or replaced matches nothing, and the
                // posted address is compared but never dereferenced.
                if (c->maskdlg_ && from == c->maskdlg_.get()) {
                    (c->*handler)();
                }
            });
        };
    };
    tokens.push_back(nc.addObserver(kit::MSG_MyMultiUploaded, nullptr,
                                    fromOwnPanel(&ViewerRecController::uploadPanelClosed)));
    tokens.push_back(nc.addObserver(kit::MSG_MyViewerExported, nullptr,
                                    fromOwnPanel(&ViewerRecController::msgExported)));
    tokens.push_back(nc.addObserver(kit::MSG_MyViewerExportCanceled, nullptr,
                                    fromOwnPanel(&ViewerRecController::msgExportCanceled)));
}

// ---- The statusRec machine ----

void ViewerRecController::recController(int event, int unfold, bool sample) {
    media::MyAVPlayer* player = osd_.player().get();
    if (player == nullptr) {
        return;
    }
    // State 0 is idle, 1 plays the movie while the view is being recorded, and 2 is exporting.
    // Event 0 asks for a re-recording, 1 for a plain export, and 4 reports the end of an export.
    // Event 4 is ignored while idle, and events 0 and 1 are ignored while exporting, so a second
    // press cannot start another export.
    switch (statusRec_) {
        case 0:
            if (event == 0 || event == 1) {
                dialogRoad(event, unfold, sample);
            }
            break;
        case 1:
            setProc(false);
            player->setRateRate(0, 0);
            if (event == 0) {
                // The timeline refresh copies the cut into the slider's mark while the export
                // runs, so the mark to restore is kept here.
                keptTrimEnd_ = osd_.slider_player->trimEnd();
                // The stop position becomes the end of the export. With a trim end of 30 and a
                // stop at 12, the player exports up to 12 while keptTrimEnd_ holds 30 for
                // finishSteps() to restore.
                player->setTrimingEnd(osd_.slider_player->doubleValue());
            }
            // Set before recStart(), because a refused start runs finishSteps() inside that call
            // and returns to 0; setting it afterwards would leave the machine stuck in the
            // exporting state.
            statusRec_ = 2;
            recStart();
            break;
        case 2:
            if (event == 4) {
                finishSteps();
            }
            break;
        default:
            break;
    }
}

// Runs the dialog and, if it is accepted, takes the machine out of idle. A plain export goes
// straight to state 2; a re-recording goes to state 1 and exports only when the next event
// arrives.
void ViewerRecController::dialogRoad(int event, int unfold, bool sample) {
    media::MyAVPlayer* player = osd_.player().get();
    // The output aspect is switched on before the dialog opens, so a cancelled dialog has to
    // switch it off again.
    setRecAspect(true);
    int code = 0;
    bool override360 = false;
    const int type = event == 0 ? kDialogReRecord : kDialogExport;
    if (event == 1 && sample) {
        output::ExportOutputDialog dialog(player, windowFrame(), type, unfold, &osd_);
        code = dialog.runModal();
        // Only the sample export dialog offers this override, and it counts only if that dialog
        // was accepted.
        override360 = code != 0 && dialog.getOverrideVR360();
    } else {
        output::SimpleOutputDialog dialog(player, windowFrame(), type, &osd_);
        code = dialog.runModal();
    }
    if (code == 0) {
        setRecAspect(false);
        return;
    }
    if (override360) {
        setRecAspectOverride(true, true);
    }
    // Paired with the false posted by finishSteps(); each path from here must end there, or
    // observers go on believing that a recording runs.
    postNotificationRecoding(true);
    // Hidden before the export starts, so a refused start can show them again.
    osd_.setFileArrowsHidden(true);
    if (event == 1) {
        resetProc();
        statusRec_ = 2;
        recStart();
    } else {
        statusRec_ = 1;
        // Zero tolerance on both sides asks for the exact trim start, so the recorded pass begins
        // where the export will.
        player->seekToTimeTimeToleranceBeforeToleranceAfter(0, player->getTrimingStart(), 0, 0);
        osd_.showButtonImage(osd_.btn_rec, kOSDStopRec);
        setProc(true);
        osd_.onBtnPlay();
    }
}

// The common way back to idle, for a finished export as well as a refused start. It undoes what
// dialogRoad() and state 1 changed: the trim mark, the button images, the file arrows, the aspect
// and the recording notice.
void ViewerRecController::finishSteps() {
    media::MyAVPlayer* player = osd_.player().get();
    osd_.isPlay = false;
    // The slider's mark is restored first because the player's trim end is read from the slider
    // just below; in the other order the player would keep the shortened end. After a plain export
    // nothing was kept and the slider's present mark is used.
    if (keptTrimEnd_) {
        osd_.slider_player->setTrimEnd(*keptTrimEnd_);
        keptTrimEnd_.reset();
    }
    player->setTrimingEnd(osd_.slider_player->trimEnd());
    player->seekToTimeTimeToleranceBeforeToleranceAfter(0, player->getTrimingStart(), 0, 0);
    statusRec_ = 0;
    osd_.showButtonImage(osd_.btn_play, kOSDPlay);
    osd_.showButtonImage(osd_.btn_rec, kOSDStartRec);
    osd_.refreshInfo();
    osd_.setFileArrowsHidden(false);
    setRecAspect(false);
    postNotificationRecoding(false);
}

// Answers false only when the player refuses to start, and by then finishSteps() has already run.
// True means that the work was started, not that it has finished.
bool ViewerRecController::recStart() {
    media::MyAVPlayer* player = osd_.player().get();
    if (!player->isMovie(0)) {
        // A still has no movie to encode: the player's movie export would prepare nothing and
        // leave the panel waiting for ever. Its export is the still's own render.
        startStill();
        return true;
    }
    if (!player->startRec()) {
        // Nothing was prepared, so no export runs: say so and go back to idle.
        warn(kit::KitStrings::localized("STR_Save_Failed"), fileNameOf(player->getOutputFile()));
        finishSteps();
        return false;
    }
    // The panel is shown before the export starts, so that it exists when the first report
    // arrives.
    showPanel(kPanelSave, player->getOutputFile());
    // The player's export runs on its own thread; it reports through its notifications.
    player->execRec();
    return true;
}

// One panel serves saving, trimming and uploading. It is made on first use and reused until
// closePanel() drops it, so type, progress and output file are set anew on each call.
kit::MaskController& ViewerRecController::showPanel(int type, const std::string& outputFile) {
    if (!maskdlg_) {
        maskdlg_ = std::make_unique<kit::MaskController>(osd_.window());
    }
    maskdlg_->showWindow();
    maskdlg_->setupDlgFrame(type, windowFrame());
    maskdlg_->setProgress(0);
    maskdlg_->setOutputFile(
        outputFile.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(outputFile)));
    return *maskdlg_;
}

// Calling this with no panel does nothing, so the end paths may overlap. Moving the pointer out
// empties maskdlg_ at once: the next showPanel() makes a new panel, and later posts from the old
// one no longer match.
void ViewerRecController::closePanel() {
    if (maskdlg_) {
        maskdlg_->close();
        // Deleted on the next main-queue step: the panel may be inside its own button's post.
        platform::MainQueue::async(
            [dropped = std::shared_ptr<kit::MaskController>(std::move(maskdlg_))] {});
    }
}

// Only asks the player to stop. The panel stays up with its cancel button disabled, and the
// closing and the return to idle are left to recFinished().
void ViewerRecController::cancelREC() {
    if (maskdlg_) {
        maskdlg_->setButtonCancel(false);
    }
    if (const auto& player = osd_.player()) {
        player->setRec(false);
    }
}

void ViewerRecController::recFinished(const platform::Dictionary& info) {
    // When the user chose to share, the panel is left for msgShare() to close.
    if (!info.get(media::key::kShare).toBool()) {
        closePanel();
    }
    // Takes effect only in state 2. A snapshot started from idle leaves the machine at 0, so
    // finishSteps() does not run for it; that is why the buttons and the aspect are also reset
    // below.
    recController(4);
    for (kit::MyButton* b :
         {osd_.btn_trim.data(), osd_.btn_snap.data(), osd_.btn_stillsnap.data()}) {
        if (b != nullptr) {
            b->setEnabled(true);
        }
    }
    setRecAspect(false);
}

// ---- Snapshots ----

std::string ViewerRecController::makeSnapName(const std::string& moviePath) {
    // Swaps the extension for .jpg and numbers the name until it is free: clip.mp4 gives clip.jpg,
    // then clip(1).jpg, then clip(2).jpg.
    std::filesystem::path base(moviePath);
    base.replace_extension();
    std::string path = base.string() + ".jpg";
    std::error_code error;
    // With the error_code overload a failed lookup answers false instead of throwing, so the loop
    // ends and the current name is used.
    for (int n = 1; std::filesystem::exists(path, error); ++n) {
        path = base.string() + "(" + std::to_string(n) + ").jpg";
    }
    return path;
}

std::string ViewerRecController::makeSnapName() const {
    return makeSnapName(osd_.player()->getFileURL(0));
}

// A movie frame is saved at once under a generated name, while a still goes through the output
// dialog first, where the user may cancel.
void ViewerRecController::onBtnSnap() {
    media::MyAVPlayer* player = osd_.player().get();
    if (player == nullptr) {
        return;
    }
    if (player->isMovie(0)) {
        const std::string path = makeSnapName();
        // Checked before anything is changed, so the early return has nothing to undo.
        if (kit::MySystemUtil::isDiskFullSize(path, kSnapshotSpace)) {
            warn(kit::KitStrings::localized("STR_Disk_Full"));
            return;
        }
        resetProc();
        setRecAspect(true);
        // Disabled until recFinished() enables them again, so a second snapshot or a trim cannot
        // begin meanwhile.
        for (kit::MyButton* b :
             {osd_.btn_trim.data(), osd_.btn_snap.data(), osd_.btn_stillsnap.data()}) {
            b->setEnabled(false);
        }
        player->setOutputYoutube(0);
        player->setOutputFile(path);
        startStill();
        return;
    }
    resetProc();
    setRecAspect(true);
    output::SimpleOutputDialog dialog(player, windowFrame(), kDialogSnapshot, &osd_);
    if (dialog.runModal() == 0) {
        setRecAspect(false);
        return;
    }
    player->setOutputYoutube(0);
    startStill();
}

// The output file must be set on the player before this call, since the panel shows it.
void ViewerRecController::startStill() {
    const std::shared_ptr<media::MyAVPlayer>& player = osd_.player();
    showPanel(kPanelSave, player->getOutputFile());
    player->startRecImage();
    // The still renders through the page's callback on the main queue; running it as the next
    // main-queue step lets the panel show first.
    platform::MainQueue::async([weak = std::weak_ptr<media::MyAVPlayer>(player)] {
        if (const auto p = weak.lock()) {
            p->executeRecImage();
        }
    });
}

// ---- Trim and still copy ----

TrimCopyController& ViewerRecController::trimCopyFor(
    const std::shared_ptr<media::MyAVPlayer>& player) {
    // The copy controller is tied to one player, so it is reused for as long as the overlay shows
    // that same player.
    if (trim_ && trimPlayer_ == player) {
        return *trim_;
    }
    // Dropped before trimPlayer_ is replaced: that pointer may be the last one keeping the old
    // player alive, and the old copy was built on that player.
    trim_.reset();  // stops a trim of the previous player
    trimPlayer_ = player;
    TrimCopyController::Callbacks callbacks;
    callbacks.progress = [this](float p) {
        // Progress reported from within save() opens the panel; later reports only move the bar. A
        // trim that fails before its first progress therefore shows a warning and no empty panel.
        if (trimStarting_) {
            showPanel(kPanelTrim, trim_->exportURL());
            // The player's export reports belong to other panels.
            maskdlg_->setReportSender(this);
        }
        if (maskdlg_) {
            maskdlg_->setProgress(p);
        }
    };
    callbacks.completed = [this](const std::string&) {
        if (maskdlg_) {
            maskdlg_->setComplete();
        }
    };
    callbacks.saveFailed = [this](const std::string& fileName) {
        warn(kit::KitStrings::localized("STR_Save_Failed"), QString::fromStdString(fileName));
        closePanel();
    };
    callbacks.diskFull = [this] { warn(kit::KitStrings::localized("STR_Disk_Full")); };
    trim_ = std::make_unique<TrimCopyController>(*player, &osd_, std::move(callbacks));
    return *trim_;
}

void ViewerRecController::onBtnTrim() {
    const std::shared_ptr<media::MyAVPlayer>& player = osd_.player();
    // One trim at a time: its panel is up and the copy would refuse a second one anyway.
    if (!player || (trim_ && trim_->isRunning())) {
        return;
    }
    const bool movie = player->isMovie(0);
    const std::string proposed =
        TrimCopyController::createOutputURL(*player, movie ? "mp4" : "jpg");
    const std::optional<QString> chosen = kit::FileChooser::chooseSave(
        osd_.window(), QString(), QString::fromStdString(proposed),
        movie ? output::OutputSavePanel::kMovieFilter : output::OutputSavePanel::kStillFilter);
    if (!chosen) {
        return;
    }
    TrimCopyController& trim = trimCopyFor(player);
    // True only for the duration of save(), which is how the progress callback tells the first
    // report from later ones.
    trimStarting_ = true;
    trim.save(chosen->toStdString());
    trimStarting_ = false;
}

void ViewerRecController::msgExported() {
    closePanel();
}

void ViewerRecController::msgExportCanceled() {
    // The copy stops now and leaves nothing behind.
    if (trim_) {
        // The trim is stopped before its panel goes. trim_ itself is kept, so the next trim of the
        // same player can reuse it.
        trim_->stop();
    }
    closePanel();
}

// ---- Share and upload ----

void ViewerRecController::msgShare(const platform::Dictionary& info) {
    // The export's panel is closed before the share dialog opens; if the user shares, showPanel()
    // below makes a fresh one for the upload.
    closePanel();
    const platform::Value* url = info.find(media::key::kOutputURL);
    if (url == nullptr || url->string() == nullptr) {
        return;
    }
    // The panel posts a file URL; the dialog and the upload panel work on the path.
    const std::string output = platform::FileURL::toPath(*url->string()).value_or(*url->string());
    output::ShareDialog dialog(nullptr, windowFrame(), !isMoviePath(output), &osd_);
    if (dialog.runModal() == 0) {
        return;
    }
    paramUpload_ = dialog.getUploadParam();
    // The path travels with the dialog's values, because resultLogIn() reads it back from
    // paramUpload_ once the login has answered.
    paramUpload_.set("fileURL", output);
    const int64_t service = uploadService();
    showPanel(service == 1 ? kPanelUploadVideo : kPanelUploadPhoto, output);
    // A new controller per share: results of an earlier one can never reach this panel.
    uploadDelegate_ = std::make_shared<UploadDelegate>(this);
    const QRectF frame = windowFrame();
    sns_ = SNSController::createRectUIType(
        uploadDelegate_, {frame.x(), frame.y(), frame.width(), frame.height()}, kProduct);
    sns_->readSNSAccountList();
    // Login is the only step started here; the post follows from resultLogIn().
    sns_->loginSns(paramUpload_.get("SNSNickname").toString(), service);
}

int64_t ViewerRecController::uploadService() const {
    // Any value but 1, a missing one included, counts as service 0, so callers have just two cases
    // to handle.
    return paramUpload_.get("SNSIndex").toInt() == 1 ? 1 : 0;
}

// Second step of a share: a failed login ends it with a warning, a successful one posts the file
// as a movie or a photo according to its extension.
void ViewerRecController::resultLogIn(const SNSController&, const SNSResult& r) {
    if (!r.result) {
        endUpload(failureText(r));
        return;
    }
    const std::string nickname = paramUpload_.get("SNSNickname").toString();
    const std::string file = paramUpload_.get("fileURL").toString();
    const std::string title = paramUpload_.get("SNSTitle").toString();
    const int64_t privacy = paramUpload_.get("SNSShareType").toInt();
    const int64_t service = uploadService();
    // Keep the controller alive through the call even if a callback drops it.
    const std::shared_ptr<SNSController> sns = sns_;
    if (!isMoviePath(file) && service == 1) {
        // The video service takes no photo and would never answer: say so instead of waiting.
        endUpload(kit::KitStrings::localized("STR_Share_Photo_Facebook_Account"));
        return;
    }
    if (isMoviePath(file)) {
        sns->postMovieUrlTitleDescriptionTypeSns(
            nickname, file, title, paramUpload_.get("SNSDescription").toString(), privacy, service);
    } else {
        sns->postImageUrlTitleTypeSns(nickname, file, title, privacy, service);
    }
}

void ViewerRecController::resultPost(const SNSController&, const SNSResult& r) {
    if (r.result) {
        // On success the controller is kept and the panel shows completion; both are released when
        // the user closes the panel, through uploadPanelClosed().
        if (maskdlg_) {
            maskdlg_->setComplete();
        }
        return;
    }
    endUpload(failureText(r));
}

void ViewerRecController::didSendData(const SNSController&, const SNSResult& r) {
    if (!maskdlg_ || !r.responce) {
        return;
    }
    // Converted to double before dividing, since whole numbers would give 0 until the end: 250 of
    // 1000 gives 0.25. A total of 0 is skipped, which leaves the bar where it was.
    const double total = static_cast<double>(r.responce->get("total").toInt());
    if (total > 0) {
        maskdlg_->setProgress(static_cast<double>(r.responce->get("current").toInt()) / total);
    }
}

void ViewerRecController::resultLogOut(const SNSController&, const SNSResult&) {
    endUpload(std::nullopt);
}

void ViewerRecController::didFailWithError(const SNSController&, const SNSResult& r) {
    endUpload(failureText(r));
}

// Ends a share from the controller's side. Moving sns_ out empties it at once, so results still on
// their way to the main thread fail the address check in hop() and are dropped.
void ViewerRecController::endUpload(const std::optional<QString>& warning) {
    // Dropped later on the main queue: the controller may be inside this very callback.
    if (sns_) {
        platform::MainQueue::async([dropped = std::move(sns_)] {});
    }
    uploadDelegate_.reset();
    closePanel();
    if (warning) {
        warn(*warning);
    }
}

void ViewerRecController::uploadPanelClosed() {
    // The panel's button stops the transfer; its "cancelled" answer is never shown.
    if (sns_) {
        // Cancelled while sns_ still holds the controller; paramUpload_ is unchanged since the
        // share began, so the service is the one the post used.
        sns_->cancelPost(uploadService());
        platform::MainQueue::async([dropped = std::move(sns_)] {});
    }
    uploadDelegate_.reset();
    closePanel();  // the panel has hidden itself already
}

// Prefers the service's own code and message, then the error text, then a fixed phrase. Code 5
// with message "denied" gives "error code:5" and "error message:denied" on two lines.
QString ViewerRecController::failureText(const SNSResult& r) {
    if (r.responce && (r.responce->contains("code") || r.responce->contains("message"))) {
        // Both values go into one arg() call, which replaces them in a single pass, so a %1 inside
        // the service's message is not taken for a placeholder.
        return QString("error code:%1\r\nerror message:%2")
            .arg(QString::number(r.responce->get("code").toInt()),
                 QString::fromStdString(r.responce->get("message").toString()));
    }
    return QString::fromStdString(r.error.value_or("upload failed"));
}

// ---- Relays ----

void ViewerRecController::setProc(bool on) {
    osd_.toDelegate([&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDSetProc(&osd_, on); });
    // The play and record buttons are left out of this list, so the user can still end the
    // recording pass. Buttons that are null are skipped.
    for (kit::SkinnedButtonBase* b : std::initializer_list<kit::SkinnedButtonBase*>{
             osd_.btn_backToMulti, osd_.btn_del, osd_.btn_back, osd_.btn_top, osd_.btn_end,
             osd_.btn_forward, osd_.btn_trim, osd_.btn_snap, osd_.btn_effect, osd_.btn_lens,
             osd_.btn_control}) {
        if (b != nullptr) {
            b->setEnabled(!on);
        }
    }
    osd_.slider_player->setEnabled(!on);
}

void ViewerRecController::resetProc() {
    osd_.toDelegate([&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDResetProc(&osd_, true); });
}

// Switching off can happen twice in a row, from finishSteps() and then recFinished(), so the
// delegate must accept a repeated off.
void ViewerRecController::setRecAspect(bool on) {
    setRecAspectOverride(on, false);
}

void ViewerRecController::setRecAspectOverride(bool on, bool override360) {
    osd_.toDelegate([&](ViewerWindowOSDDelegate& d) {
        d.ViewerWindowOSDSetRecAspectOverride(&osd_, on, override360);
    });
}

void ViewerRecController::postNotificationRecoding(bool recording) {
    platform::Dictionary info;
    info.set(kit::kKeyRecording, recording);
    // The overlay is posted as the sender, so observers can tell which one is recording.
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyViewerOSDRecording, &osd_, info);
}

// ---- Frames ----

QRectF ViewerRecController::windowFrame() const {
    return kit::windowFrameOf(&osd_);
}

void ViewerRecController::warn(const QString& text, const std::optional<QString>& file) {
    QWidget* window = osd_.window();
    kit::WarningDialog::displayWaringWideMessageFile(windowFrame(), true, text, file, window);
}

}  // namespace viewer
