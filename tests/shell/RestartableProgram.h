#pragma once
// The whole program started in-process as the test's user starts it (again and again, over the
// same settings), on an X server of the test process's own, with the single-lens camera peer
// running beside it; and the browser's grid read as a person reads it.

#include <GL/gl.h>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramDriver.h"
#include "browser/MultiWindow.h"
#include "browser/MyImageGrid.h"
#include "browser/MyImageItem.h"
#include "camera/files/MyFileInfo.h"
#include "camera/files/QFFileDownloader.h"
#include "kit/MaskController.h"
#include "kit/ShellNotifications.h"
#include "platform/GlContext.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "shell/ShellApplication.h"
#include "viewer/ViewerRecController.h"
#include "viewer/ViewerWindow.h"
#include "viewer/ViewerWindowOSD.h"

namespace shell::program {

// The tab bar's tabs, by the x of their middle on the 800-wide window.
inline constexpr int kTabPlaybackX = 100;
inline constexpr int kTabStitchX = 516;

class RestartableProgram : public ::testing::Test {
protected:
    // Process-wide workers made once and kept for the life of the process are made first, so
    // they count among the threads from before the start: the GL driver's and the camera file
    // downloader's.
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

    // The standard program; the connection box is counted instead of shown.
    void startProgram() {
        ShellServices services = ShellServices::standard();
        services.displayWarning = [this](const QRectF&) { ++connectionBoxes; };
        services.splashHold = std::chrono::milliseconds(0);
        program_ = std::make_unique<ShellApplication>(std::move(services));
        program_->start();
        ASSERT_TRUE(pumpUntil([&] { return d().window()->isVisible(); }))
            << "the pages did not all load: " << d().loadView();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d().window()));
    }
    AppDelegate& d() { return program_->delegate(); }

    MultiWindow& browser() {
        auto* page = dynamic_cast<MultiWindow*>(d().browserPage()->view());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    viewer::ViewerWindow& viewerWindow() {
        auto* page = dynamic_cast<viewer::ViewerWindow*>(d().viewerPage()->view());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    void clickTab(int x) {
        QTest::mouseMove(d().window()->windowHandle(), QPoint(x, 46));
        QTest::mouseClick(d().window()->windowHandle(), Qt::LeftButton, {}, QPoint(x, 46));
        QApplication::processEvents();
    }
    bool inFront(ModePage* page) { return d().wnd_main()->currentView() == page->view(); }

    // The title bar's close ends the event loop with 0; every thread the program started ends.
    void quitProgram() {
        QTimer::singleShot(
            0, [] { platform::NotificationCenter::defaultCenter().post(kit::MSG_WindowClose); });
        EXPECT_EQ(program_->run(), 0);
        program_.reset();
        EXPECT_TRUE(pumpUntil([&] { return threadsStartedSince(threadsBefore_).empty(); }, 20000))
            << "still running: " << threadsStartedSince(threadsBefore_);
    }

    int connectionBoxes = 0;

private:
    std::vector<ThreadInfo> threadsBefore_;
    std::unique_ptr<ShellApplication> program_;
};

inline MyImageItem* cellNamed(MultiWindow& browser, const std::string& name) {
    for (MyImageItem* cell : browser.view_multi->view_grid()->extractCells()) {
        if (cell->info() != nullptr && cell->info()->fileName() == name) {
            return cell;
        }
    }
    return nullptr;
}

// The names the grid shows, for a failure message.
inline std::string shownNames(MultiWindow& browser) {
    std::string names;
    for (MyImageItem* cell : browser.view_multi->view_grid()->extractCells()) {
        names += (cell->info() != nullptr ? cell->info()->fileName() : "?") + " ";
    }
    return names;
}

// A thumbnail a person sees as a picture: a fair share of its pixels clearly lit.
inline bool isLitPicture(const platform::PixelBufferRef& image) {
    if (!image || image->width() == 0 || image->height() == 0) {
        return false;
    }
    platform::PixelBuffer::ScopedLock lock(image);
    int64_t lit = 0;
    for (int y = 0; y < image->height(); ++y) {
        const uint8_t* row = lock.row(y);
        for (int x = 0; x < image->width(); ++x) {
            const uint8_t* p = row + 4 * x;
            lit += std::max({p[0], p[1], p[2]}) > 40 ? 1 : 0;
        }
    }
    return lit * 5 > static_cast<int64_t>(image->width()) * image->height();
}

// Waits until the grid shows a cell of that name with a lit thumbnail.
inline ::testing::AssertionResult showsPicture(MultiWindow& browser, const std::string& name,
                                               int timeoutMs = 20000) {
    const bool shown = pumpUntil(
        [&] {
            MyImageItem* cell = cellNamed(browser, name);
            return cell != nullptr && isLitPicture(cell->info()->image());
        },
        timeoutMs);
    if (shown) {
        return ::testing::AssertionSuccess();
    }
    MyImageItem* cell = cellNamed(browser, name);
    return ::testing::AssertionFailure()
           << name << (cell == nullptr ? " is not in the grid" : " has a dark or no thumbnail")
           << "; shown: " << shownNames(browser);
}

// Opens a cell as a person does: a click selects it, a double click opens it.
inline void openCell(MyImageItem* cell) {
    ASSERT_NE(cell, nullptr);
    doubleClick(cell, [cell] { return cell->isFocus(); });
}

// The output dialog answered by its controls: the smallest size (End on the size list), the
// file typed into the program's save dialog, OK.
inline void answerOutputDialog(ModalScript& script, const QString& dialogName,
                               const QString& path) {
    script.onWindow(dialogName, [](QWidget* dialog) {
        auto* sizes = dialog->findChild<QComboBox*>("cmb_OutputSize");
        ASSERT_NE(sizes, nullptr);
        sizes->setFocus();
        QTest::keyClick(sizes, Qt::Key_End);
        click(dialog->findChild<QWidget*>("btn_Path"));  // answered by the next step
        click(dialog->findChild<QWidget*>("btn_OK"));
    });
    script.onFileDialog(path);
}

// The viewer's progress panel, pressed once it shows its finished form.
inline void finishViewerPanel(viewer::ViewerWindow& viewer) {
    viewer::ViewerRecController& rec = viewer.overlay()->recController();
    ASSERT_TRUE(pumpUntil(
        [&] { return rec.maskdlg() != nullptr && !rec.maskdlg()->isCancellable(); }, 50000))
        << "the panel's work did not finish";
    click(rec.maskdlg()->btn_cancel);
    ASSERT_TRUE(pumpUntil([&] { return rec.statusRec() == 0 && rec.maskdlg() == nullptr; }));
}

// The test program's main: a scratch home, an X server of its own (the clicks move the pointer,
// which other tests on a shared display would move too) and the single-lens camera peer, whose
// settings are written before anything reads them.
inline int runOnOwnDisplay(int argc, char** argv, const std::string& cameraPeer) {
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
    unsetenv("XDG_DOCUMENTS_DIR");
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    const ChildProcess peer(cameraPeerCommand(cameraPeer, 410, std::getenv("XDG_CONFIG_HOME")));
    if (!peer.started()) {
        std::fprintf(stderr, "camerapeer did not start\n");
        return 1;
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
    return result;
}

}  // namespace shell::program
