/*
 * Tests notifications by name and sender: which observers a post calls and in what order, what
 * adding or removing observers during a post does, and what the end of a token guarantees. An
 * observer stays registered as long as its token, so the tests hold tokens in locals. Observers
 * run within post() on the posting thread, and single-threaded tests can read results right after
 * it.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(NotificationCenter, CallsMatchingObserversInOrderAdded) {
    NotificationCenter center;
    std::vector<std::string> calls;
    int sender = 0;
    int other = 0;
    auto t1 = center.addObserver("A", nullptr, [&](const Notification& n) {
        calls.push_back("1:" + std::string(n.name) + ":" + n.userInfo.get("k").toString());
    });
    // Bound to one sender, so the second post, which comes from other, passes it by; the null
    // sender of the first observer accepts both posts.
    auto t2 = center.addObserver("A", &sender, [&](const Notification&) { calls.push_back("2"); });
    auto t3 = center.addObserver(
        "", nullptr, [&](const Notification& n) { calls.push_back("any:" + std::string(n.name)); });
    auto t4 = center.addObserver("B", nullptr, [&](const Notification&) { calls.push_back("4"); });

    center.post("A", &sender, Dictionary{{"k", "v"}});
    // Posted without a dictionary: looking up "k" then yields empty text, which gives the "1:A:"
    // expected below.
    center.post("A", &other);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:A:v", "2", "any:A", "1:A:", "any:A"}));
}

TEST(NotificationCenter, TokenRemovesObserverAndRemovalDuringPostIsSafe) {
    NotificationCenter center;
    int first = 0;
    int second = 0;
    NotificationCenter::Token secondToken;
    // The first post calls this observer, which removes the second before its turn and then
    // itself; the second post finds nobody, hence 1 and 0. Resetting a token from its own call
    // must not wait for that call to end, or it would deadlock.
    NotificationCenter::Token firstToken =
        center.addObserver("N", nullptr, [&](const Notification&) {
            ++first;
            secondToken.reset();  // removes a later observer of the same post
            firstToken.reset();   // and itself
        });
    secondToken = center.addObserver("N", nullptr, [&](const Notification&) { ++second; });
    center.post("N");
    center.post("N");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(NotificationCenter, ObserversAddedDuringPostWaitForTheNextPost) {
    NotificationCenter center;
    int late = 0;
    NotificationCenter::Token lateToken;
    auto token = center.addObserver("N", nullptr, [&](const Notification&) {
        // The check keeps the second post from replacing the late observer, so that post delivers
        // to the one registered during the first.
        if (!lateToken) {
            lateToken = center.addObserver("N", nullptr, [&](const Notification&) { ++late; });
        }
    });
    center.post("N");
    EXPECT_EQ(late, 0);
    center.post("N");
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, ManyThreadsPostWhileObserversComeAndGo) {
    NotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i) {
        posters.emplace_back([&] {
            while (!stop) {
                center.post("T");
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // The observer's state lives on this stack frame: removal must wait for running calls.
        auto counter = std::make_unique<std::atomic<int>>(0);
        auto token =
            center.addObserver("T", nullptr, [c = counter.get(), &delivered](const Notification&) {
                c->fetch_add(1);
                delivered.fetch_add(1);
            });
        std::this_thread::yield();
        token.reset();
        // Read after reset() has returned, so a later rise could come just from a call that was
        // still running or began after the removal. Such a call would also use a counter that is
        // freed at the end of this round.
        int seen = counter->load();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        EXPECT_EQ(counter->load(), seen) << "observer called after its token was destroyed";
    }
    // The posters loop on center until told to stop, and must be joined before it is destroyed;
    // destroying a joinable std::thread would also end the process.
    stop = true;
    for (auto& t : posters) {
        t.join();
    }
    EXPECT_GT(delivered.load(), 0);
}

TEST(NotificationCenter, TokenOutlivingItsCenterIsHarmless) {
    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = captured;
    NotificationCenter::Token token;
    {
        // On the heap, so that a token reaching into the dead centre is a sanitizer fault
        // rather than a write into a reused stack slot.
        auto center = std::make_unique<NotificationCenter>();
        // Moving the pointer into the lambda leaves the observer as its sole owner, so watch
        // expires exactly when the observer itself is destroyed.
        token = center->addObserver("N", nullptr,
                                    [c = std::move(captured)](const Notification&) { ++*c; });
        center->post("N");
    }
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(*watch.lock(), 1);
    EXPECT_TRUE(token) << "the centre's end leaves the token's registration to the token";
    // With the centre already gone, this must free the observer without reaching into the centre.
    token.reset();
    EXPECT_FALSE(token);
    EXPECT_TRUE(watch.expired()) << "the observer and what it captured go with the token";
}

}  // namespace
}  // namespace platform
