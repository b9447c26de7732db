// The share dialog and its upload panel over the account store: the account chosen by default,
// a photo share through Facebook, signing in through the account dialog against the fake
// service, privacy by label, a remembered account past a shorter list, and the moved rows.

#include "output/ShareDialog.h"

#include <QtTest/QTest>

#include "OutputDialogTestSupport.h"
#include "kit/KitStrings.h"
#include "output/sns/DialogSNS.h"
#include "output/sns/SNSController.h"
#include "sns/BrowserStandIn.h"
#include "snsfake/SNSFake.h"

namespace output {
namespace {

// Accounts, the credential store and the settings dialog factory are shared by the whole process,
// so they are put into a known state around each test.
class ShareDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        outputtest::clearAccounts();
        SNSCredentialStore::replaceSystemForTesting(tokens);
        DialogSNS::installAsSettingsDialog();
    }
    void TearDown() override {
        SNSCredentialStore::replaceSystemForTesting(nullptr);
        // Some tests install a factory of their own, one of which captures a local variable by
        // reference. It must be replaced before another test could call it.
        DialogSNS::installAsSettingsDialog();
    }
    // Shows the dialog without entering a modal loop, so a test can click and read at once;
    // runModal is called only where its result matters. The flag selects a photo share when true
    // and a movie share when false.
    static std::unique_ptr<ShareDialog> open(bool still, media::MyAVPlayer* player = nullptr) {
        auto d = std::make_unique<ShareDialog>(player, QRectF(100, 100, 800, 600), still);
        d->shell().show();
        return d;
    }
    static void click(QWidget* w) { outputtest::click(w); }
    static bool checked(const kit::MyCheckBtn* b) { return b->getBgState() == 1; }

    std::shared_ptr<snstest::MemoryCredentialStore> tokens =
        std::make_shared<snstest::MemoryCredentialStore>();
    outputtest::WarningAnswerer warnings;
};

TEST_F(ShareDialogTest, TheDefaultAccountOfTwoIsSelected) {
    // The first argument picks the service, 1 for the YouTube list and 0 for the Facebook list.
    // The last one is the index of the default account, here "ben".
    outputtest::storeAccounts(1, {"ann", "ben"}, 1);
    auto d = open(false);
    UploadPanel& u = d->upload();
    ASSERT_EQ(u.cmb_NickNameYT->count(), 2);
    EXPECT_EQ(u.cmb_NickNameYT->currentIndex(), 1);
    EXPECT_FALSE(u.cmb_NickNameYT->isHidden());
    EXPECT_TRUE(u.cmb_NickNameYT->isEnabled());
    // The settings button and the nickname list take turns: the button appears only while the
    // service in use has no account to offer.
    EXPECT_TRUE(u.btn_SNSSettings->isHidden());
    EXPECT_TRUE(d->shell().btn_OK->isEnabled());
    // The fourth privacy choice belongs to Facebook and is hidden for a movie going to YouTube.
    EXPECT_TRUE(u.btn_Share[3]->isHidden());
    // runModal blocks, so the click is queued beforehand and delivered by the modal loop itself.
    QTimer::singleShot(0, [&] { click(d->shell().btn_OK); });
    EXPECT_EQ(d->runModal(), 1);
    const platform::Dictionary p = d->getUploadParam();
    EXPECT_EQ(p.get("SNSIndex").toInt(), 1);
    EXPECT_EQ(p.get("SNSNickname").toString(), "ben");
    // The fallback of true makes a missing entry fail, so the dialog has to write an explicit
    // false.
    EXPECT_FALSE(p.get("SNSHasStill").toBool(true));
}

TEST_F(ShareDialogTest, APhotoIsSharedThroughItsFacebookAccount) {
    outputtest::storeAccounts(0, {"fay"});
    auto d = open(true);
    UploadPanel& u = d->upload();
    EXPECT_EQ(u.cmb_SNS->count(), 0);
    EXPECT_FALSE(u.cmb_NickNameFB->isHidden());
    EXPECT_FALSE(u.cmb_NickNameFB->isEnabled());
    EXPECT_TRUE(u.cmb_NickNameYT->isHidden());
    EXPECT_FALSE(u.btn_Share[3]->isHidden());
    EXPECT_TRUE(u.btn_Share[3]->isEnabled());
    EXPECT_EQ(u.text_Share[3]->_btnstr, kit::KitStrings::localized("STR_FB_FriendOfFriend"));
    EXPECT_EQ(u.text_Share[0]->_btnstr, kit::KitStrings::localized("STR_FB_Public"));
    EXPECT_FALSE(u.edit_YoutubeDescription->isEnabled());
    EXPECT_TRUE(u.edit_YoutubeTitle->isEnabled());
    d->dialogOk();
    const platform::Dictionary p = d->getUploadParam();
    // The upload parameters number the services differently from the account store: Facebook is 2
    // here but 0 in storeAccounts, while YouTube is 1 in both.
    EXPECT_EQ(p.get("SNSIndex").toInt(), 2);
    EXPECT_TRUE(p.get("SNSHasStill").toBool());
    EXPECT_EQ(p.get("SNSNickname").toString(), "fay");
}

TEST_F(ShareDialogTest, APhotoWithoutFacebookAccountSaysHowPhotosAreShared) {
    int opened = 0;
    // Stands in for the account dialog and only counts its openings, so the test can tell that the
    // click led to the warning instead.
    SNSController::setSettingsDialogFactory([&](int64_t, const SNSController::Rect&) {
        ++opened;
        return int64_t{0};
    });
    auto d = open(true);
    ASSERT_FALSE(d->upload().btn_SNSSettings->isHidden());
    EXPECT_FALSE(d->shell().btn_OK->isEnabled());
    click(d->upload().btn_SNSSettings);
    EXPECT_EQ(opened, 0) << "the account dialog cannot sign in a photo account";
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_EQ(warnings.messages[0],
              kit::KitStrings::localized("STR_Share_Photo_Facebook_Account").toStdString());
}

TEST_F(ShareDialogTest, SigningInThroughTheAccountDialogEnablesOk) {
    SNSFake fake;
    ASSERT_TRUE(fake.running());
    // Stands in for the user's browser during sign-in; its counter is read at the end to confirm
    // that a page really was opened.
    BrowserStandIn browser;
    auto& defaults = platform::UserDefaults::standard();
    // These settings point the sign-in at the local fake service, and they have to be in place
    // before the account dialog starts it.
    ASSERT_TRUE(defaults.set("SNS_YT_AuthURL", fake.baseURL() + "/auth").ok());
    ASSERT_TRUE(defaults.set("SNS_YT_TokenURL", fake.baseURL() + "/token").ok());
    ASSERT_TRUE(defaults.set("SNS_YT_RevokeURL", fake.baseURL() + "/revoke").ok());
    ASSERT_TRUE(defaults.set("SNS_YT_ClientID", "share-client").ok());
    ASSERT_TRUE(defaults.set("SNS_SignInTimeoutMs", 10000).ok());

    auto d = open(false);
    UploadPanel& u = d->upload();
    ASSERT_FALSE(u.btn_SNSSettings->isHidden());
    EXPECT_TRUE(u.cmb_NickNameYT->isHidden());
    EXPECT_FALSE(d->shell().btn_OK->isEnabled());

    // Plays the user in the account dialog: a nickname, Sign in, then OK once it is done.
    int step = 0;
    // The account dialog runs inside the click on the settings button, so the test body cannot act
    // on it. This timer fires within that nested loop and carries out one step at a time.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* dialog = nullptr;
        // Looked up again on each tick, because the dialog does not exist until the click. Hidden
        // windows are passed over.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "DialogSNS" && w->isVisible()) {
                dialog = w;
            }
        }
        if (dialog == nullptr) {
            return;
        }
        auto* ok = dialog->findChild<kit::MyButton*>("btn_OK");
        if (step == 0) {
            QTest::keyClicks(dialog->findChild<kit::MyTextField*>("edit_Nickname1"), "gail");
            dialog->findChild<kit::MyButton*>("btn_Login1")->click();
            // Moves on at once so that later ticks do not type the nickname again. They wait until
            // OK is enabled and the log-out button shows, which marks the sign-in as finished.
            step = 1;
        } else if (step == 1 && ok->isEnabled() &&
                   !dialog->findChild<kit::MyButton*>("btn_Logout1")->isHidden()) {
            ok->click();
            step = 2;
        }
    });
    driver.start();
    // Returns only after the account dialog has closed, so the checks below see the refreshed
    // panel.
    click(u.btn_SNSSettings);
    driver.stop();
    EXPECT_EQ(step, 2);
    EXPECT_TRUE(warnings.messages.empty());
    ASSERT_EQ(u.cmb_NickNameYT->count(), 1);
    EXPECT_EQ(u.cmb_NickNameYT->itemText(0), "gail");
    EXPECT_FALSE(u.cmb_NickNameYT->isHidden());
    EXPECT_TRUE(u.btn_SNSSettings->isHidden());
    EXPECT_TRUE(d->shell().btn_OK->isEnabled());
    EXPECT_EQ(d->getUploadParam().get("SNSNickname").toString(), "gail");
    EXPECT_GE(browser.opened.load(), 1);
}

TEST_F(ShareDialogTest, APrivacyLabelChecksItsRadioAndEachServiceKeepsItsValue) {
    outputtest::storeAccounts(1, {"ann"});
    outputtest::storeAccounts(0, {"fay"});
    auto movie = open(false);
    // Clicks the label and not the radio button, since the label must select its radio as well.
    click(movie->upload().text_Share[1]);
    EXPECT_TRUE(checked(movie->upload().btn_Share[1]));
    EXPECT_FALSE(checked(movie->upload().btn_Share[0]));
    EXPECT_EQ(movie->upload()._indexYTShare, 1);
    EXPECT_EQ(movie->upload()._indexFBShare, 0);
    EXPECT_EQ(movie->getUploadParam().get("SNSShareType").toInt(), 1);

    auto photo = open(true);
    click(photo->upload().text_Share[3]);
    EXPECT_TRUE(checked(photo->upload().btn_Share[3]));
    EXPECT_EQ(photo->upload()._indexFBShare, 3);
    EXPECT_EQ(photo->upload()._indexYTShare, 0);
    // Both services now hold a choice, 0 for YouTube and 3 for Facebook. After this call the photo
    // must still report Facebook's 3.
    photo->upload().setSNSNickNameIndex(1, 0);
    EXPECT_EQ(photo->getUploadParam().get("SNSShareType").toInt(), 3);
}

TEST_F(ShareDialogTest, ARememberedAccountPastAShorterListBecomesTheFirst) {
    outputtest::storeAccounts(1, {"ann", "ben", "cid"});
    auto d = open(false);
    UploadPanel& u = d->upload();
    u.cmb_NickNameYT->setCurrentIndex(2);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand to make the panel remember index 2.
    emit u.cmb_NickNameYT->activated(2);
    EXPECT_EQ(u._indexYTNickname, 2);
    // The replacement shortens the account list while it is "open", leaving one entry. The
    // remembered index 2 then points past the end and has to fall back to 0.
    SNSController::setSettingsDialogFactory([](int64_t, const SNSController::Rect&) {
        outputtest::storeAccounts(1, {"ann", "", ""});
        return int64_t{1};
    });
    u.onBtnSNSSettings();
    EXPECT_EQ(u.cmb_NickNameYT->count(), 1);
    EXPECT_EQ(u._indexYTNickname, 0);
    EXPECT_EQ(d->getUploadParam().get("SNSNickname").toString(), "ann");
}

TEST_F(ShareDialogTest, UploadRowsMoveUpAndOkWritesThePlayer) {
    auto d = open(false);
    // Rows move up by 227, from 484 to 257, while x and size stay as they were. The OK button on
    // the next line must land on that same rectangle.
    EXPECT_EQ(d->upload().getUploadRect(QRectF(301, 484, 100, 28)), QRectF(301, 257, 100, 28));
    EXPECT_EQ(d->shell().btn_OK->geometry(), QRect(301, 257, 100, 28));
    EXPECT_EQ(d->panel()->size(), QSize(416, 302));

    outputtest::storeAccounts(1, {"ann"});
    outputtest::PlayerWithClip source(256, 256);
    // Set before the dialog is built, because it takes its starting title and privacy choice from
    // the player.
    source.player.setOutputYoutube(1);
    source.player.setOutputYoutubeType(2);
    source.player.setOutputYoutubeTitle("old title");
    auto e = open(false, &source.player);
    EXPECT_EQ(e->upload().edit_YoutubeTitle->text(), "old title");
    EXPECT_TRUE(checked(e->upload().btn_Share[2]));
    e->upload().edit_YoutubeDescription->setText("words");
    e->dialogOk();
    // For a share the output file is the source clip itself, the very file that the save panel of
    // the simple output dialog refuses.
    EXPECT_EQ(source.player.getOutputFile(), source.path);
    EXPECT_EQ(source.player.getOutputYoutube(), 1u);
    EXPECT_EQ(source.player.getOutputYoutubeType(), 2u);
    EXPECT_EQ(source.player.getOutputYoutubeDescription(), "words");
    EXPECT_EQ(source.player.getOutputSNSNinckname(), "ann");
}

}  // namespace
}  // namespace output
