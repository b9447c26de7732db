// The whole program in-process on the X display (Xvfb): the same ShellApplication main() runs,
// with the pages this build has, driven by real clicks on its tabs; quitting ends cleanly.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "kit/ShellNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "shell/ShellApplication.h"
#include "shell/pages/WiFiWindowPage.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shell {
namespace {

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(ShellProgram, StartsConnectsSwitchesTabsByClicksAndQuits) {
    ShellServices services = ShellServices::standard();
    // The camera peer runs from the start: no connection-failed box should come; if one did, it
    // would wait for a person.
    int warnings = 0;
    services.displayWarning = [&](const QRectF&) { ++warnings; };
    services.splashHold = std::chrono::milliseconds(0);
    auto program = std::make_unique<ShellApplication>(std::move(services));
    program->start();
    AppDelegate& d = program->delegate();
    ASSERT_TRUE(pumpUntil([&] { return d.window()->isVisible(); }))
        << "the pages did not all load: " << d.loadView();
    EXPECT_EQ(d.loadView(), kit::kSubviewLoadedAll);
    EXPECT_EQ(d.window()->windowTitle(), "ZELMAR Sphere Studio");
    EXPECT_EQ(d.window()->size(), QSize(800, 600));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.window()));
    EXPECT_EQ(d.wnd_main()->currentView(), d.browserPage()->view());
    ASSERT_TRUE(pumpUntil([&] { return d.livePage()->getWifiCameraName() == 410; }, 30000))
        << "the camera peer did not connect";

    const auto clickTab = [&](int x) {
        QTest::mouseMove(d.window()->windowHandle(), QPoint(x, 46));
        QTest::mouseClick(d.window()->windowHandle(), Qt::LeftButton, {}, QPoint(x, 46));
        QApplication::processEvents();
    };
    clickTab(516);
    EXPECT_EQ(d.currentTab(), kit::kTabStitch);
    EXPECT_EQ(d.wnd_main()->currentView(), d.stitchPage()->view());
    clickTab(308);
    EXPECT_EQ(d.currentTab(), kit::kTabWiFi);
    EXPECT_EQ(d.wnd_main()->currentView(), d.livePage()->view());
    EXPECT_EQ(warnings, 0);
    EXPECT_EQ(d.mask(), nullptr);
    auto* live = dynamic_cast<WiFiWindowPage*>(d.livePage());
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return live->page()->shownFrames() >= 3; }, 30000))
        << "live view showed " << live->page()->shownFrames() << " frames";
    clickTab(100);
    EXPECT_EQ(d.currentTab(), kit::kTabPlayback);
    EXPECT_EQ(d.mask(), nullptr);
    EXPECT_EQ(d.wnd_main()->currentView(), d.browserPage()->view());

    // The title bar's close button's notification ends the event loop with 0.
    QTimer::singleShot(
        0, [] { platform::NotificationCenter::defaultCenter().post(kit::MSG_WindowClose); });
    EXPECT_EQ(program->run(), 0);
    EXPECT_TRUE(d.quitRequested());
    EXPECT_EQ(d.wifi(), nullptr) << "the camera link is released at termination";
    program.reset();
}

}  // namespace
}  // namespace shell

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") != nullptr) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char pattern[] = "/tmp/zss-shell-program.XXXXXX";
    if (const char* home = mkdtemp(pattern)) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    }
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    // The camera peer writes its defaults into our settings before anything reads them; its
    // first printed line says they are all written.
    int out[2];
    if (pipe(out) != 0) {
        return 1;
    }
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const pid_t peer = fork();
    if (peer == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(ZSS_CAMERAPEER, "camerapeer", "--camera", "410", "--config", config.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char first = 0;
    if (peer < 0 || read(out[0], &first, 1) != 1) {
        std::fprintf(stderr, "camerapeer did not start\n");
        return 1;
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    kill(peer, SIGTERM);
    waitpid(peer, nullptr, 0);
    close(out[0]);
    return result;
}
