#pragma once
// The re-record dialog: whether the view operation is recorded, the output file and the output
// size of the player's aspect. OK writes file and size into the player and ends with 1; the
// operation choice stays here for the caller (getParameter). Opening it already hands the
// proposed file to the player. Main thread only.

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>
#include <string>

#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "output/OutputDialogShell.h"
#include "output/OutputFileRows.h"

namespace media {
class MyAVPlayer;
}

namespace output {

extern const kit::MyLayoutItem tableDataSingleOutput[14];

class SingleOutputDialog : public QObject, public OutputFileRows {
    Q_OBJECT

public:
    static constexpr int kTableRows = 14;
    static constexpr double kRoom = 5000000;

    // rectMain: the owner's window frame in global coordinates.
    SingleOutputDialog(media::MyAVPlayer* player, const QRectF& rectMain, QWidget* owner = nullptr);
    ~SingleOutputDialog() override;

    int runModal() { return shell_->runModal(); }
    // The selected list position (without the offset) and 1 when the operation is not recorded.
    void getParameter(int* size, int* operation) const;
    void windowActive();

    void dialogOk();
    void dialogCancel() { shell_->end(0); }
    void onBtnPath();
    void onBtnOperation(bool record);

    kit::MyCustomPanelWithTitle* panel() const { return shell_->panel(); }
    OutputDialogShell& shell() const { return *shell_; }
    const std::string& outputURL() const { return outputURL_; }
    int offset() const { return iOffset_; }

    QPointer<kit::MyTextView> text_OutputOperation;
    QPointer<kit::MyCheckBtn> btn_OutputOperation1;
    QPointer<kit::MyButton> text_OutputOperation1;
    QPointer<kit::MyCheckBtn> btn_OutputOperation2;
    QPointer<kit::MyButton> text_OutputOperation2;

private:
    void awakeFromNib();
    void setupOperation(kit::MyCheckBtn* check, kit::MyButton* label, int checkRow, int labelRow,
                        const char* key, int state);
    bool checkAspect(int width, int height) const;
    void fillSizes(int remembered);
    void showFileName();
    // The save panel's own refusal: the open file under another extension, or no room.
    std::optional<QString> refusal(const std::string& path) const;
    void updateParameter();

    media::MyAVPlayer* const player_;
    std::string outputURL_;
    int iOffset_ = 0;
    std::unique_ptr<kit::MyLayout> layout_;
    std::unique_ptr<OutputDialogShell> shell_;
};

}  // namespace output
