#include "media/MyAVPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "PlayerClips.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/PlayerEnvironment.h"

namespace media {
namespace {

using platform::media::testing::ScratchDir;
using playertest::pumpUntil;
using playertest::Recorder;

class MyAVPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MainQueue::drain(); }
    void TearDown() override { platform::MainQueue::drain(); }
    ScratchDir dir;
};

TEST_F(MyAVPlayerTest, OpensCameraMoviesInBothSlots) {
    const std::string a = playertest::cameraMovie(dir, "a.mp4", 320, 240, 2.0, true);
    const std::string b = playertest::cameraMovie(dir, "b.mp4", 256, 256, 1.0, false, 2);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(a, 0));
    ASSERT_TRUE(player.openFileIndex(b, 1));
    ASSERT_TRUE(pumpUntil([&] { return player.getStatus(0) == 1 && player.getStatus(1) == 1; }));

    struct Expect {
        int slot, width, height, cameraType;
        double seconds;
        int64_t frames;
        bool audio;
    };
    for (const Expect& e :
         {Expect{0, 320, 240, 1, 2.0, 60, true}, Expect{1, 256, 256, 2, 1.0, 30, false}}) {
        SCOPED_TRACE(e.slot);
        EXPECT_TRUE(player.isMovie(e.slot));
        EXPECT_EQ(player.getWidth(e.slot), e.width);
        EXPECT_EQ(player.getHeight(e.slot), e.height);
        EXPECT_EQ(player.getCameraType(e.slot), e.cameraType);
        EXPECT_NE(player.getUnfoldMode(e.slot), MyAVPlayer::kStitchedPanoramaUnfold);
        EXPECT_NEAR(player.getFPS(e.slot), 30.0, 1e-4);
        EXPECT_NEAR(player.getDuration(e.slot), e.seconds, 0.04);
        EXPECT_EQ(player.getTotalFrame(e.slot), e.frames);
        EXPECT_EQ(player.isAudio(e.slot), e.audio);
        EXPECT_EQ(player.getTimeScale(e.slot), 30000u);
        EXPECT_EQ(player.getTimeDuration(e.slot), 1000u);
        ASSERT_NE(player.getImageTime(e.slot, 0.5), nullptr);
        EXPECT_EQ(player.getImageTime(e.slot, 0.5)->width(), e.width);
    }
    EXPECT_TRUE(player.getBlending());
    // The project remembers both inputs.
    EXPECT_EQ(player.projectRecord().inputs[0].path, player.getFileURL(0));
    EXPECT_EQ(player.projectRecord().inputs[1].path, player.getFileURL(1));

    // Other slots answer the neutral values.
    for (int slot : {-1, 2}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(player.getFileURL(slot), "");
        EXPECT_EQ(player.getWidth(slot), 0);
        EXPECT_EQ(player.getOpticlAxis(slot), nullptr);
        EXPECT_EQ(player.getDuration(slot), -1);
        EXPECT_EQ(player.getStart(slot), -1);
        EXPECT_EQ(player.getStartFrame(slot), -1);
        EXPECT_FALSE(player.isMovie(slot));
        EXPECT_FALSE(player.setStartTime(slot, 1.0));
        EXPECT_FALSE(player.getCurrentTime(slot).isValid());
        EXPECT_FALSE(player.openFileIndex(a, slot));
    }

    // Closing a slot with an empty path.
    Recorder rec(&player);
    EXPECT_FALSE(player.openFileIndex("", 1));
    EXPECT_EQ(rec.count(MSG_MyAVPlayerRelease), 1);
    EXPECT_EQ(player.getFileURL(1), "");
    EXPECT_EQ(player.getStatus(1), 0);
}

TEST_F(MyAVPlayerTest, StitchedPanoramaForcesUnfoldModeAndClosesTheOtherSlot) {
    const std::string square = playertest::cameraMovie(dir, "sq.mp4", 256, 256, 1.0);
    const std::string pano = playertest::cameraMovie(dir, "pano.mp4", 256, 128, 1.0, false, 3);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(square, 1));
    ASSERT_TRUE(player.openFileIndex(pano, 0));
    EXPECT_EQ(player.getUnfoldMode(0), MyAVPlayer::kStitchedPanoramaUnfold);
    EXPECT_FALSE(player.getBlending());
    EXPECT_EQ(player.getFileURL(1), "");

    // The same size without the camera's boxes is no camera movie.
    const std::string plain = dir.file("plain.mp4");
    ASSERT_TRUE(
        platform::media::testing::writeIndexMovie(plain, playertest::clipRecipe(256, 128, 0.5))
            .ok());
    EXPECT_FALSE(player.openFileIndex(plain, 1));
    EXPECT_EQ(player.getWidth(1), 0);

    // Extensions are compared exactly.
    dv_file_info info;
    const std::string mixed = dir.file("pano.Mp4");
    std::filesystem::copy_file(pano, mixed);
    EXPECT_TRUE(MyAVPlayer::checkFileInfoInfo(mixed, &info));
    EXPECT_EQ(info.Width, 0);
    EXPECT_FALSE(MyAVPlayer::checkFileInfoInfo(dir.file("missing.mp4"), &info));
    int32_t w = 0, h = 0, invalid = -1;
    EXPECT_TRUE(MyAVPlayer::checkFileInfoWidthHeightModeDirInvalidScaleDurationEis(
        pano, &w, &h, nullptr, nullptr, &invalid, nullptr, nullptr, nullptr));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(invalid, 3);
}

TEST_F(MyAVPlayerTest, OldSystemRulesOfCanOpenMovie) {
    struct OldSystem : PlayerEnvironment {
        bool canDecodeEveryMovie() const override { return false; }
    };
    PlayerEnvironment::install(std::make_shared<OldSystem>());
    dv_file_info big, uhd, hevc;
    big.Width = 5760, big.Height = 2880;
    uhd.Width = 3840, uhd.Height = 2160;
    hevc.Width = 640, hevc.Height = 320, hevc.IsHEVC = 1;
    EXPECT_FALSE(MyAVPlayer::canOpenMovie(big));
    EXPECT_TRUE(MyAVPlayer::canOpenMovie(uhd));
    EXPECT_FALSE(MyAVPlayer::canOpenMovie(hevc));
    PlayerEnvironment::install(nullptr);
    EXPECT_TRUE(MyAVPlayer::canOpenMovie(big));
    EXPECT_TRUE(MyAVPlayer::canOpenMovie(hevc));
}

TEST_F(MyAVPlayerTest, NotificationOrderForAMovieAndPixbuffReferencesBalance) {
    // Long enough that ten frames are shown before its end also when decoding lags far behind
    // the playback clock (the sanitizer tree on a loaded machine).
    const std::string a = playertest::cameraMovie(dir, "a.mp4", 320, 160 + 80, 4.0);
    MyAVPlayer player;
    std::mutex mutex;
    std::vector<std::weak_ptr<platform::PixelBuffer>> seen;
    std::vector<long> countsInHook;
    std::vector<platform::PixelBufferRef> kept;  // the hook's pending frames, released later
    std::atomic<int> inHook{0};                  // deliveries running on the link's thread
    auto hook = platform::NotificationCenter::defaultCenter().addObserver(
        MSG_MyAVPlayerDisplay, &player, [&](const platform::Notification& n) {
            inHook.fetch_add(1);
            struct Leave {
                std::atomic<int>& count;
                ~Leave() { count.fetch_sub(1); }
            } leave{inHook};
            auto buffer = n.userInfo.get(key::kPixBuff).object<platform::PixelBuffer>();
            auto time = n.userInfo.get(key::kTime).object<platform::media::MediaTime>();
            ASSERT_TRUE(buffer);
            ASSERT_TRUE(time);
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(buffer);
            // The notification's reference and this one.
            countsInHook.push_back(buffer.use_count());
            if (kept.size() < 3) {
                kept.push_back(buffer);
            }
        });
    Recorder rec(&player);
    ASSERT_TRUE(player.openFileIndex(a, 0));
    ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerOpen) == 1; }));
    player.setRateRate(0, 1.0f);
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size() >= 10;
    }));
    player.setRateRate(0, 0.0f);
    player.setRec(true);  // an export silences delivery
    // A delivery that began before is let finish; every later one sees the export.
    ASSERT_TRUE(pumpUntil([&] { return inHook.load() == 0; }));
    const auto names = rec.names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], MSG_MyAVPlayerUpdate);
    EXPECT_EQ(names[1], MSG_MyAVPlayerOpen);
    EXPECT_EQ(names[2], MSG_MyAVPlayerDisplay);
    EXPECT_EQ(names[3], MSG_MyAVPlayerImage);
    std::lock_guard<std::mutex> lock(mutex);
    for (long c : countsInHook) {
        EXPECT_GE(c, 2);
    }
    // Kept frames stay valid for the hook; the rest went back when their notification ended.
    for (const auto& k : kept) {
        EXPECT_NE(k->width(), 0);
    }
    kept.clear();
    rec.clear();  // the recorder kept copies of the user info
    player.openFileIndex("", 0);
    for (const auto& w : seen) {
        EXPECT_TRUE(w.expired());
    }
}

// A movie that makes way for the next closes on the player's open queue: the next one plays,
// and whatever of the first is still closing when the player goes is closed before the player
// is gone (its frames released).
TEST_F(MyAVPlayerTest, AMovieReplacedByTheNextIsClosedByTheTimeThePlayerIsGone) {
    const std::string a = playertest::cameraMovie(dir, "a.mp4", 320, 160, 2.0);
    const std::string b = playertest::cameraMovie(dir, "b.mp4", 256, 128, 2.0);
    std::mutex mutex;
    std::vector<std::weak_ptr<platform::PixelBuffer>> firstFrames;
    bool second = false;
    {
        MyAVPlayer player;
        auto hook = platform::NotificationCenter::defaultCenter().addObserver(
            MSG_MyAVPlayerDisplay, &player, [&](const platform::Notification& n) {
                auto buffer = n.userInfo.get(key::kPixBuff).object<platform::PixelBuffer>();
                std::lock_guard<std::mutex> lock(mutex);
                if (buffer && !second) {
                    firstFrames.push_back(buffer);
                }
            });
        ASSERT_TRUE(player.openFileIndex(a, 0));
        player.setRateRate(0, 1.0f);
        ASSERT_TRUE(pumpUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return firstFrames.size() >= 3;
        }));
        {
            std::lock_guard<std::mutex> lock(mutex);
            second = true;
        }
        ASSERT_TRUE(player.openFileIndex(b, 0));
        EXPECT_EQ(player.getWidth(0), 256);
        // The player goes at once, the first movie possibly still closing on its queue.
    }
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& frame : firstFrames) {
        EXPECT_TRUE(frame.expired());
    }
}

TEST_F(MyAVPlayerTest, StillNotificationsAndStillBesideMovieDelivery) {
    MyAVPlayer player;
    // A camera still made by the player's own still export.
    player.setOutputFile(dir.file("still.jpg"));
    player.setStillOutputSize(6);  // 1280 x 640
    std::vector<uint8_t> bgra(1280 * 640 * 4, 200);
    ASSERT_TRUE(player.saveJPEG(bgra.data()));

    Recorder rec(&player);
    ASSERT_TRUE(player.openImageIndex(dir.file("still.jpg"), 0));
    // A 2:1 still resets the project first (both slots released, one update).
    EXPECT_EQ(rec.names(), (std::vector<std::string>{MSG_MyAVPlayerRelease, MSG_MyAVPlayerRelease,
                                                     MSG_MyAVPlayerUpdate, MSG_MyAVPlayerUpdate,
                                                     MSG_MyAVPlayerImage, MSG_MyAVPlayerDisplay,
                                                     MSG_MyAVPlayerImage}));
    ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerOpen) == 1; }));
    auto entries = rec.entries();
    entries.erase(entries.begin(), entries.begin() + 3);
    auto full = entries[1].info.get(key::kImage).object<platform::PixelBuffer>();
    auto small = entries[3].info.get(key::kImage).object<platform::PixelBuffer>();
    ASSERT_TRUE(full && small);
    EXPECT_EQ(full->width(), 1280);
    EXPECT_EQ(small->width(), 640);
    EXPECT_EQ(small->height(), 640);
    EXPECT_EQ(player.getCameraType(0), 1);
    EXPECT_FALSE(player.isMovie(0));
    EXPECT_EQ(player.getImagePixelBuffer(0),
              entries[2].info.get(key::kPixBuff).object<platform::PixelBuffer>());

    // With a movie in slot 1 only the movie's frames are delivered.
    const std::string b = playertest::cameraMovie(dir, "b.mp4", 256, 256, 1.0);
    ASSERT_TRUE(player.openFileIndex(b, 1));
    ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerOpen) == 2; }));
    rec.clear();
    player.setRateRate(1, 1.0f);
    ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerDisplay) >= 5; }));
    player.setRateRate(1, 0.0f);
    for (const auto& e : rec.entries()) {
        if (e.name == MSG_MyAVPlayerDisplay) {
            EXPECT_EQ(e.info.get(key::kNo).toInt(), 1);
        }
    }
}

TEST_F(MyAVPlayerTest, StillPixelBufferConvertsEveryLayoutToBgra) {
    MyAVPlayer player;
    struct Case {
        platform::PixelFormat format;
        uint8_t in[4];
    };
    // Source bytes for blue 10, green 20, red 30, alpha 40.
    for (const Case& c : {Case{platform::PixelFormat::RGBA32, {30, 20, 10, 40}},
                          Case{platform::PixelFormat::ARGB32, {40, 30, 20, 10}},
                          Case{platform::PixelFormat::BGRA32, {10, 20, 30, 40}}}) {
        SCOPED_TRACE(static_cast<uint32_t>(c.format));
        auto image = platform::PixelBuffer::create(3, 2, c.format);
        {
            platform::PixelBuffer::ScopedLock lock(image);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x) {
                    std::memcpy(lock.row(y) + 4 * x, c.in, 4);
                }
            }
        }
        auto out = player.pixelBufferFromNSImageNo(image, 1);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->pixelFormat(), platform::PixelFormat::BGRA32);
        platform::PixelBuffer::ScopedLock lock(out);
        const uint8_t* p = lock.row(1) + 8;
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
        EXPECT_EQ(player.getImagePixelBuffer(1), out);
    }
    EXPECT_EQ(player.pixelBufferFromNSImageNo(nullptr, 0), nullptr);
    EXPECT_EQ(player.pixelBufferFromNSImageNo(platform::PixelBuffer::create(2, 2), 2), nullptr);
    // The reduced frame keeps the left part with the target's shape.
    EXPECT_EQ(MyAVPlayer::resizeSourceWidth(1920, 1920, 640, 640), 1919);
    EXPECT_EQ(MyAVPlayer::resizeSourceWidth(3840, 1920, 640, 640), 1919);
    EXPECT_EQ(MyAVPlayer::resizeSourceWidth(1000, 2000, 640, 640), 1000);
}

TEST_F(MyAVPlayerTest, CommonDurationAndSeekStepsOfTwoLongSlots) {
    // 64 x 64 keeps these long clips cheap.
    const std::string a = playertest::cameraMovie(dir, "a.mp4", 64, 64, 60.0);
    const std::string b = playertest::cameraMovie(dir, "b.mp4", 64, 64, 50.0);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(a, 0));
    ASSERT_TRUE(player.openFileIndex(b, 1));
    ASSERT_TRUE(player.setStartTime(1, 2.0));
    EXPECT_NEAR(player.getTotalDuration(), 50.0 - 1.0 / 30 - 2.0, 1e-3);
    EXPECT_NEAR(player.getTrimingEnd(), 47.9667, 1e-3);
    EXPECT_EQ(player.getStartFrame(1), 60);

    EXPECT_EQ(player.seekFrameCount(0, 1.01), 30);
    EXPECT_EQ(player.seekFrameCount(1, 1.01), 90);
    ASSERT_TRUE(player.seekToTime(1.01));
    EXPECT_NEAR(player.getTotalCurrentTime(), 1.0, 1e-9);
    ASSERT_TRUE(pumpUntil([&] {
        return std::abs(player.getCurrentTime(0).seconds() - 1.0) < 1e-3 &&
               std::abs(player.getCurrentTime(1).seconds() - 3.0) < 1e-3;
    }));

    // A start offset by frames, and a trim start past the end is pulled back.
    player.setTrimingStart(100.0);
    ASSERT_TRUE(player.setStartFrame(0, 30));
    EXPECT_NEAR(player.getStart(0), 1.0, 1e-9);
    EXPECT_NEAR(player.getTotalDuration(), 47.9667, 1e-3);
    EXPECT_DOUBLE_EQ(player.getTrimingStart(), player.getTrimingEnd());

    // Past 35.8 minutes the seek must not overflow: the request stays positive.
    EXPECT_TRUE(player.seekToTimeTimeToleranceBeforeToleranceAfter(0, 2200.0, 2200.0, 2200.0));
}

// The display link delivers slot 1's frames while the main thread opens slot 0 anew; whether
// frames get previews depends on slot 0's file, which the reopen rewrites (checked by TSan).
TEST_F(MyAVPlayerTest, ReopeningSlotZeroWhileSlotOneIsDeliveredKeepsItsPreviewsComing) {
    const std::string playing = playertest::cameraMovie(dir, "playing.mp4", 256, 256, 12.0);
    const std::string first = playertest::cameraMovie(dir, "first.mp4", 256, 256, 1.0);
    const std::string second = playertest::cameraMovie(dir, "second.mp4", 320, 320, 1.0);
    MyAVPlayer player;
    std::atomic<int> previews{0};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        MSG_MyAVPlayerImage, &player, [&](const platform::Notification& n) {
            if (n.userInfo.get(key::kNo).toInt() == 1) {
                previews.fetch_add(1);
            }
        });
    Recorder rec(&player);
    ASSERT_TRUE(player.openFileIndex(playing, 1));
    ASSERT_TRUE(player.openFileIndex(first, 0));
    ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerOpen) == 2; }));
    player.setRateRate(1, 1.0f);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const bool odd = round % 2 == 1;
        ASSERT_TRUE(player.openFileIndex(odd ? first : second, 0));
        EXPECT_EQ(player.getWidth(0), odd ? 256 : 320);
        EXPECT_NE(player.getUnfoldMode(0), MyAVPlayer::kStitchedPanoramaUnfold);
        const int before = previews.load();
        // A seek gives slot 1 a new frame however far its playback fell behind.
        ASSERT_TRUE(player.seekToStart(1));
        ASSERT_TRUE(pumpUntil([&] { return previews.load() > before; }));
    }
    player.setRateRate(1, 0.0f);
}

// One slot's end is reported: slot 0's, or slot 1's while slot 0 holds no movie; the other
// slot's end passes silently, so a page hears one end of the common timeline.
TEST_F(MyAVPlayerTest, OnlyOneSlotReportsTheEndOfItsMovie) {
    const std::string movies[2] = {playertest::cameraMovie(dir, "a.mp4", 64, 64, 0.5),
                                   playertest::cameraMovie(dir, "b.mp4", 64, 64, 0.5)};
    const struct {
        const char* name;
        std::vector<int> opens;  // in this order
        int reported;
    } kCases[] = {
        {"slot 1 alone", {1}, 1},
        {"slot 0, then slot 1", {0, 1}, 0},
        {"slot 1, then slot 0", {1, 0}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MyAVPlayer player;
        Recorder rec(&player);
        for (int slot : c.opens) {
            ASSERT_TRUE(player.openFileIndex(movies[slot], slot));
        }
        const int opens = static_cast<int>(c.opens.size());
        ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerOpen) == opens; }));
        // The silent slot plays to its end first; the reported slot's end closes the case.
        if (opens == 2) {
            const int silent = 1 - c.reported;
            player.setRateRate(silent, 1.0f);
            ASSERT_TRUE(pumpUntil([&] { return player.rate(silent) == 0.0f; }));
        }
        player.setRateRate(c.reported, 1.0f);
        ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerEnd) > 0; }));
        std::vector<int64_t> ended;
        for (const auto& e : rec.entries()) {
            if (e.name == MSG_MyAVPlayerEnd) {
                ended.push_back(e.info.get(key::kNo).toInt());
            }
        }
        EXPECT_EQ(ended, std::vector<int64_t>{c.reported});
    }
}

// The asynchronous open answers what the synchronous one answers, on the main thread, and
// leaves the slot as it was until then.
TEST_F(MyAVPlayerTest, AsyncOpenAnswersOnTheMainThreadAndChangesTheSlotOnlyThen) {
    const std::string before = playertest::cameraMovie(dir, "before.mp4", 256, 256, 1.0);
    const std::string camera = playertest::cameraMovie(dir, "cam.mp4", 320, 240, 2.0, true);
    const std::string plain = dir.file("plain.mp4");
    ASSERT_TRUE(
        platform::media::testing::writeIndexMovie(plain, playertest::clipRecipe(256, 128, 0.5))
            .ok());
    const struct {
        const char* name;
        std::string path;
        bool opens;
        int width;
    } kCases[] = {
        {"camera movie", camera, true, 320},
        {"no camera boxes", plain, false, 0},
        // No size read: the slot's file information stays as it was, as the synchronous open
        // leaves it.
        {"missing file", dir.file("missing.mp4"), false, 256},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MyAVPlayer player;
        ASSERT_TRUE(player.openFileIndex(before, 0));
        const uint64_t serial = player.getOpenSerial(0);
        Recorder rec(&player);
        std::optional<bool> answer;
        bool onMain = false;
        player.openFileIndexAsync(c.path, 0, [&](bool opened) {
            answer = opened;
            onMain = platform::MainQueue::isMainThread();
        });
        EXPECT_EQ(player.getFileURL(0), before) << "the slot changed before the answer";
        EXPECT_EQ(player.getOpenSerial(0), serial);
        ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.opens);
        EXPECT_TRUE(onMain);
        EXPECT_EQ(player.getOpenSerial(0), serial + 1);
        EXPECT_EQ(player.getWidth(0), c.width);
        if (c.opens) {
            EXPECT_EQ(rec.count(MSG_MyAVPlayerUpdate), 1);
            ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerOpen) == 1; }));
            ASSERT_TRUE(pumpUntil([&] { return player.getStatus(0) == 1; }));
            EXPECT_NEAR(player.getDuration(0), 2.0, 0.04);
            EXPECT_NEAR(player.getFPS(0), 30.0, 1e-4);
            EXPECT_TRUE(player.isAudio(0));
            EXPECT_EQ(player.projectRecord().inputs[0].path, player.getFileURL(0));
            ASSERT_NE(player.getImageTime(0, 0.5), nullptr);
        }
    }
}

// A later open of the slot overtakes one still being built: only the later one's answer comes,
// and a player that goes meanwhile answers nothing.
TEST_F(MyAVPlayerTest, ALaterOpenOvertakesAnAsyncOneAndAGonePlayerAnswersNothing) {
    const std::string a = playertest::cameraMovie(dir, "a.mp4", 256, 256, 1.0);
    const std::string b = playertest::cameraMovie(dir, "b.mp4", 320, 320, 1.0);
    const struct {
        const char* name;
        bool laterAsync;
    } kCases[] = {{"then a synchronous open", false}, {"then an asynchronous open", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MyAVPlayer player;
        int firstAnswers = 0;
        std::optional<bool> laterAnswer;
        player.openFileIndexAsync(a, 0, [&](bool) { ++firstAnswers; });
        if (c.laterAsync) {
            player.openFileIndexAsync(b, 0, [&](bool opened) { laterAnswer = opened; });
        } else {
            laterAnswer = player.openFileIndex(b, 0);
        }
        ASSERT_TRUE(pumpUntil([&] { return laterAnswer.has_value(); }));
        EXPECT_TRUE(*laterAnswer);
        // Opens are built one after the other and answer in that order: once an open of the
        // other slot asked for now has answered, the first one's turn is over.
        bool marker = false;
        player.openFileIndexAsync(a, 1, [&](bool) { marker = true; });
        ASSERT_TRUE(pumpUntil([&] { return marker; }));
        EXPECT_EQ(firstAnswers, 0);
        EXPECT_EQ(player.getWidth(0), 320);
        EXPECT_EQ(player.getFileURL(0), b);
    }
    bool answered = false;
    {
        MyAVPlayer player;
        player.openFileIndexAsync(a, 1, [&](bool) { answered = true; });
    }
    // The player finished the build before it went; what it handed the main queue runs now.
    platform::MainQueue::drain();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace media
