/*
 * Checks that the link password is read from the secure store at every call instead of being kept
 * from the first one. The fixture saves the existing entry, the test removes and rewrites it, and
 * teardown restores it, so the entry is shared with whatever else uses this installation.
 */
#include "camera/interface/WiFiLinkSettings.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/secret/SecureStore.h"

using platform::SecureStore;

namespace {

// Uses the installation's real entry, so whatever was there before is put back afterwards.
class WiFiLinkSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Status status;
        previous_ = SecureStore::lookup(WiFiLinkSettings::kPasswordService,
                                        WiFiLinkSettings::kPasswordAccount, &status);
        ASSERT_TRUE(status.ok()) << status.message();
    }
    void TearDown() override {
        // Clearing the source comes first, so the one installed by the test does not stay in place
        // for later tests in the process.
        WiFiLinkSettings::setPasswordSource({});
        // No saved value means there was no entry before, so the test's own entry is removed
        // instead of restored.
        if (previous_)
            (void)SecureStore::store(WiFiLinkSettings::kPasswordService,
                                     WiFiLinkSettings::kPasswordAccount, *previous_);
        else
            (void)SecureStore::remove(WiFiLinkSettings::kPasswordService,
                                      WiFiLinkSettings::kPasswordAccount);
    }

private:
    std::optional<std::string> previous_;
};

TEST_F(WiFiLinkSettingsStoreTest, PasswordComesFromTheSecureStoreAtEachUse) {
    WiFiLinkSettings::useSecureStore();
    // The entry may already be absent here, so removing a missing entry has to count as success.
    ASSERT_TRUE(SecureStore::remove(WiFiLinkSettings::kPasswordService,
                                    WiFiLinkSettings::kPasswordAccount).ok());
    EXPECT_EQ(WiFiLinkSettings::password(), "");

    // The two escaped bytes are one UTF-8 character, which shows that text outside ASCII comes
    // back byte for byte.
    ASSERT_TRUE(SecureStore::store(WiFiLinkSettings::kPasswordService,
                                   WiFiLinkSettings::kPasswordAccount, "s\xC3\xB8me-pass").ok());
    EXPECT_EQ(WiFiLinkSettings::password(), "s\xC3\xB8me-pass");

    // A changed entry is seen without installing the source again.
    ASSERT_TRUE(SecureStore::store(WiFiLinkSettings::kPasswordService,
                                   WiFiLinkSettings::kPasswordAccount, "changed").ok());
    EXPECT_EQ(WiFiLinkSettings::password(), "changed");
}

}  // namespace
