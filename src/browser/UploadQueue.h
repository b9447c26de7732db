#pragma once
// The Share button's queue of the Playback page: the selected files are posted one after
// another to the account chosen in the share dialog, each 0.5 s after the previous success,
// with each file's progress on the page's progress panel. Every queue has its own upload
// controller and generation: results of an older queue are ignored, nothing is posted before
// this queue's own sign-in result, and closing the panel cancels the post under way. A refusal
// or failure is shown in a warning and closes the panel.
// Thread rule: main thread only (results from other threads come through UploadQueueSink).

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/UploadQueueSink.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"

class SNSController;
namespace kit {
class MaskController;
}

class UploadQueue : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kNextFileDelay{500};
    static constexpr int64_t kProduct = 3;

    // owner: the page's view; the dialogs and the panel are placed over its window.
    explicit UploadQueue(QWidget* owner);
    ~UploadQueue() override;

    // The Share button with the browser's selected file URLs, in selection order.
    void onBtnShare(const std::vector<std::string>& files);
    bool uploadFile();
    void hiddenMaskLoading();
    static bool hasStillFile(const std::vector<std::string>& files);
    static bool isMovie(const std::string& fileURL);

    // A result of the queue with that generation.
    void result(uint64_t generation, UploadQueueSink::Kind kind, const SNSResult& result);

    // The share dialog's run: the upload parameters on OK, none on cancel.
    using ShareDialogRunner =
        std::function<std::optional<platform::Dictionary>(const QRectF& frame, bool hasStill)>;
    void setShareDialogForTesting(ShareDialogRunner runner) { runShare_ = std::move(runner); }

    kit::MaskController* maskdlg() const { return maskdlg_.get(); }
    SNSController* controller() const { return sns_.get(); }
    const std::deque<std::string>& filesUpload() const { return filesUpload_; }
    const platform::Dictionary& paramUpload() const { return paramUpload_; }
    int64_t snsType() const { return snsType_; }
    uint64_t generation() const { return generation_; }

private:
    QRectF windowFrame() const;
    void showFailure(const QString& message);
    void dropController();
    void observePanel();

    QPointer<QWidget> owner_;
    std::unique_ptr<kit::MaskController> maskdlg_;
    std::shared_ptr<SNSController> sns_;
    std::shared_ptr<UploadQueueSink> sink_;
    std::deque<std::string> filesUpload_;
    platform::Dictionary paramUpload_;
    int64_t snsType_ = 0;
    uint64_t generation_ = 0;
    bool posting_ = false;
    ShareDialogRunner runShare_;
    platform::NotificationCenter::Token uploadedToken_;  // last
};
