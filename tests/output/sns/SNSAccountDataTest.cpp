/*
 * Checks the account store, which has three services of five slots each and splits a slot between
 * a settings tree in a defaults file and a token in a credential store. The tests put state in
 * through the index-based setters or by writing the tree directly, then look at the accessors, the
 * saved tree and the fake token entries. A restart is played by building a new store object over
 * the same file, while the fake credential store lives on for the whole test. Tests that check
 * persistence therefore save first, then open the next store and read from that.
 */
#include "output/sns/SNSAccountData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SnsTestSupport.h"
#include "platform/UserDefaults.h"

using platform::Dictionary;
using platform::UserDefaults;
using platform::Value;

namespace {

class SNSAccountDataTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir.path / "defaults.json"; }
    UserDefaults& defaults() {
        // Built on first use, and again after readStore has moved the former object away, so a
        // test can write a tree to the file before any store exists.
        if (!defaults_) {
            defaults_ = std::make_unique<UserDefaults>(file());
        }
        return *defaults_;
    }
    // A fresh store object over the same file, as after a restart. Stores made earlier keep the
    // defaults object they were given.
    std::unique_ptr<SNSAccountData> readStore() {
        // The move leaves defaults_ null, which is what makes the defaults() call below open the
        // file anew. Destroying the old object here instead would leave earlier stores with a
        // dangling one.
        if (defaults_) {
            retired_.push_back(std::move(defaults_));
        }
        auto data = std::make_unique<SNSAccountData>(defaults(), tokens);
        data->readSNSAccountSettings();
        return data;
    }
    // Looks through the newest defaults object, so after readStore it shows what the fresh read
    // made of the file. For example, slotTree(1, 3) goes to the settings key, then "SNS_youtube",
    // then "3".
    Value slotTree(int service, int slot) {
        return defaults().get(SNSAccountData::kSettingsKey)[SNSAccountData::serviceKey(service)]
                                                           [std::to_string(slot)];
    }

    // Declared first and so destroyed last: the defaults objects that work on a file in this
    // directory are gone before it is.
    snstest::TempDir dir;
    // Shared between the fixture and the stores it builds. Tests edit its entries and its failing
    // switch directly to play a store that is away.
    std::shared_ptr<snstest::MemoryCredentialStore> tokens =
        std::make_shared<snstest::MemoryCredentialStore>();
    std::unique_ptr<UserDefaults> defaults_;
    std::vector<std::unique_ptr<UserDefaults>> retired_;
};

TEST_F(SNSAccountDataTest, EmptyDomainGivesFifteenPlaceholderSlotsWithoutAccounts) {
    auto data = readStore();
    for (int service = 0; service < 3; ++service) {
        for (int slot = 0; slot < 5; ++slot) {
            SCOPED_TRACE(testing::Message() << service << "/" << slot);
            // The tree holds the placeholder name, but the accessor below turns it into an empty
            // string, so callers don't see the placeholder as an account name.
            EXPECT_EQ(slotTree(service, slot)["SNS_NickName"].toString(), "SNS_NON_NICKNAME");
            EXPECT_FALSE(slotTree(service, slot)["SNS_default"].toBool(true));
            EXPECT_EQ(data->getNickNameIndex(service, slot), "");
            EXPECT_FALSE(data->isLoginIndex(service, slot));
        }
    }
    // Service 3 and slot 5 are the first values past the end. They give nullopt, which keeps "no
    // such slot" apart from the empty string of a valid but unused slot.
    EXPECT_EQ(data->getNickNameIndex(3, 0), std::nullopt);
    EXPECT_EQ(data->getNickNameIndex(0, 5), std::nullopt);
    EXPECT_EQ(data->getIndexFromNickNameNickname(0, "nobody"), -1);
}

TEST_F(SNSAccountDataTest, CompactionMovesAccountsUpAndKeepsPlaceholders) {
    auto data = readStore();
    // The placeholder names have to go first. They count as taken during compaction, so with them
    // in place nothing would move up.
    for (int slot = 0; slot < 5; ++slot) {
        data->setNickNameIndexNickname(0, slot, "");
    }
    data->setNickNameIndexNickname(0, 1, "alice");
    data->setTokenIndexToken(0, 1, "tok-a");
    data->setNickNameIndexNickname(0, 3, "bob");
    // The accounts keep their order and take their tokens along: alice goes from slot 1 to 0 and
    // bob from slot 3 to 1, leaving slots 2 to 4 empty.
    data->arrangeAccountList();
    EXPECT_EQ(data->getNickNameIndex(0, 0), "alice");
    EXPECT_EQ(data->getTokenIndex(0, 0), "tok-a");
    EXPECT_EQ(data->getNickNameIndex(0, 1), "bob");
    for (int slot = 0; slot < 5; ++slot) {
        // The index stored in a slot must follow its new position, or it would still name the slot
        // the account came from.
        EXPECT_EQ(data->getDataAtIndex(0, slot)->index, slot);
    }
    EXPECT_EQ(data->getNickNameIndex(0, 2), "");
    EXPECT_EQ(data->getTokenIndex(0, 2), "");
    // Placeholder nicknames are not empty: YouTube keeps all five slots in place.
    EXPECT_EQ(data->youtube[4].nickname, "SNS_NON_NICKNAME");
}

TEST_F(SNSAccountDataTest, DefaultFlagIsExclusiveAndAnOutOfRangeSlotClearsIt) {
    auto data = readStore();
    // Slot 0 is the default before each case. {2, false} expects no default at all, so clearing
    // one slot also drops the flag of another, and {7, true} clears the old default without
    // setting a new one.
    const struct {
        int64_t slot;
        bool flag;
        int expectedDefault;  // -1: none
    } kCases[] = {{2, true, 2}, {2, false, -1}, {4, true, 4}, {7, true, -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.slot);
        data->setDefaultIndexFlag(1, 0, true);
        data->setDefaultIndexFlag(1, c.slot, c.flag);
        for (int slot = 0; slot < 5; ++slot) {
            EXPECT_EQ(data->getDefaultIndex(1, slot), slot == c.expectedDefault);
        }
    }
    EXPECT_FALSE(data->getDefaultIndex(1, 7));
}

TEST_F(SNSAccountDataTest, DuplicateNicknamesAnswerTheLowerSlot) {
    auto data = readStore();
    // The higher slot gets the name first, so the answer 1 shows that position decides and not the
    // order of entry.
    data->setNickNameIndexNickname(1, 3, "same");
    data->setNickNameIndexNickname(1, 1, "same");
    EXPECT_EQ(data->getIndexFromNickNameNickname(1, "same"), 1);
}

TEST_F(SNSAccountDataTest, SavedSlotWithoutExpiryHasTwoKeysAndReadsBackEmptyPermissions) {
    auto data = readStore();
    data->setNickNameIndexNickname(0, 0, "carol");
    // The default tree comes with an expiry, so it has to be taken away explicitly. Without one,
    // saving leaves out the permissions too: slot 0 keeps two keys and loses "publish_video",
    // while slot 1 with its expiry keeps four.
    data->setExpiryIndexExpiry(0, 0, std::nullopt);
    data->setPermissionsIndexPermissions(0, 0, "publish_video");
    data->setExpiryIndexExpiry(0, 1, 1.8e9);
    data->setPermissionsIndexPermissions(0, 1, "public_profile");
    ASSERT_TRUE(data->saveSNSAccountSettings());
    EXPECT_EQ(slotTree(0, 0).size(), 2u);
    EXPECT_EQ(slotTree(0, 1).size(), 4u);
    auto back = readStore();
    EXPECT_EQ(back->getPermissionsIndex(0, 0), "");
    EXPECT_EQ(back->getExpiryIndex(0, 0), std::nullopt);
    EXPECT_EQ(back->getExpiryIndex(0, 1), 1.8e9);
    EXPECT_EQ(back->getPermissionsIndex(0, 1), "public_profile");
}

TEST_F(SNSAccountDataTest, WrongTypesAtEachLevelReadAsUnsetAndExtraSlotsAreIgnored) {
    const Dictionary goodSlot{{"SNS_default", true},
                              {"SNS_NickName", "dave"},
                              {"SNS_expiry", 1.7e9},
                              {"SNS_permissions", "p"}};
    // Damage is placed one level deeper from case to case: root, service, slot, fields. The expiry
    // has its own column because a replaced root yields an expiry although slot 0 has no readable
    // account.
    const struct {
        const char* name;
        Value tree;
        bool slot0Readable;
        bool expiry;
    } kCases[] = {
        // An unreadable root is no tree at all: the default tree (with expiry now) replaces it.
        {"root is a string", Value("SNSSettings"), false, true},
        {"service is an array", Dictionary{{"SNS_facebook", Value::Array{1, 2}}}, false, false},
        {"slot is a number", Dictionary{{"SNS_facebook", Dictionary{{"0", 5}}}}, false, false},
        {"fields have wrong types",
         Dictionary{
             {"SNS_facebook", Dictionary{{"0", Dictionary{{"SNS_default", "yes"},
                                                          {"SNS_NickName", 12},
                                                          {"SNS_expiry", "tomorrow"},
                                                          {"SNS_permissions", Value::Array{}}}}}}},
         false, false},
        {"slots 5 to 9 beside a good slot 0",
         Dictionary{
             {"SNS_facebook", Dictionary{{"0", goodSlot}, {"5", goodSlot}, {"9", goodSlot}}}},
         true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The damaged tree must be set before readStore, which opens a new defaults object and
        // reads from that.
        ASSERT_TRUE(defaults().set(SNSAccountData::kSettingsKey, c.tree).ok());
        auto data = readStore();
        ASSERT_EQ(data->facebook.size(), 5u);
        EXPECT_EQ(data->getNickNameIndex(0, 0), c.slot0Readable ? "dave" : "");
        EXPECT_EQ(data->getDefaultIndex(0, 0), c.slot0Readable);
        EXPECT_EQ(data->getExpiryIndex(0, 0).has_value(), c.expiry);
        EXPECT_EQ(data->getPermissionsIndex(0, 0), c.slot0Readable ? "p" : "");
        // Slot 5 stays out of reach even in the case where the tree holds a well-formed entry for
        // it.
        EXPECT_EQ(data->getDataAtIndex(0, 5), nullptr);
    }
}

TEST_F(SNSAccountDataTest, SavingWritesTokensToTheStoreAndRemovesStaleEntriesLast) {
    auto data = readStore();
    data->setNickNameIndexNickname(1, 2, "erin");
    data->setTokenIndexToken(1, 2, "1//refresh-erin");
    ASSERT_TRUE(data->saveSNSAccountSettings());
    EXPECT_EQ(tokens->entries["SNS_youtube/2"], "1//refresh-erin");
    // The token must not turn up anywhere in the defaults file, under whatever key.
    EXPECT_EQ(snstest::readFile(file()).find("1//refresh-erin"), std::string::npos);
    EXPECT_EQ(readStore()->getTokenIndex(1, 2), "1//refresh-erin");

    // An empty token means signed out, so the next save removes the entry altogether instead of
    // storing an empty one.
    data->setTokenIndexToken(1, 2, "");
    ASSERT_TRUE(data->saveSNSAccountSettings());
    EXPECT_EQ(tokens->entries.count("SNS_youtube/2"), 0u);
}

TEST_F(SNSAccountDataTest, AFailedTokenWriteKeepsTheOldEntryAndAnswersNo) {
    auto data = readStore();
    data->setTokenIndexToken(0, 0, "old-token");
    ASSERT_TRUE(data->saveSNSAccountSettings());
    tokens->failing = true;
    // With the store failing, this token has nowhere to go. The save has to answer false, leave
    // the old entry alone and not fall back to writing the token into the file.
    data->setTokenIndexToken(0, 0, "new-token");
    data->setTokenIndexToken(0, 1, "");
    EXPECT_FALSE(data->saveSNSAccountSettings());
    tokens->failing = false;
    EXPECT_EQ(tokens->entries["SNS_facebook/0"], "old-token");
    EXPECT_EQ(snstest::readFile(file()).find("new-token"), std::string::npos);
}

TEST_F(SNSAccountDataTest, ATokenThatCouldNotBeReadIsNotRemovedBySaving) {
    tokens->entries["SNS_youtube/1"] = "kept-while-away";
    tokens->failing = true;
    // Read while the store is away, so slot 1 shows an empty token that nobody set. The save must
    // tell this apart from a token emptied on purpose, or it would delete a good entry.
    auto data = readStore();
    EXPECT_EQ(data->getTokenIndex(1, 1), "");
    tokens->failing = false;  // the store comes back before the save
    data->setNickNameIndexNickname(1, 0, "ivy");
    EXPECT_TRUE(data->saveSNSAccountSettings());
    EXPECT_EQ(tokens->entries["SNS_youtube/1"], "kept-while-away");
    // A sign-out (the token set empty) does remove it.
    data->setTokenIndexToken(1, 1, "");
    EXPECT_TRUE(data->saveSNSAccountSettings());
    EXPECT_EQ(tokens->entries.count("SNS_youtube/1"), 0u);
}

TEST_F(SNSAccountDataTest, LegacyTokenMovesOnlyAfterTheStoreKeptIt) {
    for (bool storeWorks : {true, false}) {
        SCOPED_TRACE(storeWorks);
        // The token store is shared by both passes, so the entry moved in the first would
        // otherwise be counted in the second.
        tokens->entries.clear();
        tokens->failing = !storeWorks;
        SNSAccountData::createSNSAccountSettings(defaults());
        // The tree is taken into a local, gets the token planted in slot 3 of the video service,
        // and is set back whole.
        Value tree = defaults().get(SNSAccountData::kSettingsKey);
        (*(*(*tree.dictionary())["SNS_youtube"].dictionary())["3"].dictionary())
            .set("SNS_token", "legacy-secret-3");
        ASSERT_TRUE(defaults().set(SNSAccountData::kSettingsKey, tree).ok());

        // Started after the setup, so the counts below cover the read alone.
        LogCapture log;
        auto data = readStore();
        EXPECT_EQ(data->getTokenIndex(1, 3), "legacy-secret-3") << "used for this run";
        // The copy in the tree is dropped once the store has the token. If the store refuses, it
        // stays, since it is then the sole copy.
        EXPECT_EQ(slotTree(1, 3)["SNS_token"].toString(), storeWorks ? "" : "legacy-secret-3");
        EXPECT_EQ(tokens->entries.count("SNS_youtube/3"), storeWorks ? 1u : 0u);
        // A failed move logs one line that names the entry, and the next check makes sure the
        // token itself is not logged.
        EXPECT_EQ(snstest::countLines(log, "SNS_youtube/3"), storeWorks ? 0u : 1u);
        EXPECT_EQ(snstest::countLines(log, "legacy-secret-3"), 0u);

        // A save while the store is still away carries the legacy copy over.
        data->setNickNameIndexNickname(1, 0, "frank");
        // With the store away the save answers false, yet the token must still be there for the
        // next read.
        EXPECT_EQ(data->saveSNSAccountSettings(), storeWorks);
        EXPECT_EQ(readStore()->getTokenIndex(1, 3), "legacy-secret-3");
    }
}

TEST_F(SNSAccountDataTest, CompareIndexOrdersDescending) {
    SNSAccountDetail a, b;
    a.index = 3;
    b.index = 1;
    // The larger index compares as smaller, so an ascending sort with this result puts slot 3
    // before slot 1.
    EXPECT_EQ(a.compareIndex(b), -1);
    EXPECT_EQ(b.compareIndex(a), 1);
    EXPECT_EQ(a.compareIndex(a), 0);
}

}  // namespace
