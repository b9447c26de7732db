/*
 * Drives the upload controller from sign-in to the end of a post against a local fake service and
 * keeps each callback for the test to examine. SetUp points the shared settings at the fake and
 * swaps in the in-memory credential store; the helpers then save an account, sign in and post.
 * Results come through the main queue, so the helpers run it until the recorder holds the expected
 * event. TearDown puts the credential store back and empties the queue before the next case.
 */
#pragma once
// A fake of both upload services with the settings pointing at it, an in-memory credential
// store, movie files made by the test, and delegates that record every callback in order.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BrowserStandIn.h"
#include "SnsTestSupport.h"
#include "output/sns/NEBIQFB.h"
#include "output/sns/NEBIQYT.h"
#include "output/sns/SNSAccountData.h"
#include "output/sns/SNSController.h"
#include "platform/UserDefaults.h"
#include "snsfake/SNSFake.h"

namespace snstest {

// The callback's short name, such as "logIn" or "postMovie", with the result it carried. Tests
// look events up by this name.
struct Event {
    std::string name;
    SNSResult result;
};

// Records controller callbacks; onEvent may act inside a callback (drop the controller, say).
class ControllerRecorder : public SNSDelegate {
public:
    void mySNSResultLogIn(SNSController&, const SNSResult& r) override { add("logIn", r); }
    void mySNSResultPostImage(SNSController&, const SNSResult& r) override { add("postImage", r); }
    void mySNSResultPostMovie(SNSController&, const SNSResult& r) override { add("postMovie", r); }
    void mySNSResultLogOut(SNSController&, const SNSResult& r) override { add("logOut", r); }
    void mySNSDidSendData(SNSController&, const SNSResult& r) override { add("sendData", r); }
    void mySNSDidFailWithError(SNSController&, const SNSResult& r) override { add("fail", r); }

    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const Event& e : events) {
            n += e.name == name ? 1 : 0;
        }
        return n;
    }
    // Searches from the newest event back and gives null when there is none. The pointer leads
    // into the events vector, so it is good only until another event is added or the vector is
    // cleared.
    const Event* last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name) {
                return &*it;
            }
        }
        return nullptr;
    }

    std::vector<Event> events;
    // Called with the event's name, on the controller's own call stack; it may be left empty.
    std::function<void(const std::string&)> onEvent;

private:
    void add(const std::string& name, const SNSResult& r) {
        // The event is stored before the hook runs, so a hook that calls count() or last() already
        // sees it.
        events.push_back({name, r});
        if (onEvent) {
            onEvent(name);
        }
    }
};

class SNSNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake must be listening before its base address is used for the settings.
        ASSERT_TRUE(fake.running());
        const std::string base = fake.baseURL();
        ASSERT_TRUE(snstest::pointServicesAtFake(base));
        set("SNS_SignInTimeoutMs", 10000);
        SNSCredentialStore::replaceSystemForTesting(tokens);
    }
    void TearDown() override {
        SNSCredentialStore::replaceSystemForTesting(nullptr);
        // Tasks still queued by this case run here, while the fixture's members are alive, and not
        // in the middle of the next case.
        platform::MainQueue::drain();
    }
    static void set(const char* key, platform::Value v) {
        ASSERT_TRUE(platform::UserDefaults::standard().set(key, std::move(v)).ok());
    }
    // A file of size bytes with a fixed pattern.
    std::string makeFile(const std::string& name, size_t size) {
        std::string bytes(size, '\0');
        // The seed is constant, so equal sizes give equal bytes on every run. The unsigned
        // arithmetic wraps at 32 bits, and the top byte is taken because the low bits of such a
        // generator repeat quickly. The first step gives x = 3554416254, hence the byte 0xD3.
        uint32_t x = 12345;
        for (char& c : bytes) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        const std::string path = (dir.path / name).string();
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    // Stores an account with a token the fake knows, as the account dialog would.
    void storeAccount(int service, int slot, const std::string& nickname, const std::string& token,
                      std::optional<double> expiry = 4.0e9) {
        SNSAccountData data;
        // The stored accounts are read first so that the save writes this slot together with the
        // others, not in place of them.
        data.readSNSAccountSettings();
        data.setNickNameIndexNickname(service, slot, nickname);
        data.setTokenIndexToken(service, slot, token);
        data.setExpiryIndexExpiry(service, slot, expiry);
        ASSERT_TRUE(data.saveSNSAccountSettings());
        // Service 1 signs in with a refresh token; any other number is treated as the photo
        // service, whose token the fake keeps separately.
        if (service == 1) {
            fake.addRefreshToken(token);
        } else {
            fake.addPhotoToken(token);
        }
    }
    std::shared_ptr<SNSController> makeController() {
        return SNSController::createRectUIType(recorder, {0, 0, 800, 600}, 3);
    }
    // Signs in with a stored account and waits for the answer.
    std::shared_ptr<SNSController> signedIn(int service) {
        storeAccount(service, 0, "main", service == 1 ? "1//stored-refresh" : "EAAB-stored");
        auto c = makeController();
        // loginSns is expected to return false here, as the outcome comes later in the logIn
        // event.
        EXPECT_FALSE(c->loginSns("main", service));
        // The wait is for exactly one logIn, so the recorder must hold none from an earlier
        // sign-in.
        EXPECT_TRUE(runMainUntil([&] { return recorder->count("logIn") == 1; }));
        EXPECT_TRUE(recorder->last("logIn")->result.result);
        return c;
    }
    // Signs in afresh, then posts the movie under those faults and waits for the post's answer.
    std::shared_ptr<SNSController> postMovieUnder(const SNSFake::Faults& faults,
                                                  const std::string& movie, int service,
                                                  int64_t privacy) {
        // Old events would upset both waits, the one for logIn in signedIn() and the one for
        // postMovie below.
        recorder->events.clear();
        auto c = signedIn(service);
        // The faults are set only after the sign-in has succeeded, so they strike the post alone.
        // Clearing the requests next leaves just the post's traffic for requestsTo().
        fake.setFaults(faults);
        fake.clearRequests();
        c->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", privacy, service);
        EXPECT_TRUE(runMainUntil([&] { return recorder->count("postMovie") == 1; }));
        return c;
    }
    std::vector<SNSFake::Request> requestsTo(const std::string& method,
                                             const std::string& path) const {
        std::vector<SNSFake::Request> out;
        for (const auto& r : fake.requests()) {
            // The query is cut off before comparing, so "/upload/videos?a=1" matches the path
            // "/upload/videos". Without a '?' the whole target is compared.
            if (r.method == method && r.target.substr(0, r.target.find('?')) == path) {
                out.push_back(r);
            }
        }
        return out;
    }
    // Progress events rise and end at total.
    void expectProgressTo(uint64_t total) {
        // Starting at -1 lets a first report of 0 count as a rise. It also makes the last check
        // fail when no progress was reported at all.
        int64_t previous = -1;
        for (const Event& e : recorder->events) {
            if (e.name != "sendData") {
                continue;
            }
            const int64_t current = e.result.responce->get("current").toInt();
            EXPECT_GT(current, previous);
            EXPECT_EQ(e.result.responce->get("total").toInt(), static_cast<int64_t>(total));
            previous = current;
        }
        EXPECT_EQ(previous, static_cast<int64_t>(total));
    }

    SNSFake fake;
    TempDir dir;
    BrowserStandIn browser;
    // Kept here as well as in the system slot, so a test can read the entries or set failing while
    // the controller uses the store.
    std::shared_ptr<MemoryCredentialStore> tokens = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<ControllerRecorder> recorder = std::make_shared<ControllerRecorder>();
};

}  // namespace snstest
