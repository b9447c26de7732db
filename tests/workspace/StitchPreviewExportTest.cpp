// The preview pane's export callbacks under the player's real export loop: every frame pair of
// the trim range rendered through the 360 view and appended once, the file read back by ffprobe
// with each lens's colour where the stitch puts it, nothing outside record mode or with one
// slot, a held main thread that never stalls the export and finds one interface update
// afterwards, and a still export read back by exiftool.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "StitchPreviewSupport.h"
#include "fixtures/CameraClips.h"
#include "kit/TimeText.h"
#include "media/AtomYoutube.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/VideoFrameReader.h"

namespace {

using platform::media::MediaTime;
using platform::media::testing::haveTool;
using platform::media::testing::toolOutput;
using previewtest::PreviewFixture;

constexpr int kSize720x360 = 5;

struct Bgr {
    uint8_t b, g, r;
};

// A single-lens camera movie of one flat colour at 30 frames per second.
std::string colourClip(const playertest::ScratchDir& dir, const std::string& name, Bgr colour,
                       int frames) {
    const std::string path = dir.file(name);
    platform::media::MovieWriterSettings settings;
    settings.width = 256;
    settings.height = 256;
    settings.videoTimescale = 30000;
    settings.frameDuration = {1000, 30000};
    settings.keyFrameInterval = 30;
    settings.maxBFrames = 0;
    settings.preset = "ultrafast";
    settings.encoderThreads = 2;
    settings.metadata = {{"title", std::string(32, ' ')}, {"comment", std::string(32, ' ')}};
    auto frame = platform::PixelBuffer::create(256, 256);
    {
        platform::PixelBuffer::ScopedLock lock(frame);
        for (int y = 0; y < 256; ++y) {
            uint8_t* row = lock.row(y);
            for (int x = 0; x < 256; ++x) {
                row[4 * x + 0] = colour.b;
                row[4 * x + 1] = colour.g;
                row[4 * x + 2] = colour.r;
                row[4 * x + 3] = 255;
            }
        }
    }
    platform::media::MovieWriter writer;
    EXPECT_TRUE(writer.start(path, settings).ok());
    for (int i = 0; i < frames; ++i) {
        EXPECT_TRUE(writer.appendVideoFrame(frame, MediaTime{1000 * i, 30000}).ok());
    }
    EXPECT_TRUE(writer.finish().ok());
    media::AtomYoutube atoms;
    EXPECT_TRUE(atoms.modifyUdtaTagOpeImageAdjustCameraType(path, "ReRec", false, 1).ok());
    return path;
}

// Sees every call the player makes and hands it on to the pane's callbacks.
class Forwarder : public media::MyAVPlayerDelegate {
public:
    explicit Forwarder(std::shared_ptr<media::MyAVPlayerDelegate> pane) : pane_(std::move(pane)) {}
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player, MediaTime time1,
                                              const platform::PixelBufferRef& buf1, MediaTime time2,
                                              const platform::PixelBufferRef& buf2,
                                              const media::MyAVPlayerAudioRef& audio) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            times_.push_back(time1.seconds());
        }
        pane_->myPlayerExecuteRecBuf1Time2Buf2Audio(player, time1, buf1, time2, buf2, audio);
    }
    void myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player,
                                     const platform::PixelBufferRef& buf1,
                                     const platform::PixelBufferRef& buf2) override {
        ++stills;
        pane_->myPlayerExecuteImageRecBuf2(player, buf1, buf2);
    }
    std::vector<double> times() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    int stills = 0;

private:
    std::shared_ptr<media::MyAVPlayerDelegate> pane_;
    mutable std::mutex mutex_;
    std::vector<double> times_;
};

class PreviewExportTest : public PreviewFixture {
protected:
    void openColours() {
        open(colourClip(dir, "red.mp4", {0, 0, 255}, 60),
             colourClip(dir, "blue.mp4", {255, 0, 0}, 60));
        player->setOutputFile(out);
        player->setOutputSize(kSize720x360);
        player->setOutputAudio(0);
        player->setTrimingStart(0.5);
        player->setTrimingEnd(1.5);
        forwarder = std::make_shared<Forwarder>(pane->exportDelegate());
        player->setDelegate(forwarder);
    }
    // The whole two seconds, exported on the player's own thread.
    void startWholeExport() {
        openColours();
        player->setTrimingStart(0.0);
        player->setTrimingEnd(player->getTotalDuration());
        kittest::pump();
        ASSERT_TRUE(player->startRec());
        player->execRec();
    }
    // The main thread runs no events until the export has handed over that many frames.
    void holdMainUntilAppended(uint64_t frames) {
        holdMainUntil([&] { return pane->exportDelegate()->framesAppended() >= frames; });
    }
    void holdMainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }
    // The progress panel's confirmation: the view leaves record mode.
    void finishExport() {
        platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerRecFinished,
                                                           nullptr);
        ASSERT_TRUE(kittest::waitUntil([&] { return !pane->view_stitch->getRec(); }, 5000));
    }
    void expectEachFrameOnce(size_t frames) {
        const std::vector<double> times = forwarder->times();
        ASSERT_EQ(times.size(), frames);
        for (size_t i = 1; i < times.size(); ++i) {
            EXPECT_GT(times[i], times[i - 1]) << i;
        }
        EXPECT_EQ(pane->exportDelegate()->framesAppended(), frames);
    }

    std::string out = dir.file("out.mp4");
    std::shared_ptr<Forwarder> forwarder;
};

TEST_F(PreviewExportTest, EveryFramePairOfTheTrimRangeIsRenderedAndAppendedOnce) {
    openColours();
    ASSERT_TRUE(player->startRec());
    EXPECT_TRUE(pane->view_stitch->getRec());  // the binding's switch on "MyAVPlayerRecReady"
    player->execRec();
    player->waitForRec();
    finishExport();
    expectEachFrameOnce(31);  // 0.5 s to 1.5 s, both ends included, at 30 frames per second

    if (haveTool("ffprobe")) {
        const std::string probe = toolOutput(
            "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
            "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
            out + "'");
        EXPECT_EQ(probe.rfind("h264,720,360,31", 0), 0u) << probe;
    }
    // The stitch puts the first lens in the middle of the panorama and the second at its sides.
    platform::media::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(out).ok());
    auto frame = reader.nextFrame();
    ASSERT_TRUE(frame.has_value());
    platform::PixelBuffer::ScopedLock lock(frame->buffer);
    const auto probe = [&](int x, int y) {
        const uint8_t* p = lock.row(y) + 4 * x;
        return Bgr{p[0], p[1], p[2]};
    };
    const Bgr middle = probe(360, 180);
    const Bgr side = probe(20, 180);
    EXPECT_GT(middle.r, 180) << int(middle.b) << " " << int(middle.g) << " " << int(middle.r);
    EXPECT_LT(middle.b, 80);
    EXPECT_GT(side.b, 180) << int(side.b) << " " << int(side.g) << " " << int(side.r);
    EXPECT_LT(side.r, 80);
}

TEST_F(PreviewExportTest, AHeldMainThreadNeverStallsTheExportAndFindsOneUpdateAfterwards) {
    startWholeExport();
    // The main thread runs no events from here until the export has ended.
    holdMainUntilAppended(5);
    const uint64_t runsBefore = pane->exportUpdatesRun();
    const uint64_t requestsBefore = pane->exportUpdatesRequested();
    const uint64_t appendedBefore = pane->exportDelegate()->framesAppended();
    player->waitForRec();
    EXPECT_GE(pane->exportDelegate()->framesAppended(), appendedBefore + 20);
    EXPECT_GE(pane->exportUpdatesRequested(), requestsBefore + 20);
    EXPECT_EQ(pane->exportUpdatesRun(), runsBefore);
    kittest::pump();
    EXPECT_EQ(pane->exportUpdatesRun(), runsBefore + 1);
    // the one update read the time of the last exported frame
    EXPECT_EQ(pane->controls.txt_current->text(),
              kit::TimeText::hoursMinutesSecondsHundredths(player->getTotalCurrentTime()));
    finishExport();
    expectEachFrameOnce(60);  // the whole two seconds
}

TEST_F(PreviewExportTest, OneSecondOfMovieWithTheMainThreadHeldFoldsIntoOneUpdate) {
    startWholeExport();
    // Held from the fifth frame for one second of the movie (30 frames at 30 fps), as the
    // export counts it, then released while the export goes on.
    holdMainUntilAppended(5);
    const uint64_t runsBefore = pane->exportUpdatesRun();
    const uint64_t requestsBefore = pane->exportUpdatesRequested();
    // each frame asks for its update after it is appended: 30 requests, 30 frames on
    holdMainUntil([&] { return pane->exportUpdatesRequested() >= requestsBefore + 30; });
    EXPECT_GE(pane->exportUpdatesRequested(), requestsBefore + 30);
    EXPECT_EQ(pane->exportUpdatesRun(), runsBefore);
    const uint64_t requestsAtRelease = pane->exportUpdatesRequested();
    QCoreApplication::processEvents();
    // the held second's requests ran as one update; later ones may add one each
    const uint64_t ran = pane->exportUpdatesRun() - runsBefore;
    EXPECT_GE(ran, 1u);
    EXPECT_LE(ran, 1u + (pane->exportUpdatesRequested() - requestsAtRelease));
    player->waitForRec();
    finishExport();
    expectEachFrameOnce(60);
}

TEST_F(PreviewExportTest, NothingIsAppendedOutsideRecordModeOrWithOneSlot) {
    openColours();
    const platform::PixelBufferRef a = player->getImageTime(0, 0.5);
    const platform::PixelBufferRef b = player->getImageTime(1, 0.5);
    ASSERT_TRUE(a && b);
    auto& callbacks = *pane->exportDelegate();
    ASSERT_FALSE(pane->view_stitch->getRec());
    callbacks.myPlayerExecuteRecBuf1Time2Buf2Audio(*player, MediaTime{0, 30000}, a,
                                                   MediaTime{0, 30000}, b, nullptr);
    EXPECT_EQ(callbacks.framesAppended(), 0u);
    EXPECT_EQ(pane->exportUpdatesRequested(), 0u);

    pane->view_stitch->setRecModeDir(true, 1, 0);
    callbacks.myPlayerExecuteRecBuf1Time2Buf2Audio(*player, MediaTime{0, 30000}, a,
                                                   MediaTime{0, 30000}, nullptr, nullptr);
    callbacks.myPlayerExecuteRecBuf1Time2Buf2Audio(*player, MediaTime{0, 30000}, nullptr,
                                                   MediaTime{0, 30000}, b, nullptr);
    EXPECT_EQ(callbacks.framesAppended(), 0u);
    EXPECT_EQ(pane->exportUpdatesRequested(), 0u);
    pane->view_stitch->setRecModeDir(false, 0, 0);
}

TEST_F(PreviewExportTest, AViewThatNeverShowedAFrameRendersTheExportedPair) {
    openColours();
    const platform::PixelBufferRef a = player->getImageTime(0, 0.5);
    const platform::PixelBufferRef b = player->getImageTime(1, 0.5);
    ASSERT_TRUE(a && b);
    // A second pane, never shown and fed by no player: its view has never had a frame.
    workspace::StitchPreviewWindow fresh(nullptr);
    fresh.view_stitch->setRecModeDir(true, 1, 0);
    const uint8_t* bytes = fresh.view_stitch->SetPixelBuff2WidthHeight(a, b, 720, 360);
    ASSERT_NE(bytes, nullptr);
    int lit = 0;
    for (int i = 0; i < 720 * 360; ++i) {
        const uint8_t* p = bytes + 4 * i;
        lit += std::max({p[0], p[1], p[2]}) > 100 ? 1 : 0;
    }
    EXPECT_GT(lit, 720 * 360 / 2);  // the lenses' colours, not a black frame
    fresh.view_stitch->setRecModeDir(false, 0, 0);
}

TEST_F(PreviewExportTest, AStillExportWritesOneJpegOnlyInRecordMode) {
    fixtures::ClipRecipe recipe;
    recipe.width = 256;
    recipe.height = 256;
    const std::string a = dir.file("a.jpg");
    const std::string b = dir.file("b.jpg");
    ASSERT_TRUE(fixtures::writeCameraStill(a, recipe).ok());
    ASSERT_TRUE(fixtures::writeCameraStill(b, recipe).ok());
    std::atomic<int> opens{0};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerOpen, player.get(), [&](const platform::Notification&) { ++opens; });
    ASSERT_TRUE(player->openImageIndex(a, 0));
    ASSERT_TRUE(player->openImageIndex(b, 1));
    kittest::pump();
    const std::string still = dir.file("still.jpg");
    player->setOutputFile(still);
    player->setStillOutputSize(6);  // 1280 x 640
    forwarder = std::make_shared<Forwarder>(pane->exportDelegate());
    player->setDelegate(forwarder);

    player->executeRecImage();  // not in record mode: nothing is written
    EXPECT_EQ(forwarder->stills, 1);
    EXPECT_FALSE(std::filesystem::exists(still));

    ASSERT_TRUE(player->startRecImage());
    ASSERT_TRUE(pane->view_stitch->getRec());
    player->executeRecImage();
    finishExport();
    EXPECT_EQ(pane->exportDelegate()->stillsSaved(), 1u);
    ASSERT_TRUE(std::filesystem::exists(still));
    if (haveTool("exiftool")) {
        const std::string tags = toolOutput(
            "exiftool -s -s -s -ImageWidth -ImageHeight -Make -ProjectionType '" + still + "'");
        EXPECT_NE(tags.find("1280"), std::string::npos) << tags;
        EXPECT_NE(tags.find("640"), std::string::npos) << tags;
        EXPECT_NE(tags.find("equirectangular"), std::string::npos) << tags;
    }
}

}  // namespace
