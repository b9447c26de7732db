#pragma once
// The stitching workspace's modal output dialog: output file, size, codec, audio track and
// whether to upload afterwards, written into the player on OK and on Reset. A source that is
// already a stitched panorama gets the upload-only form: its own file and the upload panel.
// It encodes nothing; the caller exports (or uploads) from what the player then holds.
// Main thread only.

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <array>
#include <memory>
#include <string>

#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "output/OutputDialogShell.h"
#include "output/OutputFileRows.h"
#include "output/UploadPanel.h"

namespace media {
class MyAVPlayer;
}

namespace output {

extern const std::array<kit::MyLayoutItem, 39> tableDataStitchOutput;

class StitchOutputDialog : public QObject, public OutputFileRows {
    Q_OBJECT

public:
    static constexpr int kTableRows = 39;
    enum AudioSender { kAudioCheck, kAudioTrackA, kAudioTrackB, kAudioOther };

    // rect: the caller's rectangle in global coordinates; the dialog centres on it.
    StitchOutputDialog(media::MyAVPlayer* player, const QRectF& rect, QWidget* owner = nullptr);
    ~StitchOutputDialog() override;

    int runModal() { return shell_->runModal(); }

    void dialogOk();
    void dialogCancel() { shell_->end(0); }
    void dialogDefault();
    void onBtnPath();
    void onPullDownList();
    void onBtnAudio(AudioSender sender);
    void enableAudio(bool on);
    bool checkOS(int width, int height) const;
    std::string createOutputURL() const;
    void updateParameter();

    kit::MyCustomPanelWithTitle* panel() const { return shell_->panel(); }
    OutputDialogShell& shell() const { return *shell_; }
    UploadPanel& upload() const { return *upload_; }
    const std::string& outputURL() const { return _outputURL; }
    int offset() const { return _iOffset; }
    bool isUploadOnly() const { return _isUpload == 1; }
    bool is5KMovie() const { return _b57Kmovie; }

    QPointer<QComboBox> cmb_Format;
    QPointer<kit::MyCheckBtn> btn_OutputAudio;
    QPointer<kit::MyTextView> text_OutputAudio;
    QPointer<kit::MyCheckBtn> btn_OutputAudio1;
    QPointer<kit::MyButton> text_OutputAudio1;
    QPointer<kit::MyCheckBtn> btn_OutputAudio2;
    QPointer<kit::MyButton> text_OutputAudio2;
    QPointer<kit::MyCheckBtn> btn_YouTubeLED;
    QPointer<kit::MyTextView> text_Youtube;
    QPointer<kit::MyButton> btn_default;

private:
    void awakeFromNib();
    void loadFullForm(int storedSize, int storedAudio, int storedTarget);
    void loadUploadForm();
    void fillSizes(int storedSize);
    void showSizeState();
    void place(QWidget* control, int row) const;
    bool isChecked(const kit::MyCheckBtn* button) const { return button->getBgState() == 1; }

    media::MyAVPlayer* const _player;
    const QRectF _rectMain;
    const bool movie_;
    std::string _outputURL;
    std::unique_ptr<kit::MyLayout> layout;
    bool _b57Kmovie = false;
    int _iOffset = 0;
    int _isUpload = 0;
    int _indexAudio = 0;
    std::unique_ptr<OutputDialogShell> shell_;
    QPointer<UploadPanel> upload_;
};

}  // namespace output
