#pragma once
// The modal share dialog: where and how a file is uploaded (service by the kind of upload,
// account, title, description, privacy), returned as the upload parameter dictionary and, with
// a player, written into its upload settings on OK. Without an account for the service OK stays
// disabled and the account settings button takes the account list's place. Main thread only.

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "output/OutputDialogShell.h"
#include "output/UploadPanel.h"
#include "platform/Value.h"

namespace media {
class MyAVPlayer;
}

namespace output {

extern const std::array<kit::MyLayoutItem, 36> tableDataShare;

class ShareDialog : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 36;

    // player: none for both of today's callers; rect: the owner's frame in global coordinates.
    ShareDialog(media::MyAVPlayer* player, const QRectF& rect, bool hasStill,
                QWidget* owner = nullptr);
    ~ShareDialog() override;

    int runModal() { return shell_->runModal(); }
    platform::Dictionary getUploadParam() const { return upload_->getUploadParam(); }

    void dialogOk();
    void dialogCancel() { shell_->end(0); }
    void onBtnPath();
    std::string createOutputURL() const;

    kit::MyCustomPanelWithTitle* panel() const { return shell_->panel(); }
    UploadPanel& upload() const { return *upload_; }
    const std::optional<std::string>& outputURL() const { return _outputURL; }
    OutputDialogShell& shell() const { return *shell_; }

    QPointer<kit::MyTextView> text_Filename;

private:
    void awakeFromNib();

    media::MyAVPlayer* const _player;
    const QRectF _rectMain;
    const bool _still;
    const int _isUpload = 1;
    std::optional<std::string> _outputURL;
    std::unique_ptr<kit::MyLayout> layout;
    std::unique_ptr<OutputDialogShell> shell_;
    QPointer<UploadPanel> upload_;
};

}  // namespace output
