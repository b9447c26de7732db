// The account store over the desktop's real credential store (a gnome-keyring of the test
// session). Every save clears the entries of empty slots, so the steps share one case: cases
// run side by side would clear each other's entries.
#include <gtest/gtest.h>

#include "SnsTestSupport.h"
#include "output/sns/SNSAccountData.h"
#include "output/sns/SNSCredentialStore.h"
#include "platform/UserDefaults.h"
#include "platform/secret/SecureStore.h"

using platform::SecureStore;
using platform::UserDefaults;
using platform::Value;

namespace {

// Holds one temporary defaults file and the list of keyring accounts the steps touch. A step calls
// uses() before it writes, then opens UserDefaults and SNSAccountData over file() as often as it
// needs, each new pair acting as a fresh program start. The keyring entries live outside the
// temporary folder, so TearDown has to remove the listed ones.
class SNSKeyringTest : public ::testing::Test {
public:
    void TearDown() override {
        // GoogleTest runs this after a failed assertion too. An account may already be gone, as
        // SNS_googlephoto/4 is after the last step, so the result is dropped.
        for (const std::string& a : accounts_) {
            (void)SecureStore::remove(SNSCredentialStore::kService, a);
        }
    }
    void uses(const std::string& account) { accounts_.push_back(account); }
    void writeLegacyTree(int service, int slot, const std::string& token) {
        UserDefaults d(file());
        // The default tree has to come first: the slot's dictionary is dereferenced below without
        // a check.
        SNSAccountData::createSNSAccountSettings(d);
        Value tree = d.get(SNSAccountData::kSettingsKey);
        platform::Dictionary& slots =
            *(*tree.dictionary())[SNSAccountData::serviceKey(service)].dictionary();
        slots[std::to_string(slot)].dictionary()->set("SNS_token", token);
        // A failure here returns from this helper only; the calling step runs on.
        ASSERT_TRUE(d.set(SNSAccountData::kSettingsKey, tree).ok());
    }
    std::filesystem::path file() const { return dir.path / "defaults.json"; }

    snstest::TempDir dir;

protected:
    std::vector<std::string> accounts_;
};

void legacyTokenMoves(SNSKeyringTest& t);
void saveLeavesNoTokenInTheFile(SNSKeyringTest& t);

TEST_F(SNSKeyringTest, TokensLiveOnlyInTheKeyring) {
    {
        SCOPED_TRACE("a legacy token moves into the keyring and leaves the defaults");
        legacyTokenMoves(*this);
    }
    {
        SCOPED_TRACE("after a save the defaults file holds no token");
        saveLeavesNoTokenInTheFile(*this);
    }
}

void legacyTokenMoves(SNSKeyringTest& t) {
    t.uses("SNS_youtube/2");
    const std::filesystem::path file = t.file();
    t.writeLegacyTree(1, 2, "legacy-refresh-keyring-2");
    {
        // The scope ends both objects before the file is read, so the checks below see what the
        // next start would find.
        UserDefaults d(file);
        SNSAccountData data(d, SNSCredentialStore::system());
        data.readSNSAccountSettings();
        EXPECT_EQ(data.getTokenIndex(1, 2), "legacy-refresh-keyring-2");
    }
    EXPECT_EQ(SecureStore::lookup("sns", "SNS_youtube/2"), "legacy-refresh-keyring-2");
    EXPECT_EQ(snstest::readFile(file).find("legacy-refresh-keyring-2"), std::string::npos);
    EXPECT_EQ(snstest::readFile(file).find("SNS_token"), std::string::npos);
    // The file no longer holds the token, so this second read can get it only from the keyring.
    UserDefaults again(file);
    SNSAccountData data(again, SNSCredentialStore::system());
    data.readSNSAccountSettings();
    EXPECT_EQ(data.getTokenIndex(1, 2), "legacy-refresh-keyring-2");
    EXPECT_TRUE(data.isLoginIndex(1, 2));
}

void saveLeavesNoTokenInTheFile(SNSKeyringTest& t) {
    const std::filesystem::path file = t.file();
    t.uses("SNS_facebook/1");
    t.uses("SNS_googlephoto/4");
    UserDefaults d(file);
    SNSAccountData data(d, SNSCredentialStore::system());
    data.readSNSAccountSettings();
    data.setNickNameIndexNickname(0, 1, "grace");
    data.setTokenIndexToken(0, 1, "EAAB-keyring-grace");
    data.setExpiryIndexExpiry(0, 1, 1.9e9);
    data.setTokenIndexToken(2, 4, "photo-keyring-4");
    ASSERT_TRUE(data.saveSNSAccountSettings());
    const std::string text = snstest::readFile(file);
    EXPECT_EQ(text.find("EAAB-keyring-grace"), std::string::npos);
    EXPECT_EQ(text.find("photo-keyring-4"), std::string::npos);
    // The nickname proves that the save reached the file; without it the two searches above would
    // also pass on an empty file.
    EXPECT_NE(text.find("grace"), std::string::npos);

    UserDefaults restarted(file);
    SNSAccountData back(restarted, SNSCredentialStore::system());
    back.readSNSAccountSettings();
    EXPECT_EQ(back.getTokenIndex(0, 1), "EAAB-keyring-grace");
    EXPECT_EQ(back.getTokenIndex(2, 4), "photo-keyring-4");

    // Saving an empty token deletes the entry: the lookup gives nullopt, not an empty string.
    back.setTokenIndexToken(2, 4, "");
    ASSERT_TRUE(back.saveSNSAccountSettings());
    EXPECT_EQ(SecureStore::lookup("sns", "SNS_googlephoto/4"), std::nullopt);
}

}  // namespace
