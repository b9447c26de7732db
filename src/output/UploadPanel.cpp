/*
 * Runs the upload part of an output dialog: service, account, title, description and share type.
 * The constructor creates and connects the controls, build() fills and places them, and initSNS()
 * loads the player's stored choice. User actions change the remembered indexes and then go through
 * displaySNS(), which works out again what is shown, enabled and marked. The stitch form has a
 * fixed service and an upload check, while the other form reads its service from a list. The
 * choices leave through the updateParameter methods or as a dictionary.
 */
#include "output/UploadPanel.h"

#include <QApplication>
#include <QPalette>

#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "media/MyAVPlayer.h"
#include "output/OutputDialogShell.h"
#include "output/OutputWarning.h"
#include "output/sns/SNSController.h"

namespace output {

namespace {

// Service numbers, as getSNSType() returns them. They differ from the target numbers in _indexSNS
// and the player, where 0 is no upload, 1 is YouTube and 2 is Facebook.
constexpr int kFacebook = 0;
constexpr int kYoutube = 1;
constexpr int kShareCount = 4;

const char* const kYoutubeLabels[kShareCount] = {"STR_Public", "STR_Private", "STR_Unlisted", ""};
const char* const kFacebookLabels[kShareCount] = {"STR_FB_Public", "STR_FB_Friends",
                                                  "STR_FB_OnlyMe", "STR_FB_FriendOfFriend"};
// Captions for the first load of the buttons; build() ends by replacing them with those of the
// service in force.
const char* const kLoadLabels[kShareCount] = {"STR_Public", "STR_Private", "STR_Unlisted",
                                              "STR_FB_FriendOfFriend"};

QString loc(const char* key) {
    return kit::KitStrings::localized(key);
}

}  // namespace

UploadPanel::UploadPanel(QWidget* parent, const kit::MyLayout& layout, const Form& form,
                         const QRectF& ownerRect)
    : QObject(parent), layout_(layout), form_(form) {
    snsCtrl_ = SNSController::createRectUIType(
        {}, {ownerRect.x(), ownerRect.y(), ownerRect.width(), ownerRect.height()}, 3);
    text_SNS = new kit::MyTextView(parent);
    cmb_SNS = new QComboBox(parent);
    text_NickName = new kit::MyTextView(parent);
    cmb_NickNameYT = new QComboBox(parent);
    cmb_NickNameFB = new QComboBox(parent);
    btn_SNSSettings = new kit::MyButton(parent);
    text_YoutubeTitle = new kit::MyTextView(parent);
    edit_YoutubeTitle = new kit::MyTextField(parent);
    text_YoutubeDescription = new kit::MyTextView(parent);
    edit_YoutubeDescription = new kit::MyTextField(parent);
    cmb_SNS->setObjectName("cmb_SNS");
    cmb_NickNameYT->setObjectName("cmb_NickNameYT");
    cmb_NickNameFB->setObjectName("cmb_NickNameFB");
    btn_SNSSettings->setObjectName("btn_SNSSettings");
    edit_YoutubeTitle->setObjectName("edit_YoutubeTitle");
    edit_YoutubeDescription->setObjectName("edit_YoutubeDescription");
    btn_SNSSettings->awakeFromNib();
    for (int i = 0; i < kShareCount; ++i) {
        btn_Share[i] = new kit::MyCheckBtn(parent);
        text_Share[i] = new kit::MyButton(parent);
        btn_Share[i]->awakeFromNib();
        text_Share[i]->awakeFromNib();
        // The radio and its caption are separate buttons, so both are connected to the same
        // choice.
        connect(btn_Share[i], &QAbstractButton::clicked, this, [this, i] { onBtnType(i); });
        connect(text_Share[i], &QAbstractButton::clicked, this, [this, i] { onBtnType(i); });
    }
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so filling
    // the lists in code does not run these handlers. setSNSType() goes first because displaySNS()
    // draws from the target it sets.
    connect(cmb_SNS, &QComboBox::activated, this, [this] {
        setSNSType();
        displaySNS();
        setNickName();
    });
    for (QComboBox* list : {cmb_NickNameYT.data(), cmb_NickNameFB.data()}) {
        connect(list, &QComboBox::activated, this, [this] { setNickName(); });
    }
    connect(btn_SNSSettings, &QAbstractButton::clicked, this, [this] { onBtnSNSSettings(); });
    if (form_.uploadCheck != nullptr) {
        connect(form_.uploadCheck, &QAbstractButton::clicked, this, [this] { onBtnUpload(); });
    }
}

UploadPanel::~UploadPanel() = default;

// Rows count from the form's first row in the shared layout table, so the same row constants serve
// each form.
void UploadPanel::place(QWidget* control, int row) const {
    const QRectF frame = getUploadRect(layout_.getFrameRect(form_.firstRow + row));
    OutputDialogShell::place(control, frame);
}

void UploadPanel::build(const QString& title, const QString& description, int storedTarget) {
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QColor white(Qt::white);
    auto label = [&](kit::MyTextView* view, const char* key, int row) {
        OutputDialogShell::setupLabel(view, loc(key));
        place(view, row);
    };
    label(text_SNS, "STR_Upload_to", kRowServiceLabel);
    cmb_SNS->clear();
    if (form_.stitch) {
        cmb_SNS->addItem(loc(form_.still ? "STR_Facebook" : "STR_YouTube"));
        cmb_SNS->setCurrentIndex(0);
    } else {
        // A still adds no entry, which leaves the list empty with index -1; getSNSType() reads
        // that as Facebook. For a movie, stored target 1 selects position 0.
        if (!form_.still) {
            cmb_SNS->addItem(loc("STR_YouTube"));
        }
        cmb_SNS->setCurrentIndex(!form_.still && storedTarget != 0 ? storedTarget - 1 : 0);
    }
    place(cmb_SNS, kRowServiceList);
    cmb_SNS->setEnabled(true);
    cmb_SNS->show();
    label(text_NickName, "STR_Nickname_A", kRowAccountLabel);
    for (QComboBox* list : {cmb_NickNameYT.data(), cmb_NickNameFB.data()}) {
        place(list, kRowAccountLists);
        list->setEnabled(true);
        list->show();
    }
    btn_SNSSettings->setMyCtrlButtonStrFontFontsizeColor(
        layout_.getImageNeme(form_.firstRow + kRowSettings), loc("STR_SNS_Account"),
        fonts.getFontRegular(), 12, QColor(Qt::black));
    place(btn_SNSSettings, kRowSettings);
    btn_SNSSettings->setEnabled(true);
    btn_SNSSettings->show();
    // Fills both account lists and picks the default accounts, so it must come before anything
    // that counts accounts.
    initSNSNickname();
    label(text_YoutubeTitle, "STR_Title", kRowTitleLabel);
    edit_YoutubeTitle->setText(title);
    edit_YoutubeTitle->setReadOnly(false);
    edit_YoutubeTitle->setEnabled(true);
    place(edit_YoutubeTitle, kRowTitle);
    label(text_YoutubeDescription, "STR_Description", kRowDescriptionLabel);
    edit_YoutubeDescription->setText(description);
    edit_YoutubeDescription->setEnabled(true);
    place(edit_YoutubeDescription, kRowDescription);
    for (int i = 0; i < kShareCount; ++i) {
        // Each share type takes two rows, radio then caption: i = 2 uses kRowRadio0 + 4 and + 5.
        const int row = kRowRadio0 + 2 * i;
        btn_Share[i]->loadImage(layout_.getImageNeme(form_.firstRow + row));
        btn_Share[i]->setEnabled(true);
        place(btn_Share[i], row);
        text_Share[i]->setMyCtrlButtonStrFontFontsizeColor(
            layout_.getImageNeme(form_.firstRow + row + 1), loc(kLoadLabels[i]),
            fonts.getFontRegular(), 12, white);
        text_Share[i]->setEnabled(true);
        place(text_Share[i], row + 1);
    }
    // The stitch form's service is fixed, so its labels follow that service.
    setYoutubeShareType(getSNSType() != kFacebook);
}

QComboBox* UploadPanel::serviceAccountList(int service) const {
    return service == kYoutube ? cmb_NickNameYT.data() : cmb_NickNameFB.data();
}

// A disabled check is reported as Disabled even when it is ticked. A form without a check counts
// as Checked, so uploading is not held back by a missing control.
UploadPanel::Check UploadPanel::checkState() const {
    kit::MyCheckBtn* check = form_.uploadCheck;
    if (check == nullptr) {
        return Check::Checked;
    }
    if (!check->isEnabled()) {
        return Check::Disabled;
    }
    return check->getBgState() == 1 ? Check::Checked : Check::Unchecked;
}

int UploadPanel::getSNSType() const {
    if (form_.stitch) {
        // A still goes to the service that takes photos.
        return form_.still ? kFacebook : kYoutube;
    }
    // Position 0 is YouTube; any other position, including the -1 of an empty list, is Facebook.
    return cmb_SNS->currentIndex() == 0 ? kYoutube : kFacebook;
}

// Gives the target number for the player, 0 meaning no upload. The stitch form also accepts a
// ticked check; the other form uploads only in upload mode.
int UploadPanel::getSNSIndex() const {
    const int target = getSNSType() == kYoutube ? 1 : 2;
    if (form_.stitch) {
        return form_.uploadMode || checkState() == Check::Checked ? target : 0;
    }
    return form_.uploadMode ? target : 0;
}

// This test has a side effect: an unticked check also clears the remembered target. A disabled
// check answers false too but leaves the target as it was.
bool UploadPanel::uploadSwitchedOn() {
    switch (checkState()) {
        case Check::Unchecked:
            _indexSNS = 0;
            return false;
        case Check::Disabled:
            return false;
        case Check::Checked:
            return true;
    }
    return false;
}

void UploadPanel::setSNSType() {
    if (form_.stitch) {
        if (!uploadSwitchedOn()) {
            return;
        }
        _indexSNS = getSNSType() == kYoutube ? 1 : 2;
    } else {
        // List positions start at 0 and targets at 1, so position 0 becomes target 1. A still is
        // always target 2 here.
        _indexSNS = form_.still ? 2 : cmb_SNS->currentIndex() + 1;
    }
    displaySNSNickname();
}

void UploadPanel::onBtnUpload() {
    setSNS();
    displaySNS();
}

// Each service keeps its own share type, so switching service and back does not lose the choice.
int UploadPanel::getSNSShareType() const {
    return getSNSType() == kYoutube ? _indexYTShare : _indexFBShare;
}

void UploadPanel::setSNSShareType(int value) {
    (getSNSType() == kYoutube ? _indexYTShare : _indexFBShare) = value;
}

// Remembers the position shown in the current service's account list. With the upload switched off
// in the stitch form, the earlier position stays.
void UploadPanel::setNickName() {
    if (form_.stitch && !uploadSwitchedOn()) {
        return;
    }
    const int service = getSNSType();
    setSNSNickNameIndex(service, serviceAccountList(service)->currentIndex());
}

// The position is a place in the filled list, not an account slot; the two differ when slots are
// empty.
void UploadPanel::setSNSNickNameIndex(int service, int position) {
    if (service == kYoutube) {
        _indexYTNickname = position;
    } else if (service == kFacebook) {
        _indexFBNickname = position;
    }
}

int UploadPanel::getAccountCount() const {
    return serviceAccountList(getSNSType())->count();
}

// Loads the stored target and gives the stored share type to that target's service, while the
// other service starts at 0. Target 2 with type 3 therefore sets _indexFBShare to 3 and
// _indexYTShare to 0.
void UploadPanel::initSNS(media::MyAVPlayer* player) {
    _indexYTShare = 0;
    _indexFBShare = 0;
    int target = player != nullptr ? static_cast<int>(player->getOutputYoutube()) : 0;
    if (form_.stitch && form_.uploadMode && target == 0) {
        // The upload-only form has no upload check: uploading is what it is for.
        target = getSNSType() == kYoutube ? 1 : 2;
    }
    if (target == 0) {
        _indexSNS = 0;
    } else {
        // The player is not null here: the upload-only case above gives 2 for a still, so a 1 can
        // only have been read from the player. The correction is written back so that both agree.
        if (target == 1 && form_.still) {
            player->setOutputYoutube(2);
            target = 2;
        }
        _indexSNS = target;
        const int stored = player != nullptr ? static_cast<int>(player->getOutputYoutubeType()) : 0;
        if (target == 2) {
            _indexFBShare = stored;
        } else if (target == 1) {
            _indexYTShare = stored;
        }
    }
    displaySNS();
}

void UploadPanel::initSNSNickname() {
    const SNSAccountData& accounts = snsCtrl_->getSNSAccountList();
    for (const int service : {kFacebook, kYoutube}) {
        QComboBox* list = serviceAccountList(service);
        list->clear();
        for (int slot = 0; slot < SNSAccountData::kSlotCount; ++slot) {
            const std::string name = accounts.getNickNameIndex(service, slot).value_or("");
            // Empty slots are skipped, so positions close up: with slots 0 and 2 filled and slot 2
            // the default, the default position is 1.
            if (name.empty()) {
                continue;
            }
            list->addItem(QString::fromStdString(name));
            if (accounts.getDefaultIndex(service, slot)) {
                setSNSNickNameIndex(service, list->count() - 1);
            }
        }
        int& position = service == kYoutube ? _indexYTNickname : _indexFBNickname;
        // A position kept from a longer list falls back to the first account. For an empty list it
        // is left alone, and nickname() then finds it out of range.
        if (list->count() > 0 && (position < 0 || position >= list->count())) {
            position = 0;
        }
    }
    cmb_NickNameFB->setCurrentIndex(_indexFBNickname);
    cmb_NickNameYT->setCurrentIndex(_indexYTNickname);
    displaySNSNickname();
}

// Hides everything first, then decides by number of accounts: none shows the settings button, one
// shows a locked list, more show a usable list. Both lists share one place on the form;
// displaySNS() later leaves only the current service's list showing.
void UploadPanel::displaySNSNickname() {
    cmb_NickNameYT->hide();
    cmb_NickNameFB->hide();
    btn_SNSSettings->setEnabled(false);
    btn_SNSSettings->hide();
    auto showFor = [this](QComboBox* list) {
        if (list->count() == 1) {
            list->setEnabled(false);
            list->show();
        } else if (list->count() > 1) {
            list->show();
        } else {
            btn_SNSSettings->setEnabled(true);
            btn_SNSSettings->show();
        }
    };
    if (form_.stitch) {
        form_.uploadCheck->setEnabled(true);
        showFor(serviceAccountList(getSNSType()));
        if (getAccountCount() == 0) {
            form_.uploadCheck->setEnabled(false);
        }
        return;
    }
    showFor(cmb_NickNameFB);
    showFor(cmb_NickNameYT);
}

void UploadPanel::displaySNS() {
    const int count = getAccountCount();
    const int target = getSNSType() == kYoutube ? 1 : 2;
    // Read before the check is enabled or ticked below, so a tick made here does not by itself
    // move _indexSNS to the current service.
    const bool wasChecked = form_.stitch && checkState() == Check::Checked;
    if (form_.stitch) {
        form_.uploadCheck->setEnabled(count > 0);
        // A remembered target ticks the check again. Whoever unticks it must therefore clear
        // _indexSNS before calling this method.
        if (count > 0 && _indexSNS != 0) {
            form_.uploadCheck->setBgState(1);
        }
    }
    cmb_SNS->setEnabled(true);
    btn_SNSSettings->setVisible(count == 0);
    cmb_NickNameYT->hide();
    cmb_NickNameFB->hide();
    if (count > 0) {
        serviceAccountList(getSNSType())->show();
        if (!form_.stitch || wasChecked) {
            _indexSNS = target;
        }
    }
    hiddenSNSItem();
    // The order matters: the settings button is already shown or hidden, which setOkEnabled()
    // reads from inside this call, and updateSNSShareType() below clears only radios that are
    // enabled.
    enabledSNSItem();
    setYoutubeShareType(getSNSType() == kYoutube);
    updateSNSShareType();
}

void UploadPanel::setFieldEnabled(kit::MyTextField* field, bool on) const {
    field->setEnabled(on);
    // The background is set by hand: the application's normal base colour when on, its disabled
    // text colour when off.
    QPalette p = field->palette();
    const QPalette app = QApplication::palette();
    p.setColor(QPalette::Base,
               on ? app.color(QPalette::Base) : app.color(QPalette::Disabled, QPalette::Text));
    field->setPalette(p);
}

void UploadPanel::enabledSNSItem() {
    const bool youtube = getSNSType() == kYoutube;
    // The stitch form needs both a target and a usable check; the other form's fields are always
    // on.
    const bool on = !form_.stitch || (_indexSNS != 0 && form_.uploadCheck->isEnabled());
    cmb_SNS->setEnabled(on || !hasAccount());
    for (QComboBox* list : {cmb_NickNameYT.data(), cmb_NickNameFB.data()}) {
        // A list with a single account stays locked, as there is nothing to choose.
        list->setEnabled(on && list->count() > 1);
    }
    setFieldEnabled(edit_YoutubeTitle, on);
    setFieldEnabled(edit_YoutubeDescription, on && !form_.still);
    // The first three share types exist for both services; the fourth is handled below because
    // only Facebook has it.
    for (int i = 0; i < kShareCount - 1; ++i) {
        btn_Share[i]->setEnabled(on);
        text_Share[i]->setEnabled(on);
    }
    const bool other = on && !youtube;
    btn_Share[3]->setEnabled(other);
    text_Share[3]->setEnabled(other);
    setOkEnabled();
}

void UploadPanel::setOkEnabled() const {
    if (form_.uploadMode && form_.okButton != nullptr) {
        // A visible settings button means the service has no account, so OK is blocked. isHidden()
        // also works before the dialog is shown, when isVisible() would be false for every
        // control.
        form_.okButton->setEnabled(btn_SNSSettings->isHidden());
    }
}

void UploadPanel::onBtnType(int value) {
    // A value outside the four types becomes 0, and the choice is stored for the current service
    // only.
    setSNSShareType(value >= 0 && value < kShareCount ? value : 0);
    displaySNS();
}

void UploadPanel::setYoutubeShareType(bool youtube) {
    const char* const* labels = youtube ? kYoutubeLabels : kFacebookLabels;
    for (int i = 0; i < kShareCount; ++i) {
        // A label without a key gives a blank caption instead of a lookup.
        text_Share[i]->setMyCtrlText(labels[i][0] != '\0' ? loc(labels[i]) : QString());
    }
    btn_Share[3]->setVisible(!youtube);
    text_Share[3]->setVisible(!youtube);
}

void UploadPanel::hiddenSNSItem() {
    const bool youtube = getSNSType() == kYoutube;
    btn_Share[3]->setVisible(!youtube);
    text_Share[3]->setVisible(!youtube);
}

void UploadPanel::updateSNSShareType() {
    // With no upload in the stitch form the radios keep their marks, ready for when it is switched
    // on again.
    if (form_.stitch && (_indexSNS == 0 || !hasAccount())) {
        return;
    }
    for (auto& radio : btn_Share) {
        if (radio->isEnabled()) {
            radio->setBgState(0);
        }
    }
    const int value = getSNSShareType();
    // A stored type outside the range marks no radio, but the value itself is kept.
    if (value >= 0 && value < kShareCount) {
        btn_Share[value]->setBgState(1);
    }
}

void UploadPanel::onBtnSNSSettings() {
    if (getSNSType() == kFacebook) {
        // The account dialog signs in video accounts only; say how photos are shared instead.
        OutputWarning::show(btn_SNSSettings->window(), "STR_Share_Photo_Facebook_Account");
        return;
    }
    if (snsCtrl_->displaySNSSettings() == 1) {
        // After a result of 1 the lists are read again first, since displaySNS() chooses between
        // account list and settings button by their counts.
        initSNSNickname();
        displaySNS();
    }
}

QRectF UploadPanel::getUploadRect(const QRectF& rect) const {
    return form_.uploadMode ? rect.translated(0, -kUploadShift) : rect;
}

// Uses the remembered position, not the list's current one, and gives an empty name when that
// position is out of range.
std::string UploadPanel::nickname() const {
    const int service = getSNSType();
    const QComboBox* list = serviceAccountList(service);
    const int position = service == kYoutube ? _indexYTNickname : _indexFBNickname;
    if (position < 0 || position >= list->count()) {
        return {};
    }
    return list->itemText(position).toStdString();
}

// Unlike updateParameterSNS(), this accepts a null player, sets the output file, and writes the
// target and nickname without asking for an account.
void UploadPanel::updateParameterForUpload(media::MyAVPlayer* player,
                                           const std::string& path) const {
    if (player == nullptr) {
        return;
    }
    player->setOutputFile(path);
    player->setOutputYoutube(static_cast<uint32_t>(getSNSIndex()));
    player->setOutputYoutubeType(static_cast<uint32_t>(getSNSShareType()));
    player->setOutputYoutubeTitle(edit_YoutubeTitle->text().toStdString());
    player->setOutputYoutubeDescription(edit_YoutubeDescription->text().toStdString());
    player->setOutputSNSNinckname(nickname());
}

// The player must not be null.
void UploadPanel::updateParameterSNS(media::MyAVPlayer* player) const {
    player->setOutputYoutube(static_cast<uint32_t>(getSNSIndex()));
    player->setOutputYoutubeType(static_cast<uint32_t>(getSNSShareType()));
    player->setOutputYoutubeTitle(edit_YoutubeTitle->text().toStdString());
    player->setOutputYoutubeDescription(edit_YoutubeDescription->text().toStdString());
    if (!hasAccount()) {
        // Overrides the target written above, so nothing is uploaded without an account; the
        // player's earlier nickname stays.
        player->setOutputYoutube(0);
    } else {
        player->setOutputSNSNinckname(nickname());
    }
}

platform::Dictionary UploadPanel::getUploadParam() const {
    return {{"SNSIndex", getSNSIndex()},
            {"SNSShareType", getSNSShareType()},
            {"SNSTitle", edit_YoutubeTitle->text().toStdString()},
            {"SNSDescription", edit_YoutubeDescription->text().toStdString()},
            {"SNSNickname", nickname()},
            {"SNSHasStill", form_.still}};
}

// Clears the texts and both share types but keeps the remembered accounts and target. Changing the
// list in code sends no activated signal, so displaySNS() is called directly.
void UploadPanel::reset() {
    edit_YoutubeTitle->clear();
    edit_YoutubeDescription->clear();
    if (cmb_SNS->count() > 0) {
        cmb_SNS->setCurrentIndex(0);
    }
    _indexYTShare = 0;
    _indexFBShare = 0;
    displaySNS();
}

}  // namespace output
