#pragma once
// The viewer overlay's record and export controller: the statusRec machine (0 idle,
// 1 re-recording, 2 exporting), the output dialogs, the start of the player's export on its own
// thread, the progress panel and its buttons, snapshots, and sharing the result through a new
// upload controller per share, and the trim button's save panel and progress panel over the trim
// and still copy. It keeps the overlay's buttons and the page (through the overlay's
// delegate) in step.
// Thread rule: main thread. Upload results may come on another thread; they move to the main
// queue, and only the current share's controller is heard.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/MaskController.h"
#include "output/sns/SNSController.h"
#include "output/sns/SNSDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class TrimCopyController;
class ViewerWindowOSD;

class ViewerRecController : public QObject {
    Q_OBJECT

public:
    // Output dialog types, progress panel types and the free space a snapshot needs.
    static constexpr int kDialogReRecord = 0;
    static constexpr int kDialogExport = 1;
    static constexpr int kDialogSnapshot = 2;
    static constexpr int kPanelSave = 2;
    static constexpr int kPanelUploadPhoto = 4;
    static constexpr int kPanelUploadVideo = 5;
    static constexpr int kPanelTrim = 6;
    static constexpr double kSnapshotSpace = 1500000.0;
    static constexpr int64_t kProduct = 3;

    explicit ViewerRecController(ViewerWindowOSD& osd);
    ~ViewerRecController() override;

    void observe(std::vector<platform::NotificationCenter::Token>& tokens);
    int statusRec() const { return statusRec_; }
    void setStatusRec(int status) { statusRec_ = status; }

    // Events: 0 record button, 1 the page's export, 2 a frame beyond the trim end, 3 the end of
    // the movie, 4 an export finished.
    void recController(int event, int unfold = 0, bool sample = false);
    // false when the player refused to prepare the export (then back in state 0).
    bool recStart();
    void onBtnSnap();
    // slot 0's path with ".jpg", or "(n).jpg" from 1 on while that file exists.
    static std::string makeSnapName(const std::string& moviePath);
    std::string makeSnapName() const;
    // The trim button: the save panel, then the trim of the open movie or the copy of the open
    // still, shown in the progress panel.
    void onBtnTrim();

    // Relays.
    void setProc(bool on);
    void resetProc();
    void setRecAspect(bool on);
    void setRecAspectOverride(bool on, bool override360);
    void postNotificationRecoding(bool recording);

    // Handlers.
    void cancelREC();
    void recFinished(const platform::Dictionary& info);
    void msgShare(const platform::Dictionary& info);
    void uploadPanelClosed();
    // The trim panel's Finish and Stop.
    void msgExported();
    void msgExportCanceled();

    // Upload results of the share's own controller (main thread).
    void resultLogIn(const SNSController& sns, const SNSResult& r);
    void resultPost(const SNSController& sns, const SNSResult& r);
    void resultLogOut(const SNSController& sns, const SNSResult& r);
    void didSendData(const SNSController& sns, const SNSResult& r);
    void didFailWithError(const SNSController& sns, const SNSResult& r);
    // "error code:%ld\r\nerror message:%@" with the service's code and message as arguments;
    // the result's own error text when it has no message.
    static QString failureText(const SNSResult& r);

    kit::MaskController* maskdlg() const { return maskdlg_.get(); }
    SNSController* sns() const { return sns_.get(); }
    TrimCopyController* trimCopy() const { return trim_.get(); }
    const platform::Dictionary& paramUpload() const { return paramUpload_; }

private:
    class UploadDelegate;

    void dialogRoad(int event, int unfold, bool sample);
    void finishSteps();
    void startStill();
    kit::MaskController& showPanel(int type, const std::string& outputFile);
    void closePanel();
    TrimCopyController& trimCopyFor(const std::shared_ptr<media::MyAVPlayer>& player);
    void endUpload(const std::optional<QString>& warning);
    void warn(const QString& text, const std::optional<QString>& file = std::nullopt);
    bool isCurrent(const SNSController& sns) const { return sns_ && &sns == sns_.get(); }
    int64_t uploadService() const;
    QRectF windowFrame() const;

    ViewerWindowOSD& osd_;
    int statusRec_ = 0;
    std::optional<double> keptTrimEnd_;  // the trim-end mark before a re-record's cut
    std::unique_ptr<kit::MaskController> maskdlg_;
    platform::Dictionary paramUpload_;
    std::shared_ptr<UploadDelegate> uploadDelegate_;
    std::shared_ptr<SNSController> sns_;
    // Last: the trim's callbacks use the panel; it stops before anything above goes.
    std::shared_ptr<media::MyAVPlayer> trimPlayer_;
    std::unique_ptr<TrimCopyController> trim_;
    bool trimStarting_ = false;  // the start's first progress shows the panel
};

}  // namespace viewer
