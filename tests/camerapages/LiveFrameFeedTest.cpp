/*
 * Hands JPEG bytes to a LiveFrameFeed from a separate thread and checks what became of them
 * through the feed's counters and the frames given to its callback. Delivery goes through the
 * event loop of the test's own thread, so a test receives frames only while it runs that loop with
 * qWaitFor, and holds them back by not running it. The waits rest on an offer ending in one of
 * five counters: refused for its bytes, refused for its header, failed in decoding, delivered, or
 * replaced by a newer frame.
 */
#include "camerapages/LiveFrameFeed.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include <sys/resource.h>

#include <atomic>
#include <random>
#include <thread>

#include "camerapages/LiveJpeg.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiFrameGate.h"

namespace camerapages {
namespace {

using testing::Bgr;
using testing::makeJpeg;

// The probe sums given below are four times the three channels together: 4 x 120 = 480 for kBright
// and 4 x 6 = 24 for kDark.
constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kGrey{90, 90, 90};
constexpr Bgr kBright{40, 40, 40};  // probe sum 480, far above 40
constexpr Bgr kDark{2, 2, 2};       // probe sum 24: room for the JPEG loss below 40

// On Linux ru_maxrss is in kilobytes and is the highest value so far. It never falls, so a
// difference between two readings shows only growth beyond the earlier peak.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class LiveFrameFeedTest : public ::testing::Test {
protected:
    LiveFrameFeedTest()
        : feed(&context,
               [this](const platform::PixelBufferRef& frame) { frames.push_back(frame); }) {}

    // Offers on a thread of its own, as the link does, and waits until the feed has settled.
    LiveFrameFeed::Stats offerAndSettle(const std::vector<uint8_t>& bytes) {
        return offerAndSettle(bytes.data(), bytes.size());
    }
    LiveFrameFeed::Stats offerAndSettle(const uint8_t* bytes, uint64_t size) {
        // Taken before the offer, because a refusal may already be counted by the time the link
        // thread is joined.
        const LiveFrameFeed::Stats before = feed.stats();
        std::thread link([&] { feed.offer(bytes, size); });
        link.join();
        // qWaitFor runs the event loop, without which a decoded frame would never be delivered.
        // The wait ends as soon as the five counters together have grown by one, so it suits a
        // single offer with nothing else under way.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const LiveFrameFeed::Stats s = feed.stats();
                const uint64_t settled =
                    s.refusedBytes + s.refusedHeader + s.decodeErrors + s.delivered + s.replaced;
                return settled > before.refusedBytes + before.refusedHeader + before.decodeErrors +
                                     before.delivered + before.replaced;
            },
            10000));
        return feed.stats();
    }

    // The order of these members matters: the feed uses the context and its callback fills frames,
    // so both are built before the feed and destroyed after it.
    QObject context;
    std::vector<platform::PixelBufferRef> frames;
    LiveFrameFeed feed;
};

TEST_F(LiveFrameFeedTest, FrameGateOverDecodedFrames) {
    // The shape alone settles formats 0, 3 and 4. A 2:1 picture fits both 1 and 2, and the top row
    // decides: bright gives 1, dark or black gives 2. One extra row, 961 instead of 960, fits no
    // format.
    const struct {
        const char* name;
        int width;
        int height;
        Bgr top;
        bool accepted[5];  // formats 0 to 4
    } kCases[] = {
        {"2:1 bright top row", 1920, 960, kBright, {false, true, false, false, false}},
        {"2:1 dark top row", 1920, 960, kDark, {false, false, true, false, false}},
        {"2:1 black top row", 1920, 960, kBlack, {false, false, true, false, false}},
        {"2:1 plus a row", 1920, 961, kBright, {false, false, false, false, false}},
        {"16:9", 1920, 1080, kBright, {false, false, false, true, false}},
        {"16:9 of 1088 rows", 1920, 1088, kBright, {false, false, false, false, false}},
        {"4:3", 1280, 960, kBright, {false, false, false, false, true}},
        {"square", 1440, 1440, kBright, {true, false, false, false, false}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        frames.clear();
        const auto jpeg = makeJpeg(c.width, c.height, kGrey, c.top);
        const bool liveShape = WiFiFrameGate::isLiveShape(c.width, c.height);
        const LiveFrameFeed::Stats stats = offerAndSettle(jpeg);
        if (!liveShape) {
            EXPECT_TRUE(frames.empty());
            // Keeps the table honest: a shape the feed drops must not be listed as accepted by a
            // format.
            for (bool a : c.accepted) {
                EXPECT_FALSE(a);
            }
            continue;
        }
        ASSERT_EQ(frames.size(), 1u) << stats.refusedHeader << " " << stats.decodeErrors;
        const platform::PixelBufferRef& frame = frames[0];
        ASSERT_EQ(frame->width(), c.width);
        ASSERT_EQ(frame->height(), c.height);
        // Probed on the decoded frame, so the JPEG loss is included. A nominal 24 leaves 16 levels
        // before the limit of 40.
        const int probe = WiFiFrameGate::checkPixelColor(frame);
        for (int format = 0; format <= 4; ++format) {
            SCOPED_TRACE(format);
            EXPECT_EQ(WiFiFrameGate::accepts(format, frame->width(), frame->height(), probe),
                      c.accepted[format])
                << "probe " << probe;
        }
    }
}

TEST_F(LiveFrameFeedTest, RefusesBadInputBeforeDecoding) {
    // Large enough that the cut falls in the scan, after the frame header.
    const auto good = makeJpeg(1920, 960, kGrey, kBright);
    std::vector<uint8_t> truncated(good.begin(),
                                   good.begin() + static_cast<long>(good.size() * 3 / 4));
    // The end marker is put back so that the cut picture passes the check of its last bytes and
    // fails only in the decoder.
    truncated.push_back(0xFF);
    truncated.push_back(0xD9);
    std::vector<uint8_t> garbage(4096);
    // A fixed seed gives the same bytes on each run. With valid markers at both ends, the garbage
    // gets as far as the header check.
    std::mt19937 random(7);
    for (auto& b : garbage) {
        b = static_cast<uint8_t>(random());
    }
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;
    garbage[garbage.size() - 2] = 0xFF;
    garbage[garbage.size() - 1] = 0xD9;
    std::vector<uint8_t> endsOpen = good;
    endsOpen[endsOpen.size() - 1] = 0xD8;
    // One byte over the limit with correct markers, so only the length can be the reason for
    // refusal.
    std::vector<uint8_t> tooLong(10'000'001, 0);
    tooLong[0] = 0xFF;
    tooLong[1] = 0xD8;
    tooLong[tooLong.size() - 2] = 0xFF;
    tooLong[tooLong.size() - 1] = 0xD9;
    // Too short to hold a two-byte start marker and a two-byte end marker.
    const std::vector<uint8_t> three = {0xFF, 0xD8, 0xD9};

    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
        uint64_t LiveFrameFeed::Stats::*counter;
    } kCases[] = {
        {"truncated scan", &truncated, &LiveFrameFeed::Stats::decodeErrors},
        {"garbage between the markers", &garbage, &LiveFrameFeed::Stats::refusedHeader},
        {"ends FF D8", &endsOpen, &LiveFrameFeed::Stats::refusedBytes},
        {"10,000,001 bytes", &tooLong, &LiveFrameFeed::Stats::refusedBytes},
        {"3 bytes", &three, &LiveFrameFeed::Stats::refusedBytes},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The feed is shared by all rows, so its counters add up: refusedBytes goes from 0 to 3
        // over the last three rows. Each row therefore compares with its own starting value.
        const uint64_t before = feed.stats().*c.counter;
        const LiveFrameFeed::Stats after = offerAndSettle(*c.bytes);
        EXPECT_EQ(after.*c.counter, before + 1);
        EXPECT_TRUE(frames.empty());
    }
    // A null pointer with a non-zero size must still end in a counter, or the wait would time out.
    // The delivered count spans the whole test, so zero also covers the rows above.
    const LiveFrameFeed::Stats nullFrame = offerAndSettle(nullptr, 100);
    EXPECT_EQ(nullFrame.delivered, 0u);
}

TEST_F(LiveFrameFeedTest, HugeDeclaredSizeIsRefusedBeforeAllocating) {
    const auto huge = testing::withDeclaredSize(makeJpeg(64, 32, kGrey, kBright), 65535, 65535);
    const long rssBefore = peakRssKb();
    const LiveFrameFeed::Stats stats = offerAndSettle(huge);
    EXPECT_EQ(stats.refusedHeader, 1u);
    // No buffer was allocated at all, so the refusal came from the declared size alone.
    EXPECT_EQ(stats.bufferAllocations, 0u);
    EXPECT_TRUE(frames.empty());
    // 65535 x 65535 BGRA would be 16 GiB; nothing near even 64 MiB was touched.
    EXPECT_LT(peakRssKb() - rssBefore, 64 * 1024);
}

TEST_F(LiveFrameFeedTest, ExactlyTenMillionBytesEndingRightIsDecoded) {
    // A real picture padded with a comment segment chain to exactly 10,000,000 bytes.
    auto jpeg = makeJpeg(64, 32, kGrey, kBright);
    // The start marker has to stay first, so the padding goes between it and the rest of the
    // picture.
    std::vector<uint8_t> padded(jpeg.begin(), jpeg.begin() + 2);
    const size_t target = 10'000'000;
    size_t remaining = target - jpeg.size();
    while (remaining > 0) {
        // A segment is a two-byte marker and at most 65535 bytes counted by its length field,
        // which includes its own two bytes. A full one thus has a body of 65533. For a 1,000-byte
        // picture the padding is 152 full segments and a last one of 37,376 bytes.
        const size_t segment = std::min<size_t>(remaining, 65535 + 2);
        const size_t body = segment - 4;
        // One to three bytes left over cannot form a segment. The subtraction above has wrapped
        // then, but body is not used; the loop stops short and the size check below skips the
        // test.
        if (segment < 4) {
            break;
        }
        padded.push_back(0xFF);
        padded.push_back(0xFE);
        padded.push_back(static_cast<uint8_t>((body + 2) >> 8));
        padded.push_back(static_cast<uint8_t>((body + 2) & 0xFF));
        padded.insert(padded.end(), body, 'x');
        remaining -= segment;
    }
    padded.insert(padded.end(), jpeg.begin() + 2, jpeg.end());
    if (padded.size() != target) {
        GTEST_SKIP() << "padding came to " << padded.size();
    }
    // The limit is inclusive: this length is decoded, while one byte more is refused in the
    // bad-input test.
    offerAndSettle(padded);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->width(), 64);
}

TEST_F(LiveFrameFeedTest, BusyMainThreadNeverBlocksTheLinkAndKeepsMemoryBounded) {
    const auto jpeg = makeJpeg(1920, 960, kGrey, kBright);
    // The main thread is held (this test does not return to the event loop) while the link
    // thread offers frames for two seconds.
    std::atomic<uint64_t> offers{0};
    std::atomic<int64_t> longestOfferUs{0};
    std::thread link([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            const auto t0 = std::chrono::steady_clock::now();
            feed.offer(jpeg.data(), jpeg.size());
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - t0)
                                .count();
            // Only the link thread writes this value, so a separate load and store lose nothing.
            // The result is printed and not held to a limit.
            if (us > longestOfferUs.load()) {
                longestOfferUs.store(us);
            }
            offers.fetch_add(1);
        }
    });
    // A plain join does not run the event loop, so deliveries stay queued and delivered is still 0
    // below.
    link.join();
    const LiveFrameFeed::Stats held = feed.stats();
    EXPECT_EQ(held.offered, offers.load());
    EXPECT_EQ(held.delivered, 0u);
    // At most a frame being decoded, one decoded and waiting, and one being shown.
    EXPECT_LE(held.bufferAllocations, 3u);
    // The main thread gets the newest decoded frame, then at most the one being decoded and the
    // one waiting when the link stopped.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const LiveFrameFeed::Stats s = feed.stats();
            return s.offered == s.replaced + s.delivered;
        },
        10000));
    EXPECT_GE(frames.size(), 1u);
    EXPECT_LE(frames.size(), 3u);
    std::printf("offers in 2 s: %llu, longest offer: %lld us\n",
                static_cast<unsigned long long>(offers.load()),
                static_cast<long long>(longestOfferUs.load()));
}

TEST_F(LiveFrameFeedTest, NothingReachesAContextThatHasGone) {
    auto gone = std::make_unique<QObject>();
    int delivered = 0;
    {
        // Declared in an inner scope so that the feed is gone before the final check, with the
        // counter it refers to still alive.
        LiveFrameFeed other(gone.get(), [&](const platform::PixelBufferRef&) { ++delivered; });
        const auto jpeg = makeJpeg(64, 32, kGrey, kBright);
        other.offer(jpeg.data(), jpeg.size());
        // Wait without running the main queue, so the delivery is still queued.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (other.stats().decoded == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_EQ(other.stats().decoded, 1u);
        // The context goes while its frame is decoded but not yet shown, which is the moment under
        // test.
        gone.reset();
        // The decoder posts the delivery just after counting the frame decoded, so run the main
        // queue until the delivery has come through.
        EXPECT_TRUE(QTest::qWaitFor([&] { return other.stats().delivered == 1u; }, 10000));
    }
    // The feed counted the frame as delivered, yet the callback did not run, because its context
    // no longer existed.
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace camerapages
