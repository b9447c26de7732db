/*
 * Asks how to re-record a movie: with or without the view operation, into which file and at which
 * size. The constructor makes the controls and connects them, then awakeFromNib fills them from
 * the player and the layout table. File and size reach the player on OK, while the operation
 * choice is read from the check buttons by the caller. List positions and the player's size
 * numbers differ by an offset found when the list is filled, so both directions of the conversion
 * must use the same one. A null player gives an empty size list and with it a disabled OK.
 */
#include "output/SingleOutputDialog.h"

#include <QApplication>

#include <algorithm>

#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/MySystemUtil.h"
#include "media/MyAVPlayer.h"
#include "output/OutputProposal.h"
#include "output/OutputSavePanel.h"
#include "output/OutputSizeList.h"
#include "output/OutputWarning.h"

namespace output {

// A row's place in this table is its Item number, so a row added or moved here needs the same
// change in Item and in kTableRows.
const kit::MyLayoutItem tableDataSingleOutput[14] = {
    {"BG_EXPORT_Single.png", 0, 0, 416, 336, 0, 0, 0, 0},
    {"", 0, 0, 416, 30, 0, 0, 0, 0},
    {"", 30, 48, 330, 28, 0, 0, 0, 0},
    {"sts_onoff.png", 33, 85, 16, 16, 0, 0, 0, 0},
    {"", 62, 82, 300, 20, 0, 0, 0, 0},
    {"sts_onoff.png", 33, 118, 16, 16, 0, 0, 0, 0},
    {"", 62, 115, 300, 20, 0, 0, 0, 0},
    {"", 30, 152, 330, 28, 0, 0, 0, 0},
    {"", 36, 186, 360, 26, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 297, 186, 101, 29, 0, 0, 0, 0},
    {"", 30, 232, 330, 28, 0, 0, 0, 0},
    {"", 33, 266, 200, 26, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 297, 294, 101, 29, 0, 0, 0, 0},
    {"btn_close.png", 362, 5, 46, 18, 0, 0, 0, 0},
};

namespace {

enum Item {
    kItemBackground = 0,
    kItemTitle = 1,
    kItemOperation = 2,
    kItemCheck1 = 3,
    kItemLabel1 = 4,
    kItemCheck2 = 5,
    kItemLabel2 = 6,
    kItemFileTitle = 7,
    kItemFilename = 8,
    kItemPath = 9,
    kItemSizeLabel = 10,
    kItemSize = 11,
    kItemOK = 12,
    kItemClose = 13,
};

QString localizedText(const char* key) {
    return kit::KitStrings::localized(key);
}

void setupHeading(kit::MyTextView* view, const char* key, const QRectF& frame) {
    view->setMyTextViewFontFontsizeColor(
        localizedText(key), kit::MyFont::sharedMyFont().getFontRegular(), 12, QColor(Qt::white));
    view->setAlim(0);
    view->setFrame(frame);
}

// The same path but for a four-character extension ("clip.MP4" and "clip.mp4").
bool sameButExtension(const std::string& a, const std::string& b) {
    // For "/a/clip.MP4" and "/a/clip.mp4" the first 7 of 11 characters are compared and match, so
    // the result is true. The last four characters are ignored whatever they are, the rest is
    // case-sensitive, and a path shorter than four characters never matches.
    return a.size() >= 4 && b.size() >= 4 && a.compare(0, a.size() - 4, b, 0, b.size() - 4) == 0 &&
           a.size() == b.size();
}

}  // namespace

SingleOutputDialog::SingleOutputDialog(media::MyAVPlayer* player, const QRectF& rectMain,
                                       QWidget* owner)
    : player_(player),
      layout_(kit::MyLayout::createCount(tableDataSingleOutput, kTableRows)),
      shell_(std::make_unique<OutputDialogShell>("SingleOutputDialog", rectMain, owner)) {
    QWidget* view = shell_->view_bg;
    text_OutputOperation = new kit::MyTextView(view);
    btn_OutputOperation1 = new kit::MyCheckBtn(view);
    text_OutputOperation1 = new kit::MyButton(view);
    btn_OutputOperation2 = new kit::MyCheckBtn(view);
    text_OutputOperation2 = new kit::MyButton(view);
    makeFileRows(view);
    btn_OutputOperation1->setObjectName("btn_OutputOperation1");
    btn_OutputOperation2->setObjectName("btn_OutputOperation2");
    for (kit::MyCheckBtn* check : {btn_OutputOperation1.data(), btn_OutputOperation2.data()}) {
        check->awakeFromNib();
    }
    for (kit::MyButton* button : {text_OutputOperation1.data(), text_OutputOperation2.data()}) {
        button->awakeFromNib();
    }
    // The check and its text button lead to the same call, so a click on the words chooses the
    // option too.
    connect(btn_OutputOperation1, &QAbstractButton::clicked, this,
            [this] { onBtnOperation(true); });
    connect(text_OutputOperation1, &QAbstractButton::clicked, this,
            [this] { onBtnOperation(true); });
    connect(btn_OutputOperation2, &QAbstractButton::clicked, this,
            [this] { onBtnOperation(false); });
    connect(text_OutputOperation2, &QAbstractButton::clicked, this,
            [this] { onBtnOperation(false); });
    connect(btn_Path, &QAbstractButton::clicked, this, [this] { onBtnPath(); });
    connect(shell_->btn_OK, &QAbstractButton::clicked, this, [this] { dialogOk(); });
    // Comes last because it fills the controls created above.
    awakeFromNib();
}

SingleOutputDialog::~SingleOutputDialog() = default;

void SingleOutputDialog::awakeFromNib() {
    const QColor white(Qt::white);
    const int remembered = player_ != nullptr ? static_cast<int>(player_->getOutputSize()) : 0;
    shell_->setBackground(*layout_, kItemBackground);
    shell_->setTitle(*layout_, kItemTitle, "STR_Re_record");
    setupHeading(text_OutputOperation, "STR_View_Operation", layout_->getFrameRect(kItemOperation));
    setupOperation(btn_OutputOperation1, text_OutputOperation1, kItemCheck1, kItemLabel1,
                   "STR_Record_Operation", 1);
    setupOperation(btn_OutputOperation2, text_OutputOperation2, kItemCheck2, kItemLabel2,
                   "STR_Do_Not_Record_Operation", 0);
    setupHeading(text_FileTitle, "STR_File_Name", layout_->getFrameRect(kItemFileTitle));
    // The proposal goes to the player before the user has confirmed anything; a path chosen later
    // goes there only through updateParameter.
    outputURL_ = OutputProposal::fromSource(player_, false, "mp4");
    if (player_ != nullptr) {
        player_->setOutputFile(outputURL_);
    }
    // The field is styled with an empty text first; showFileName then writes the name, as it does
    // after a new choice.
    OutputDialogShell::setupFileName(text_Filename, QString());
    showFileName();
    text_Filename->setFrame(layout_->getFrameRect(kItemFilename));
    OutputDialogShell::setupButton(btn_Path, layout_->getImageNeme(kItemPath), "STR_Browse", white,
                                   false);
    btn_Path->setFrame(layout_->getFrameRect(kItemPath));
    setupHeading(text_OutputSize, "STR_Output_Size", layout_->getFrameRect(kItemSizeLabel));
    cmb_OutputSize->setGeometry(kit::MyLayout::toWidgetRect(layout_->getFrameRect(kItemSize)));
    // The remembered size was read at the top and becomes a list position here; the OK state at
    // the end depends on the filled list.
    fillSizes(remembered);
    cmb_OutputSize->setEnabled(true);
    cmb_OutputSize->show();
    OutputDialogShell::setupButton(shell_->btn_OK, layout_->getImageNeme(kItemOK), "STR_OK", white,
                                   false);
    shell_->btn_OK->setFrame(layout_->getFrameRect(kItemOK));
    shell_->setupClose(*layout_, kItemClose);
    // Without a size there is nothing to write: OK stays off.
    shell_->btn_OK->setEnabled(cmb_OutputSize->count() > 0);
}

// The check's state has to be set after setEnabled, which clears it; the other way round the
// dialog would open with neither option checked. The caller passes 1 for recording and 0 for not
// recording, so recording is the choice on opening.
void SingleOutputDialog::setupOperation(kit::MyCheckBtn* check, kit::MyButton* label, int checkRow,
                                        int labelRow, const char* key, int state) {
    check->loadImage(layout_->getImageNeme(checkRow));
    check->setFrame(layout_->getFrameRect(checkRow));
    check->setEnabled(true);  // clears the state
    check->setBgState(state);
    label->setMyCtrlButtonStrFontFontsizeColor("", localizedText(key),
                                               kit::MyFont::sharedMyFont().getFontRegular(), 12,
                                               QColor(Qt::white));
    label->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFrame(layout_->getFrameRect(labelRow));
    label->setEnabled(true);
}

// The products are compared as integers, so no rounding can let a near miss through: 1600 x 1200
// is 4:3 because 3 * 1600 and 4 * 1200 are both 4800. An aspect code not listed here, or 0 for no
// player, rejects the size.
bool SingleOutputDialog::checkAspect(int width, int height) const {
    switch (player_ != nullptr ? player_->getOutputAspect() : 0) {
        case 169:
            return 9 * width == 16 * height;
        case 43:
            return 3 * width == 4 * height;
        case 21:
            return width == 2 * height;
        default:
            return false;
    }
}

// Turns the player's size number into a list position by taking off the offset. With offset 4 and
// three entries, a remembered 6 selects position 2; a remembered 2 is raised to 4 and selects
// position 0; a remembered 9 would be position 5, past the end, and falls back to position 0. An
// empty list gets no selection.
void SingleOutputDialog::fillSizes(int remembered) {
    iOffset_ = OutputSizeList::fill(cmb_OutputSize, false, [this](const OutputSizeList::Size& s) {
        return checkAspect(s.width, s.height);
    });
    int s = std::max(remembered, iOffset_);
    if (s - iOffset_ >= cmb_OutputSize->count()) {
        s = iOffset_;
    }
    if (cmb_OutputSize->count() > 0) {
        cmb_OutputSize->setCurrentIndex(s - iOffset_);
    }
}

void SingleOutputDialog::showFileName() {
    text_Filename->setMyTextViewText(fileName(outputURL_));
}

// Either pointer may be null when the caller does not want that value. The size is -1 when the
// list is empty, and the operation is the state of the second check, so 1 means do not record.
void SingleOutputDialog::getParameter(int* size, int* operation) const {
    if (size != nullptr) {
        *size = cmb_OutputSize->currentIndex();
    }
    if (operation != nullptr) {
        *operation = btn_OutputOperation2->getBgState();
    }
}

void SingleOutputDialog::windowActive() {
    kit::MyCustomPanelWithTitle* panel = shell_->panel();
    // raise() only changes the stacking order; activateWindow() asks for the keyboard focus as
    // well.
    panel->raise();
    panel->activateWindow();
}

// Writes both states outright, whatever the click did to the pressed button, so exactly one option
// is on afterwards. Pressing the chosen option again changes nothing.
void SingleOutputDialog::onBtnOperation(bool record) {
    btn_OutputOperation1->setBgState(record ? 1 : 0);
    btn_OutputOperation2->setBgState(record ? 0 : 1);
}

// The overwrite test comes first, so a path that fails both tests reports the open file and not
// the full disk. An empty result accepts the path.
std::optional<QString> SingleOutputDialog::refusal(const std::string& path) const {
    if (player_ != nullptr && sameButExtension(path, player_->getFileURL(0))) {
        return QString("STR_overwrite_01");
    }
    if (kit::MySystemUtil::isDiskFullSize(path, kRoom)) {
        return QString("STR_Disk_Full");
    }
    return std::nullopt;
}

void SingleOutputDialog::onBtnPath() {
    // The panel itself refuses the open file however it is spelled (device and inode).
    if (const auto path =
            OutputSavePanel::choose(shell_->panel(), player_, outputURL_, false,
                                    [this](const std::string& p) { return refusal(p); })) {
        outputURL_ = *path;
        showFileName();
    }
}

void SingleOutputDialog::dialogOk() {
    // Room is tested again because the proposed path may never have gone through the save panel,
    // and the disk can fill up after a choice. On refusal the dialog stays open and the player is
    // left as it was.
    if (kit::MySystemUtil::isDiskFullSize(outputURL_, kRoom)) {
        OutputWarning::show(shell_->panel(), "STR_Disk_Full");
        return;
    }
    updateParameter();
    shell_->end(1);
}

void SingleOutputDialog::updateParameter() {
    if (player_ == nullptr) {
        return;
    }
    player_->setOutputFile(outputURL_);
    // With no selection the file is stored and the size is left alone; -1 must not reach the sum
    // below.
    if (cmb_OutputSize->currentIndex() < 0) {
        return;
    }
    // The reverse of fillSizes: position 2 with offset 4 stores 6, the number that selects
    // position 2 again next time.
    player_->setOutputSize(static_cast<uint32_t>(cmb_OutputSize->currentIndex() + iOffset_));
}

}  // namespace output
