#pragma once
// The modal dialog in which the user chooses what to stitch: files A and B (two lenses or two
// cameras), or one panorama the camera stitched already. Each file is classified from its
// metadata when chosen; the dialog shows each slot's name and description, one overall state
// with an icon, and enables OK only for a pair (or a panorama) the workspace can process. OK opens
// the files in the shared player. A change of the mount table classifies both slots again.
// Main thread only.

#include <QLabel>
#include <QObject>
#include <QRect>

#include <array>
#include <memory>
#include <optional>

#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "workspace/MountWatcher.h"
#include "workspace/SourceFileRecord.h"

namespace media {
class MyAVPlayer;
}

namespace workspace {

extern const kit::MyLayoutItem tableDataInput[15];

class InputDialog : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 15;
    static constexpr uint32_t kAudioNotChosen = 99;

    // `rectMain` (Qt global coordinates) is the area the dialog is centred over.
    InputDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain, QWidget* owner);
    ~InputDialog() override;

    // Puts a file (or nothing) into a slot, classifies it and updates the state.
    void setURLDirectFileurl(int slot, const std::optional<QString>& path);
    // Puts a file into the slot the dialog chooses (the first argument is not used).
    void setURLFileurl(int unused, const QString& path);
    std::optional<QString> getFileURL(int slot) const;
    QString getFileName(int slot) const;

    // Loads the window (once) and runs it modally: 1 for OK, 0 for cancel.
    int runModal();
    // Loads the window once and shows it without a modal run (pages' previews and tests).
    void showWindow();
    void openDialog(int slot);
    void dialogOk();
    void dialogCancel();
    void changeDeviceState();

    kit::MyCustomPanelWithTitle* panel() const { return panel_; }
    const SourceFileRecord& record(int slot) const { return info[slot == 0 ? 0 : 1]; }
    QString stateMessage() const { return text_state2->text(); }
    int stateIcon() const { return symbol_; }
    bool isOkEnabled() const { return btn_OK->isEnabled(); }
    kit::MyTextView* infoLine(int slot) const {
        return slot == 0 ? text_InputInfo1 : text_InputInfo2;
    }
    kit::MyTextView* nameLine(int slot) const {
        return slot == 0 ? text_InputFile1 : text_InputFile2;
    }
    kit::MyButton* browseButton(int slot) const { return slot == 0 ? btn_Input1 : btn_Input2; }
    MountWatcher* mountWatcher() const { return watcher_; }
    static const char* symbolImage(int icon);

private:
    void awakeFromNib();
    void putFile(int slot, const std::optional<QString>& path);
    void checkState(int slot);
    void updateState();
    void displaySymbol(int icon);
    void showLine(int slot, const QString& text, const QColor& colour);
    void clearSlot(int slot);
    void initFileInfo();

    std::shared_ptr<media::MyAVPlayer> player;
    QRect rectMain;
    std::unique_ptr<kit::MyLayout> layout;
    std::array<SourceFileRecord, 2> info;
    bool loaded_ = false;
    int symbol_ = 0;

    kit::MyCustomPanelWithTitle* panel_ = nullptr;
    kit::MyCustomView* view_bg = nullptr;
    kit::MyTextView* text_InputTitil = nullptr;
    kit::MyTextView* text_InputTitil1 = nullptr;
    kit::MyTextView* text_InputFile1 = nullptr;
    kit::MyTextView* text_InputInfo1 = nullptr;
    kit::MyTextView* text_InputTitil2 = nullptr;
    kit::MyTextView* text_InputFile2 = nullptr;
    kit::MyTextView* text_InputInfo2 = nullptr;
    kit::MyTextView* text_state = nullptr;
    QLabel* text_state2 = nullptr;
    kit::MyCustomView* view_symbol = nullptr;
    kit::MyButton* btn_Input1 = nullptr;
    kit::MyButton* btn_Input2 = nullptr;
    kit::MyButton* btn_OK = nullptr;
    kit::MyButton* btn_Cancel = nullptr;
    MountWatcher* watcher_ = nullptr;
};

}  // namespace workspace
