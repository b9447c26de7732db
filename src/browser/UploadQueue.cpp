/*
 * Takes the selected files through the share dialog, the service check, sign-in and then one post
 * at a time. onBtnShare sets up the queue and signs in; from there result() drives it, with a good
 * sign-in starting uploadFile and a finished post scheduling the next one. generation_ ties the
 * asynchronous parts together: it goes up when a queue is replaced or ended, so late results and
 * timers with the old number do nothing. Raise it before dropping the controller or the panel.
 */
#include "browser/UploadQueue.h"

#include "camera/files/QFURL.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MaskController.h"
#include "kit/WarningDialog.h"
#include "output/ShareDialog.h"
#include "output/sns/SNSController.h"
#include "platform/MainQueue.h"

namespace {

constexpr int kPanelFacebook = 4;
constexpr int kPanelYouTube = 5;
// Equals the share dialog's SNSIndex for this service; any other index is stored as 0 and gets the
// other panel type.
constexpr int64_t kServiceYouTube = 1;

std::optional<platform::Dictionary> runShareDialog(QWidget* owner, const QRectF& frame,
                                                   bool hasStill) {
    output::ShareDialog dialog(nullptr, frame, hasStill, owner);
    const int code = dialog.runModal();
    std::optional<platform::Dictionary> params;
    // A code of 0 means the dialog was cancelled. The parameters are read here, while the dialog
    // still exists.
    if (code != 0) {
        params = dialog.getUploadParam();
    }
    return params;
}

QUrl urlOf(const std::string& fileURL) {
    return QUrl(QString::fromStdString(fileURL));
}

}  // namespace

UploadQueue::UploadQueue(QWidget* owner) : owner_(owner) {
    // owner_ is read when the dialog is run, not now, so a view destroyed in the meantime gives a
    // null parent.
    runShare_ = [this](const QRectF& frame, bool hasStill) {
        return runShareDialog(owner_ ? owner_->window() : nullptr, frame, hasStill);
    };
}

UploadQueue::~UploadQueue() {
    // The QPointers to this object are cleared only later, in the QObject destructor. A result
    // sent back during cancelPost could still arrive, and the raised generation makes result()
    // ignore it.
    ++generation_;
    dropController();
}

// Matches just these two spellings of the extension. The answer chooses between the movie and the
// image post in uploadFile and decides what onBtnShare refuses for YouTube.
bool UploadQueue::isMovie(const std::string& fileURL) {
    const std::string extension = QFURL::pathExtension(fileURL);
    return extension == "mp4" || extension == "MP4";
}

bool UploadQueue::hasStillFile(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const std::string extension = QFURL::pathExtension(file);
        if (extension == "jpg" || extension == "JPG") {
            return true;
        }
    }
    return false;
}

QRectF UploadQueue::windowFrame() const {
    if (!owner_) {
        return {};
    }
    const QWidget* window = owner_->window();
    // Global position of the window's client area, without its frame; an empty rectangle is
    // returned once the owner is gone.
    return QRectF(window->mapToGlobal(QPoint(0, 0)), QSizeF(window->size()));
}

// Cancels only when a post is under way, and before the controller is released. cancelPost takes
// snsType_, so that field must still name the service the post was started with.
void UploadQueue::dropController() {
    if (sns_ && posting_) {
        sns_->cancelPost(snsType_);
    }
    posting_ = false;
    sns_.reset();
    sink_.reset();
}

void UploadQueue::observePanel() {
    uploadedToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        kit::MSG_MyMultiUploaded, maskdlg_.get(), [this](const platform::Notification&) {
            // The user closed the panel: the post under way stops and nothing more is posted.
            ++generation_;
            // Teardown waits for the main queue because hiddenMaskLoading destroys both the panel
            // and this observer's token, which must not happen while the notification is being
            // delivered. The generation is raised at once, so no further file starts in between.
            platform::MainQueue::async([guard = QPointer<UploadQueue>(this)] {
                if (guard) {
                    guard->dropController();
                    guard->hiddenMaskLoading();
                }
            });
        });
}

void UploadQueue::onBtnShare(const std::vector<std::string>& files) {
    if (files.empty()) {
        return;
    }
    const QRectF frame = windowFrame();
    const std::optional<platform::Dictionary> params = runShare_(frame, hasStillFile(files));
    if (!params) {
        return;
    }
    const int64_t type = params->get("SNSIndex").toInt() == 1 ? kServiceYouTube : 0;
    if (type == kServiceYouTube) {
        for (const std::string& file : files) {
            if (!isMovie(file)) {
                // The video service takes movies only; refuse before anything is sent.
                kit::WarningDialog::displayWaringWideMessageFile(
                    frame, true, kit::KitStrings::localized("STR_YouTube_Movies_Only"),
                    QString::fromStdString(QFURL::lastPathComponent(file)),
                    owner_ ? owner_->window() : nullptr);
                return;
            }
        }
    }
    // A new queue: whatever the last one still had under way stops and cannot reach this one.
    ++generation_;
    // Must come before snsType_ is overwritten below, as the cancel needs the old service.
    dropController();
    filesUpload_.assign(files.begin(), files.end());
    paramUpload_ = *params;
    snsType_ = type;
    // A panel left open by the previous queue is used again with its observer, so one panel is
    // observed once.
    if (!maskdlg_) {
        maskdlg_ = std::make_unique<kit::MaskController>(owner_ ? owner_->window() : nullptr);
        observePanel();
    }
    maskdlg_->showWindow();
    maskdlg_->setupDlgFrame(snsType_ == kServiceYouTube ? kPanelYouTube : kPanelFacebook, frame);
    maskdlg_->setProgress(0);
    maskdlg_->setOutputFile(urlOf(filesUpload_.front()));
    // Made after the generation was raised, so its results carry the new number.
    sink_ = std::make_shared<UploadQueueSink>(this, generation_);
    const auto rect = SNSController::Rect{frame.x(), frame.y(), frame.width(), frame.height()};
    sns_ = SNSController::createRectUIType(sink_, rect, kProduct);
    // Files, parameters, service and panel are in place before sign-in, because its result may
    // lead straight into uploadFile, which reads them.
    sns_->readSNSAccountList();
    (void)sns_->loginSns(paramUpload_.get("SNSNickname").toString(), snsType_);
}

// Starts the post of the front file and returns true, or returns false when no file or no
// controller is left. It does not wait for the outcome, which comes back through result().
bool UploadQueue::uploadFile() {
    if (filesUpload_.empty() || !sns_) {
        return false;
    }
    // A copy, because pop_front below destroys the element.
    const std::string url = filesUpload_.front();
    if (maskdlg_) {
        maskdlg_->setProgress(0);
        maskdlg_->setButtonCancel(true);
        maskdlg_->setOutputFile(urlOf(url));
        maskdlg_->changeType(snsType_ == kServiceYouTube ? kPanelYouTube : kPanelFacebook);
    }
    const std::string nickname = paramUpload_.get("SNSNickname").toString();
    const std::string title = paramUpload_.get("SNSTitle").toString();
    const int64_t privacy = paramUpload_.get("SNSShareType").toInt();
    // The flag and the pop come before the post call, so a result delivered during that call finds
    // the state up to date and its clearing of posting_ is not overwritten.
    posting_ = true;
    filesUpload_.pop_front();
    if (isMovie(url)) {
        sns_->postMovieUrlTitleDescriptionTypeSns(
            nickname, url, title, paramUpload_.get("SNSDescription").toString(), privacy, snsType_);
    } else {
        sns_->postImageUrlTitleTypeSns(nickname, url, title, privacy, snsType_);
    }
    return true;
}

// With files A, B and C, the LogIn result posts A, A's Post result schedules B 500 ms later, and
// B's schedules C. After C the queue is empty, so nothing is scheduled and the panel stays open.
void UploadQueue::result(uint64_t generation, UploadQueueSink::Kind kind, const SNSResult& r) {
    if (generation != generation_) {
        return;  // an older queue's result
    }
    switch (kind) {
        case UploadQueueSink::Kind::LogIn:
            if (r.result) {
                uploadFile();
            } else {
                showFailure(QString::fromStdString(r.error.value_or(std::string())));
            }
            break;
        case UploadQueueSink::Kind::Post:
            posting_ = false;
            if (!r.result) {
                showFailure(QString::fromStdString(r.error.value_or(std::string())));
                break;
            }
            if (maskdlg_) {
                maskdlg_->setComplete();
            }
            if (!filesUpload_.empty() && maskdlg_) {
                maskdlg_->setButtonCancel(true);
                platform::MainQueue::after(
                    kNextFileDelay, [guard = QPointer<UploadQueue>(this), generation] {
                        // During the delay the user may close the panel, start another share or a
                        // failure may arrive. Each of these raises the generation, so the timer
                        // then posts nothing.
                        if (guard && guard->generation_ == generation && guard->maskdlg_) {
                            guard->uploadFile();
                        }
                    });
            }
            break;
        case UploadQueueSink::Kind::SendData: {
            const platform::Dictionary info = r.responce.value_or(platform::Dictionary());
            const double total = static_cast<double>(info.get("total").toInt());
            const double current = static_cast<double>(info.get("current").toInt());
            if (maskdlg_) {
                // The counts are made double before the division: current 50 of total 200 gives
                // 0.25, where integers would give 0. A total of 0 or less shows no progress.
                maskdlg_->setProgress(total > 0 ? current / total : 0.0);
            }
            break;
        }
        case UploadQueueSink::Kind::Fail: {
            const platform::Dictionary info = r.responce.value_or(platform::Dictionary());
            // The service's text is an argument, never a format.
            const std::string message = "error code:" + std::to_string(info.get("code").toInt()) +
                                        "\r\nerror message:" + info.get("message").toString();
            showFailure(QString::fromStdString(message));
            break;
        }
        case UploadQueueSink::Kind::LogOut:
            // A sign-out ends the queue as closing the panel does, including the cancel of a
            // running post.
            ++generation_;
            dropController();
            hiddenMaskLoading();
            break;
    }
}

// The queue is torn down before the warning opens, so results that arrive while it is shown are
// already out of date. Unlike dropController, this sends no cancelPost. An empty text is replaced
// by the general failure message.
void UploadQueue::showFailure(const QString& text) {
    const QString message = text.isEmpty() ? kit::KitStrings::localized("STR_Upload_Failed") : text;
    ++generation_;  // the files left are not posted
    posting_ = false;
    sns_.reset();
    sink_.reset();
    hiddenMaskLoading();
    kit::WarningDialog::displayWaringWideMessageFile(
        owner_ ? QRectF(owner_->mapToGlobal(QPoint(0, 0)), QSizeF(owner_->size())) : QRectF(), true,
        message, std::nullopt, owner_ ? owner_->window() : nullptr);
}

// Closes only the panel; stopping the controller and raising the generation are the caller's part.
// The token goes first, so a notification posted while the panel closes is not taken for the user
// closing it. Calling it without a panel does nothing.
void UploadQueue::hiddenMaskLoading() {
    if (maskdlg_) {
        uploadedToken_.reset();
        maskdlg_->close();
        maskdlg_.reset();
    }
}
