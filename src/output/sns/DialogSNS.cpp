/*
 * Runs the modal dialog in which accounts are named, signed in, signed out and marked as default,
 * one row per slot for the service in SNSType. Edits go into account at once, while
 * accountOriginal holds what Cancel falls back to; the results of a sign-in or sign-out are
 * written to both. Login and Logout start one request at a time, and its answer comes back through
 * Request to finishSignIn or finishSignOut, which redraw the slots. OK and Cancel both save
 * account and then stop the modal run, with code 1 or 0.
 */
#include "output/sns/DialogSNS.h"

#include <QApplication>
#include <QPalette>

#include "kit/DialogPlacement.h"
#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/WarningDialog.h"
#include "output/sns/NEBIQFB.h"
#include "output/sns/NEBIQYT.h"
#include "output/sns/SNSController.h"

namespace output {

// Rows are found by position through the Item enum, so a row added, removed or moved here needs
// the same change there. The size in row 0, 425 by 363, is also the size given to the panel.
const kit::MyLayoutItem tblSNSData[29] = {
    {"SNSSettings_bg.png", 0, 0, 425, 363, 0, 0, 0, 0},
    {"", 0, 0, 425, 30, 0, 0, 0, 0},
    {"", 29, 61, 101, 13, 0, 0, 0, 0},
    {"", 167, 61, 128, 13, 0, 0, 0, 0},
    {"SNSSettings_tab.png", 20, 117, 117, 35, 0, 0, 0, 0},
    {"SNSSettings_tab.png", 20, 82, 117, 35, 0, 0, 0, 0},
    {"SNSSettings_tab.png", 20, 152, 117, 35, 0, 0, 0, 0},
    {"sts_onoff.png", 148, 93, 16, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 148, 132, 16, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 148, 171, 16, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 148, 207, 16, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 148, 249, 16, 16, 0, 0, 0, 0},
    {"", 170, 90, 140, 20, 0, 0, 0, 0},
    {"", 170, 129, 140, 20, 0, 0, 0, 0},
    {"", 170, 168, 140, 20, 0, 0, 0, 0},
    {"", 170, 207, 140, 20, 0, 0, 0, 0},
    {"", 170, 246, 140, 20, 0, 0, 0, 0},
    {"btn_white_74x21.png", 315, 89, 74, 21, 0, 0, 0, 0},
    {"btn_clear_w_2424.png", 340, 87, 24, 24, 0, 0, 0, 0},
    {"btn_white_74x21.png", 315, 128, 74, 21, 0, 0, 0, 0},
    {"btn_clear_w_2424.png", 340, 126, 24, 24, 0, 0, 0, 0},
    {"btn_white_74x21.png", 315, 167, 74, 21, 0, 0, 0, 0},
    {"btn_clear_w_2424.png", 340, 165, 24, 24, 0, 0, 0, 0},
    {"btn_white_74x21.png", 315, 206, 74, 21, 0, 0, 0, 0},
    {"btn_clear_w_2424.png", 340, 204, 24, 24, 0, 0, 0, 0},
    {"btn_white_74x21.png", 315, 245, 74, 21, 0, 0, 0, 0},
    {"btn_clear_w_2424.png", 340, 243, 24, 24, 0, 0, 0, 0},
    {"btn_white_100x28.png", 306, 317, 100, 28, 0, 0, 0, 0},
    {"btn_close.png", 371, 5, 46, 18, 0, 0, 0, 0},
};

namespace {

// Default buttons and nickname fields stand in consecutive rows, but Login and Logout rows
// alternate, hence the factor 2. Slot 2, for example, uses row 9 for its default button, 14 for
// its nickname, 21 for Login and 22 for Logout.
enum Item {
    kItemBackground = 0,
    kItemTitle = 1,
    kItemHeading1 = 2,
    kItemHeading2 = 3,
    kItemTabFacebook = 4,
    kItemTabYoutube = 5,
    kItemTabGooglePhoto = 6,
    kItemDefault = 7,    // + slot
    kItemNickname = 12,  // + slot
    kItemLogin = 17,     // + 2 × slot
    kItemLogout = 18,    // + 2 × slot
    kItemOK = 27,
    kItemCancel = 28,
};

// Passed as the app argument of the sign-in and sign-out calls. These are not the service numbers
// in SNSType, where 0 selects the Facebook layer and 1 the YouTube layer.
constexpr int32_t kFacebookApp = 2;
constexpr int32_t kYoutubeApp = 3;

const char* kNotAllStored =
    "Not every account could be stored: the desktop's credential store did not take them.";

}  // namespace

// Carries one request's answers to the dialog with that request's number; a request the dialog
// has let go of answers nothing (the layers hold their delegate weakly).
class DialogSNS::Request : public NEBIQFBDelegate, public NEBIQYTDelegate {
public:
    Request(DialogSNS* dialog, uint64_t id) : dialog_(dialog), id_(id) {}
    void resultLogIn(const NEBIQFBResult& r) override {
        if (dialog_) {
            dialog_->finishSignIn(id_, r);
        }
    }
    void resultLogOut(const NEBIQFBResult& r) override {
        if (dialog_) {
            dialog_->finishSignOut(id_, r);
        }
    }
    // Both layers' answers go through the same two functions, so the dialog has one finish path
    // for each action whichever service ran it.
    void resultYTLogIn(const NEBIQYTResult& r) override { resultLogIn(r); }
    void resultYTLogOut(const NEBIQYTResult& r) override { resultLogOut(r); }

private:
    // Becomes null when the dialog is destroyed, which is why the result functions test it before
    // they call.
    QPointer<DialogSNS> dialog_;
    const uint64_t id_;
};

DialogSNS::DialogSNS(int64_t product, const QRectF& ownerRect, QWidget* owner)
    : ProductType(product),
      rectMain(ownerRect),
      layout(kit::MyLayout::createCount(tblSNSData, kTableRows)) {
    account.readSNSAccountSettings();
    // Both copies are read from the same settings, so they start out matching slot by slot. Cancel
    // and OK compare them by slot number, and compactBoth keeps that match when slots move.
    accountOriginal.readSNSAccountSettings();
    panel_ = new kit::MyCustomPanelWithTitle(owner, Qt::Dialog | Qt::FramelessWindowHint);
    panel_->setObjectName("DialogSNS");
    view_bg = new kit::MyCustomView(panel_);
    text_SNSSettings = new kit::MyTextView(view_bg);
    text_Title1 = new kit::MyTextView(view_bg);
    text_Title2 = new kit::MyTextView(view_bg);
    btn_Facebook = new kit::MyCheckBtn(view_bg);
    btn_Youtube = new kit::MyCheckBtn(view_bg);
    btn_GooglePhoto = new kit::MyCheckBtn(view_bg);
    const std::array<std::pair<kit::MyCheckBtn*, int64_t>, 3> tabs = {
        {{btn_Facebook, 0}, {btn_Youtube, 1}, {btn_GooglePhoto, 2}}};
    for (auto [tab, service] : tabs) {
        tab->awakeFromNib();
        // The init-capture copies the service number because a structured binding cannot be
        // captured by name in C++17, and the loop variable is gone by the time of the click.
        connect(tab, &QAbstractButton::clicked, this, [this, s = service] { setTab(s); });
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        btn_default[slot] = new kit::MyCheckBtn(view_bg);
        edit_Nickname[slot] = new kit::MyTextField(view_bg);
        btn_Login[slot] = new kit::MyButton(view_bg);
        btn_Logout[slot] = new kit::MyButton(view_bg);
        btn_default[slot]->setObjectName(QString("btn_default%1").arg(slot + 1));
        edit_Nickname[slot]->setObjectName(QString("edit_Nickname%1").arg(slot + 1));
        btn_Login[slot]->setObjectName(QString("btn_Login%1").arg(slot + 1));
        btn_Logout[slot]->setObjectName(QString("btn_Logout%1").arg(slot + 1));
        btn_default[slot]->awakeFromNib();
        btn_Login[slot]->awakeFromNib();
        btn_Logout[slot]->awakeFromNib();
        connect(btn_default[slot], &QAbstractButton::clicked, this,
                [this, slot] { onBtnDefault(slot); });
        connect(btn_Login[slot], &QAbstractButton::clicked, this,
                [this, slot] { onBtnLogin(slot); });
        connect(btn_Logout[slot], &QAbstractButton::clicked, this,
                [this, slot] { onBtnLogout(slot); });
        // The typed text goes to account through editNickName, not at OK, so the buttons and the
        // neighbouring fields can follow the nickname while the dialog is open.
        edit_Nickname[slot]->setKeyActionTarget(
            [this, slot](kit::MyTextField*) { editNickName(slot); }, this);
    }
    btn_OK = new kit::MyButton(view_bg);
    btn_cancel = new kit::MyButton(view_bg);
    btn_OK->setObjectName("btn_OK");
    btn_cancel->setObjectName("btn_cancel");
    btn_OK->awakeFromNib();
    btn_cancel->awakeFromNib();
    view_bg->awakeFromNib();
    connect(btn_OK, &QAbstractButton::clicked, this, [this] { dialogOK(); });
    connect(btn_cancel, &QAbstractButton::clicked, this, [this] { dialogCancel(); });
    // The panel's geometry is read when a warning is shown, not here, so the warning follows a
    // panel that has been dragged or moved.
    warn_ = [this](const QString& message) {
        kit::WarningDialog::displayWaringWideMessageFile(QRectF(panel_->geometry()), false, message,
                                                         std::nullopt, panel_);
    };
    // Must come last: it loads pictures into, places and fills the controls created above.
    awakeFromNib();
}

DialogSNS::~DialogSNS() {
    // Dropped first, so no answer can reach the dialog while its panel is being taken down.
    dropRequest();
    if (panel_) {
        panel_->hide();
        // Deferred to the event loop, so the panel is not destroyed underneath one of its own
        // event handlers that may still be running.
        panel_->deleteLater();
    }
}

void DialogSNS::awakeFromNib() {
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QSizeF size = layout->getFrameRect(kItemBackground).size();
    // Centred on the owner, never at negative coordinates.
    const QRectF centred = kit::centredOver(rectMain, size);
    // Each axis is clamped by itself: a centred origin of (-12.5, 40) becomes (0, 40), which keeps
    // the title strip and the close button within reach.
    const QPointF origin(std::max(0.0, centred.x()), std::max(0.0, centred.y()));

    view_bg->loadImage(layout->getImageNeme(kItemBackground));
    view_bg->show();
    text_SNSSettings->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_SNS_Account"),
                                                     fonts.getFontBold(), 14, white);
    text_Title1->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_SNS"),
                                                fonts.getFontRegular(), 12, white);
    text_Title1->setAlim(0);
    text_Title2->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_Nickname"),
                                                fonts.getFontRegular(), 12, white);
    text_Title2->setAlim(0);

    // With these two tabs hidden, a click can reach setTab only with service 1. They are still
    // created and placed, because setTab and changeLayout address all three.
    btn_Facebook->hide();
    btn_GooglePhoto->hide();
    btn_Youtube->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(kItemTabFacebook),
                                                     kit::KitStrings::localized("STR_YouTube"),
                                                     fonts.getFontRegular(), 14, white);
    btn_Youtube->setEnabled(true);
    for (int slot = 0; slot < kSlots; ++slot) {
        btn_default[slot]->loadImage(layout->getImageNeme(kItemDefault + slot));
        btn_default[slot]->setBgState(0);
        btn_default[slot]->setEnabled(true);
        btn_Login[slot]->setMyCtrlButtonStrFontFontsizeColor(
            layout->getImageNeme(kItemLogin + 2 * slot), kit::KitStrings::localized("STR_Login"),
            fonts.getFontRegular(), 12, black);
        btn_Login[slot]->setEnabled(true);
        btn_Logout[slot]->loadImage(layout->getImageNeme(kItemLogout + 2 * slot));
        btn_Logout[slot]->hide();
        btn_Logout[slot]->setEnabled(true);
    }
    btn_OK->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(kItemOK),
                                                kit::KitStrings::localized("STR_OK"),
                                                fonts.getFontRegular(), 14, black);
    btn_cancel->loadImage(layout->getImageNeme(kItemCancel));
    btn_OK->setEnabled(true);
    btn_cancel->setEnabled(true);
    changeLayout();
    panel_->setFrame(QRectF(origin, size));
    // Only the title row, the top 30 pixels across the full width, is handed over as the drag
    // area.
    drag_ = new kit::TitleStripDrag(panel_, layout->getFrameRect(kItemTitle).toRect());
    btn_Youtube->setBgState(1);
    redisplayAccount(1);
}

void DialogSNS::changeLayout() {
    view_bg->setFrame(layout->getFrameRect(kItemBackground));
    text_SNSSettings->setFrame(layout->getFrameRect(kItemTitle));
    text_Title1->setFrame(layout->getFrameRect(kItemHeading1));
    text_Title2->setFrame(layout->getFrameRect(kItemHeading2));
    btn_Facebook->setFrame(layout->getFrameRect(kItemTabFacebook));
    btn_Youtube->setFrame(layout->getFrameRect(kItemTabYoutube));
    btn_GooglePhoto->setFrame(layout->getFrameRect(kItemTabGooglePhoto));
    for (int slot = 0; slot < kSlots; ++slot) {
        btn_default[slot]->setFrame(layout->getFrameRect(kItemDefault + slot));
        edit_Nickname[slot]->setGeometry(
            kit::MyLayout::toWidgetRect(layout->getFrameRect(kItemNickname + slot)));
        btn_Login[slot]->setFrame(layout->getFrameRect(kItemLogin + 2 * slot));
        btn_Logout[slot]->setFrame(layout->getFrameRect(kItemLogout + 2 * slot));
    }
    btn_OK->setFrame(layout->getFrameRect(kItemOK));
    btn_cancel->setFrame(layout->getFrameRect(kItemCancel));
    view_bg->update();
}

// Blocks until saveAndEnd stops the modal run, and returns the code given there: 1 after OK, 0
// after Cancel.
int DialogSNS::runModal() {
    const int code = panel_->runModal();
    panel_->hide();
    return code;
}

// Registers a factory with SNSController, so the controller can open this dialog without depending
// on its class. The rectangle arrives as x, y, width and height; the dialog lives on the stack for
// one modal run and its code is the factory's result.
void DialogSNS::installAsSettingsDialog() {
    SNSController::setSettingsDialogFactory([](int64_t product, const SNSController::Rect& r) {
        DialogSNS dialog(product, QRectF(r[0], r[1], r[2], r[3]));
        return static_cast<int64_t>(dialog.runModal());
    });
}

void DialogSNS::setWindowPosition(const QPointF& origin) {
    panel_->setFrame(QRectF(origin, QSizeF(panel_->size())));
}

// Nicknames are read for the service passed in, but changeLoginLogout works on SNSType, so the two
// must agree when this is called. setTab therefore assigns SNSType first. The slots run in
// ascending order, which editEnableCheck relies on, since a pass for one slot may also set the
// field of the next.
void DialogSNS::redisplayAccount(int64_t service) {
    for (int slot = 0; slot < kSlots; ++slot) {
        edit_Nickname[slot]->setText(
            QString::fromStdString(account.getNickNameIndex(service, slot).value_or("")));
        changeLoginLogout(slot);
    }
}

void DialogSNS::changeLoginLogout(int slot) {
    const bool named = !account.getNickNameIndex(SNSType, slot).value_or("").empty();
    const bool signedIn = account.isLoginIndex(SNSType, slot);
    // A slot that is signed in but has no nickname keeps its buttons as they are: if the user
    // erases the name of a signed-in account, Logout stays on show. In the other cases a signed-in
    // slot shows Logout, and a signed-out one shows Login, enabled only once a nickname is
    // entered.
    if (named || !signedIn) {
        const bool showLogin = !signedIn;
        btn_Login[slot]->setVisible(showLogin);
        btn_Login[slot]->setEnabled(showLogin && named);
        btn_Logout[slot]->setVisible(!showLogin);
        btn_Logout[slot]->setEnabled(!showLogin);
    }
    editEnableCheck(slot);
    displayDefault();
}

void DialogSNS::setFieldEnabled(int slot, bool on) {
    kit::MyTextField* field = edit_Nickname[slot];
    // A closed field is made read-only rather than disabled, so the palette has to show the
    // difference: its background takes the application's disabled text colour.
    field->setReadOnly(!on);
    QPalette p = field->palette();
    const QPalette app = QApplication::palette();
    p.setColor(QPalette::Base,
               on ? app.color(QPalette::Base) : app.color(QPalette::Disabled, QPalette::Text));
    field->setPalette(p);
}

// Red marks a nickname whose sign-in has been started. It returns to black when the sign-in
// succeeds or Logout is clicked, so it stays red after a failed attempt.
void DialogSNS::setNicknameColour(int slot, bool red) {
    QPalette p = edit_Nickname[slot]->palette();
    p.setColor(QPalette::Text, red ? QColor(Qt::red) : QColor(Qt::black));
    edit_Nickname[slot]->setPalette(p);
}

// Lets the slots be filled from the top without gaps: a field after the first opens once the one
// before it is named. With slots 0 and 1 named and nobody signed in, a full redraw opens fields 0
// to 2 and closes the rest. Slot 0 and the last slot have their own branches because k - 1 or k +
// 1 would fall outside the slots.
void DialogSNS::editEnableCheck(int k) {
    auto named = [this](int slot) {
        return !account.getNickNameIndex(SNSType, slot).value_or("").empty();
    };
    auto signedIn = [this](int slot) { return account.isLoginIndex(SNSType, slot); };
    if (k == 0) {
        setFieldEnabled(0, true);
        if (signedIn(0)) {
            setFieldEnabled(1, true);
        }
    } else if (k == kSlots - 1) {
        setFieldEnabled(k, named(k - 1));
    } else if (named(k)) {
        setFieldEnabled(k, true);
        // Opens the next field at once, so a single edit is enough to continue there without a
        // redraw of all slots.
        if (!named(k + 1)) {
            setFieldEnabled(k + 1, true);
        }
    } else if (!named(k - 1)) {
        setFieldEnabled(k, false);
    } else {
        setFieldEnabled(k, true);
        // The nickname was just emptied, so the next field closes again, unless it already holds a
        // name or this slot is still signed in.
        if (!named(k + 1) && !signedIn(k)) {
            setFieldEnabled(k + 1, false);
        }
    }
}

// Only signed-in slots show a default button, and a flag on a signed-out slot is passed over. If
// slots 1 and 3 are signed in, slot 3 is marked when it alone has the flag, and slot 1 when
// neither has it.
void DialogSNS::displayDefault() {
    int shownDefault = -1;
    int firstSignedIn = -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        btn_default[slot]->hide();
        btn_default[slot]->setBgState(0);
        if (account.isLoginIndex(SNSType, slot)) {
            btn_default[slot]->show();
            firstSignedIn = firstSignedIn < 0 ? slot : firstSignedIn;
            if (shownDefault < 0 && account.getDefaultIndex(SNSType, slot)) {
                shownDefault = slot;
            }
        }
    }
    // With no flag set the first signed-in slot shows as default, on screen only.
    const int mark = shownDefault >= 0 ? shownDefault : firstSignedIn;
    // With nobody signed in, mark is still -1 and no button is touched.
    if (mark >= 0) {
        btn_default[mark]->setBgState(1);
    }
    // Has to follow the button changes: changeLoginLogout may just have enabled Login or Logout,
    // and this locks them again while a request runs.
    applyBusy();
}

// Cancel is left out of the lock on purpose of the flow: dialogCancel can end a running request by
// dropping it, whereas OK has to wait for the answer.
void DialogSNS::applyBusy() {
    if (!busy_) {
        btn_OK->setEnabled(true);
        return;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        btn_Login[slot]->setEnabled(false);
        btn_Logout[slot]->setEnabled(false);
        btn_default[slot]->setEnabled(false);
    }
    btn_OK->setEnabled(false);
}

void DialogSNS::setTab(int64_t service) {
    btn_Youtube->setBgState(0);
    const std::array<kit::MyCheckBtn*, 3> tabs = {btn_Facebook, btn_Youtube, btn_GooglePhoto};
    // Guards the array index. A number outside 0 to 2 leaves SNSType unchanged, and the current
    // service is drawn again.
    if (service >= 0 && service < 3) {
        tabs[static_cast<size_t>(service)]->setBgState(1);
        SNSType = service;
    }
    redisplayAccount(SNSType);
    view_bg->update();
}

void DialogSNS::onBtnDefault(int slot) {
    if (busy_) {
        return;
    }
    // Changes the working copy only, so Cancel can still put the earlier flag back.
    account.setDefaultIndexFlag(SNSType, slot, true);
    displayDefault();
}

void DialogSNS::editNickName(int slot) {
    account.setNickNameIndexNickname(SNSType, slot, edit_Nickname[slot]->text().toStdString());
    changeLoginLogout(slot);
}

void DialogSNS::onBtnLogin(int slot) {
    if (busy_) {
        return;  // one request at a time
    }
    SNSIndex = slot;
    setNicknameColour(slot, true);
    startRequest(true);
}

void DialogSNS::onBtnLogout(int slot) {
    if (busy_) {
        return;
    }
    SNSIndex = slot;
    setNicknameColour(slot, false);
    // Without a token there is no sign-in to end, so no request is started and the slot keeps its
    // nickname.
    if (account.getTokenIndex(SNSType, slot).value_or("").empty()) {
        return;
    }
    startRequest(false);
}

void DialogSNS::startRequest(bool signIn) {
    if (SNSType != 0 && SNSType != 1) {
        return;  // no layer serves the photo library
    }
    dropRequest();
    // request_ is the owning reference; the layers get weak ones. Resetting it in dropRequest is
    // therefore enough to cut off a late answer, and the new number lets the finish functions tell
    // this request from earlier ones.
    request_ = std::make_shared<Request>(this, ++requestID_);
    const std::optional<std::string> token = account.getTokenIndex(SNSType, SNSIndex);
    const std::optional<double> expiry = account.getExpiryIndex(SNSType, SNSIndex);
    const std::optional<std::string> permissions = account.getPermissionsIndex(SNSType, SNSIndex);
    // Picks one of three calls: sign out, sign in with the stored token, or, when the slot has no
    // token, an interactive sign-in that needs nothing but the delegate and the app number.
    const bool interactive = token.value_or("").empty();
    if (SNSType == 0) {
        std::weak_ptr<NEBIQFBDelegate> d = request_;
        fb = !signIn ? NEBIQFB::logOutWithTokenExpiryPermissionsDelegateApp(
                           token, expiry, permissions, d, kFacebookApp)
             : interactive ? NEBIQFB::logInApp(d, kFacebookApp)
                           : NEBIQFB::logInWithTokenExpiryPermissionsDelegateApp(
                                 token, expiry, permissions, d, kFacebookApp);
    } else {
        std::weak_ptr<NEBIQYTDelegate> d = request_;
        yt = !signIn       ? NEBIQYT::logOutWithTokenDelegateApp(token, d, kYoutubeApp)
             : interactive ? NEBIQYT::LogInApp(d, kYoutubeApp)
                           : NEBIQYT::logInWithTokenDelegateApp(token, d, kYoutubeApp);
    }
    busy_ = true;
    // Redraws with busy_ already set, so applyBusy locks the buttons at the end of each slot's
    // pass.
    redisplayAccount(SNSType);
}

void DialogSNS::dropRequest() {
    // The layers' destructors cancel what runs; nothing of it arrives afterwards.
    fb.reset();
    yt.reset();
    request_.reset();
    // requestID_ keeps its value here, so it is this flag that turns away an answer to the dropped
    // request until a new one starts.
    busy_ = false;
}

void DialogSNS::finishSignIn(uint64_t id, const NEBIQFBResult& result) {
    // The two tests cover different cases. If request 4 was dropped, its number still matches but
    // busy_ is false; once request 5 runs, busy_ is true but 4 no longer matches.
    if (id != requestID_ || !busy_) {
        return;  // a stale answer
    }
    busy_ = false;
    // Success needs a token as well as the result flag; an answer without one is reported as a
    // failure and leaves both copies unchanged.
    if (result.result && !result.token.empty()) {
        // The credentials of this request's own result, not of whatever signed in last.
        account.setTokenIndexToken(SNSType, SNSIndex, result.token);
        account.setExpiryIndexExpiry(SNSType, SNSIndex, result.expiry);
        account.setPermissionsIndexPermissions(SNSType, SNSIndex, result.permissions);
        // The nickname goes into the baseline along with the credentials, because Cancel copies
        // nicknames back from there. Without this, cancelling after a sign-in would leave the new
        // token under the old or empty name.
        accountOriginal.setNickNameIndexNickname(
            SNSType, SNSIndex, account.getDataAtIndex(SNSType, SNSIndex)->nickname);
        accountOriginal.setTokenIndexToken(SNSType, SNSIndex, result.token);
        accountOriginal.setExpiryIndexExpiry(SNSType, SNSIndex, result.expiry);
        accountOriginal.setPermissionsIndexPermissions(SNSType, SNSIndex, result.permissions);
        setNicknameColour(static_cast<int>(SNSIndex), false);
    } else {
        warn_(QString::fromStdString(result.error.value_or("sign-in failed")));
    }
    redisplayAccount(SNSType);
}

void DialogSNS::finishSignOut(uint64_t id, const NEBIQFBResult& result) {
    if (id != requestID_ || !busy_) {
        return;
    }
    busy_ = false;
    if (result.result) {
        // Clearing both copies keeps Cancel from bringing back the nickname of an account that has
        // just been signed out.
        for (SNSAccountData* copy : {&account, &accountOriginal}) {
            copy->setNickNameIndexNickname(SNSType, SNSIndex, "");
            copy->setTokenIndexToken(SNSType, SNSIndex, "");
            copy->setPermissionsIndexPermissions(SNSType, SNSIndex, "");
            copy->setExpiryIndexExpiry(SNSType, SNSIndex, std::nullopt);
        }
        edit_Nickname[SNSIndex]->clear();
    } else {
        warn_(QString::fromStdString(result.error.value_or("sign-out failed")));
    }
    // Closes the gap before the redraw, since the fields are filled by slot number.
    compactBoth();
    redisplayAccount(SNSType);
}

// Moves the used slots of every service to the front, keeping their order. A slot counts as used
// if account has a nickname or a token there. With slots 0 and 2 used, order is {0, 2}: old slot 2
// becomes slot 1 and the rest become empty entries.
void DialogSNS::compactBoth() {
    for (int service = 0; service < SNSAccountData::kServiceCount; ++service) {
        std::vector<int> order;
        for (int slot = 0; slot < kSlots; ++slot) {
            const SNSAccountDetail* d = account.getDataAtIndex(service, slot);
            if (d != nullptr && (!d->nickname.empty() || !d->accessToken.empty())) {
                order.push_back(slot);
            }
        }
        // The order taken from account is applied to both copies, even where their contents
        // differ; otherwise Cancel would restore names and flags to the wrong slots.
        for (SNSAccountData* copy : {&account, &accountOriginal}) {
            std::vector<SNSAccountDetail> moved;
            for (int from : order) {
                moved.push_back(*copy->getDataAtIndex(service, from));
            }
            while (moved.size() < static_cast<size_t>(kSlots)) {
                moved.emplace_back();
            }
            for (int slot = 0; slot < kSlots; ++slot) {
                // The entry carries its own slot number, which has to be rewritten after the move.
                moved[slot].index = slot;
                *copy->getDataAtIndex(service, slot) = moved[slot];
            }
        }
    }
}

void DialogSNS::dialogOK() {
    if (busy_) {
        return;
    }
    for (int service = 0; service < SNSAccountData::kServiceCount; ++service) {
        for (int slot = 0; slot < kSlots; ++slot) {
            SNSAccountDetail* d = account.getDataAtIndex(service, slot);
            if (d == nullptr) {
                continue;
            }
            // Only signed-in slots keep a name: one typed without signing in is discarded. A
            // signed-in slot whose name was erased gets back the baseline one, so if "Work" was
            // deleted from the field, OK stores "Work" again.
            if (d->accessToken.empty()) {
                d->nickname.clear();
            } else if (d->nickname.empty()) {
                d->nickname = accountOriginal.getDataAtIndex(service, slot)->nickname;
            }
        }
    }
    saveAndEnd(1);
}

void DialogSNS::dialogCancel() {
    // Comes first, so that no answer can change the accounts while they are being restored and
    // saved.
    dropRequest();
    for (int service = 0; service < SNSAccountData::kServiceCount; ++service) {
        for (int slot = 0; slot < kSlots; ++slot) {
            SNSAccountDetail* d = account.getDataAtIndex(service, slot);
            const SNSAccountDetail* saved = accountOriginal.getDataAtIndex(service, slot);
            if (d != nullptr && saved != nullptr) {
                // Only the flag and the nickname go back. Tokens, expiry and permissions stay, so
                // a sign-in or sign-out completed in this dialog is saved even after Cancel.
                d->defaultFlag = saved->defaultFlag;
                d->nickname = saved->nickname;
            }
        }
    }
    saveAndEnd(0);
}

void DialogSNS::saveAndEnd(int code) {
    const bool stored = account.saveSNSAccountSettings();
    // A failed save is reported but does not keep the dialog open. The warning comes before the
    // modal run is stopped, while its parent panel is still on screen.
    if (!stored) {
        warn_(QString::fromUtf8(kNotAllStored));
    }
    panel_->stopModalWithCode(code);  // the modal run hides the panel itself
}

}  // namespace output
