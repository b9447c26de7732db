// Movie and still export, trimming and audio alignment of the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "PlayerClips.h"
#include "media/DvFileInfo.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/OutputSizeTable.h"
#include "media/StillWriter.h"
#include "platform/media/ImageMetadata.h"
#include "platform/media/VideoFrameReader.h"

namespace media {
namespace {

using platform::media::MediaTime;
using platform::media::testing::haveTool;
using platform::media::testing::readBytes;
using platform::media::testing::ScratchDir;
using platform::media::testing::toolOutput;
using platform::media::testing::writeBytes;
using playertest::pumpUntil;
using playertest::Recorder;

// Draws a gradient at the output size and hands it back with the audio it got.
class GradientDelegate : public MyAVPlayerDelegate {
public:
    // Fills the frame once, four bytes per pixel and without row padding, so that each callback
    // only passes a pointer. Byte 0 rises with x and byte 1 with y: at x = 360 of 720, byte 0 is
    // 360 * 255 / 720 = 127. The size must match the player's output size, since no dimensions go
    // along with the pointer.
    GradientDelegate(int width, int height) : width_(width), height_(height) {
        pixels_.resize(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels_[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / width);
                p[1] = static_cast<uint8_t>(y * 255 / height);
                p[2] = 128;
                p[3] = 255;
            }
        }
    }
    void myPlayerExecuteRecBuf1Time2Buf2Audio(MyAVPlayer& player, MediaTime,
                                              const platform::PixelBufferRef& b1, MediaTime,
                                              const platform::PixelBufferRef& b2,
                                              const MyAVPlayerAudioRef& audio) override {
        ++calls;
        if (b1 && b1->baseAddress() == nullptr) {
            unlockedSource = true;
        }
        // The flags stick: one frame with a second source, or with planar data, is enough to set
        // them for the rest of the export.
        twoSources = twoSources || static_cast<bool>(b2);
        planarSource = planarSource || (b1 && b1->isPlanar());
        // Cancels from inside the callback, before the frame is handed back, so the player
        // receives a frame for an export that is already cancelled.
        if (cancelAt > 0 && calls == cancelAt) {
            player.setRec(false);
        }
        // A page whose render failed hands over null.
        const bool rendered = nullAt == 0 || calls != nullAt;
        player.setRecBuffFrameTimeAudio(rendered ? pixels_.data() : nullptr, MediaTime::zero(),
                                        audio);
    }
    // Stills ignore both sources and answer with the same gradient, so a still can be tested
    // without opening a clip.
    void myPlayerExecuteImageRecBuf2(MyAVPlayer& player, const platform::PixelBufferRef&,
                                     const platform::PixelBufferRef&) override {
        player.saveJPEG(pixels_.data());
    }
    int calls = 0;
    // Number of the call, counted from 1, in which the export is cancelled; 0 leaves it running.
    int cancelAt = 0;
    // Number of the call, counted from 1, that hands back null instead of pixels; 0 for none.
    int nullAt = 0;
    bool twoSources = false;
    bool unlockedSource = false;
    bool planarSource = false;

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

class MyAVPlayerExportTest : public ::testing::Test {
protected:
    // The main queue is drained before and after each test, so work that one test left there does
    // not run into the next.
    void SetUp() override { platform::MainQueue::drain(); }
    void TearDown() override { platform::MainQueue::drain(); }

    // The index pattern of each frame a serial read of the source gives from 1.0 s for 31 frame
    // lengths of 1/30 s (1.0333 s): what an export of that range must hand out; empty on a fault.
    static std::vector<int> serialIndices(const std::string& src) {
        std::vector<int> serial;
        platform::media::VideoFrameReader reader;
        // The second time is a length, not an end. A trim from 1.0 to 2.0 s includes the frames at
        // both ends, 30 to 60, which makes 31 frame lengths rather than 30.
        if (!reader.open(src).ok() ||
            !reader.setTimeRange(MediaTime{30000, 30000}, MediaTime{31000, 30000}).ok()) {
            return serial;
        }
        while (auto frame = reader.nextFrame()) {
            serial.push_back(platform::media::testing::readIndexPattern(frame->buffer));
        }
        return serial;
    }

    // Exports on the player's own export thread, as the pages do; answers the outcome's error
    // code (0 for "MyAVPlayerRecStop", -1 for none).
    int exportNow(MyAVPlayer& player, Recorder& rec) {
        // A refused start returns before execRec, so -1 stands both for a refusal and for an
        // export that ended without an outcome.
        if (!player.startRec()) {
            return -1;
        }
        player.execRec();
        player.waitForRec();
        // The list is read without pumping the main queue, so the outcome has to be recorded by
        // the time waitForRec returns. The first outcome found decides.
        for (const auto& e : rec.entries()) {
            if (e.name == MSG_MyAVPlayerRecStop) {
                return 0;
            }
            if (e.name == MSG_MyAVPlayerRecFail) {
                return static_cast<int>(e.info.get(key::kErrorCode).toInt());
            }
        }
        return -1;
    }

    // Lists the names that begin with a dot, as rfind with position 0 matches only at the start.
    // The tests expect none after an export, whether it succeeded or failed; the finished out.mp4
    // is not counted.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind('.', 0) == 0) {
                out.push_back(name);
            }
        }
        return out;
    }

    // This is the class from platform::media::testing, not the one of the same name in mp4test.
    // Each test runs on its own fixture object and so on its own folder.
    ScratchDir dir;
};

TEST_F(MyAVPlayerExportTest, OneSlotWithSoundToPanorama) {
    const std::string src = playertest::cameraMovie(dir, "src.mp4", 256, 128, 2.0, true, 1);
    // A 2:1 camera movie resets the project; so open first, then choose the output.
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(src, 0));
    const std::string out = dir.file("out.mp4");
    player.setOutputFile(out);
    player.setOutputSize(5);  // 720 x 360
    player.setOutputAudio(1);
    player.setTrimingStart(0);
    player.setTrimingEnd(2.0);
    auto delegate = std::make_shared<GradientDelegate>(720, 360);
    player.setDelegate(delegate);
    Recorder rec(&player);
    ASSERT_EQ(exportNow(player, rec), 0);
    // 2.0 s at 30 frames per second. The trim end lies at the clip's end, where no further frame
    // starts, so there are 60 calls and not the 61 that counting both ends would give.
    EXPECT_EQ(delegate->calls, 60);
    EXPECT_FALSE(delegate->unlockedSource);
    EXPECT_FALSE(delegate->twoSources);
    EXPECT_FALSE(delegate->planarSource);  // a delegate that does not ask gets BGRA
    EXPECT_TRUE(leftovers().empty());
    // The outcome comes after the progress, and the file is complete when it is posted.
    // Only the export's own notifications (the open's and the frames' ones come on other threads).
    std::vector<std::string> names;
    for (const std::string& n : rec.names()) {
        if (n.rfind("MyAVPlayerRec", 0) == 0) {
            names.push_back(n);
        }
    }
    EXPECT_EQ(names.front(), MSG_MyAVPlayerRecReady);
    EXPECT_EQ(names.back(), MSG_MyAVPlayerRecStop);
    double lastPercent = -1;
    int progress = 0;
    for (const auto& e : rec.entries()) {
        if (e.name == MSG_MyAVPlayerRecProgress) {
            lastPercent = e.info.get(key::kPercent).toDouble();
            ++progress;
        }
    }
    EXPECT_EQ(progress, 60);
    // Progress is the index of the frame over the frame count: the first of 60 reports 0 and the
    // last 59/60. It does not reach 1; completion is told by the stop notification.
    EXPECT_NEAR(lastPercent, 59.0 / 60, 1e-6);

    dv_file_info info;
    ASSERT_EQ(GetDvFileInfoFromFile(out.c_str(), &info), kDvFileMovie);
    EXPECT_EQ(info.IsQX212, 1);
    EXPECT_EQ(info.Width, 720);
    EXPECT_EQ(info.Height, 360);
    // The buffers in the info are released by the caller, once for each file that was read.
    DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);

    if (!haveTool("ffprobe")) {
        // Leaves the test here, after the checks that need no outside tool have already run.
        GTEST_SKIP() << "no ffprobe";
    }
    const std::string probe =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " +
        out;
    // rfind with position 0 is a prefix test, so whatever the tool prints after the frame count
    // does not matter.
    EXPECT_EQ(toolOutput(probe).rfind("h264,720,360,60", 0), 0u) << toolOutput(probe);
    const double video =
        std::stod(toolOutput("ffprobe -v error -select_streams v:0 -show_entries "
                             "stream=duration -of csv=p=0 " +
                             out));
    const double audio =
        std::stod(toolOutput("ffprobe -v error -select_streams a:0 -show_entries "
                             "stream=duration -of csv=p=0 " +
                             out));
    // Sound is coded in whole blocks of 1024 samples, so its length may miss the picture's by one
    // block: 1024 / 44100 is about 23.2 ms, and 1 ms is added for rounding in the printed values.
    EXPECT_NEAR(audio, video, 1024.0 / 44100 + 1e-3);
    EXPECT_NE(toolOutput("ffprobe -v error -show_streams " + out).find("equirectangular"),
              std::string::npos);
}

// Runs each way an export can fail against an existing output file and checks that the file keeps
// its bytes, then runs one that succeeds and replaces it. Clip a lasts 2.0 s (60 frames) and clip
// b 1.0 s (30 frames); the expected counts below follow from these.
TEST_F(MyAVPlayerExportTest, TwoSlotsAndFailuresKeepThePreviousFile) {
    const std::string a = playertest::cameraMovie(dir, "a.mp4", 256, 256, 2.0, true);
    const std::string b = playertest::cameraMovie(dir, "b.mp4", 256, 256, 1.0, true);
    const std::string out = dir.file("out.mp4");
    const std::vector<uint8_t> previous = {'k', 'e', 'e', 'p'};

    struct Case {
        const char* name;
        bool twoSlots;
        // Not used with two slots, where the trim end is set to 1.9 instead.
        double trimEnd;
        int cancelAt;
        int nullAt;
        // The code exportNow must answer, taken from the failure notification.
        int code;
        int calls;  // delegate calls, 0 unchecked
    };
    // With two slots, b runs out after 30 frames, so the 31st pair cannot be made. With one slot,
    // 3.0 s are asked of a 2.0 s clip. A trim to 2.0 s has 60 frames, so a null at call 60 hits
    // the very last one, when all the others are already written.
    for (const Case& c :
         {Case{"slot 1 runs out", true, 0, 0, 0, MyAVPlayer::kRecFailSource1Short, 30},
          Case{"slot 0 runs out", false, 3.0, 0, 0, MyAVPlayer::kRecFailSource0Short, 0},
          Case{"cancelled", false, 2.0, 10, 0, MyAVPlayer::kRecCancelled, 0},
          // The movie would lack a frame: the export stops at it and fails.
          Case{"a frame not rendered", false, 2.0, 0, 10, MyAVPlayer::kRecFailWriter, 10},
          Case{"the last frame not rendered", false, 2.0, 0, 60, MyAVPlayer::kRecFailWriter, 60},
          // After a cancel the missing frame was not wanted: still a cancel.
          Case{"not rendered after a cancel", false, 2.0, 10, 10, MyAVPlayer::kRecCancelled, 10}}) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that a case which damaged the file cannot disturb the
        // next one's check.
        writeBytes(out, previous);
        // A new player per case keeps the trim, the second slot and the outcome of one case out of
        // the next.
        MyAVPlayer player;
        ASSERT_TRUE(player.openFileIndex(a, 0));
        if (c.twoSlots) {
            ASSERT_TRUE(player.openFileIndex(b, 1));
            // Two slots: the common range is cut to the shorter clip; stretch it past slot 1.
            player.setTrimingEnd(1.9);
        } else {
            player.setTrimingEnd(c.trimEnd);
        }
        player.setOutputFile(out);
        player.setOutputSize(10);  // 640 x 360
        player.setOutputAudio(c.twoSlots ? 2 : 0);
        auto delegate = std::make_shared<GradientDelegate>(640, 360);
        delegate->cancelAt = c.cancelAt;
        delegate->nullAt = c.nullAt;
        player.setDelegate(delegate);
        Recorder rec(&player);
        EXPECT_EQ(exportNow(player, rec), c.code);
        EXPECT_EQ(readBytes(out), previous);
        EXPECT_TRUE(leftovers().empty());
        // The second source has to appear exactly in the two-slot case; a one-slot export must
        // pass null for it.
        EXPECT_EQ(delegate->twoSources, c.twoSlots);
        if (c.calls > 0) {
            // Two slots: only while both give frames.
            EXPECT_EQ(delegate->calls, c.calls);
        }
        // The recording flag has to be down after a failure or a cancel as well, not just after
        // success.
        EXPECT_FALSE(player.getRec());
    }

    // A two-slot export that fits gives a stitched movie over the old file.
    writeBytes(out, previous);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(a, 0));
    ASSERT_TRUE(player.openFileIndex(b, 1));
    player.setOutputFile(out);
    player.setOutputSize(10);
    player.setOutputAudio(2);
    auto delegate = std::make_shared<GradientDelegate>(640, 360);
    player.setDelegate(delegate);
    Recorder rec(&player);
    EXPECT_EQ(exportNow(player, rec), 0);
    // No trim end is set here, so the common range is that of the shorter clip: 1.0 s, 30 frames.
    EXPECT_EQ(delegate->calls, 30);
    dv_file_info info;
    ASSERT_EQ(GetDvFileInfoFromFile(out.c_str(), &info), kDvFileMovie);
    EXPECT_EQ(info.Width, 640);
    EXPECT_EQ(info.IsAudio, 1);
    DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
    if (haveTool("ffprobe")) {
        // 16:9 output: no spherical box.
        EXPECT_EQ(toolOutput("ffprobe -v error -show_streams " + out).find("equirectangular"),
                  std::string::npos);
    }
}

// Stops in its third frame until the player's destruction has cancelled the export, then hands
// the frame back as a page would.
class DestroyedMidwayDelegate : public MyAVPlayerDelegate {
public:
    void myPlayerExecuteRecBuf1Time2Buf2Audio(MyAVPlayer& player, MediaTime,
                                              const platform::PixelBufferRef&, MediaTime,
                                              const platform::PixelBufferRef&,
                                              const MyAVPlayerAudioRef& audio) override {
        // The counter is atomic because the test reads it from its own thread while the export
        // thread counts.
        const int n = ++calls;
        if (n == 3) {
            {
                // The flag changes under the mutex so that waitForThird cannot check it, miss the
                // notification and then sleep.
                std::lock_guard<std::mutex> lock(mutex);
                atThird = true;
            }
            changed.notify_all();
            // The limit turns a cancel that does not arrive into a failed check on sawCancel
            // instead of a test that hangs.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The player is already being destroyed while this loop asks it. That works only
            // because the destructor cancels and joins the export thread before the members go.
            while (player.getRec() && std::chrono::steady_clock::now() < limit) {
                std::this_thread::yield();
            }
            sawCancel = !player.getRec();
        }
        player.setRecBuffFrameTimeAudio(pixels.data(), MediaTime::zero(), audio);
    }
    // Returns false if the third frame has not come within 20 s. The predicate also covers a frame
    // that arrived before the wait began.
    bool waitForThird() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return atThird; });
    }
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 360 * 4, 90);
    std::atomic<int> calls{0};
    std::atomic<bool> sawCancel{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool atThird = false;
};

TEST_F(MyAVPlayerExportTest, DestroyedDuringAnExportLeavesNothingAndPostsNothing) {
    const std::string src = playertest::cameraMovie(dir, "src.mp4", 256, 256, 3.0, true);
    const std::string out = dir.file("out.mp4");
    // Held by pointer so that the test can choose the moment of destruction, in the middle of the
    // export.
    auto player = std::make_unique<MyAVPlayer>();
    {
        // This recorder lives only for the inner block; the one used for the checks starts with an
        // empty list.
        Recorder opened(player.get());
        ASSERT_TRUE(player->openFileIndex(src, 0));
        // The open's own report comes first; only the export's posts are in question here.
        ASSERT_TRUE(pumpUntil([&] { return opened.count(MSG_MyAVPlayerOpen) == 1; }));
    }
    player->setOutputFile(out);
    player->setOutputSize(10);  // 640 x 360
    player->setOutputAudio(1);
    player->setTrimingEnd(3.0);
    auto delegate = std::make_shared<DestroyedMidwayDelegate>();
    player->setDelegate(delegate);
    ASSERT_TRUE(player->startRec());  // stops the display link: only the export posts now
    // Created after the open's report and after startRec, because the loop below accepts progress
    // as the only kind of notification.
    Recorder rec(player.get());
    player->execRec();
    // The export thread now stands inside its third callback, so the destruction is certain to
    // meet a running export.
    ASSERT_TRUE(delegate->waitForThird());
    player.reset();  // cancels and joins the export before its members go

    // The third frame was handed back after the destruction began: it posts nothing, and no
    // outcome is posted at all; only progress of the frames before may have gone out.
    EXPECT_TRUE(delegate->sawCancel);
    // No fourth frame may be delivered after the cancel.
    EXPECT_EQ(delegate->calls.load(), 3);
    int progress = 0;
    for (const std::string& name : rec.names()) {
        EXPECT_EQ(name, MSG_MyAVPlayerRecProgress);
        progress += name == MSG_MyAVPlayerRecProgress ? 1 : 0;
    }
    // Frames 1 and 2 were handed back before the destruction began; the third was not, so it must
    // not count.
    EXPECT_LE(progress, 2);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(leftovers().empty());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    // Compares the whole folder, which also finds a stray file whose name does not begin with a
    // dot and which leftovers would therefore miss.
    EXPECT_EQ(names, std::vector<std::string>{"src.mp4"});
}

// Polls the timeline from the test's thread while the export thread moves it, and checks that the
// times stay in order and within the range fixed by startRec.
TEST_F(MyAVPlayerExportTest, TimelineReadsDuringAnExportSeeTheExportsFrames) {
    const std::string src = playertest::cameraMovie(dir, "src.mp4", 256, 256, 2.0);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(src, 0));
    player.setOutputFile(dir.file("out.mp4"));
    player.setOutputSize(10);
    player.setTrimingStart(0.5);
    player.setTrimingEnd(1.5);
    auto delegate = std::make_shared<GradientDelegate>(640, 360);
    player.setDelegate(delegate);
    ASSERT_TRUE(player.startRec());
    // The range was taken when the export was prepared: a change now does not reach it.
    player.setTrimingEnd(1.9);
    player.execRec();
    double previous = -1;
    bool ordered = true;
    bool inRange = true;
    while (player.getRec() || delegate->calls == 0) {
        const double t = player.getTotalCurrentTime();
        (void)player.getTrimingStart();
        // A time of 0 cannot belong to this export, whose range starts at 0.5 s, so such readings
        // are passed over.
        if (t > 0) {
            // Equal readings are allowed: the loop usually turns several times during one frame.
            ordered = ordered && t >= previous;
            // The upper bound is the old trim end, so a frame past 1.5 s would show that the later
            // change to 1.9 had got through.
            inRange = inRange && t >= 0.5 - 1e-6 && t <= 1.5 + 1e-6;
            previous = t;
        }
        std::this_thread::yield();
    }
    player.waitForRec();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(inRange);
    // Both ends count: 0.5 s is frame 15 and 1.5 s is frame 45. Had the new end of 1.9 s (frame
    // 57) been taken, there would be 43 calls.
    EXPECT_EQ(delegate->calls, 31);  // frames 15 to 45
    // After the export the timeline rests on the last exported frame instead of jumping back.
    EXPECT_NEAR(player.getTotalCurrentTime(), 1.5, 1e-6);
    // Setting the time on the main thread takes over again.
    player.setTotalCurrentTime(0.25);
    EXPECT_DOUBLE_EQ(player.getTotalCurrentTime(), 0.25);
}

// Notes the index each source frame shows and hands back a frame that shows it too.
class IndexDelegate : public MyAVPlayerDelegate {
public:
    void myPlayerExecuteRecBuf1Time2Buf2Audio(MyAVPlayer& player, MediaTime,
                                              const platform::PixelBufferRef& b1, MediaTime,
                                              const platform::PixelBufferRef&,
                                              const MyAVPlayerAudioRef& audio) override {
        seen.push_back(platform::media::testing::readIndexPattern(b1));
        // Asks for the timeline from within the callback, where it must already stand at the frame
        // being rendered and not at the one before.
        times.push_back(player.getTotalCurrentTime());
        // The page renders into a ring of its own and reuses it: the writer must have copied.
        std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(seen.size()));
        player.setRecBuffFrameTimeAudio(pixels.data(), MediaTime::zero(), audio);
        // Wiped as soon as the call returns: a writer that had kept the pointer would encode black
        // frames, which the test finds in the written movie.
        std::fill(pixels.begin(), pixels.end(), 0);
    }
    // Filled on the export thread and read by the test only after exportNow has waited for that
    // thread, so no lock is needed.
    std::vector<int> seen;
    std::vector<double> times;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 360 * 4, 0);
};

TEST_F(MyAVPlayerExportTest, PipelinedExportHandsOutTheFramesOfASerialRead) {
    const std::string src = playertest::cameraMovie(dir, "src.mp4", 256, 256, 3.0, true);
    const std::vector<int> serial = serialIndices(src);
    ASSERT_FALSE(serial.empty());
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(src, 0));
    const std::string out = dir.file("out.mp4");
    player.setOutputFile(out);
    player.setOutputSize(10);
    player.setOutputAudio(1);
    player.setTrimingStart(1.0);
    player.setTrimingEnd(2.0);
    auto delegate = std::make_shared<IndexDelegate>();
    player.setDelegate(delegate);
    Recorder rec(&player);
    ASSERT_EQ(exportNow(player, rec), 0);
    // Compares the order as well as the content: a frame dropped, doubled or swapped on the way to
    // the page changes the list.
    EXPECT_EQ(delegate->seen, serial);
    ASSERT_EQ(delegate->seen.size(), 31u);
    // The time the timeline shows is that of the frame the page is rendering.
    for (size_t i = 0; i < delegate->times.size(); ++i) {
        // The frames are 1/30 s apart from the trim start: i = 0 gives 1.0 s and i = 30 gives 2.0
        // s, the trim end.
        EXPECT_NEAR(delegate->times[i], 1.0 + static_cast<double>(i) / 30.0, 1e-6) << i;
    }
    // Progress comes in order, once per frame.
    std::vector<double> percents;
    for (const auto& e : rec.entries()) {
        if (e.name == MSG_MyAVPlayerRecProgress) {
            percents.push_back(e.info.get(key::kPercent).toDouble());
        }
    }
    ASSERT_EQ(percents.size(), 31u);
    // Two equal neighbours would pass this check; the count above is what holds it to one per
    // frame.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // Each written frame is the copy of what the page handed back, not its reused buffer.
    platform::media::VideoFrameReader written;
    ASSERT_TRUE(written.open(out).ok());
    int n = 0;
    while (auto frame = written.nextFrame()) {
        ++n;
        // The lock is held for as long as the row is read.
        platform::PixelBuffer::ScopedLock lock(frame->buffer);
        // Row 180, pixel 320 is the middle of the 640 x 360 picture, and + 1 picks its green byte.
        // The page filled frame n with the value n, and 3 levels are allowed for lossy coding. A
        // wiped buffer would read 0 and fall outside that from frame 4 on.
        EXPECT_NEAR(lock.row(180)[4 * 320 + 1], n, 3) << n;
    }
    EXPECT_EQ(n, 31);
}

// Asks for planar frames, reads the index each source frame shows from its luma and hands back
// a frame that shows it too: as planes rendered into the player's buffer, or as BGRA for every
// bgraEvery-th frame (as a page does for a mode only its GPU path draws).
class PlanarIndexDelegate : public MyAVPlayerDelegate {
public:
    // Opts in to planar sources. GradientDelegate leaves this method alone and is expected to get
    // BGRA.
    bool myPlayerWantsPlanarRecFrames(MyAVPlayer&) override { return true; }
    void myPlayerExecuteRecBuf1Time2Buf2Audio(MyAVPlayer& player, MediaTime,
                                              const platform::PixelBufferRef& b1, MediaTime,
                                              const platform::PixelBufferRef&,
                                              const MyAVPlayerAudioRef& audio) override {
        const int n = ++calls;
        // Starts true and is and-ed with each frame, so a single source that is not planar or has
        // no base address turns it false for good.
        planarSources = planarSources && b1->isPlanar() && b1->baseAddress() != nullptr;
        const int index = platform::media::testing::readPlanarIndexPattern(b1);
        seen.push_back(index);
        // Takes the call number modulo bgraEvery: 1 makes each frame BGRA, and 3 picks calls 3, 6
        // and so on up to 30, which leaves 21 of the 31 frames planar.
        if (bgraEvery > 0 && n % bgraEvery == 0) {
            platform::media::testing::fillIndexPattern(pixels.data(), 640, 360, 640 * 4, index);
            player.setRecBuffFrameTimeAudio(pixels.data(), MediaTime::zero(), audio);
            return;
        }
        platform::PixelBufferRef out = player.recPlanarOutputBuffer();
        // The buffer must already have the output size, since the planes are filled with no
        // further check of its dimensions.
        if (out && (out->width() != 640 || out->height() != 360 || !out->isPlanar())) {
            wrongBuffer = true;
        }
        if (out) {
            platform::media::testing::fillPlanarIndexPattern(out, index);
            // An expired entry locks to null and so cannot equal the live buffer. A new buffer is
            // therefore counted as new even if it lies at the address of one that is gone.
            if (std::none_of(handed.begin(), handed.end(),
                             [&](const auto& w) { return w.lock() == out; })) {
                handed.push_back(out);
            }
        }
        // The planes were filled all the same; passing null stands for a page whose render failed.
        // The player may also have had no buffer to give, and then null goes over as well.
        player.setRecPlanarBuffFrameTimeAudio(n == nullAt ? nullptr : out, MediaTime::zero(),
                                              audio);
    }
    int calls = 0;
    int bgraEvery = 0;
    // Takes effect only on the planar path, so the call it names must not be one that bgraEvery
    // turns into BGRA.
    int nullAt = 0;
    bool planarSources = true;
    bool wrongBuffer = false;
    std::vector<int> seen;
    // Every distinct output buffer handed out, held weakly: the pool keeps its own alive.
    std::vector<std::weak_ptr<platform::PixelBuffer>> handed;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 360 * 4, 0);
};

// Runs the same trim with BGRA frames, planar frames and a mix of both, and expects the same
// picture indices and the same sound length from each. Two more cases hand back null for a planar
// frame and must leave the old file.
TEST_F(MyAVPlayerExportTest, PlanarExportWritesThePagesPlanesFrameForFrame) {
    const std::string src = playertest::cameraMovie(dir, "src.mp4", 256, 256, 3.0, true);
    const std::vector<int> serial = serialIndices(src);
    ASSERT_FALSE(serial.empty());
    ASSERT_EQ(serial.size(), 31u);
    const std::string out = dir.file("out.mp4");
    const std::vector<uint8_t> previous = {'k', 'e', 'e', 'p'};
    // Sound length of the first case, kept as the reference for those after it; negative until it
    // has been measured.
    double bgraSound = -1;
    // The all-BGRA case has to stay first, as it sets the reference for the sound. In the last
    // case call 31 is planar, because 31 is not a multiple of 3, so the null really goes through
    // the planar call.
    const struct {
        const char* name;
        int bgraEvery;
        int nullAt;
        int code;
    } kCases[] = {
        {"every frame BGRA", 1, 0, 0},
        {"every frame planar", 0, 0, 0},
        {"every third frame BGRA", 3, 0, 0},
        {"a planar frame not rendered", 0, 10, MyAVPlayer::kRecFailWriter},
        {"the last planar frame not rendered", 3, 31, MyAVPlayer::kRecFailWriter},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        writeBytes(out, previous);
        MyAVPlayer player;
        ASSERT_TRUE(player.openFileIndex(src, 0));
        EXPECT_EQ(player.recPlanarOutputBuffer(), nullptr);  // no export yet
        player.setOutputFile(out);
        player.setOutputSize(10);  // 640 x 360
        player.setOutputAudio(1);
        player.setTrimingStart(1.0);
        player.setTrimingEnd(2.0);
        auto delegate = std::make_shared<PlanarIndexDelegate>();
        delegate->bgraEvery = c.bgraEvery;
        delegate->nullAt = c.nullAt;
        player.setDelegate(delegate);
        Recorder rec(&player);
        ASSERT_EQ(exportNow(player, rec), c.code);
        EXPECT_TRUE(delegate->planarSources);
        EXPECT_FALSE(delegate->wrongBuffer);
        EXPECT_TRUE(leftovers().empty());
        if (c.code != 0) {
            // The export stops at the frame that came back null: 10 calls in one case, 31 in the
            // other.
            EXPECT_EQ(delegate->calls, c.nullAt);
            EXPECT_EQ(readBytes(out), previous);
            continue;
        }
        EXPECT_EQ(delegate->seen, serial);
        // Nothing allocated per frame: a few buffers went round (the pool held them while the
        // export ran), and none outlives the export while the movie stays open.
        EXPECT_LE(delegate->handed.size(), 5u);
        for (const auto& w : delegate->handed) {
            // The delegate holds weak pointers only, so an entry that has not expired would mean
            // that something else still keeps the buffer.
            EXPECT_TRUE(w.expired());
        }
        int progress = 0;
        for (const auto& e : rec.entries()) {
            progress += e.name == MSG_MyAVPlayerRecProgress ? 1 : 0;
        }
        EXPECT_EQ(progress, 31);
        // Every frame once, in order, showing what the page rendered for it.
        std::vector<int> written;
        platform::media::VideoFrameReader reader;
        ASSERT_TRUE(reader.open(out).ok());
        while (auto frame = reader.nextFrame()) {
            written.push_back(platform::media::testing::readIndexPattern(frame->buffer));
        }
        // The indices are read back from the finished file and set against the serial read, which
        // covers both kinds of frames and the order in which they were mixed.
        EXPECT_EQ(written, serial);
        if (haveTool("ffprobe")) {
            const auto duration = [&](const char* stream) {
                return std::stod(toolOutput(std::string("ffprobe -v error -select_streams ") +
                                            stream + " -show_entries stream=duration -of csv=p=0 " +
                                            out));
            };
            // 31 frames of 1/30 s, about 1.033 s: the frame at the trim end is shown for its full
            // length.
            EXPECT_NEAR(duration("v:0"), 31.0 / 30, 1e-3);
            // The sound of the trim range, whichever kind of frames carried it.
            const double sound = duration("a:0");
            if (bgraSound < 0) {
                bgraSound = sound;
                // The sound covers the trim range itself, 1.0 s, and so ends one frame before the
                // picture. The tolerance is one block of 1024 samples plus 1 ms.
                EXPECT_NEAR(sound, 1.0, 1024.0 / 44100 + 1e-3);
            }
            // Exact equality is meant: the kind of picture frames must not change the sound at
            // all. In the first case the value is compared with itself.
            EXPECT_DOUBLE_EQ(sound, bgraSound);
        }
    }
}

TEST_F(MyAVPlayerExportTest, RefusesWithoutPathWriterOrConfirmation) {
    const std::string a = playertest::cameraMovie(dir, "a.mp4", 256, 256, 1.0);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(a, 0));
    Recorder rec(&player);
    EXPECT_FALSE(player.startRec());  // no output path
    player.execRec();                 // no writer: returns at once
    // A refused start must be silent too: not even a ready or a fail notification with the
    // export's prefix may appear.
    for (const std::string& n : rec.names()) {
        EXPECT_NE(n.rfind("MyAVPlayerRec", 0), 0u) << n;
    }
    EXPECT_FALSE(player.getRec());

    // An output path read from a project is only a suggestion until the user confirms it.
    const std::string out = dir.file("out.mp4");
    writeBytes(out, {'o', 'l', 'd'});
    player.setOutputFile(out);
    const std::string project = dir.file("p.QXVR");
    player.setFileCount(1);
    // Stores the output path in the project, from where the second player picks it up.
    ASSERT_TRUE(player.createProjectFile(project));
    MyAVPlayer other;
    ASSERT_TRUE(other.openFileIndex(a, 0));
    ASSERT_TRUE(other.readProjectFile(project));
    ASSERT_TRUE(other.isOutputFileFromProject());
    EXPECT_FALSE(other.startRec());
    // Setting the very same path again counts as the confirmation; the flag that marks it as
    // coming from a project is what blocked the start before.
    other.setOutputFile(other.getOutputFile());
    EXPECT_TRUE(other.startRec());
    // Preparing touches nothing at the output path.
    EXPECT_EQ(readBytes(out), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// The expected rates are a fixed number of bits per pixel: 8 for H.264 (3840 * 2160 * 8 =
// 66355200) and 4 for HEVC (5760 * 2880 * 4 = 66355200). The last case has the size of the first
// but another setting, which changes the codec and so doubles the rate.
TEST_F(MyAVPlayerExportTest, SizesCodecsAndBitRates) {
    struct Case {
        int32_t w, h;
        int setting;
        platform::media::VideoCodec codec;
        int64_t rate;
    };
    for (const Case& c : {Case{5760, 2880, 1, platform::media::VideoCodec::HEVC, 66355200},
                          Case{3840, 2160, 0, platform::media::VideoCodec::H264, 66355200},
                          Case{3840, 1920, 0, platform::media::VideoCodec::H264, 58982400},
                          Case{5760, 2880, 7, platform::media::VideoCodec::H264, 132710400}}) {
        SCOPED_TRACE(c.w);
        platform::media::VideoCodec codec{};
        int64_t rate = 0;
        MyAVPlayer::codecForSize(c.w, c.h, c.setting, &codec, &rate);
        EXPECT_EQ(codec, c.codec);
        EXPECT_EQ(rate, c.rate);
    }
}

TEST_F(MyAVPlayerExportTest, StillWithExifMakerNoteAndPanoramaXmp) {
    MyAVPlayer player;
    const std::string out = dir.file("still.jpg");
    player.setOutputFile(out);
    player.setStillOutputSize(6);  // 1280 x 640
    // With this setting the still is expected to count as not adjusted: the maker note below is
    // built with false, and ImageAdjust reads 0.
    player.setWBSetting(400);
    auto delegate = std::make_shared<GradientDelegate>(1280, 640);
    player.setDelegate(delegate);
    Recorder rec(&player);
    ASSERT_TRUE(player.startRecImage());
    player.executeRecImage();  // this thread is the main queue's
    // Compared at once, without pumping: executeRecImage has finished the still and posted
    // everything by the time it returns.
    EXPECT_EQ(rec.names(),
              (std::vector<std::string>{MSG_MyAVPlayerRecReady, MSG_MyAVPlayerRecProgress,
                                        MSG_MyAVPlayerRecStop}));

    platform::media::ImageMetadata md;
    ASSERT_TRUE(md.readFile(out).ok());
    // value_or turns a missing tag into a plain mismatch, so the test goes on to the other tags.
    EXPECT_EQ(md.exifString("Exif.Image.Model").value_or(""), "TAVEN ZELMAR QX212");
    EXPECT_EQ(md.exifString("Exif.Image.Make").value_or(""), "Quorvel Co, Ltd.");
    EXPECT_EQ(md.exifString("Exif.Image.Software").value_or(""),
              "ZELMAR Sphere Studio(Mac) v1.8.0.0");
    EXPECT_EQ(md.exifBytes("Exif.Photo.MakerNote").value_or(std::vector<uint8_t>{}),
              MyAVPlayer::makerNote(1280, 640, false, 0));
    EXPECT_EQ(md.xmpString("Xmp.GPano.ProjectionType").value_or(""), "equirectangular");
    EXPECT_EQ(md.xmpString("Xmp.GPano.FullPanoWidthPixels").value_or(""), "1280");
    // TIFF's resolutions are unsigned rationals (type 5).
    EXPECT_EQ(md.exifType("Exif.Image.XResolution").value_or(0), 5);
    EXPECT_EQ(md.exifType("Exif.Image.YResolution").value_or(0), 5);
    EXPECT_EQ(md.exifInteger("Exif.Image.XResolution").value_or(0), 72);
    // The packet stands in the file byte for byte, in its own APP1 segment after the EXIF one.
    const std::string packet = StillWriter::panoramaPacket(1280, 640);
    EXPECT_EQ(md.xmpPacket(), packet);
    // Searches for a blank between two tags: the packet has to be compact, with nothing separating
    // its elements that way.
    EXPECT_EQ(packet.find("> <"), std::string::npos);
    EXPECT_NE(packet.find("x:xmptk=\"XMP Core 5.5.0\""), std::string::npos);
    EXPECT_NE(packet.find("xmlns:exif="), std::string::npos);
    const std::vector<uint8_t> file = readBytes(out);
    // The signature of an XMP segment includes its closing zero byte. It is added as a single
    // character because a zero inside the literal would end the string there.
    const std::string ns = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
    const std::string bytes(file.begin(), file.end());
    const size_t segment = bytes.find(ns);
    ASSERT_NE(segment, std::string::npos);
    // The two marker bytes and the two length bytes stand right before the signature, so the reads
    // at segment - 4 to segment - 1 need this much room.
    ASSERT_GE(segment, 4u);
    // FF E1 is the APP1 marker.
    EXPECT_EQ(static_cast<uint8_t>(bytes[segment - 4]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[segment - 3]), 0xE1);
    const size_t length =
        (static_cast<uint8_t>(bytes[segment - 2]) << 8) | static_cast<uint8_t>(bytes[segment - 1]);
    // The big-endian length counts its own two bytes but not the marker. The signature is 29 bytes
    // with its zero, so the value is 31 plus the packet.
    EXPECT_EQ(length, 2 + ns.size() + packet.size());
    EXPECT_EQ(bytes.substr(segment + ns.size(), packet.size()), packet);
    // The EXIF segment comes first in the file, and the XMP one after it.
    EXPECT_LT(bytes.find("Exif"), segment);

    dv_file_info info;
    ASSERT_EQ(GetDvFileInfoFromFile(out.c_str(), &info), kDvFileCameraStill);
    EXPECT_EQ(info.IsQX212, 1);
    EXPECT_EQ(info.CameraMode, 0);
    EXPECT_EQ(info.VRmode, 1);
    EXPECT_EQ(info.ImageAdjust, 0);
    EXPECT_EQ(info.GyroBufferSize, 0);
    DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);

    // A second reading by an independent program, so that an error shared by the writer and
    // ImageMetadata does not go unnoticed.
    if (haveTool("exiftool")) {
        EXPECT_EQ(toolOutput("exiftool -s3 -Model " + out), "TAVEN ZELMAR QX212");
        EXPECT_EQ(toolOutput("exiftool -s3 -XMP-GPano:ProjectionType " + out), "equirectangular");
        EXPECT_EQ(toolOutput("exiftool -s3 -XMP-x:XMPToolkit " + out), "XMP Core 5.5.0");
        EXPECT_EQ(toolOutput("exiftool -s3 -n -XMP-GPano:UsePanoramaViewer "
                             "-XMP-GPano:CroppedAreaImageWidthPixels "
                             "-XMP-GPano:CroppedAreaImageHeightPixels "
                             "-XMP-GPano:FullPanoWidthPixels -XMP-GPano:FullPanoHeightPixels " +
                             out),
                  "True\n1280\n640\n1280\n640");
        const std::string verbose = toolOutput("exiftool -v2 " + out);
        for (const char* tag : {"XResolution = 72", "YResolution = 72"}) {
            SCOPED_TRACE(tag);
            // The verbose listing gives the storage format shortly after the value, so the format
            // is looked for within the 80 characters that start at the tag.
            const size_t at = verbose.find(tag);
            ASSERT_NE(at, std::string::npos);
            EXPECT_NE(verbose.substr(at, 80).find("rational64u"), std::string::npos)
                << verbose.substr(at, 80);
        }
    }

    // A 16:9 still has no panorama XMP; a failed write keeps the old still.
    player.setStillOutputSize(9);  // 1280 x 720
    auto wide = std::make_shared<GradientDelegate>(1280, 720);
    // The delegate is replaced along with the size, because its buffer must hold 1280 * 720 * 4
    // bytes for the new still.
    player.setDelegate(wide);
    player.executeRecImage();
    platform::media::ImageMetadata md2;
    ASSERT_TRUE(md2.readFile(out).ok());
    EXPECT_FALSE(md2.xmpString("Xmp.GPano.ProjectionType").has_value());
    const auto before = readBytes(out);
    // The still is a regular file, so nothing can be created below it and the write is bound to
    // fail.
    player.setOutputFile(out + "/below-a-file.jpg");
    rec.clear();
    player.executeRecImage();
    EXPECT_EQ(rec.count(MSG_MyAVPlayerRecFail), 1);
    EXPECT_EQ(rec.count(MSG_MyAVPlayerRecStop), 0);
    // The failure has to be the first entry after the clear: no progress is reported for a still
    // that could not be written.
    EXPECT_EQ(rec.entries()[0].info.get(key::kErrorCode).toInt(), MyAVPlayer::kRecFailStillWrite);
    EXPECT_EQ(readBytes(out), before);
}

// Reads the maker note at fixed offsets. In the table the 2:1 picture gives mode 0 with vr 1, the
// 16:9 one mode 2 and the square one mode 1, both with vr 0. The level pair is 0, -1 for types 3
// and 1, and 1, 0 for type 2.
TEST_F(MyAVPlayerExportTest, MakerNoteAndModelByShapeAndCamera) {
    struct Case {
        int w, h, type;
        bool adjusted;
        uint16_t mode, vr;
        uint8_t adjustByte;
        int32_t levelX, levelY;
    };
    // Little-endian, low byte first: 0F 03 reads as 0x030F.
    auto u16 = [](const std::vector<uint8_t>& b, size_t at) {
        return uint16_t(b[at] | b[at + 1] << 8);
    };
    // Each byte is widened to unsigned before the shift, since a high byte of 128 or more would
    // not fit a signed int when moved up by 24. FF FF FF FF comes out as -1.
    auto i32 = [](const std::vector<uint8_t>& b, size_t at) {
        return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                       uint32_t(b[at + 3]) << 24);
    };
    for (const Case& c :
         {Case{7360, 3680, 3, false, 0, 1, 0, 0, -1}, Case{3840, 2160, 1, true, 2, 0, 1, 0, -1},
          Case{1920, 1920, 2, false, 1, 0, 0, 1, 0}}) {
        SCOPED_TRACE(c.w);
        const std::vector<uint8_t> note = MyAVPlayer::makerNote(c.w, c.h, c.adjusted, c.type);
        // Stops the test on a wrong size, because the reads below go as far as byte 71 with no
        // bounds check.
        ASSERT_EQ(note.size(), 84u);
        EXPECT_EQ(note[0], 'I');
        EXPECT_EQ(u16(note, 12), 0x030F);
        EXPECT_EQ(u16(note, 20), c.mode);
        EXPECT_EQ(u16(note, 32), c.vr);
        EXPECT_EQ(note[47], c.adjustByte);
        EXPECT_EQ(i32(note, 56), 60);
        EXPECT_EQ(i32(note, 60), c.levelX);
        EXPECT_EQ(i32(note, 68), c.levelY);
    }
    EXPECT_EQ(MyAVPlayer::stillModelName(3), "ZELMAR QX848RT                  ");
    // This model name is padded with spaces to 32 characters, while the one for type 2 has no
    // padding.
    EXPECT_EQ(MyAVPlayer::stillModelName(3).size(), 32u);
    EXPECT_EQ(MyAVPlayer::stillModelName(2), "TAVEN ZELMAR QX212 4K");
}

TEST_F(MyAVPlayerExportTest, TrimGivesTheRangeAndCancelHasItsOwnAnswer) {
    const std::string src = playertest::cameraMovie(dir, "src.mp4", 256, 256, 4.0, true);
    MyAVPlayer player;
    EXPECT_EQ(player.getExportProgress(), MyAVPlayer::kTrimNone);
    ASSERT_TRUE(player.openFileIndex(src, 0));
    player.setTrimingStart(1.0);
    player.setTrimingEnd(3.0);
    const std::string out = dir.file("trim.mp4");
    ASSERT_TRUE(player.trimFile(out));
    player.waitForTrim();
    // Exactly 1.0 marks a finished trim. The values for none and for cancelled are distinct from
    // it, so progress and outcome share one number.
    EXPECT_EQ(player.getExportProgress(), 1.0f);
    platform::media::MediaAsset asset;
    ASSERT_TRUE(asset.open(out).ok());
    // The tolerance of 0.15 s is about four frames at 30 per second.
    EXPECT_NEAR(asset.firstTrack(platform::media::TrackKind::Video)->duration.seconds(), 2.0, 0.15);

    // A cancelled trim answers its own value and leaves the earlier file.
    const auto before = readBytes(out);
    // Trims to the same path again, so that the file from the first trim is what a cancel must
    // leave in place.
    ASSERT_TRUE(player.trimFile(out));
    player.cancelTrim();
    player.waitForTrim();
    const float p = player.getExportProgress();
    if (p != 1.0f) {  // the copy may have finished before the cancel arrived
        EXPECT_EQ(p, MyAVPlayer::kTrimCancelled);
        EXPECT_EQ(readBytes(out), before);
    }
}

// The bursts lie at 1.0 s and 3.0 s, so the second clip has to start 2.0 s in for the two to sound
// together.
TEST_F(MyAVPlayerExportTest, AlignsTwoClipsBySoundInSeconds) {
    const std::string a = playertest::burstMovie(dir, "a.mp4", 5.0, 1.0);
    const std::string b = playertest::burstMovie(dir, "b.mp4", 5.0, 3.0);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(a, 0));
    // Refused by the return value, without a search being started.
    EXPECT_FALSE(player.searchHead());  // slot 1 is empty
    ASSERT_TRUE(player.openFileIndex(b, 1));
    // The search is started only once both slots report status 1; the pump lets the main queue
    // work while the clips get there.
    ASSERT_TRUE(pumpUntil([&] { return player.getStatus(0) == 1 && player.getStatus(1) == 1; }))
        << player.getStatus(0) << " " << player.getStatus(1);
    Recorder rec(&player);
    ASSERT_TRUE(player.searchHead());
    player.waitForSearch();
    // waitForSearch covers the work itself; the notification arrives through the main queue and
    // needs pumping.
    ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerSearch) == 1; }));
    EXPECT_NEAR(player.getStart(0), 0.0, 1e-9);
    // One frame of 1/30 s is allowed either way.
    EXPECT_NEAR(player.getStart(1), 2.0, 1.0 / 30 + 1e-9);
    // Gives the info of the latest search notification, or an empty dictionary if there was none.
    auto lastSearch = [&] {
        platform::Dictionary info;
        for (const auto& e : rec.entries()) {
            if (e.name == MSG_MyAVPlayerSearch) {
                info = e.info;
            }
        }
        return info;
    };
    EXPECT_EQ(lastSearch().get(key::kResult1).toInt(), 0);
    // The offset is reported in frames: 2.0 s at 30 per second is 60, give or take one.
    EXPECT_NEAR(static_cast<double>(lastSearch().get(key::kResult2).toInt()), 60, 1);

    // A clip without sound: the failure is reported and the offsets stay.
    const std::string silent = playertest::cameraMovie(dir, "silent.mp4", 128, 128, 2.0, false);
    ASSERT_TRUE(player.openFileIndex(silent, 1));
    // A start that differs from both 0 and the 2.0 found before, so an offset that was reset or
    // left over would show.
    ASSERT_TRUE(player.setStartTime(1, 0.5));
    ASSERT_TRUE(pumpUntil([&] { return player.getStatus(1) == 1; }));
    // Without the clear, the notification of the first search would satisfy the count below at
    // once.
    rec.clear();
    // Starting succeeds even though the clip is silent; the failure shows only in the
    // notification, by the absence of the first result.
    ASSERT_TRUE(player.searchHead());
    player.waitForSearch();
    ASSERT_TRUE(pumpUntil([&] { return rec.count(MSG_MyAVPlayerSearch) == 1; }));
    EXPECT_FALSE(lastSearch().contains(key::kResult1));
    EXPECT_NEAR(player.getStart(1), 0.5, 1e-9);
}

}  // namespace
}  // namespace media
