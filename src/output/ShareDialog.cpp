/*
 * Runs the modal share form: the constructor builds shell, layout and upload panel, awakeFromNib
 * fills them from the player, and OK hands the player and the file path to the panel, which writes
 * the upload settings. Shell, form and panel draw on one layout table, so the panel is told at
 * which row its part begins. The path is an optional, set from the player's first file or by the
 * save panel. A null player is allowed and leaves title, description and target at their empty
 * starting values.
 */
#include "output/ShareDialog.h"

#include <filesystem>

#include "kit/KitStrings.h"
#include "media/MyAVPlayer.h"
#include "output/LayoutRows.h"
#include "output/OutputProposal.h"
#include "output/OutputSavePanel.h"

namespace output {

namespace {

// The share form's own rows between the file rows and the upload panel's.
constexpr std::array<kit::MyLayoutItem, 8> kShareRows = {{
    {"btn_check_20x20_bg.png", 33, 212, 20, 20, 0, 0, 0, 0},
    {"", 59, 212, 190, 20, 0, 0, 0, 0},
    {"sts_onoff.png", 64, 245, 16, 16, 0, 0, 0, 0},
    {"", 82, 243, 100, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 190, 245, 16, 16, 0, 0, 0, 0},
    {"", 208, 243, 100, 16, 0, 0, 0, 0},
    {"btn_check_20x20_bg.png", 33, 286, 20, 20, 0, 0, 0, 0},
    {"", 59, 286, 190, 20, 0, 0, 0, 0},
}};
constexpr int kSettingsX = 128;

}  // namespace

// Item depends on this order: 8 file rows and 8 share rows put the upload panel's first row at 16,
// and its 20 rows make up the 36 of kTableRows.
constexpr std::array<kit::MyLayoutItem, ShareDialog::kTableRows> tableDataShare =
    joinRows(OutputDialogShell::kFileRows, kShareRows, UploadPanel::tableRows(kSettingsX));

namespace {
enum Item {
    kItemBackground = 0,
    kItemTitle = 1,
    kItemSubtitle = 4,
    kItemServiceLabel = 16,
    kItemOK = kItemServiceLabel + UploadPanel::kRowOK,
    kItemClose = kItemServiceLabel + UploadPanel::kRowClose,
};
}  // namespace

ShareDialog::ShareDialog(media::MyAVPlayer* player, const QRectF& rect, bool hasStill,
                         QWidget* owner)
    : _player(player),
      _rectMain(rect),
      _still(hasStill),
      layout(kit::MyLayout::createCount(tableDataShare.data(), kTableRows)),
      shell_(std::make_unique<OutputDialogShell>("ShareDialog", rect, owner)) {
    text_Filename = new kit::MyTextView(shell_->view_bg);
    UploadPanel::Form form;
    form.stitch = false;
    form.uploadMode = _isUpload == 1;
    form.still = hasStill;
    form.firstRow = kItemServiceLabel;
    form.okButton = shell_->btn_OK;
    // The panel takes the shell's view and OK button and the layout, so both must be built before
    // it.
    upload_ = new UploadPanel(shell_->view_bg, *layout, form, rect);
    connect(shell_->btn_OK, &QAbstractButton::clicked, this, [this] { dialogOk(); });
    awakeFromNib();
}

ShareDialog::~ShareDialog() = default;

void ShareDialog::awakeFromNib() {
    _outputURL.reset();
    int stored = 0;
    QString title;
    QString description;
    if (_player != nullptr) {
        stored = static_cast<int>(_player->getOutputYoutube());
        title = QString::fromStdString(_player->getOutputYoutubeTitle());
        description = QString::fromStdString(_player->getOutputYoutubeDescription());
        upload_->initSNS(_player);
    }
    shell_->setBackground(*layout, kItemBackground);
    shell_->setTitle(*layout, kItemTitle, "STR_share_caps");
    // An empty path counts as no file: the optional stays unset, OK then passes an empty string,
    // and the save panel starts from createOutputURL.
    if (_player != nullptr && !_player->getFileURL(0).empty()) {
        _outputURL = _player->getFileURL(0);
    }
    OutputDialogShell::setupLabel(text_Filename, kit::KitStrings::localized("STR_Upload_to_SNS"));
    text_Filename->setFrame(layout->getFrameRect(kItemSubtitle));
    upload_->build(title, description, stored);
    OutputDialogShell::setupButton(shell_->btn_OK, layout->getImageNeme(kItemOK), "STR_OK",
                                   QColor(Qt::black), true);
    shell_->btn_OK->setFrame(upload_->getUploadRect(layout->getFrameRect(kItemOK)));
    shell_->setupClose(*layout, kItemClose);
    upload_->displaySNS();
}

void ShareDialog::dialogOk() {
    if (_isUpload == 1) {
        upload_->updateParameterForUpload(_player, _outputURL.value_or(""));
    }
    shell_->end(1);
}

void ShareDialog::onBtnPath() {
    // createOutputURL runs even when a path is already set, because value_or's argument is
    // evaluated first. Without a chosen path the old one and the shown name stay.
    const std::string proposed = _outputURL.value_or(createOutputURL());
    if (const auto path = OutputSavePanel::choose(shell_->panel(), _player, proposed, _still)) {
        _outputURL = *path;
        text_Filename->setMyTextViewText(
            QString::fromStdString(std::filesystem::path(*path).filename().string()));
    }
}

std::string ShareDialog::createOutputURL() const {
    return OutputProposal::fromProject(_player, _still, _still ? "jpg" : "mp4");
}

}  // namespace output
