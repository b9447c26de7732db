// The camera link against the simulated camera on loopback, its live view carried to the camera
// page by the live frame feed and drawn by the page's 360 view.

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "CameraPeer.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/interface/WiFiInterface.h"
#include "camerapages/LiveFrameFeed.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiViewerWindow.h"
#include "camerapages/WiFiWindow.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace camerapages {
namespace {

using namespace std::chrono_literals;

// The settings file of this process lives in a temporary folder.
const bool kTemporarySettings = [] {
    char pattern[] = "/tmp/zss-camerapages-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
        setenv("XDG_CONFIG_HOME", pattern, 1);
    }
    return true;
}();

class Link : public WiFiInterfaceDelegate {
public:
    explicit Link(LiveFrameFeed* feed) : feed_(feed) {}
    void myWiFiResultWiFiConnectCamera(WiFiInterface*, bool ok, int64_t code) override {
        if (ok) {
            camera.store(code);
        }
    }
    void myWiFiResultWiFiStopLiveview(WiFiInterface*, bool) override { stopped.store(true); }
    void myWiFiResultWiFiScreennail(WiFiInterface*,
                                    const platform::PixelBufferRef& image) override {
        platform::MainQueue::async([this, image] {
            ++screennails;
            if (image && viewerPage) {
                viewerPage->setImage(image);
            }
        });
    }
    QPointer<WiFiViewerWindow> viewerPage;  // main thread only
    int screennails = 0;                    // main thread only
    void myWiFiResultWiFiFrameLiveviewSize(WiFiInterface*, const uint8_t* bytes,
                                           uint64_t size) override {
        frames.fetch_add(1);
        feed_->offer(bytes, size);
    }
    std::atomic<int64_t> camera{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> frames{0};

private:
    LiveFrameFeed* feed_;
};

class LiveViewEndToEndTest : public ::testing::TestWithParam<int64_t> {};

TEST_P(LiveViewEndToEndTest, LiveViewReachesThePageAndStopsWithTheLink) {
    ASSERT_TRUE(kTemporarySettings);
    const int64_t cameraCode = GetParam();
    camerapeer::PeerOptions options;
    options.camera = cameraCode;
    options.timeScale = 0.1;
    options.framesPerSecond = 100;
    camerapeer::CameraPeer peer(options);
    ASSERT_TRUE(peer.start().ok());
    for (const auto& [key, value] : peer.userDefaults()) {
        ASSERT_TRUE(platform::UserDefaults::standard().set(key, value).ok());
    }

    std::unique_ptr<WiFiWindow> page(WiFiWindow::create(QRect(0, 0, 800, 540)));
    page->view();
    LiveFrameFeed feed(page.get(), [&](const platform::PixelBufferRef& f) { page->setImage(f); });
    auto link = std::make_shared<Link>(&feed);
    std::shared_ptr<WiFiInterface> wifi = WiFiInterface::create(link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->camera.load() != 0; }, 30000));
    ASSERT_EQ(link->camera.load(), cameraCode);
    page->setWifiCameraNameOpticalAxis(cameraCode, nullptr);
    if (cameraCode == kCamera430) {
        // The dual-lens camera's first row streams its two lenses' circles, as the peer does.
        ASSERT_EQ(page->modeState().currentFile, kFormatDualFisheye);
    }

    wifi->WiFiStartLiveview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownFrames() >= 2; }, 30000))
        << "frames from the link: " << link->frames.load();

    page->stitchView()->drawScene();
    const platform::PixelBufferRef shown = page->stitchView()->shownFrame();
    ASSERT_TRUE(shown);
    {
        platform::PixelBuffer::ScopedLock lock(shown);
        const uint8_t* centre =
            lock.row(shown->height() / 2) + static_cast<size_t>(shown->width() / 2) * 4;
        // The generated picture's blue is 96 everywhere; the empty view is grey 64.
        EXPECT_NEAR(centre[2], 96, 14) << int(centre[0]) << " " << int(centre[1]);
    }

    // The main thread is held: the link keeps delivering and the feed keeps only the newest.
    const int connections = peer.liveConnections();
    const int before = link->frames.load();
    std::this_thread::sleep_for(2s);
    EXPECT_GT(link->frames.load(), before);
    EXPECT_LE(feed.stats().bufferAllocations, 3u);
    // The camera streams for as long as it is read, on its one connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return link->frames.load() > 400; }, 30000))
        << "live view stopped after " << link->frames.load() << " frames";
    EXPECT_EQ(peer.liveConnections(), connections);

    wifi->WiFiStopLiveview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->stopped.load(); }, 10000));
    wifi->wifiQueue().sync([] {});
    const int afterStop = link->frames.load();
    QCoreApplication::processEvents();
    wifi->wifiQueue().sync([] {});
    EXPECT_EQ(link->frames.load(), afterStop) << "no frame after the stop";
    wifi.reset();
}

// A listed dual-fisheye still's screennail reaches the camera-file viewer and is drawn stitched.
TEST(CameraFileViewerEndToEndTest, ScreennailOfADualFisheyeFileIsShownStitched) {
    ASSERT_TRUE(kTemporarySettings);
    camerapeer::PeerOptions options;
    options.camera = kCamera430;
    options.timeScale = 0.1;
    camerapeer::CameraPeer peer(options);
    ASSERT_TRUE(peer.start().ok());
    for (const auto& [key, value] : peer.userDefaults()) {
        ASSERT_TRUE(platform::UserDefaults::standard().set(key, value).ok());
    }
    std::unique_ptr<WiFiViewerWindow> page(WiFiViewerWindow::create(QRect(0, 0, 800, 540)));
    page->view();
    LiveFrameFeed unused(page.get(), {});
    auto link = std::make_shared<Link>(&unused);
    link->viewerPage = page.get();
    std::shared_ptr<WiFiInterface> wifi = WiFiInterface::create(link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->camera.load() != 0; }, 30000));

    const std::string name = peer.fileNames().at(0);
    platform::Dictionary info;
    info.set(QFFileInfoPathKey, "DCIM/" + name);
    info.set(QFFileInfoAcsPathKey, "/DCIM/" + name);
    info.set(QFFileInfoIndexKey, int64_t{0});
    info.set(QFFileInfoImgTypeKey, int64_t{3});
    page->setFileInfoFilenameDatePrevNextCamNameOpticalAxis(
        info, QString::fromStdString(name), 1380677834, false, true, kCamera430, nullptr);
    wifi->WiFiGetScreennail(info);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->screennails == 1; }, 30000));
    ASSERT_TRUE(page->view_viewer->has_image());
    EXPECT_EQ(page->state().currentFile, kFormatDualFisheye);
    EXPECT_EQ(page->state().unfoldMode, 13);

    page->view_viewer->drawScene();
    const platform::PixelBufferRef shown = page->view_viewer->shownFrame();
    ASSERT_TRUE(shown);
    platform::PixelBuffer::ScopedLock lock(shown);
    const uint8_t* centre =
        lock.row(shown->height() / 2) + static_cast<size_t>(shown->width() / 2) * 4;
    // Inside the circles blue is 96; the black around them and the empty view's grey are not.
    EXPECT_NEAR(centre[2], 96, 16) << int(centre[0]) << " " << int(centre[1]);
    wifi.reset();
}

INSTANTIATE_TEST_SUITE_P(Cameras, LiveViewEndToEndTest, ::testing::Values(kCamera430, kCamera410));

}  // namespace
}  // namespace camerapages
