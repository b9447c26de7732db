#pragma once
// The whole program in-process for a test: the standard pages and services started as main()
// starts them (the connection box counted instead of shown), its tabs clicked as a person
// would, and quitting checked to leave no thread running. runProgramTests() is the main() of
// such a test: an X server of its own, a scratch home and, when asked, a camera peer.

#include <GL/gl.h>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramDriver.h"
#include "camera/files/QFFileDownloader.h"
#include "kit/ShellNotifications.h"
#include "platform/GlContext.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "shell/ShellApplication.h"

namespace shell::program {

// The tab bar's tabs, by the x of their middle on the 800-wide window.
constexpr int kTabPlaybackX = 100;
constexpr int kTabWiFiX = 308;
constexpr int kTabStitchX = 516;

class ProgramFixture : public ::testing::Test {
protected:
    // Process-wide workers made once and kept for the life of the process are made here first,
    // so they count among the threads from before the start: the GL driver's (with the first
    // context) and the camera file downloader's queues.
    void SetUp() override {
        (void)QFFileDownloader::sharedDownloader();
        std::unique_ptr<platform::GlContext> gl = platform::GlContext::create();
        ASSERT_NE(gl, nullptr);
        {
            platform::GlContext::Scope current(*gl);
            ASSERT_TRUE(current.ok());
            ASSERT_TRUE(gl->setDrawableSize(64, 64).ok());
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
        }
        threadsBefore_ = threads();
    }

    void startProgram() {
        ShellServices services = ShellServices::standard();
        services.displayWarning = [this](const QRectF&) { ++connectionBoxes; };
        services.splashHold = std::chrono::milliseconds(0);
        adjustServices(services);
        program_ = std::make_unique<ShellApplication>(std::move(services));
        program_->start();
        ASSERT_TRUE(pumpUntil([&] { return d().window()->isVisible(); }))
            << "the pages did not all load: " << d().loadView();
        ASSERT_TRUE(waitExposed(d().window()));
    }
    // A test's own change to the standard services before the start.
    virtual void adjustServices(ShellServices&) {}

    AppDelegate& d() { return program_->delegate(); }

    void waitForCamera(int64_t code = 410) {
        ASSERT_TRUE(pumpUntil([&] { return d().livePage()->getWifiCameraName() == code; }, 30000))
            << "the camera peer did not connect";
    }

    void clickTab(int x) {
        QTest::mouseMove(d().window()->windowHandle(), QPoint(x, 46));
        QTest::mouseClick(d().window()->windowHandle(), Qt::LeftButton, {}, QPoint(x, 46));
        QApplication::processEvents();
    }

    bool inFront(ModePage* page) { return d().wnd_main()->currentView() == page->view(); }

    // The title bar's close button's notification ends the event loop with 0; every thread the
    // program started has ended once it is gone.
    void quitProgram() {
        QTimer::singleShot(
            0, [] { platform::NotificationCenter::defaultCenter().post(kit::MSG_WindowClose); });
        EXPECT_EQ(program_->run(), 0);
        EXPECT_TRUE(d().quitRequested());
        EXPECT_EQ(d().wifi(), nullptr) << "the camera link is released at termination";
        program_.reset();
        EXPECT_TRUE(pumpUntil([&] { return threadsStartedSince(threadsBefore_).empty(); }, 20000))
            << "still running: " << threadsStartedSince(threadsBefore_);
    }

    int connectionBoxes = 0;

private:
    std::vector<ThreadInfo> threadsBefore_;
    std::unique_ptr<ShellApplication> program_;
};

// Runs the test cases on an X server of their own (the clicks move the pointer, which other
// tests on a shared display would move too) with a scratch home that goes with the run. A
// camera peer of `peerCamera` (0: none) runs from the start; its settings are written before
// anything reads them.
inline int runProgramTests(int argc, char** argv, int peerCamera, const char* resourceDir,
                           const char* peerBinary) {
    // Line by line, so a case that ctest ends at its time-out still shows how far it came.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the cases before each run: no display or peer is needed for that.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    std::unique_ptr<ChildProcess> display;
    if (std::getenv("DISPLAY") != nullptr) {
        display = std::make_unique<ChildProcess>(std::vector<std::string>{
            "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"});
        if (!display->started()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        setenv("DISPLAY", (":" + display->firstLine()).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char pattern[] = "/tmp/zss-shell-program.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::fprintf(stderr, "no scratch home\n");
        return 1;
    }
    const std::string scratch = made;
    setenv("HOME", scratch.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");  // the default folder is the scratch home's own
    platform::Paths::setResourceDirectoryForTesting(resourceDir);
    std::unique_ptr<ChildProcess> peer;
    if (peerCamera != 0) {
        peer = std::make_unique<ChildProcess>(
            cameraPeerCommand(peerBinary, peerCamera, std::getenv("XDG_CONFIG_HOME")));
        if (!peer->started()) {
            std::fprintf(stderr, "camerapeer did not start\n");
            return 1;
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        installFailFast();
        result = RUN_ALL_TESTS();
    }
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
    return result;
}

}  // namespace shell::program
