#pragma once
// The whole program started in-process as the test's user starts it (again and again, over the
// same settings), on an X server of the test process's own, with the single-lens camera peer
// running beside it; and the browser's grid read as a person reads it.

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProgramDriver.h"
#include "ProgramFixture.h"
#include "ProgramSteps.h"
#include "browser/MultiWindow.h"
#include "browser/MyImageGrid.h"
#include "browser/MyImageItem.h"
#include "camera/files/MyFileInfo.h"
#include "kit/MaskController.h"
#include "viewer/ViewerRecController.h"
#include "viewer/ViewerWindow.h"
#include "viewer/ViewerWindowOSD.h"

namespace shell::program {

// The program fixture with the two pages these tests read.
class RestartableProgram : public ProgramFixture {
protected:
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

// The viewer's progress panel, pressed once it shows its finished form.
inline void finishViewerPanel(viewer::ViewerWindow& viewer) {
    viewer::ViewerRecController& rec = viewer.overlay()->recController();
    ASSERT_TRUE(pumpUntil(
        [&] { return rec.maskdlg() != nullptr && !rec.maskdlg()->isCancellable(); }, 50000))
        << "the panel's work did not finish";
    click(rec.maskdlg()->btn_cancel);
    ASSERT_TRUE(pumpUntil([&] { return rec.statusRec() == 0 && rec.maskdlg() == nullptr; }));
}

// The test program's main: the program tests' own, with the single-lens camera peer and the
// documents folder left to its default under the scratch home.
inline int runOnOwnDisplay(int argc, char** argv, const std::string& cameraPeer) {
    unsetenv("XDG_DOCUMENTS_DIR");
    return runProgramTests(argc, argv, 410, ZSS_RESOURCE_DIR, cameraPeer.c_str());
}

}  // namespace shell::program
