/*
 * Collects one or two source files, judges them and hands them to the shared player. A path enters
 * through putFile, which stores it in info; checkState then classifies and describes that record,
 * and updateState judges both records together and sets icon, message and OK button. They run in
 * this order, since each reads what the one before left in info. The window is laid out once, on
 * the first showWindow or runModal, yet files can be put into the slots before that. dialogOk
 * opens what info holds and ends the modal run.
 */
#include "workspace/InputDialog.h"

#include <QFileInfo>

#include "kit/DialogPlacement.h"
#include "kit/FileChooser.h"
#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/MySystemUtil.h"
#include "kit/WorkingFolder.h"
#include "media/MyAVPlayer.h"
#include "workspace/SourceFileRules.h"

namespace workspace {

// clang-format off
const kit::MyLayoutItem tableDataInput[15] = {
    {"BG_INPUT.png", 0, 0, 416, 494, 0, 0, 0, 0},
    {"", 0, 0, 416, 30, 0, 0, 0, 0},
    {"", 43, 49, 330, 25, 0, 0, 0, 0},
    {"", 53, 88, 200, 26, 0, 0, 0, 0},
    {"", 53, 114, 300, 18, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 293, 88, 101, 29, 0, 0, 0, 0},
    {"", 43, 167, 330, 25, 0, 0, 0, 0},
    {"", 53, 206, 200, 26, 0, 0, 0, 0},
    {"", 53, 232, 300, 18, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 293, 205, 101, 29, 0, 0, 0, 0},
    {"", 24, 275, 304, 159, 0, 0, 0, 0},
    {"", 0, 10, 304, 150, 0, 0, 0, 0},
    {"", 324, 327, 58, 56, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 301, 453, 101, 29, 0, 0, 0, 0},
    {"btn_close.png", 365, 5, 46, 18, 0, 0, 0, 0},
};
// clang-format on

namespace {

// The values index tableDataInput through layout, so their order has to match the table:
// kRowBrowse2 is 9, and row 9 is the button at 293, 205. A new row needs a place in both and a
// higher kTableRows.
enum Row {
    kRowBackground,
    kRowTitle,
    kRowTitle1,
    kRowFile1,
    kRowInfo1,
    kRowBrowse1,
    kRowTitle2,
    kRowFile2,
    kRowInfo2,
    kRowBrowse2,
    kRowState,
    kRowStateText,
    kRowSymbol,
    kRowOK,
    kRowCancel,
};

constexpr double kTextSize = 12.0;
constexpr double kTitleSize = 14.0;
constexpr const char* kFontFileNames = "NotoSansCJKtc-Regular";
constexpr const char* kOpenFilter = "Movies and stills (*.mp4 *.MP4 *.jpg *.JPG *.jpeg *.JPEG)";

QString localized(const char* key) {
    return kit::KitStrings::localized(key);
}

// Only regular files are read: a folder or a pipe named like a movie counts as missing.
SourceFileFacts factsOf(const QString& path) {
    SourceFileFacts f;
    // The untouched facts go to classifySourceFile, so a path that is no regular file does not
    // reach the metadata reader.
    if (!QFileInfo(path).isFile()) {
        return f;
    }
    f.checked = media::MyAVPlayer::checkFileInfoWidthHeightModeDirInvalidScaleDurationEis(
        path.toStdString(), &f.width, &f.height, &f.unfold, nullptr, &f.cameraType, &f.timeScale,
        &f.frameDuration, &f.eis);
    return f;
}

}  // namespace

const char* InputDialog::symbolImage(int icon) {
    switch (icon) {
        case kIconSuitable:
            return "Suitable_icon.png";
        case kIconSuitableEis:
            return "Suitable_EIS_icon.png";
        case kIconCaveat:
            return "Caveat_icon.png";
        case kIconFailure:
            return "Failure_icon.png";
        default:
            return "NonState_icon.png";
    }
}

// The panel is a child of owner and the other widgets hang below the panel, so the raw pointers
// own nothing. The widgets all exist once the constructor is done, which lets putFile, checkState
// and updateState work before awakeFromNib has placed them.
InputDialog::InputDialog(std::shared_ptr<media::MyAVPlayer> p, const QRect& frame, QWidget* owner)
    : player(std::move(p)),
      rectMain(frame),
      layout(kit::MyLayout::createCount(tableDataInput, kTableRows)) {
    panel_ = new kit::MyCustomPanelWithTitle(owner, Qt::Tool | Qt::FramelessWindowHint);
    panel_->setObjectName("InputDialog");
    view_bg = new kit::MyCustomView(panel_);
    auto text = [this] { return new kit::MyTextView(view_bg); };
    text_InputTitil = text();
    text_InputTitil1 = text();
    text_InputFile1 = text();
    text_InputInfo1 = text();
    text_InputTitil2 = text();
    text_InputFile2 = text();
    text_InputInfo2 = text();
    text_state = text();
    text_state2 = new QLabel(text_state);
    view_symbol = new kit::MyCustomView(view_bg);
    btn_Input1 = new kit::MyButton(view_bg);
    btn_Input2 = new kit::MyButton(view_bg);
    btn_OK = new kit::MyButton(view_bg);
    btn_Cancel = new kit::MyButton(view_bg);
    // Lines and names are styled now: presets may come before the window loads.
    const QString regular = kit::MyFont::sharedMyFont().getFontRegular();
    for (int slot = 0; slot < 2; ++slot) {
        nameLine(slot)->setMyTextViewFontFontsizeColor("", kFontFileNames, kTextSize, Qt::white);
        nameLine(slot)->setAlim(0);
        infoLine(slot)->setMyTextViewFontFontsizeColor(localized("STR_Information"), regular,
                                                       kTextSize, Qt::white);
        infoLine(slot)->setAlim(0);
    }
    btn_OK->setEnabled(false);
}

InputDialog::~InputDialog() = default;

// Runs once, guarded by loaded_ in showWindow and runModal; a second run would connect the buttons
// twice and so open two file choosers for one click. It places what the constructor made and then
// brings the state up to date.
void InputDialog::awakeFromNib() {
    watcher_ = new MountWatcher(this);
    connect(watcher_, &MountWatcher::mountsChanged, this, &InputDialog::changeDeviceState);

    auto frame = [this](int row) { return layout->getFrameRect(row); };
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QString regular = fonts.getFontRegular();
    const QColor grey(200, 200, 200);
    view_bg->awakeFromNib();
    view_bg->setDropEnable(true);
    view_bg->setFrame(frame(kRowBackground));
    view_bg->loadImage(layout->getImageNeme(kRowBackground));
    text_InputTitil->setMyTextViewFontFontsizeColor(localized("STR_Open_Files"),
                                                    fonts.getFontBold(), kTitleSize, Qt::white);
    text_InputTitil->setAlim(1);
    text_InputTitil->setFrame(frame(kRowTitle));
    text_InputTitil1->setMyTextViewFontFontsizeColor(localized("STR_A_File_Name"), regular,
                                                     kTitleSize, grey);
    text_InputTitil1->setAlim(0);
    text_InputTitil1->setFrame(frame(kRowTitle1));
    text_InputTitil2->setMyTextViewFontFontsizeColor(localized("STR_B_File_Name"), regular,
                                                     kTitleSize, grey);
    text_InputTitil2->setAlim(0);
    text_InputTitil2->setFrame(frame(kRowTitle2));
    text_InputFile1->setFrame(frame(kRowFile1));
    text_InputFile2->setFrame(frame(kRowFile2));
    text_InputInfo1->setFrame(frame(kRowInfo1));
    text_InputInfo2->setFrame(frame(kRowInfo2));
    for (kit::MyButton* b : {btn_Input1, btn_Input2, btn_OK}) {
        const bool ok = b == btn_OK;
        b->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(ok ? kRowOK : kRowBrowse1),
                                               localized(ok ? "STR_OK" : "STR_Browse"), regular,
                                               kTitleSize, Qt::white);
        b->setColorMouseOver(QColor(Qt::white));
    }
    btn_Input1->setFrame(frame(kRowBrowse1));
    btn_Input2->setFrame(frame(kRowBrowse2));
    btn_OK->setFrame(frame(kRowOK));
    btn_Input1->setEnabled(true);
    // A preset panorama has already closed slot B, and this keeps it closed.
    btn_Input2->setEnabled(!(info[0].holdsFile() && info[0].isStitched()));
    connect(btn_Input1, &QAbstractButton::clicked, this, [this] { openDialog(0); });
    connect(btn_Input2, &QAbstractButton::clicked, this, [this] { openDialog(1); });
    connect(btn_OK, &QAbstractButton::clicked, this, &InputDialog::dialogOk);
    text_state->setMyTextViewFontFontsizeColor("", regular, kTextSize, Qt::white);
    text_state->setAlim(0);
    text_state->setFrame(frame(kRowState));
    text_state2->setFont(kit::MyFont::fontForName(regular, kTextSize));
    text_state2->setStyleSheet("color: white;");
    text_state2->setWordWrap(true);
    text_state2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_symbol->setFrame(frame(kRowSymbol));
    if (symbol_ == 0) {
        displaySymbol(0);
    }
    btn_Cancel->loadImage(layout->getImageNeme(kRowCancel));
    btn_Cancel->setFrame(frame(kRowCancel));
    btn_Cancel->setEnabled(true);
    connect(btn_Cancel, &QAbstractButton::clicked, this, &InputDialog::dialogCancel);

    // A preset in either slot wins: the player's current files are then not read, not even for a
    // slot that is still empty.
    if (info[0].holdsFile() || info[1].holdsFile()) {
        updateState();
    } else {
        initFileInfo();
    }
    panel_->setFrame(kit::centredOver(QRectF(rectMain), frame(kRowBackground).size()));
}

// Takes the files the player has now, in slot order. When A turns out to be a panorama,
// checkState(1) empties B again, so an ordinary second file from the player does not stay.
void InputDialog::initFileInfo() {
    for (int slot = 0; slot < 2; ++slot) {
        std::optional<QString> path;
        if (player) {
            const std::string url = player->getFileURL(slot);
            if (!url.empty()) {
                path = QString::fromStdString(url);
            }
        }
        putFile(slot, path);
        checkState(slot);
    }
    updateState();
}

void InputDialog::showWindow() {
    if (!loaded_) {
        loaded_ = true;
        awakeFromNib();
    }
    panel_->show();
}

int InputDialog::runModal() {
    if (!loaded_) {
        loaded_ = true;
        awakeFromNib();
    }
    return panel_->runModal();
}

// Replaces the whole record, so no size, class or error of the former file survives. The new
// record is not classified yet: checkState has to follow. An empty path counts as no file, and a
// slot other than 0 means B.
void InputDialog::putFile(int slot, const std::optional<QString>& path) {
    SourceFileRecord& r = info[slot == 0 ? 0 : 1];
    r = SourceFileRecord();
    if (path && !path->isEmpty()) {
        r.path = *path;
        r.name = QFileInfo(*path).fileName();
    }
    nameLine(slot)->setMyTextViewText(r.name.value_or(QString()));
}

// setURLFileurl checks just the slot it fills, so the other slot's description and colour are put
// back here.
void InputDialog::clearSlot(int slot) {
    putFile(slot, std::nullopt);
    infoLine(slot)->setMyTextViewFontFontsizeColor(localized("STR_Information"),
                                                   kit::MyFont::sharedMyFont().getFontRegular(),
                                                   kTextSize, Qt::white);
}

void InputDialog::showLine(int slot, const QString& text, const QColor& colour) {
    infoLine(slot)->setMyTextViewFontFontsizeColor(
        text, kit::MyFont::sharedMyFont().getFontRegular(), kTextSize, colour);
}

// Classifies one slot but can change both: a panorama ends up in A and empties B, whichever slot
// was asked for. The file is read again on each call, so the result follows the disk and not an
// earlier check.
void InputDialog::checkState(int slot) {
    const size_t i = slot == 0 ? 0 : 1;
    SourceFileRecord& r = info[i];
    const SourceFileClass c =
        classifySourceFile(r, r.holdsFile() ? factsOf(*r.path) : SourceFileFacts());
    r.err = c.err;
    // r refers to info[1] here, so the copy has to come before B is emptied below, which wipes r
    // too. The file A held before is dropped.
    if (c.stitched && i == 1) {
        info[0] = r;  // a panorama belongs in slot A
        nameLine(0)->setMyTextViewText(info[0].name.value_or(QString()));
    }
    // Also taken when B is checked while A holds a panorama, so an ordinary file put into B is
    // discarded at once.
    if (info[0].isStitched() && info[0].holdsFile()) {
        // With a panorama in A, B holds nothing: no hidden record joins later pair rules.
        info[1] = SourceFileRecord();
        const SourceFileRecord& a = info[0];
        nameLine(0)->setMyTextViewText(a.name.value_or(QString()));
        showLine(0,
                 QString("%1 %2x%3/Stitched")
                     .arg(localized("STR_Information"))
                     .arg(a.width)
                     .arg(a.height),
                 Qt::white);
        btn_Input1->setEnabled(true);
        nameLine(1)->setMyTextViewText("");
        showLine(1, localized("STR_Information"), Qt::darkGray);
        // B stays closed until checkState(0) finds no panorama in A and reaches the last line of
        // this method, which opens the other slot's button.
        btn_Input2->setEnabled(false);
        return;
    }
    const QString label = localized("STR_Information");
    QString line = label;
    switch (r.err) {
        case SourceFileRecord::kEmpty:
            break;
        case SourceFileRecord::kMissing:
            line = label + " " + localized("STR_The_Source_File_Does_Not_Exist");
            break;
        case SourceFileRecord::kNotCamera:
            line = label + " " + localized("STR_Unable_to_recognize_files");
            break;
        default:
            line = label + " " + sourceFileDetails(r);
            break;
    }
    // White marks an empty or usable slot. Other classes are yellow, including any that take the
    // default branch and show the file's details.
    const bool plain = r.err == SourceFileRecord::kEmpty || r.err == SourceFileRecord::kUsable;
    showLine(slot, line, plain ? QColor(Qt::white) : QColor(Qt::yellow));
    browseButton(slot == 0 ? 1 : 0)->setEnabled(true);
}

// Judges the pair, so it has to run after the last checkState that may have changed a record. OK
// is off while the state is worked out and then follows state.ok alone; the memory limit goes into
// the message, not into the button.
void InputDialog::updateState() {
    btn_OK->setEnabled(false);
    const SourceFileState state = sourceFileState(info[0], info[1]);
    // The rectangle is relative to text_state, the parent of the label.
    text_state2->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(kRowStateText)));
    const bool limited = memoryLimitationApplies(kit::MySystemUtil::overVersionMinor(10, 13),
                                                 info[0], kit::MySystemUtil::getMachineMemory());
    const SourceFileMessage message = sourceFileMessage(state, limited, localized);
    btn_OK->setEnabled(state.ok);
    displaySymbol(message.icon);
    text_state2->setText(message.text);
}

void InputDialog::displaySymbol(int icon) {
    symbol_ = icon;
    view_symbol->loadImage(symbolImage(icon));
    view_symbol->update();
}

void InputDialog::setURLDirectFileurl(int slot, const std::optional<QString>& path) {
    putFile(slot, path);
    checkState(slot);
    updateState();
}

void InputDialog::setURLFileurl(int, const QString& path) {
    // The choice depends on both records, so it has to be made before either is cleared or filled.
    const SlotChoice choice = chooseSourceSlot(info[0], info[1]);
    if (choice.clearBoth) {
        clearSlot(0);
        clearSlot(1);
    }
    putFile(choice.slot, path);
    checkState(choice.slot);
    updateState();
}

std::optional<QString> InputDialog::getFileURL(int slot) const {
    return record(slot).path;
}

QString InputDialog::getFileName(int slot) const {
    return record(slot).name.value_or(QString());
}

void InputDialog::openDialog(int slot) {
    const SourceFileRecord& r = record(slot);
    // Without a file in the slot the panel starts in the working folder.
    const QString start = r.path ? QFileInfo(*r.path).absolutePath() : kit::WorkingFolder::path();
    const QStringList chosen =
        kit::FileChooser::chooseOpen(panel_, localized("STR_Browse"), start, kOpenFilter, false);
    // A cancelled chooser leaves the slot, its lines and the OK button as they were.
    if (chosen.isEmpty()) {
        return;
    }
    setURLDirectFileurl(slot, chosen.first());
}

// putFile is left out, so the records are not reset: a file whose volume has gone shows as missing
// and is recognized again once the volume is back. A goes first, so a panorama there settles B
// before B is checked.
void InputDialog::changeDeviceState() {
    checkState(0);
    checkState(1);
    updateState();
}

// Does not test the state itself: the button is enabled only when updateState allowed it, and a
// direct caller has to look at isOkEnabled first. Without a player the dialog still ends with 1.
void InputDialog::dialogOk() {
    const bool stitched = info[0].holdsFile() && info[0].isStitched();
    if (player) {
        if (stitched) {
            player->releaseProjectFile();
        }
        // A panorama fills slot A alone, so the player gets one file; otherwise A and B are opened
        // in slot order, stills and movies through separate calls.
        const int count = stitched ? 1 : 2;
        for (int slot = 0; slot < count; ++slot) {
            const SourceFileRecord& r = info[static_cast<size_t>(slot)];
            const std::string path = r.path.value_or(QString()).toStdString();
            if (r.isStill()) {
                player->openImageIndex(path, slot);
            } else {
                player->openFileIndex(path, slot);
            }
        }
        player->setFileCount(count);
        // Only the mark for no choice becomes 1; a setting made earlier is kept.
        if (player->getOutputAudio() == kAudioNotChosen) {
            player->setOutputAudio(1);
        }
    }
    // Comes last, so the player has its files by the time runModal returns.
    panel_->stopModalWithCode(1);
}

// The player is not touched, but info keeps what was chosen, so getFileURL still returns it and a
// later run starts from it.
void InputDialog::dialogCancel() {
    panel_->stopModalWithCode(0);
}

}  // namespace workspace
