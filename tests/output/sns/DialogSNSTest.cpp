// The account settings dialog over the fake services and an in-memory credential store: field
// enabling, sign-in and sign-out, compaction of both copies, one request at a time, failures
// shown, placement, and OK and Cancel as a modal run ends them.
#include "output/sns/DialogSNS.h"

#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "BrowserStandIn.h"
#include "SnsQtSupport.h"
#include "SnsTestSupport.h"
#include "kit/MainQueueQtExecutor.h"
#include "output/sns/SNSController.h"
#include "output/sns/SNSDesktopBrowser.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "snsfake/SNSFake.h"

namespace {

using output::DialogSNS;

class DialogSNSTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.running());
        auto& d = platform::UserDefaults::standard();
        (void)d.remove(SNSAccountData::kSettingsKey);
        ASSERT_TRUE(d.set("SNS_YT_AuthURL", fake.baseURL() + "/auth").ok());
        ASSERT_TRUE(d.set("SNS_YT_TokenURL", fake.baseURL() + "/token").ok());
        ASSERT_TRUE(d.set("SNS_YT_RevokeURL", fake.baseURL() + "/revoke").ok());
        ASSERT_TRUE(d.set("SNS_YT_ClientID", "dialog-client").ok());
        ASSERT_TRUE(d.set("SNS_SignInTimeoutMs", 10000).ok());
        SNSCredentialStore::replaceSystemForTesting(tokens);
    }
    void TearDown() override { SNSCredentialStore::replaceSystemForTesting(nullptr); }

    // Signed-in YouTube accounts in slots 0.. with these nicknames ("" leaves a slot free).
    void storeAccounts(const std::vector<std::string>& nicknames) {
        (void)platform::UserDefaults::standard().remove(SNSAccountData::kSettingsKey);
        // Settings and token store are cleared together: nicknames live in one and tokens in the
        // other, and a leftover of either would mix with the new accounts.
        tokens->entries.clear();
        SNSAccountData data;
        data.readSNSAccountSettings();
        for (size_t slot = 0; slot < nicknames.size(); ++slot) {
            if (nicknames[slot].empty()) {
                data.setNickNameIndexNickname(1, static_cast<int64_t>(slot), "");  // as after OK
                continue;
            }
            // "ann" gets the token "1//ann", so a test can tell from the token alone whose account
            // a slot holds.
            const std::string token = "1//" + nicknames[slot];
            data.setNickNameIndexNickname(1, static_cast<int64_t>(slot), nicknames[slot]);
            data.setTokenIndexToken(1, static_cast<int64_t>(slot), token);
            // The fake has to know the token too, since signing the account out sends it there to
            // be revoked.
            fake.addRefreshToken(token);
        }
        ASSERT_TRUE(data.saveSNSAccountSettings());
    }
    std::unique_ptr<DialogSNS> open() {
        auto d = std::make_unique<DialogSNS>(3, QRectF(100, 100, 800, 600));
        // Collects warnings in a list for the test to read. The hook refers to the fixture, so the
        // dialog must not outlive the test.
        d->setWarnForTesting([this](const QString& m) { warnings.push_back(m.toStdString()); });
        return d;
    }
    static std::string nickname(DialogSNS& d, int slot) {
        // "?" marks a slot with no value at all, which a comparison with a blank nickname would
        // then catch.
        return d.workingCopy().getNickNameIndex(1, slot).value_or("?");
    }
    static bool editable(DialogSNS& d, int slot) { return !d.edit_Nickname[slot]->isReadOnly(); }
    // Reads the saved accounts afresh, independent of the working and saved copies a dialog holds.
    SNSAccountData stored() {
        SNSAccountData data;
        data.readSNSAccountSettings();
        return data;
    }

    SNSFake fake;
    BrowserStandIn browser;
    std::shared_ptr<snstest::MemoryCredentialStore> tokens =
        std::make_shared<snstest::MemoryCredentialStore>();
    std::vector<std::string> warnings;
};

TEST_F(DialogSNSTest, NicknameFieldsFillFromTheTop) {
    auto d = open();
    EXPECT_TRUE(editable(*d, 0));
    for (int slot = 1; slot < 5; ++slot) {
        EXPECT_FALSE(editable(*d, slot)) << slot;
        EXPECT_FALSE(d->btn_Login[slot]->isEnabled()) << slot;
        EXPECT_TRUE(d->btn_default[slot]->isHidden());
    }
    QTest::keyClicks(d->edit_Nickname[0], "alice");
    EXPECT_EQ(nickname(*d, 0), "alice");
    EXPECT_TRUE(d->btn_Login[0]->isEnabled());
    EXPECT_FALSE(editable(*d, 1)) << "slot 1 waits until slot 0 is signed in";

    // Only slot 0 is signed in now, yet slot 2 follows what is typed in slot 1, opening with the
    // name and closing again once it is erased.
    storeAccounts({"bob"});
    auto e = open();
    EXPECT_TRUE(editable(*e, 1));
    QTest::keyClicks(e->edit_Nickname[1], "carl");
    EXPECT_TRUE(editable(*e, 2)) << "typing into slot 1 opens slot 2 at once";
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(e->edit_Nickname[1], Qt::Key_Backspace);
    }
    EXPECT_EQ(nickname(*e, 1), "");
    EXPECT_FALSE(editable(*e, 2));
}

TEST_F(DialogSNSTest, InteractiveSignInStoresTheRequestsOwnCredentials) {
    auto d = open();
    QTest::keyClicks(d->edit_Nickname[0], "dana");
    d->btn_Login[0]->click();
    // The click only starts the request. The answer comes through the event loop, so the test has
    // to pump until the dialog is no longer busy.
    EXPECT_TRUE(d->isBusy());
    EXPECT_FALSE(d->btn_OK->isEnabled());
    ASSERT_TRUE(snstest::pumpUntil([&] { return !d->isBusy(); }));
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    EXPECT_EQ(d->workingCopy().getTokenIndex(1, 0), fake.lastRefreshToken());
    // The saved copy has the new account before OK is pressed, so a sign-in the service has
    // already granted does not depend on how the dialog ends.
    EXPECT_EQ(d->savedCopy().getTokenIndex(1, 0), fake.lastRefreshToken());
    EXPECT_EQ(d->savedCopy().getNickNameIndex(1, 0), "dana");
    EXPECT_FALSE(d->btn_Logout[0]->isHidden());
    EXPECT_TRUE(d->btn_Login[0]->isHidden());
    EXPECT_EQ(d->btn_default[0]->getBgState(), 1) << "the only signed-in slot shows as default";
    EXPECT_TRUE(editable(*d, 1));

    QTimer::singleShot(0, d.get(), [&] { d->btn_OK->click(); });
    EXPECT_EQ(d->runModal(), 1);
    EXPECT_EQ(stored().getNickNameIndex(1, 0), "dana");
    EXPECT_EQ(tokens->entries["SNS_youtube/0"], fake.lastRefreshToken());
    // The token belongs in the credential store alone; the settings file must not contain it.
    EXPECT_EQ(
        snstest::readFile(platform::UserDefaults::standard().path()).find(fake.lastRefreshToken()),
        std::string::npos);
}

TEST_F(DialogSNSTest, SignOutCompactsBothCopiesAlikeThroughCancelAndOK) {
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        storeAccounts({"ann", "ben", "cat"});
        auto d = open();
        // Slot 1 is ben. Once he is signed out, cat moves up from slot 2 with nickname and token
        // together, leaving slot 2 free.
        d->btn_Logout[1]->click();
        ASSERT_TRUE(snstest::pumpUntil([&] { return !d->isBusy(); }));
        EXPECT_EQ(nickname(*d, 0), "ann");
        EXPECT_EQ(nickname(*d, 1), "cat");
        EXPECT_EQ(d->workingCopy().getTokenIndex(1, 1), "1//cat");
        EXPECT_EQ(nickname(*d, 2), "");
        // Both endings must store the same result, because the sign-out has already happened at
        // the service and Cancel can't undo it.
        QTimer::singleShot(0, d.get(), [&] { (ok ? d->btn_OK : d->btn_cancel)->click(); });
        EXPECT_EQ(d->runModal(), ok ? 1 : 0);
        SNSAccountData after = stored();
        EXPECT_EQ(after.getNickNameIndex(1, 1), "cat");
        EXPECT_EQ(after.getTokenIndex(1, 1), "1//cat");
        EXPECT_FALSE(after.isLoginIndex(1, 2));
    }
}

TEST_F(DialogSNSTest, TypedNicknamesDoNotShiftTokensToOtherAccounts) {
    // Working [A signed in, "B" typed, C signed in], saved [A, -, C]; A signs out.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        storeAccounts({"A", "", "C"});
        auto d = open();
        // B exists only in the working copy, so the two copies differ in slot 1 when A is removed
        // and each has to close its own gap. Moving tokens by the other copy's positions would
        // pair C's token with the wrong name.
        QTest::keyClicks(d->edit_Nickname[1], "B");
        d->btn_Logout[0]->click();
        ASSERT_TRUE(snstest::pumpUntil([&] { return !d->isBusy(); }));
        QTimer::singleShot(0, d.get(), [&] { (ok ? d->btn_OK : d->btn_cancel)->click(); });
        d->runModal();
        SNSAccountData after = stored();
        // Which slot C ends in is left open: the loop finds the one signed-in slot and fails if
        // there is a second.
        int c = -1;
        for (int slot = 0; slot < 5; ++slot) {
            if (after.isLoginIndex(1, slot)) {
                EXPECT_EQ(c, -1) << "one account left";
                c = slot;
            }
        }
        ASSERT_GE(c, 0);
        EXPECT_EQ(after.getNickNameIndex(1, c), "C");
        EXPECT_EQ(after.getTokenIndex(1, c), "1//C");
        EXPECT_EQ(after.getIndexFromNickNameNickname(1, "B"), -1) << "never signed in";
    }
}

TEST_F(DialogSNSTest, ASignOutOfADeadTokenFreesTheSlotAndOtherFailuresKeepIt) {
    ASSERT_TRUE(platform::UserDefaults::standard().set("SNS_TimeScale", 0.001).ok());
    const struct {
        const char* name;
        bool revokeFails;
        bool freed;
    } kCases[] = {
        {"token revoked elsewhere", false, true},
        {"service failing", true, false},
    };
    // A token already revoked counts as signed out and frees the slot without a warning. A failing
    // service proves nothing about the token, so the account stays and the error is shown.
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        warnings.clear();
        storeAccounts({"ivy"});
        if (!k.revokeFails) {
            // Signed out by a dialog that was never saved, as on another machine: the stored
            // token is dead.
            auto other = open();
            other->btn_Logout[0]->click();
            ASSERT_TRUE(snstest::pumpUntil([&] { return !other->isBusy(); }));
            ASSERT_TRUE(stored().isLoginIndex(1, 0));
        }
        SNSFake::Faults faults;
        faults.revokeFails = k.revokeFails;
        fake.setFaults(faults);
        auto d = open();
        ASSERT_FALSE(d->btn_Logout[0]->isHidden());
        d->btn_Logout[0]->click();
        ASSERT_TRUE(snstest::pumpUntil([&] { return !d->isBusy(); }));
        // Faults stay on until the sign-out has finished, then are lifted so they can't reach the
        // next case.
        fake.setFaults({});
        EXPECT_EQ(d->workingCopy().isLoginIndex(1, 0), !k.freed);
        EXPECT_EQ(nickname(*d, 0), k.freed ? "" : "ivy");
        EXPECT_EQ(d->btn_Login[0]->isHidden(), !k.freed) << "a freed slot offers sign-in again";
        if (k.freed) {
            EXPECT_TRUE(warnings.empty()) << warnings[0];
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], "HTTP 500: internal_failure: Backend Error");
        }
    }
}

TEST_F(DialogSNSTest, OneRequestAtATimeAndCancelAbortsIt) {
    // With no answer to the approval the sign-in stays open, which holds the dialog busy for the
    // calls below.
    fake.setApproval(SNSFake::Approval::Silent);
    auto d = open();
    QTest::keyClicks(d->edit_Nickname[0], "eve");
    d->btn_Login[0]->click();
    ASSERT_TRUE(snstest::pumpUntil([&] { return browser.opened.load() == 1; }));
    // Called directly rather than through buttons that may be disabled: each method has to hold
    // back by itself while a request is running.
    d->onBtnLogin(0);
    d->onBtnDefault(0);
    d->dialogOK();
    EXPECT_TRUE(d->isBusy());
    EXPECT_EQ(browser.opened.load(), 1) << "no second sign-in page";
    // Cancel has to end both the pending request and the modal run; the account never got a token,
    // so no login is stored.
    QTimer::singleShot(0, d.get(), [&] { d->btn_cancel->click(); });
    EXPECT_EQ(d->runModal(), 0);
    EXPECT_FALSE(d->isBusy());
    EXPECT_FALSE(stored().isLoginIndex(1, 0));
}

TEST_F(DialogSNSTest, AFailedSignInShowsTheLayersText) {
    const struct {
        const char* name;
        const char* clientID;
        SNSFake::Approval approval;
        const char* warning;
    } kCases[] = {
        {"not configured", "", SNSFake::Approval::Approve, "upload service not configured"},
        {"refused", "dialog-client", SNSFake::Approval::Deny, "sign-in was denied"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        warnings.clear();
        ASSERT_TRUE(platform::UserDefaults::standard().set("SNS_YT_ClientID", k.clientID).ok());
        fake.setApproval(k.approval);
        auto d = open();
        QTest::keyClicks(d->edit_Nickname[0], "fay");
        d->btn_Login[0]->click();
        ASSERT_TRUE(snstest::pumpUntil([&] { return !d->isBusy(); }));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], k.warning);
        EXPECT_EQ(d->edit_Nickname[0]->palette().color(QPalette::Text), QColor(Qt::red));
        EXPECT_FALSE(d->workingCopy().isLoginIndex(1, 0));
        EXPECT_TRUE(d->btn_Login[0]->isEnabled()) << "the user may try again";
    }
}

TEST_F(DialogSNSTest, TheControllerOpensItAndNoTokenReachesTheLog) {
    LogCapture log;
    DialogSNS::installAsSettingsDialog();
    auto delegate = std::make_shared<SNSDelegate>();
    auto c = SNSController::createRectUIType(delegate, {0, 0, 800, 600}, 3);
    // displaySNSSettings() does not return until the dialog ends, so the typing and clicking is
    // queued first and runs inside its event loop, where the panel is found by object name.
    QTimer::singleShot(0, [&] {
        QWidget* panel = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "DialogSNS" && w->isVisible()) {
                panel = w;
            }
        }
        ASSERT_NE(panel, nullptr);
        auto* field = panel->findChild<kit::MyTextField*>("edit_Nickname1");
        QTest::keyClicks(field, "gus");
        panel->findChild<kit::MyButton*>("btn_Login1")->click();
        // OK is disabled during the sign-in, so a repeating timer tries until it is enabled. The
        // panel owns the timer, which therefore can't fire after the panel is destroyed.
        QTimer* ok = new QTimer(panel);
        QObject::connect(ok, &QTimer::timeout, panel, [panel, ok] {
            auto* button = panel->findChild<kit::MyButton*>("btn_OK");
            if (button->isEnabled()) {
                ok->stop();
                button->click();
            }
        });
        ok->start(10);
    });
    EXPECT_EQ(c->displaySNSSettings(), 1);
    EXPECT_EQ(c->getSNSAccountList().getNickNameIndex(1, 0), "gus") << "read again after OK";
    EXPECT_TRUE(c->getSNSAccountList().isLoginIndex(1, 0));
    EXPECT_EQ(log.all().find(fake.lastRefreshToken()), std::string::npos);
    // The factory is set for the class, not for one controller, so it is taken out again for the
    // tests that follow.
    SNSController::setSettingsDialogFactory(nullptr);
}

// The service revoked the account's grant during an upload's sign-in: the dialog offers to
// sign that account in again at once, under its name.
TEST_F(DialogSNSTest, ARevokedAccountOffersSignInAgain) {
    // Keeps the sign-in result, which arrives later through the delegate.
    struct SignIn : SNSDelegate {
        void mySNSResultLogIn(SNSController&, const SNSResult& r) override { result = r; }
        std::optional<SNSResult> result;
    };
    storeAccounts({"ivy", "jay"});
    SNSFake::Faults faults;
    faults.invalidGrant = true;
    fake.setFaults(faults);
    auto delegate = std::make_shared<SignIn>();
    auto c = SNSController::createRectUIType(delegate, {0, 0, 800, 600}, 3);
    c->loginSns("ivy", 1);
    ASSERT_TRUE(snstest::pumpUntil([&] { return delegate->result.has_value(); }));
    fake.setFaults({});
    EXPECT_FALSE(delegate->result->result);
    // Opened only after the failed sign-in, so it shows what that left in the stored accounts:
    // ivy's name without a login, jay untouched.
    auto d = open();
    EXPECT_EQ(nickname(*d, 0), "ivy");
    EXPECT_FALSE(d->btn_Login[0]->isHidden());
    EXPECT_TRUE(d->btn_Login[0]->isEnabled());
    EXPECT_TRUE(d->btn_Logout[0]->isHidden());
    EXPECT_FALSE(d->btn_Logout[1]->isHidden()) << "the other account stays signed in";
}

TEST_F(DialogSNSTest, DefaultMarksFollowTheirSlots) {
    storeAccounts({"gil", "hal"});
    auto d = open();
    EXPECT_EQ(d->btn_default[0]->getBgState(), 1) << "no flag: the first shows";
    EXPECT_EQ(d->btn_default[1]->getBgState(), 0);
    EXPECT_TRUE(d->btn_default[2]->isHidden());
    d->btn_default[1]->click();
    EXPECT_TRUE(d->workingCopy().getDefaultIndex(1, 1));
    EXPECT_EQ(d->btn_default[0]->getBgState(), 0);
    EXPECT_EQ(d->btn_default[1]->getBgState(), 1);
    // Slot 1 carries the flag and goes away with it. Slot 0 then shows as default without being
    // flagged, as in the beginning: the mark is a fallback of the display, not stored data.
    d->btn_Logout[1]->click();
    ASSERT_TRUE(snstest::pumpUntil([&] { return !d->isBusy(); }));
    EXPECT_FALSE(d->workingCopy().getDefaultIndex(1, 0)) << "the flag left with its slot";
    EXPECT_EQ(d->btn_default[0]->getBgState(), 1);
}

TEST_F(DialogSNSTest, AnOwnerNearTheCornerPutsTheDialogAtZero) {
    // Centring on this owner would give a negative corner: its middle is at -250, -150 and the
    // dialog measures 425 by 363. Both coordinates are held at 0.
    DialogSNS d(3, QRectF(-300, -200, 100, 100));
    EXPECT_EQ(d.panel()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(d.panel()->geometry().size(), QSize(425, 363));
    // 100 + (825 - 425) / 2 and 100 + (763 - 363) / 2 both come to 300.
    DialogSNS centred(3, QRectF(100, 100, 825, 763));
    EXPECT_EQ(centred.panel()->geometry().topLeft(), QPoint(300, 300));
}

}  // namespace
