/*
 * Exercises SecureStore against the session's keyring: values must come back exactly as stored,
 * entries must not mix, and bad keys or an absent bus must give a failed status. The fixture
 * builds service names that belong to one process and one test and removes registered accounts in
 * TearDown, so a test registers an account with forget() before storing it. LogCapture takes over
 * the log sink while it lives, which lets tests search the log for secrets. The checks without a
 * bus change the environment, so they run in a child process whose exit code is the verdict.
 */
#include "platform/secret/SecureStore.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"

using platform::SecureStore;
using platform::Status;

namespace {

// Keeps every log line so tests can check that no secret reaches the log.
class LogCapture {
public:
    LogCapture() {
        platform::Log::setSinkForTesting([this](std::string_view line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    // The sink lambda points at this object, so it has to go before mutex_ and lines_ do.
    ~LogCapture() { platform::Log::setSinkForTesting({}); }
    // Matches any part of a line, so a secret inside a longer message is found too. The text must
    // be distinctive, or unrelated lines would match.
    bool mentions(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& l : lines_)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class SecureStoreTest : public ::testing::Test {
protected:
    // Services of this process only, so parallel runs sharing the keyring stay apart.
    std::string service(const std::string& name) {
        // In process 4711 the first test below gets
        // "zss-test-4711-StoreLookupOverwriteRemove-roundtrip". current_test_info() is null
        // outside a running test, so this must not be called from elsewhere.
        std::string s = "zss-test-" + std::to_string(getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                        name;
        return s;
    }
    void forget(const std::string& s, const std::string& account) {
        accounts_.push_back({s, account});
    }
    // Runs after a failed ASSERT as well, so entries of an aborted test are removed too. The
    // result is ignored because the test may already have removed the account itself.
    void TearDown() override {
        for (const auto& [s, a] : accounts_)
            (void)SecureStore::remove(s, a);
    }

private:
    std::vector<std::pair<std::string, std::string>> accounts_;
};

TEST_F(SecureStoreTest, StoreLookupOverwriteRemove) {
    LogCapture log;
    const std::string svc = service("roundtrip");
    forget(svc, "alice");

    // Starts as an error, so the ok() below can only come from lookup() writing it. A missing
    // entry gives no value but an ok status, which sets it apart from a failed lookup.
    Status status = Status::Error("unset");
    EXPECT_FALSE(SecureStore::lookup(svc, "alice", &status).has_value());
    EXPECT_TRUE(status.ok()) << status.message();

    ASSERT_TRUE(SecureStore::store(svc, "alice", "first-secret-1").ok());
    EXPECT_EQ(SecureStore::lookup(svc, "alice"), "first-secret-1");

    ASSERT_TRUE(SecureStore::store(svc, "alice", "second-secret-2").ok());
    EXPECT_EQ(SecureStore::lookup(svc, "alice", &status), "second-secret-2");
    EXPECT_TRUE(status.ok());

    ASSERT_TRUE(SecureStore::remove(svc, "alice").ok());
    EXPECT_FALSE(SecureStore::lookup(svc, "alice", &status).has_value());
    EXPECT_TRUE(status.ok()) << status.message();
    // Removing what is gone is not an error.
    EXPECT_TRUE(SecureStore::remove(svc, "alice").ok());

    EXPECT_FALSE(log.mentions("first-secret-1"));
    EXPECT_FALSE(log.mentions("second-secret-2"));
}

TEST_F(SecureStoreTest, AccountsAndServicesAreKeptApart) {
    const std::string a = service("a");
    const std::string b = service("b");
    forget(a, "one");
    forget(a, "two");
    forget(b, "one");
    ASSERT_TRUE(SecureStore::store(a, "one", "a-one").ok());
    ASSERT_TRUE(SecureStore::store(a, "two", "a-two").ok());
    ASSERT_TRUE(SecureStore::store(b, "one", "b-one").ok());

    EXPECT_EQ(SecureStore::lookup(a, "one"), "a-one");
    EXPECT_EQ(SecureStore::lookup(a, "two"), "a-two");
    EXPECT_EQ(SecureStore::lookup(b, "one"), "b-one");
    // This pair was never stored; a lookup that ignored the service would return "a-two" here.
    EXPECT_FALSE(SecureStore::lookup(b, "two").has_value());

    // The removed entry shares its service with one neighbour and its account with the other, so a
    // removal that matched on only one of the two would take too much.
    ASSERT_TRUE(SecureStore::remove(a, "one").ok());
    EXPECT_FALSE(SecureStore::lookup(a, "one").has_value());
    EXPECT_EQ(SecureStore::lookup(a, "two"), "a-two");
    EXPECT_EQ(SecureStore::lookup(b, "one"), "b-one");
}

TEST_F(SecureStoreTest, KeepsUnusualValuesExactly) {
    struct Case {
        const char* name;
        std::string account;
        std::string secret;
    };
    // The explicit length 5 keeps the whole byte string; built from the literal alone it would end
    // at the NUL and hold just "a". The empty secret must come back as a present, empty value, not
    // as a missing entry.
    const std::vector<Case> cases = {
        {"empty secret", "plain", ""},
        {"non-ASCII secret", "utf8", "p\xC3\xA4ssw\xC3\xB6rd \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC"},
        {"bytes with NUL", "bytes", std::string("a\0b\xFF\x01", 5)},
        {"non-ASCII account", "k\xC3\xB8nto \xE6\x97\xA5", "secret-for-utf8-account"},
        {"empty account", "", "secret-for-empty-account"},
    };
    const std::string svc = service("values \xC3\xA9");
    // Everything is stored before anything is read, so an account that overwrites or shadows
    // another one shows up in the second loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget(svc, c.account);
        ASSERT_TRUE(SecureStore::store(svc, c.account, c.secret).ok());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Status status;
        const std::optional<std::string> got = SecureStore::lookup(svc, c.account, &status);
        EXPECT_TRUE(status.ok()) << status.message();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.secret);
    }
}

TEST_F(SecureStoreTest, RefusesKeysThatAreNotText) {
    // The byte 0xFF never occurs in UTF-8, and the length 8 keeps the NUL inside the account.
    // Secrets may hold such bytes, as the test above shows, but service and account may not.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"bad\xFF", "account"},
        {service("nul"), std::string("acc\0ount", 8)},
    };
    for (const auto& [svc, account] : keys) {
        SCOPED_TRACE(account);
        EXPECT_FALSE(SecureStore::store(svc, account, "x").ok());
        Status status;
        EXPECT_FALSE(SecureStore::lookup(svc, account, &status).has_value());
        EXPECT_FALSE(status.ok());
        EXPECT_FALSE(SecureStore::remove(svc, account).ok());
    }
}

// Runs in a fresh child process (no bus connection made yet): every call must fail with a reason,
// well before the D-Bus reply timeout, without logging the secret.
void callWithoutBus(bool unsetAddress) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zss-nobus-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Without an address a D-Bus client can still look for a socket in XDG_RUNTIME_DIR or start a
    // bus through DISPLAY, so both ways are closed as well. The other branch names a socket that
    // does not exist in the new directory.
    if (unsetAddress) {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    } else {
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
    }
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    const Status stored = SecureStore::store("zss-nobus", "account", "nobus-secret-value");
    // Starts as ok, so a lookup that fails without reporting it is caught below.
    Status looked = Status::Ok();
    const std::optional<std::string> got = SecureStore::lookup("zss-nobus", "account", &looked);
    const Status removed = SecureStore::remove("zss-nobus", "account");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::filesystem::remove_all(dir);

    // Failed expectations in a child process would not reach the parent's results, so each check
    // prints its reason and clears this flag, which becomes the exit code.
    bool good = true;
    for (const Status* s : std::initializer_list<const Status*>{&stored, &looked, &removed}) {
        if (s->ok() || s->message().empty()) {
            std::fprintf(stderr, "a call without a bus did not report a failure\n");
            good = false;
        }
    }
    if (got) {
        std::fprintf(stderr, "lookup without a bus returned a value\n");
        good = false;
    }
    // Far below the 25 s D-Bus reply timeout: nothing waited on a bus that is not there.
    if (elapsed > std::chrono::seconds(10)) {
        std::fprintf(stderr, "calls without a bus took too long\n");
        good = false;
    }
    if (log.mentions("nobus-secret-value")) {
        std::fprintf(stderr, "the secret reached the log\n");
        good = false;
    }
    std::fflush(stderr);
    std::_Exit(good ? 0 : 1);
}

TEST(SecureStoreNoBusTest, FailsCleanlyAndQuickly) {
    // The threadsafe style starts the test binary anew for each child, so no bus connection from
    // an earlier test is inherited, and the environment changes end with that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool unsetAddress : {false, true}) {
        SCOPED_TRACE(unsetAddress ? "address unset" : "address of a missing socket");
        EXPECT_EXIT(callWithoutBus(unsetAddress), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
