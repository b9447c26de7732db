// The account store when the session bus leads nowhere: a legacy token must stay where it is,
// be used, and survive every save. Its own program, so no earlier case has reached the bus.
#include <cstdlib>

#include <gtest/gtest.h>

#include "SnsTestSupport.h"
#include "output/sns/SNSAccountData.h"
#include "output/sns/SNSCredentialStore.h"
#include "platform/UserDefaults.h"

using platform::UserDefaults;
using platform::Value;

namespace {

// Runs the account store with a token in its settings tree and a session bus address at which
// nothing listens. SetUp puts the account in slot 1 of a defaults file, and each case opens that
// file again through its own UserDefaults.
class SNSNoSecretServiceTest : public ::testing::Test {
protected:
    // The address is set once, ahead of the first SetUp, because a bus connection opened earlier
    // would already have used the real one.
    static void SetUpTestSuite() {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zss-no-bus", 1);
    }
    void SetUp() override {
        UserDefaults d(file());
        SNSAccountData::createSNSAccountSettings(d);
        // The tree is fetched, edited and set back as a whole. Going round SNSAccountData is what
        // leaves the token as plain text in the defaults file.
        Value tree = d.get(SNSAccountData::kSettingsKey);
        platform::Dictionary& slots = *(*tree.dictionary())["SNS_youtube"].dictionary();
        slots["1"].dictionary()->set("SNS_token", kToken);
        slots["1"].dictionary()->set("SNS_NickName", "heidi");
        ASSERT_TRUE(d.set(SNSAccountData::kSettingsKey, tree).ok());
    }
    std::filesystem::path file() const { return dir.path / "defaults.json"; }

    static constexpr const char* kToken = "legacy-nobus-token-1";
    snstest::TempDir dir;
};

TEST_F(SNSNoSecretServiceTest, LegacyTokenStaysInTheDefaultsWithOneLogLine) {
    LogCapture log;
    UserDefaults d(file());
    SNSAccountData data(d, SNSCredentialStore::system());
    data.readSNSAccountSettings();
    EXPECT_EQ(data.getTokenIndex(1, 1), kToken);
    EXPECT_NE(snstest::readFile(file()).find(kToken), std::string::npos);
    EXPECT_EQ(snstest::countLines(log, "SNSAccountData: the token of SNS_youtube/1"), 1u);
    // The log may name the account but must not contain the token itself.
    EXPECT_EQ(snstest::countLines(log, kToken), 0u);
}

TEST_F(SNSNoSecretServiceTest, ReadSaveReadKeepsAndUsesTheLegacyToken) {
    {
        UserDefaults d(file());
        SNSAccountData data(d, SNSCredentialStore::system());
        data.readSNSAccountSettings();
        // Only slot 0 is changed, yet the save covers the account in slot 1 too, and its token has
        // to come through.
        data.setNickNameIndexNickname(1, 0, "ivan");
        EXPECT_FALSE(data.saveSNSAccountSettings()) << "the save says it could not keep a token";
    }
    UserDefaults d(file());
    SNSAccountData data(d, SNSCredentialStore::system());
    data.readSNSAccountSettings();
    EXPECT_EQ(data.getTokenIndex(1, 1), kToken);
    EXPECT_EQ(data.getNickNameIndex(1, 0), "ivan");
    EXPECT_EQ(data.getNickNameIndex(1, 1), "heidi");
}

}  // namespace
