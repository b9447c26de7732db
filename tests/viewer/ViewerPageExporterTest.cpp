#include "viewer/ViewerPageExporter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CinemaPathSupport.h"
#include "CinemaTestSupport.h"
#include "ViewerTestSupport.h"
#include "fixtures/CameraClips.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerDelegate.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/OutputSizeTable.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/media/VideoFrameReader.h"
#include "stitching/PlanarTestSupport.h"
#include "viewer/CinemaEditTableController.h"
#include "viewer/ExportRing.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerWindow.h"

namespace viewer {
namespace {

using platform::media::MediaTime;

constexpr int kMovieSize = 5;  // 720 x 360
constexpr int kOutW = 720;
constexpr int kOutH = 360;

// What the page's adapter does: forwards both calls to the exporter and keeps what they gave.
class ForwardingDelegate : public media::MyAVPlayerDelegate {
public:
    explicit ForwardingDelegate(ViewerPageExporter& exporter) : exporter_(exporter) {}
    bool myPlayerWantsPlanarRecFrames(media::MyAVPlayer& player) override {
        return exporter_.wantsPlanarFrames(player);
    }
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player, MediaTime time1,
                                              const platform::PixelBufferRef& buf1, MediaTime time2,
                                              const platform::PixelBufferRef& buf2,
                                              const media::MyAVPlayerAudioRef& audio) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            slot1Buffers.push_back(buf2.get());
        }
        if (exporter_.exportMovieFrame(player, time1, buf1, time2, buf2, audio)) {
            handedOver.fetch_add(1);
        }
    }
    void myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player,
                                     const platform::PixelBufferRef& buf1,
                                     const platform::PixelBufferRef& buf2) override {
        still = exporter_.exportStill(player, buf1, buf2);
    }

    std::atomic<int> handedOver{0};
    std::mutex mutex;
    std::vector<const platform::PixelBuffer*> slot1Buffers;
    std::unique_ptr<StillFrameBuffer> still;

private:
    ViewerPageExporter& exporter_;
};

// The page's adapter for an export whose frames come as planes, which also draws each frame
// again, as the exporter left the view for it (the frame's motion applied): on the CPU and
// through the passes from the frame's BGRA form; it counts the frames whose two pictures agree
// within two levels per plane (at most one sample in 500 more than a level apart), and for the
// first frame also the CPU picture of a turn a fifth of a degree off, which must not agree.
class CheckingDelegate : public ForwardingDelegate {
public:
    CheckingDelegate(ViewerPageExporter& exporter, StitchView& view)
        : ForwardingDelegate(exporter), view_(view) {}
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player, MediaTime time1,
                                              const platform::PixelBufferRef& buf1, MediaTime time2,
                                              const platform::PixelBufferRef& buf2,
                                              const media::MyAVPlayerAudioRef& audio) override {
        ForwardingDelegate::myPlayerExecuteRecBuf1Time2Buf2Audio(player, time1, buf1, time2, buf2,
                                                                 audio);
        if (!buf1 || !buf1->isPlanar()) {
            return;
        }
        const stitching::planartest::Planes cpu = cpuPlanes(buf1);
        std::vector<uint8_t> passes(static_cast<size_t>(kOutW) * kOutH * 4);
        if (!view_.SetPixelBuff2WidthHeightInto(stitching::planartest::bgraOf(buf1), nullptr, kOutW,
                                                kOutH, passes.data())) {
            return;
        }
        const stitching::planartest::Planes expected =
            stitching::planartest::encoderPlanes(passes, kOutW, kOutH);
        if (stitching::planartest::within(expected, cpu, kOutW)) {
            agreeing.fetch_add(1);
        }
        if (checked.fetch_add(1) == 0) {
            float quat[4] = {1.0f, 0.0f, 0.0f, 0.0f};
            float shift[3] = {0.0f, 0.0f, 0.0f};
            const int frame = 0;
            player.getRotateQuaternionPosQuatShift(0, frame, quat, shift);
            // A fifth of a degree more about the vertical axis.
            const float h = 0.2f * 3.14159265f / 360.0f;
            const float c = std::cos(h);
            const float s = std::sin(h);
            const float wrong[4] = {quat[0] * c - quat[2] * s, quat[1] * c + quat[3] * s,
                                    quat[2] * c + quat[0] * s, quat[3] * c - quat[1] * s};
            view_.setStabilizerQuaternionAndShift(wrong, shift);
            wrongTurnAgrees = stitching::planartest::within(expected, cpuPlanes(buf1), kOutW);
            view_.setStabilizerQuaternionAndShift(quat, shift);
        }
    }

    std::atomic<int> checked{0};
    std::atomic<int> agreeing{0};
    std::atomic<bool> wrongTurnAgrees{true};

private:
    stitching::planartest::Planes cpuPlanes(const platform::PixelBufferRef& frame) {
        const platform::PixelBufferRef planes =
            platform::PixelBuffer::create(kOutW, kOutH, platform::PixelFormat::YUV420P);
        if (!view_.SetPixelBuffPlanarWidthHeightInto(frame, kOutW, kOutH, planes)) {
            return {};
        }
        return stitching::planartest::planesOf(planes);
    }
    StitchView& view_;
};

// A renderer table whose read-back renders fail from a chosen one on, and which notes the
// buffer each input is given.
struct FaultyRenderer {
    static inline std::atomic<int> failFrom{0};  // 0: never
    static inline std::atomic<int> renders{0};
    static inline std::mutex mutex;
    static inline std::vector<std::pair<int, const void*>> frames;

    static int32_t render(ocvr_handle_t* h, int32_t index, void* readback, void* ring, void* pano,
                          int32_t show) {
        if (readback != nullptr) {
            const int n = renders.fetch_add(1) + 1;
            if (failFrom.load() > 0 && n >= failFrom.load()) {
                return 0;
            }
        }
        return ocvr_render(h, index, readback, ring, pano, show);
    }
    static int32_t setFrame(ocvr_handle_t* h, int32_t index, void* buffer) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.emplace_back(index, buffer);
        }
        return ocvr_set_frame(h, index, buffer);
    }
    static const OcvrApi& api() {
        static const OcvrApi table = [] {
            OcvrApi t = OcvrApi::real();
            t.render = &FaultyRenderer::render;
            t.set_frame = &FaultyRenderer::setFrame;
            return t;
        }();
        return table;
    }
    static void reset() {
        failFrom.store(0);
        renders.store(0);
        std::lock_guard<std::mutex> lock(mutex);
        frames.clear();
    }
};

// Peak signal-to-noise ratio of the colour channels of two BGRA pictures of one size.
double psnr(const uint8_t* a, size_t strideA, const uint8_t* b, size_t strideB, int width,
            int height) {
    double sum = 0.0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* ra = a + strideA * static_cast<size_t>(y);
        const uint8_t* rb = b + strideB * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(ra[4 * x + c]) - double(rb[4 * x + c]);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (3.0 * width * height);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The record a page gives a dual-fisheye movie: Magic planet, looking forward, with the lens
// calibration of the dual-lens camera.
UnfoldData dualFisheyeRecord(const media::MyAVPlayer& player) {
    UnfoldData r = viewertest::record(2, 13, 102, 1);
    r.lensType = 3 + player.getLensType();
    r.lensRadiusA = player.getLensCalibRadiusA();
    r.lensRadiusB = player.getLensCalibRadiusB();
    r.lensStitchPos = player.getLensCalibStitchPos();
    return r;
}

class ViewerPageExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::drain();
        FaultyRenderer::reset();
    }
    void TearDown() override { platform::MainQueue::drain(); }

    // The 2 s 720 x 360 dual-fisheye clip with a pose box, or a single-lens square one.
    std::string clip(const std::string& name, int frames = 60, bool dual = true, bool pose = true) {
        fixtures::ClipRecipe recipe;
        recipe.width = dual ? 720 : 360;
        recipe.height = 360;
        recipe.frames = frames;
        recipe.cameraType = dual ? 3 : 1;
        recipe.vrMode = dual ? 2 : 0;
        recipe.pose = dual && pose;
        recipe.picture = fixtures::Picture::Position;
        const std::string path = folder.file(name);
        return fixtures::writeCameraMovie(path, recipe).ok() ? path : std::string();
    }

    // A view set up as the page sets up its own for the open file: record, optical axis and
    // the stabiliser for a file whose motion data is usable; the first frame shown.
    void setUpView(StitchView& view, media::MyAVPlayer& player,
                   const platform::PixelBufferRef& first) {
        view.setMode(dualFisheyeRecord(player));
        view.setOpticalAxis(player.getOpticlAxis(0));
        view.setStabilizerForProc(true);
        if (const auto gyro = player.getGyroBuffer(0)) {
            gyro->setEnableRollingShutter(true);
        }
        view.SetPixelFrameTimeNo(first, MediaTime::zero(), 0);
        view.drawScene();
    }

    // Exports slot 0 (and slot 1 when open) through the exporter, as the overlay starts it and
    // the player binding switches record mode; answers the outcome's code (0 success). With
    // given, that delegate serves the export.
    int exportMovie(media::MyAVPlayer& player, StitchView& view, ViewerPageExporter& exporter,
                    const std::string& out, ForwardingDelegate** used = nullptr,
                    std::shared_ptr<ForwardingDelegate> given = nullptr) {
        player.setOutputFile(out);
        player.setOutputSize(kMovieSize);
        player.setOutputAudio(0);
        player.setTrimingStart(0.0);
        player.setTrimingEnd(player.getDuration(0));
        auto delegate = given ? given : std::make_shared<ForwardingDelegate>(exporter);
        player.setDelegate(delegate);
        std::atomic<int> code{-1};
        auto& center = platform::NotificationCenter::defaultCenter();
        auto stop = center.addObserver(media::MSG_MyAVPlayerRecStop, &player,
                                       [&](const platform::Notification&) { code.store(0); });
        auto fail = center.addObserver(
            media::MSG_MyAVPlayerRecFail, &player, [&](const platform::Notification& n) {
                code.store(static_cast<int>(n.userInfo.get(media::key::kErrorCode).toInt()));
            });
        view.setRecModeDir(true, 0, 0);
        if (!player.startRec()) {
            view.setRecModeDir(false, 0, 0);
            return -1;
        }
        player.execRec();
        player.waitForRec();
        view.setRecModeDir(false, 0, 0);
        if (used != nullptr) {
            *used = delegate.get();
            keep_ = delegate;
        }
        return code.load();
    }

    static std::vector<platform::media::VideoFrame> frames(const std::string& path) {
        std::vector<platform::media::VideoFrame> out;
        platform::media::VideoFrameReader reader;
        if (!reader.open(path).ok()) {
            return out;
        }
        while (auto f = reader.nextFrame()) {
            out.push_back(std::move(*f));
        }
        return out;
    }

    // Renders a source frame off screen in a view of its own, as the reference.
    static std::vector<uint8_t> renderReference(StitchView& ref,
                                                const platform::PixelBufferRef& source) {
        ref.setRecModeDir(true, 0, 0);
        const uint8_t* bytes =
            ref.SetPixelBuff2WidthHeightPrev(source, nullptr, kOutW, kOutH, false);
        std::vector<uint8_t> copy;
        if (bytes != nullptr) {
            copy.assign(bytes, bytes + static_cast<size_t>(kOutW) * kOutH * 4);
        }
        return copy;
    }

    static double frameScore(const platform::media::VideoFrame& exported,
                             const std::vector<uint8_t>& reference) {
        platform::PixelBuffer::ScopedLock lock(exported.buffer);
        return psnr(lock.data(), exported.buffer->bytesPerRow(), reference.data(),
                    static_cast<size_t>(kOutW) * 4, kOutW, kOutH);
    }

    cinematest::TempFolder folder;
    std::shared_ptr<ForwardingDelegate> keep_;
};

// How the reference view is turned for a frame: by the cinematic path, or by the steps the
// user made while the path was recorded.
enum class Turn { None, CinemaPath, RecordedPath };

TEST_F(ViewerPageExporterTest, EveryExportedFrameIsTheOffScreenRenderOfItsSourceFrame) {
    const std::string source = clip("dual.mp4");
    ASSERT_FALSE(source.empty());
    const std::vector<platform::media::VideoFrame> sources = frames(source);
    ASSERT_EQ(sources.size(), 60u);
    constexpr float kStep = 3.0f;  // degrees of pan per recorded frame

    for (const Turn turn : {Turn::None, Turn::CinemaPath, Turn::RecordedPath}) {
        SCOPED_TRACE(static_cast<int>(turn));
        media::MyAVPlayer player;
        ASSERT_TRUE(player.openFileIndex(source, 0));
        StitchView view(nullptr, QRect(0, 0, 320, 180));
        setUpView(view, player, sources[0].buffer);
        ViewerPageExporter exporter(view);
        float zoom = 0.0f;
        {
            float x = 0.0f;
            float y = 0.0f;
            view.getViewAngleYZoom(&x, &y, &zoom);
        }
        auto path = std::make_shared<CinemaEditTableController>();
        if (turn == Turn::CinemaPath) {
            cinematest::addPoint(*path, 0.0, 0.0f, 0.0f, zoom);
            cinematest::addPoint(*path, 1.0, 90.0f, 0.0f, zoom);
            exporter.setCinemaPath(path);
        }
        if (turn == Turn::RecordedPath) {
            // The user turns the view while the movie plays with path recording on.
            view.setProc(true);
            for (const auto& f : sources) {
                (void)view.setPTRY(kStep, 0);
                view.SetPixelFrameTimeNo(f.buffer, f.time, 0);
            }
            view.setProc(false);
            ASSERT_EQ(view.recordedPathLength(), sources.size());
        }

        const std::string out = folder.file("out.mp4");
        ASSERT_EQ(exportMovie(player, view, exporter, out), 0);
        const std::vector<platform::media::VideoFrame> exported = frames(out);
        ASSERT_EQ(exported.size(), sources.size());

        StitchView ref(nullptr, QRect(0, 0, 320, 180));
        setUpView(ref, player, sources[0].buffer);
        const auto gyro = player.getGyroBuffer(0);
        ASSERT_TRUE(gyro);
        gyro->setEnable(true);
        double worst = 99.0;
        for (size_t n = 0; n < sources.size(); ++n) {
            SCOPED_TRACE(n);
            float quat[4] = {1, 0, 0, 0};
            float shift[3] = {0, 0, 0};
            player.getRotateQuaternionPosQuatShift(0, static_cast<int>(n), quat, shift);
            ref.setStabilizerQuaternionAndShift(quat, shift);
            ref.setRollingShutterGyro(player.getRollingShutterGyroPos(0, static_cast<int>(n)));
            const double t = sources[n].time.seconds();
            if (turn == Turn::CinemaPath) {
                float ax = 0.0f;
                float ay = 0.0f;
                float az = 0.0f;
                if (path->getItemAngleXAngleYZoom(t, &ax, &ay, &az)) {
                    ref.setViewAngleYZoom(ax, ay, az);
                }
                if (n == 15) {
                    // Half way from the first key point to the second.
                    EXPECT_NEAR(t, 0.5, 1e-9);
                    ref.setViewAngleYZoom(0.0f, 45.0f, zoom);
                }
            }
            if (turn == Turn::RecordedPath) {
                (void)ref.setPTRY(kStep, 0);
            }
            const std::vector<uint8_t> reference = renderReference(ref, sources[n].buffer);
            ASSERT_FALSE(reference.empty());
            const double score = frameScore(exported[n], reference);
            EXPECT_GT(score, 35.0);
            worst = std::min(worst, score);
        }
        std::printf("[ turn %d ] worst frame %.1f dB\n", static_cast<int>(turn), worst);
        ref.setRecModeDir(false, 0, 0);
    }
}

TEST_F(ViewerPageExporterTest, TheTurnsOfThePathShowInTheMovie) {
    // The same frame turned by 45 degrees differs from the unturned one far below 35 dB, so the
    // matches above are not matches of any picture with any other.
    const std::string source = clip("dual.mp4", 2);
    ASSERT_FALSE(source.empty());
    const std::vector<platform::media::VideoFrame> sources = frames(source);
    ASSERT_FALSE(sources.empty());
    media::MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(source, 0));
    StitchView a(nullptr, QRect(0, 0, 320, 180));
    StitchView b(nullptr, QRect(0, 0, 320, 180));
    setUpView(a, player, sources[0].buffer);
    setUpView(b, player, sources[0].buffer);
    float x = 0.0f;
    float y = 0.0f;
    float zoom = 0.0f;
    a.getViewAngleYZoom(&x, &y, &zoom);
    b.setViewAngleYZoom(0.0f, 45.0f, zoom);
    const std::vector<uint8_t> straight = renderReference(a, sources[0].buffer);
    const std::vector<uint8_t> turned = renderReference(b, sources[0].buffer);
    ASSERT_FALSE(straight.empty());
    ASSERT_FALSE(turned.empty());
    EXPECT_LT(psnr(straight.data(), kOutW * 4, turned.data(), kOutW * 4, kOutW, kOutH), 20.0);
    a.setRecModeDir(false, 0, 0);
    b.setRecModeDir(false, 0, 0);
}

// The dual-lens flat picture of a movie without motion data: the page asks for the decoder's
// planes, stitches every frame on the CPU and hands the player planes; the movie is the one the
// passes export from BGRA frames, within the rounding of the two ways and the encoder's.
TEST_F(ViewerPageExporterTest, AnUnmovedFlatDualLensMovieGoesAsPlanesAndLooksAsThePassesDrawIt) {
    const std::string source = clip("flat.mp4", 20, true, false);
    ASSERT_FALSE(source.empty());
    const std::vector<platform::media::VideoFrame> sources = frames(source);
    std::vector<platform::media::VideoFrame> movies[2];
    for (const bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "planes" : "BGRA");
        media::MyAVPlayer player;
        ASSERT_TRUE(player.openFileIndex(source, 0));
        StitchView view(nullptr, QRect(0, 0, 320, 180));
        UnfoldData flat = dualFisheyeRecord(player);
        flat.unfold = 12;  // the flat picture
        flat.dir = 100;
        view.setMode(flat);
        view.SetPixelFrameTimeNo(sources[0].buffer, MediaTime::zero(), 0);
        view.drawScene();
        ViewerPageExporter exporter(view);
        exporter.setPlanarFrames(planar);
        EXPECT_EQ(exporter.wantsPlanarFrames(player), planar);
        const std::string out = folder.file(planar ? "planes.mp4" : "bgra.mp4");
        ASSERT_EQ(exportMovie(player, view, exporter, out), 0);
        EXPECT_EQ(exporter.planarFramesExported(), planar ? static_cast<int>(sources.size()) : 0);
        movies[planar ? 1 : 0] = frames(out);
        ASSERT_EQ(movies[planar ? 1 : 0].size(), sources.size());
    }
    double worst = 99.0;
    for (size_t n = 0; n < sources.size(); ++n) {
        platform::PixelBuffer::ScopedLock a(movies[0][n].buffer);
        platform::PixelBuffer::ScopedLock b(movies[1][n].buffer);
        worst = std::min(worst, psnr(a.data(), movies[0][n].buffer->bytesPerRow(), b.data(),
                                     movies[1][n].buffer->bytesPerRow(), kOutW, kOutH));
    }
    EXPECT_GT(worst, 38.0);
    std::printf("[ planes against BGRA ] worst frame %.1f dB\n", worst);

    // A movie whose motion data turns its frames and moves their rows is asked for planes too.
    const std::string moving = clip("moving.mp4", 2);
    ASSERT_FALSE(moving.empty());
    media::MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(moving, 0));
    StitchView view(nullptr, QRect(0, 0, 320, 180));
    setUpView(view, player, frames(moving)[0].buffer);
    UnfoldData flat = dualFisheyeRecord(player);
    flat.unfold = 12;
    flat.dir = 100;
    view.setMode(flat);
    ViewerPageExporter exporter(view);
    EXPECT_TRUE(exporter.wantsPlanarFrames(player));

    // One path per export: a cinematic path that turns the unmoved movie's view sends every
    // frame through the passes, not the unturned ones on the CPU and the others through them.
    media::MyAVPlayer still;
    ASSERT_TRUE(still.openFileIndex(source, 0));
    StitchView stillView(nullptr, QRect(0, 0, 320, 180));
    stillView.setMode(flat);
    stillView.SetPixelFrameTimeNo(sources[0].buffer, MediaTime::zero(), 0);
    stillView.drawScene();
    ViewerPageExporter turning(stillView);
    EXPECT_TRUE(turning.wantsPlanarFrames(still));
    auto path = std::make_shared<CinemaEditTableController>();
    cinematest::addPoint(*path, 0.0, 0.0f, 0.0f, 1.0f);
    cinematest::addPoint(*path, 0.5, 90.0f, 0.0f, 1.0f);
    turning.setCinemaPath(path);
    EXPECT_FALSE(turning.wantsPlanarFrames(still));
}

// The dual-lens flat picture of a movie whose motion data turns every frame (the stabiliser)
// and moves its rows (the rolling-shutter correction): every frame is stitched on the CPU and
// handed over as planes, each the passes' picture of it within two levels (a turn a fifth of a
// degree off is not), and the movie is the passes' export of it within the rounding of the two
// ways and the encoder's; the frames are turned (the movie is not the one the stabiliser off
// gives).
TEST_F(ViewerPageExporterTest, AStabilisedFlatDualLensMovieGoesAsPlanesAndLooksAsThePassesDrawIt) {
    const std::string source = clip("moving.mp4", 20);
    ASSERT_FALSE(source.empty());
    const std::vector<platform::media::VideoFrame> sources = frames(source);
    std::vector<platform::media::VideoFrame> movies[3];
    const struct {
        const char* name;
        bool planar;
        bool stabilised;
    } kWays[] = {{"passes", false, true}, {"planes", true, true}, {"unstabilised", false, false}};
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(kWays[way].name);
        media::MyAVPlayer player;
        ASSERT_TRUE(player.openFileIndex(source, 0));
        StitchView view(nullptr, QRect(0, 0, 320, 180));
        setUpView(view, player, sources[0].buffer);
        UnfoldData flat = dualFisheyeRecord(player);
        flat.unfold = 12;  // the flat picture
        flat.dir = 100;
        view.setMode(flat);
        view.setStabilizerForProc(kWays[way].stabilised);
        if (const auto gyro = player.getGyroBuffer(0)) {
            gyro->setEnableRollingShutter(kWays[way].stabilised);
        }
        ViewerPageExporter exporter(view);
        exporter.setPlanarFrames(kWays[way].planar);
        const std::string out = folder.file(std::string(kWays[way].name) + ".mp4");
        auto checking = std::make_shared<CheckingDelegate>(exporter, view);
        ASSERT_EQ(exportMovie(player, view, exporter, out, nullptr, checking), 0);
        EXPECT_EQ(exporter.planarFramesExported(),
                  kWays[way].planar ? static_cast<int>(sources.size()) : 0);
        if (kWays[way].planar) {
            // Frame for frame the passes' picture, before the encoder.
            EXPECT_EQ(checking->checked.load(), static_cast<int>(sources.size()));
            EXPECT_EQ(checking->agreeing.load(), checking->checked.load());
            EXPECT_FALSE(checking->wrongTurnAgrees.load());
        }
        movies[way] = frames(out);
        ASSERT_EQ(movies[way].size(), sources.size());
    }
    double worst = 99.0;
    double unstabilised = 0.0;
    for (size_t n = 0; n < sources.size(); ++n) {
        platform::PixelBuffer::ScopedLock a(movies[0][n].buffer);
        platform::PixelBuffer::ScopedLock b(movies[1][n].buffer);
        platform::PixelBuffer::ScopedLock c(movies[2][n].buffer);
        worst = std::min(worst, psnr(a.data(), movies[0][n].buffer->bytesPerRow(), b.data(),
                                     movies[1][n].buffer->bytesPerRow(), kOutW, kOutH));
        unstabilised =
            std::max(unstabilised, psnr(a.data(), movies[0][n].buffer->bytesPerRow(), c.data(),
                                        movies[2][n].buffer->bytesPerRow(), kOutW, kOutH));
    }
    EXPECT_GT(worst, 38.0);
    EXPECT_LT(unstabilised, 30.0) << "the motion data turns the frames";
    std::printf("[ planes against BGRA, stabilised ] worst frame %.1f dB (unstabilised: %.1f)\n",
                worst, unstabilised);
}

TEST_F(ViewerPageExporterTest, AFrameThatCouldNotBeRenderedFailsTheExportAndLeavesNoFile) {
    const std::string source = clip("dual.mp4", 30);
    ASSERT_FALSE(source.empty());
    const std::vector<platform::media::VideoFrame> sources = frames(source);
    media::MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(source, 0));
    StitchView view(nullptr, QRect(0, 0, 320, 180), FaultyRenderer::api());
    setUpView(view, player, sources[0].buffer);
    ViewerPageExporter exporter(view);
    const std::string out = folder.file("out.mp4");
    FaultyRenderer::reset();
    FaultyRenderer::failFrom.store(12);
    ForwardingDelegate* delegate = nullptr;
    EXPECT_EQ(exportMovie(player, view, exporter, out, &delegate),
              media::MyAVPlayer::kRecFailWriter);
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->handedOver.load(), 11);
    // The export stopped at the frame: no render after it.
    EXPECT_EQ(FaultyRenderer::renders.load(), 12);
    for (const auto& entry : std::filesystem::directory_iterator(folder.file(""))) {
        EXPECT_EQ(entry.path().filename().string().rfind('.', 0), std::string::npos)
            << entry.path();
    }
}

TEST_F(ViewerPageExporterTest, AFrameInFlightWhenRecordModeEndsIsDropped) {
    const std::string source = clip("dual.mp4", 2);
    ASSERT_FALSE(source.empty());
    const std::vector<platform::media::VideoFrame> sources = frames(source);
    media::MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(source, 0));
    StitchView view(nullptr, QRect(0, 0, 320, 180));
    setUpView(view, player, sources[0].buffer);
    ViewerPageExporter exporter(view);
    // Outside record mode (the export was cancelled) nothing is rendered or handed over.
    EXPECT_FALSE(exporter.exportMovieFrame(player, sources[0].time, sources[0].buffer,
                                           sources[0].time, nullptr, nullptr));
    view.setRecModeDir(true, 0, 0);
    EXPECT_TRUE(exporter.exportMovieFrame(player, sources[0].time, sources[0].buffer,
                                          sources[0].time, nullptr, nullptr));
    view.setRecModeDir(false, 0, 0);
}

TEST_F(ViewerPageExporterTest, ATwoSlotExportRendersSlotOneAsInputOne) {
    // Two slots hold the single-lens clips of a stitching project (a 2:1 movie in slot 1 would
    // close the project and slot 0 with it).
    const std::string a = clip("a.mp4", 30, false);
    const std::string b = clip("b.mp4", 30, false);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const std::vector<platform::media::VideoFrame> sources = frames(a);
    media::MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(a, 0));
    ASSERT_TRUE(player.openFileIndex(b, 1));
    StitchView view(nullptr, QRect(0, 0, 320, 180), FaultyRenderer::api());
    setUpView(view, player, sources[0].buffer);
    ViewerPageExporter exporter(view);
    FaultyRenderer::reset();
    ForwardingDelegate* delegate = nullptr;
    ASSERT_EQ(exportMovie(player, view, exporter, folder.file("two.mp4"), &delegate), 0);
    ASSERT_NE(delegate, nullptr);
    std::vector<const void*> input1;
    {
        std::lock_guard<std::mutex> lock(FaultyRenderer::mutex);
        for (const auto& [index, buffer] : FaultyRenderer::frames) {
            if (index == 1) {
                input1.push_back(buffer);
            }
        }
    }
    std::lock_guard<std::mutex> lock(delegate->mutex);
    ASSERT_EQ(delegate->slot1Buffers.size(), 30u);
    ASSERT_EQ(input1.size(), delegate->slot1Buffers.size());
    for (size_t i = 0; i < input1.size(); ++i) {
        EXPECT_NE(delegate->slot1Buffers[i], nullptr);
        EXPECT_EQ(input1[i], delegate->slot1Buffers[i]) << i;
    }
    EXPECT_EQ(delegate->handedOver.load(), 30);
}

TEST_F(ViewerPageExporterTest, StillsRenderIntoTheirOwnBufferOfTheStillSize) {
    fixtures::ClipRecipe recipe;
    recipe.width = 1920;
    recipe.height = 960;
    recipe.cameraType = 3;
    recipe.vrMode = 2;
    recipe.picture = fixtures::Picture::Position;
    const std::string source = folder.file("still.jpg");
    ASSERT_TRUE(fixtures::writeCameraStill(source, recipe).ok());

    struct Case {
        int row;  // of the still size table
        int width;
        int height;
    };
    for (const Case& c : {Case{0, 3840, 1920}, Case{13, 7680, 3840}}) {
        SCOPED_TRACE(c.width);
        media::MyAVPlayer player;
        ASSERT_TRUE(player.openImageIndex(source, 0));
        StitchView view(nullptr, QRect(0, 0, 320, 180));
        view.setMode(dualFisheyeRecord(player));
        view.SetImage(player.getImagePixelBuffer(0));
        view.drawScene();
        ViewerPageExporter exporter(view);
        const std::string out = folder.file("out.jpg");
        player.setOutputFile(out);
        player.setStillOutputSize(c.row);
        auto delegate = std::make_shared<ForwardingDelegate>(exporter);
        player.setDelegate(delegate);
        int stops = 0;
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerRecStop, &player, [&](const platform::Notification&) { ++stops; });
        view.setRecModeDir(true, 0, 0);
        ASSERT_TRUE(player.startRecImage());
        player.executeRecImage();  // this thread is the main queue's
        view.setRecModeDir(false, 0, 0);
        EXPECT_EQ(stops, 1);
        ASSERT_TRUE(delegate->still);
        const StillFrameBuffer& still = *delegate->still;
        EXPECT_EQ(still.width(), c.width);
        EXPECT_EQ(still.height(), c.height);
        EXPECT_EQ(still.frameBytes(), static_cast<size_t>(c.width) * c.height * 4);
        // Nothing was written past the frame.
        EXPECT_TRUE(still.intact());

        QImage jpeg(QString::fromStdString(out));
        ASSERT_FALSE(jpeg.isNull());
        EXPECT_EQ(jpeg.width(), c.width);
        EXPECT_EQ(jpeg.height(), c.height);
        const QImage bgra = jpeg.convertToFormat(QImage::Format_RGB32);  // B, G, R, X in memory
        const double score =
            psnr(bgra.constBits(), static_cast<size_t>(bgra.bytesPerLine()), still.data(),
                 static_cast<size_t>(c.width) * 4, c.width, c.height);
        EXPECT_GT(score, 30.0);
        // A real picture, not an empty frame.
        size_t lit = 0;
        for (size_t i = 0; i < still.frameBytes(); i += 4 * 997) {
            lit += still.data()[i + 2] > 16 ? 1 : 0;
        }
        EXPECT_GT(lit, still.frameBytes() / (4 * 997) / 10);
    }
}

TEST_F(ViewerPageExporterTest, AStillBufferNoticesAWritePastItsFrame) {
    for (const auto& [w, h] : {std::pair{4, 2}, std::pair{7680, 3840}}) {
        SCOPED_TRACE(w);
        std::unique_ptr<StillFrameBuffer> buffer = StillFrameBuffer::create(w, h);
        ASSERT_TRUE(buffer);
        std::fill(buffer->data(), buffer->data() + buffer->frameBytes(), uint8_t{0xFF});
        EXPECT_TRUE(buffer->intact());
        buffer->data()[buffer->frameBytes() + StillFrameBuffer::kGuardBytes - 1] ^= 1;
        EXPECT_FALSE(buffer->intact());
    }
    EXPECT_FALSE(StillFrameBuffer::create(0, 10));
    EXPECT_FALSE(StillFrameBuffer::create(10, -1));
    EXPECT_FALSE(StillFrameBuffer::create(1 << 30, 1 << 30));
}

TEST_F(ViewerPageExporterTest, ThePageExportsAMovieThroughItsOwnDelegate) {
    // The page as the shell makes it: loaded, handed the shared player, a file opened into
    // slot 0 and its set-up run. The export is started on the player as the overlay starts it;
    // the player binding switches the page's view to record mode.
    const std::string source = clip("dual.mp4", 30);
    ASSERT_FALSE(source.empty());
    auto player = std::make_shared<media::MyAVPlayer>();
    QWidget window;
    window.resize(800, 600);
    ViewerWindow* page = ViewerWindow::create(QRect(0, 0, 800, 600), &window);
    page->view();
    page->setPlayer(player);
    ASSERT_TRUE(player->openFileIndex(source, 0));
    ASSERT_EQ(page->getID(), QString(ViewerWindow::kID));
    page->notifyOpenFile();
    ASSERT_TRUE(viewertest::pumpUntil([&] { return page->view_output->has_image(); }));
    StitchView& view = *page->view_output;
    ASSERT_EQ(view.currentMode().unfold, 13);

    const std::string out = folder.file("page.mp4");
    player->setOutputFile(out);
    player->setOutputSize(kMovieSize);
    player->setOutputAudio(0);
    player->setTrimingStart(0.0);
    player->setTrimingEnd(player->getDuration(0));
    std::atomic<int> code{-1};
    auto& center = platform::NotificationCenter::defaultCenter();
    auto stop = center.addObserver(media::MSG_MyAVPlayerRecStop, player.get(),
                                   [&](const platform::Notification&) { code.store(0); });
    auto fail = center.addObserver(
        media::MSG_MyAVPlayerRecFail, player.get(), [&](const platform::Notification& n) {
            code.store(static_cast<int>(n.userInfo.get(media::key::kErrorCode).toInt()));
        });
    ASSERT_TRUE(player->startRec());
    EXPECT_TRUE(view.getRec());
    player->execRec();
    player->waitForRec();
    ASSERT_TRUE(viewertest::pumpUntil([&] { return code.load() >= 0; }));
    EXPECT_EQ(code.load(), 0);
    // Record mode ends with the overlay's finish step ("MyAVPlayerRecFinished"), not run here.

    // Each frame is what the page's own view renders off screen for its source frame.
    const std::vector<platform::media::VideoFrame> sources = frames(source);
    const std::vector<platform::media::VideoFrame> exported = frames(out);
    ASSERT_EQ(sources.size(), 30u);
    ASSERT_EQ(exported.size(), sources.size());
    for (size_t n = 0; n < sources.size(); ++n) {
        SCOPED_TRACE(n);
        float quat[4] = {1, 0, 0, 0};
        float shift[3] = {0, 0, 0};
        player->getRotateQuaternionPosQuatShift(0, static_cast<int>(n), quat, shift);
        view.setStabilizerQuaternionAndShift(quat, shift);
        view.setRollingShutterGyro(player->getRollingShutterGyroPos(0, static_cast<int>(n)));
        const std::vector<uint8_t> reference = renderReference(view, sources[n].buffer);
        ASSERT_FALSE(reference.empty());
        EXPECT_GT(frameScore(exported[n], reference), 35.0);
    }
    view.setRecModeDir(false, 0, 0);
    delete page;  // before the player's threads go
    player->deallocPlayerModule(0);
}

}  // namespace
}  // namespace viewer
