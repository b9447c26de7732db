#pragma once
// The whole program in-process, for whole-program tests and benchmarks alike (no test framework
// here): the place it runs in (an X server of its own or the offscreen platform, a scratch home,
// the resources) and one running ShellApplication with the standard pages, its connection box
// counted instead of shown. Main thread only.

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramDriver.h"
#include "browser/MultiWindow.h"
#include "browser/MyImageGrid.h"
#include "browser/MyImageItem.h"
#include "camera/files/MyFileInfo.h"
#include "camera/files/QFURL.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/protocol/ProtocolSettings.h"
#include "fixtures/CameraClips.h"
#include "kit/KitTestSupport.h"
#include "kit/ShellNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "shell/ShellApplication.h"

namespace shell::program {

// The tab bar's tabs, by the x of their middle on the 800-wide window, and the bar's y.
constexpr int kTabPlaybackX = 100;
constexpr int kTabWiFiX = 308;
constexpr int kTabStitchX = 516;
constexpr int kTabY = 46;

// Made before the QApplication. With a display named, an X server of its own (the clicks move
// the pointer, which other programs on a shared display would move too); without one, the
// offscreen platform. A scratch home and settings folder that go with it.
class ProgramPlace {
public:
    ProgramPlace() {
        if (std::getenv("DISPLAY") != nullptr) {
            display_ = std::make_unique<ChildProcess>(std::vector<std::string>{
                "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"});
            if (!display_->started()) {
                error = "Xvfb did not start";
                return;
            }
            setenv("DISPLAY", (":" + display_->firstLine()).c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        } else if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        char pattern[] = "/tmp/zss-shell-program.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error = "no scratch home";
            return;
        }
        scratch_ = pattern;
        setenv("HOME", scratch_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch_ + "/config").c_str(), 1);
        platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    }
    ~ProgramPlace() {
        std::error_code ignored;
        if (!scratch_.empty()) {
            std::filesystem::remove_all(scratch_, ignored);
        }
    }
    ProgramPlace(const ProgramPlace&) = delete;
    ProgramPlace& operator=(const ProgramPlace&) = delete;

    bool ok() const { return error.empty(); }
    // Every camera address a setting on loopback, where nothing answers unless a test peer
    // listens: the program searches for cameras, but only on this machine.
    static bool keepCamerasOnLoopback() {
        auto& defaults = platform::UserDefaults::standard();
        return defaults.set(ProtocolSettings::kDualLensAddressKey, platform::Value("127.0.0.1"))
                   .ok() &&
               defaults.set(ProtocolSettings::kSingleLensBroadcastKey, platform::Value("127.0.0.2"))
                   .ok() &&
               defaults
                   .set(camera::LiveViewSettings::kSingleLensAddressKey,
                        platform::Value("127.0.0.1"))
                   .ok() &&
               defaults
                   .set(camera::LiveViewSettings::kDualLensAddressKey, platform::Value("127.0.0.1"))
                   .ok();
    }
    // A folder in the scratch home, made now.
    std::string folder(const std::string& name) const {
        const std::string path = scratch_ + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }
    // A new folder of two short dual-lens movies, R0010001.MP4 and R0010002.MP4, made the
    // program's working folder (which the browser lists at start); empty on failure.
    std::string workingFolderOfTwoMovies(const std::string& name, int frames = 15) const {
        const std::string path = folder(name);
        const fixtures::ClipRecipe dual = dualLens(1920, frames);
        for (const char* movie : {kFirstMovie, kSecondMovie}) {
            if (!fixtures::writeCameraMovie(path + "/" + movie, dual).ok()) {
                return {};
            }
        }
        const bool stored =
            platform::UserDefaults::standard()
                .set("CURRENT_DIR", platform::Value(QFURL::fileURL(path).toString()))
                .ok();
        return stored ? path : std::string();
    }
    static constexpr const char* kFirstMovie = "R0010001.MP4";
    static constexpr const char* kSecondMovie = "R0010002.MP4";

    std::string error;

private:
    std::unique_ptr<ChildProcess> display_;
    std::string scratch_;
};

// One running program: started by start(), ended by quit() or with this object.
class ProgramSession {
public:
    // The standard services, the connection box counted, no splash wait; true once the window
    // shows with every page loaded.
    bool start(int timeoutMs = 20000) {
        ShellServices services = ShellServices::standard();
        services.displayWarning = [this](const QRectF&) { ++connectionBoxes; };
        services.splashHold = std::chrono::milliseconds(0);
        program_ = std::make_unique<ShellApplication>(std::move(services));
        program_->start();
        return pumpUntil([&] { return d().window()->isVisible(); }, timeoutMs) &&
               waitExposed(d().window());
    }
    // The title bar's close notification ends the event loop; answers its exit code.
    int quit() {
        QTimer::singleShot(
            0, [] { platform::NotificationCenter::defaultCenter().post(kit::MSG_WindowClose); });
        return program_->run();
    }
    void end() { program_.reset(); }

    AppDelegate& d() { return program_->delegate(); }
    bool inFront(ModePage* page) { return d().wnd_main()->currentView() == page->view(); }
    MultiWindow* browser() { return dynamic_cast<MultiWindow*>(d().browserPage()->view()); }

    // A click on the tab bar at that x, as the window system delivers it.
    void clickTab(int x) {
        QTest::mouseMove(d().window()->windowHandle(), QPoint(x, kTabY));
        QTest::mouseClick(d().window()->windowHandle(), Qt::LeftButton, {}, QPoint(x, kTabY));
        QApplication::processEvents();
    }

    // Both movies of workingFolderOfTwoMovies listed by the browser.
    bool listsTwoMovies(int timeoutMs = 20000) {
        return pumpUntil(
            [&] {
                return cellNamed(ProgramPlace::kFirstMovie) != nullptr &&
                       cellNamed(ProgramPlace::kSecondMovie) != nullptr;
            },
            timeoutMs);
    }

    // The browser's cell of that file, or null.
    MyImageItem* cellNamed(const std::string& name) {
        MultiWindow* page = browser();
        if (page == nullptr) {
            return nullptr;
        }
        for (MyImageItem* cell : page->view_multi->view_grid()->extractCells()) {
            if (cell->info() != nullptr && cell->info()->fileName() == name) {
                return cell;
            }
        }
        return nullptr;
    }

    int connectionBoxes = 0;

private:
    std::unique_ptr<ShellApplication> program_;
};

// The main() of a test over a ProgramPlace: the place made (unless ctest only lists the
// cases), handed to the cases through `place`, and the cases run with fail-fast steps.
inline int runInProgramPlace(int argc, char** argv, ProgramPlace*& place) {
    // Line by line, so a case that ctest ends at its time-out still shows how far it came.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    ProgramPlace programPlace;
    if (!programPlace.ok()) {
        std::fprintf(stderr, "%s\n", programPlace.error.c_str());
        return 1;
    }
    if (!ProgramPlace::keepCamerasOnLoopback()) {
        std::fprintf(stderr, "cannot write the camera settings\n");
        return 1;
    }
    place = &programPlace;
    QApplication app(argc, argv);
    installFailFast();
    const int result = RUN_ALL_TESTS();
    place = nullptr;
    return result;
}

}  // namespace shell::program
