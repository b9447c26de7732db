// How the whole program looks to a person: the cameras' live pictures on the Wi-Fi tab, read
// from the view's pixels, and the pages and dialogs the program shows after what a person does.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramDriver.h"
#include "ProgramFixture.h"
#include "browser/MultiWindow.h"
#include "camerapages/WiFiBalloonLists.h"
#include "camerapages/WiFiWindow.h"
#include "camerapages/WifiWarningDialog.h"
#include "kit/BalloonWindow.h"
#include "kit/DialogAbout.h"
#include "kit/MyButton.h"
#include "kit/MyFont.h"
#include "kit/MyTextView.h"
#include "kit/QuestionDialog.h"
#include "kit/TitleFit.h"
#include "kit/WarningDialog.h"
#include "output/DialogCombine.h"
#include "platform/UserDefaults.h"
#include "shell/MyTabBtn.h"
#include "shell/MyTabView.h"
#include "shell/pages/WiFiWindowPage.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerBalloonLists.h"
#include "workspace/InputDialog.h"
#include "workspace/StitchWindow.h"

namespace shell {
namespace {

using program::click;
using program::kTabStitchX;
using program::kTabWiFiX;
using program::ModalScript;
using program::pumpUntil;

class ShellLook : public program::ProgramFixture {};

// Share of the picture's pixels that carry a colour (not black, white or a grey).
double colouredShare(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull()) {
        return 0.0;
    }
    int64_t coloured = 0;
    for (int row = 0; row < rgb.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
        for (int col = 0; col < rgb.width(); ++col) {
            const int hi = std::max({qRed(p[col]), qGreen(p[col]), qBlue(p[col])});
            const int lo = std::min({qRed(p[col]), qGreen(p[col]), qBlue(p[col])});
            coloured += hi - lo > 40 ? 1 : 0;
        }
    }
    return static_cast<double>(coloured) / (static_cast<double>(rgb.width()) * rgb.height());
}

class ShellLookLiveView : public ShellLook, public ::testing::WithParamInterface<int> {};

// The peer's live picture is coloured by position (red grows to the right, green downwards)
// inside its lenses' circles; the view in its opening projection shows it over much of its
// area, in more than one colour. (One camera per process: the settings are read once.)
TEST_P(ShellLookLiveView, TheCamerasLiveViewShowsItsPicture) {
    const int camera = GetParam();
    const program::ChildProcess peer(
        program::cameraPeerCommand(ZSS_CAMERAPEER, camera, std::getenv("XDG_CONFIG_HOME")));
    ASSERT_TRUE(peer.started());
    startProgram();
    waitForCamera(camera);
    clickTab(kTabWiFiX);
    auto* live = dynamic_cast<WiFiWindowPage*>(d().livePage());
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return live->page()->shownFrames() >= 3; }, 30000))
        << "live view showed " << live->page()->shownFrames() << " frames";
    viewer::StitchView* view = live->page()->stitchView();
    const uint64_t start = view->shownFrameCount();
    ASSERT_TRUE(pumpUntil([&] { return view->shownFrameCount() > start; }));
    const QImage picture = view->grab().toImage();
    EXPECT_GT(colouredShare(picture), 0.15);
    // Both ends of the red ramp are there: the picture is shown, not one flat colour.
    const QImage small = picture.scaled(16, 16).convertToFormat(QImage::Format_RGB32);
    int reddest = 0;
    int palest = 255;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            reddest = std::max(reddest, qRed(small.pixel(x, y)));
            palest = std::min(palest, qRed(small.pixel(x, y)));
        }
    }
    EXPECT_GT(reddest - palest, 100) << "red from " << palest << " to " << reddest;
    quitProgram();
}

INSTANTIATE_TEST_SUITE_P(Cameras, ShellLookLiveView, ::testing::Values(410, 430));

// The browser's folder chooser and the Stitch page's source and project panels open in the
// working folder the pages share, stored as they store it: a percent-encoded file URL.
TEST_F(ShellLook, FileChoosersStartInTheWorkingFolder) {
    const std::string folder = std::string(std::getenv("HOME")) + "/Working Folder %";
    std::filesystem::create_directories(folder);
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(folder))
                                .toString(QUrl::FullyEncoded)
                                .toStdString();
    ASSERT_NE(url.find("%20"), std::string::npos) << url;
    ASSERT_TRUE(platform::UserDefaults::standard().set("CURRENT_DIR", url).ok());
    startProgram();

    std::vector<std::string> starts;
    ModalScript script;
    const auto noteAndCancel = [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        starts.push_back(dialog->directory().absolutePath().toStdString());
        dialog->reject();
    };
    const auto fileDialog = [] { return static_cast<QWidget*>(program::visibleFileDialog()); };

    // The browser shows the working folder; its Disk button asks for another.
    auto* browser = dynamic_cast<MultiWindow*>(d().browserPage()->view());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return browser->btn_disk->isEnabled(); }));
    script.then("the folder chooser", fileDialog, noteAndCancel);
    click(browser->btn_disk);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();

    // The empty Stitch page: a source file's Browse, then Open project.
    clickTab(kTabStitchX);
    auto* stitch = dynamic_cast<workspace::StitchWindow*>(d().stitchPage()->view());
    ASSERT_NE(stitch, nullptr);
    script.then(
        "the source-file dialog",
        [stitch]() -> QWidget* {
            workspace::InputDialog* dialog = stitch->inputDialog();
            return dialog != nullptr && dialog->panel()->isRunningModal() ? dialog->panel()
                                                                          : nullptr;
        },
        [stitch](QWidget*) { click(stitch->inputDialog()->browseButton(0)); });
    script.then("the source file's open panel", fileDialog, [&](QWidget* w) {
        noteAndCancel(w);
        QTimer::singleShot(0, [stitch] { stitch->inputDialog()->panel()->stopModalWithCode(0); });
    });
    click(stitch->openFileButton());
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();

    script.then("the project panel", fileDialog, noteAndCancel);
    click(stitch->openProjectButton());
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();

    EXPECT_EQ(starts, std::vector<std::string>(3, folder));
    quitProgram();
}

// Every title the widgets under `root` show, drawn as it is shown, within its frame; the
// titles drawn smaller than their own font are noted in `smaller`.
void expectTitlesFit(QWidget* root, const std::string& where, std::set<std::string>& smaller) {
    const auto check = [&](QWidget* w, const QString& title, const QFont& own, const QFont& shown,
                           double room) {
        if (title.trimmed().isEmpty() || w->width() <= 0) {
            return;
        }
        SCOPED_TRACE(where + ": \"" + title.toStdString() + "\" in " +
                     w->objectName().toStdString() + " " + std::to_string(w->width()) + " wide");
        EXPECT_LE(QFontMetricsF(shown).horizontalAdvance(title), room);
        EXPECT_GT(shown.pixelSize(), kit::TitleFit::kMinPixels) << "too small to read";
        if (shown.pixelSize() < own.pixelSize()) {
            smaller.insert(where + ": \"" + title.toStdString() + "\" " +
                           std::to_string(own.pixelSize()) + " -> " +
                           std::to_string(shown.pixelSize()) + " px");
        }
    };
    for (kit::MyTextView* label : root->findChildren<kit::MyTextView*>()) {
        check(label, label->text(), label->font(), label->shownFont(),
              label->width() - (label->_hasFringe ? 6 : 0));
    }
    for (kit::SkinnedButtonBase* button : root->findChildren<kit::SkinnedButtonBase*>()) {
        const double room = button->width() - ((button->titleAlignment() & Qt::AlignLeft)
                                                   ? button->_offsetX
                                                   : 0);
        check(button, button->_btnstr, kit::MyFont::fontForName(button->_font, button->_fsize),
              button->titleFont(), room);
    }
    // The tab bar's tabs draw their title beside their icon.
    for (MyTabBtn* tab : root->findChildren<MyTabBtn*>()) {
        if (tab->btnstr.isEmpty() || tab->isHidden()) {
            continue;
        }
        SCOPED_TRACE(where + ": tab \"" + tab->btnstr.toStdString() + "\"");
        const QFont font = kit::MyFont::fontForName(tab->font, tab->fsize);
        const double icon = tab->sizeICON.isEmpty() ? 0.0 : tab->sizeICON.width() + 5;
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(tab->btnstr) + icon, tab->width());
    }
}

// The program's pages as they start, every balloon list of the viewer and the camera pages in
// the layout it is shown in, and the dialogs with rows of titles: each title fits its frame in
// the font it is given, or in a smaller size of that font that is still readable.
TEST_F(ShellLook, EveryTitleFitsItsFrame) {
    startProgram();
    std::set<std::string> smaller;
    expectTitlesFit(d().window(), "main window", smaller);

    const viewer::ViewerBalloonLists viewerLists;
    const camerapages::WiFiBalloonLists cameraLists;
    const struct {
        const char* name;
        const std::vector<kit::BalloonButtonData>* list;
        int mode;
    } kLists[] = {
        {"viewer 1:1", &viewerLists.btnList_11, kit::kBalloonModeProjection},
        {"viewer 1:1 recording", &viewerLists.btnList_11Rec, kit::kBalloonModeProjection},
        {"viewer 2:1", &viewerLists.btnList_21, kit::kBalloonModeProjection},
        {"viewer 2:1 recording", &viewerLists.btnList_21Rec, kit::kBalloonModeProjection},
        {"viewer 1:1 direction", &viewerLists.btnList_11Dir, kit::kBalloonModeViewDirection},
        {"viewer 1:1 Eq direction", &viewerLists.btnList_11EqDir, kit::kBalloonModeViewDirection},
        {"viewer 2:1 direction", &viewerLists.btnList_21Dir, kit::kBalloonModeViewDirection},
        {"viewer 2:1 Eq direction", &viewerLists.btnList_21EqDir, kit::kBalloonModeViewDirection},
        {"viewer white balance", &viewerLists.btnList_WB, kit::kBalloonModeWhiteBalance},
        {"camera capture", &cameraLists.btnList_Capture, 0},
        {"camera lens", &cameraLists.btnList_Camera, 1},
        {"camera 430 lens", &cameraLists.btnList_Camera430, 1},
        {"camera 2:1", &cameraLists.btnList_Unfold21, kit::kBalloonModeProjection},
        {"camera 1:1", &cameraLists.btnList_Unfold11, kit::kBalloonModeProjection},
        {"camera 2:1 direction", &cameraLists.btnList_View21, kit::kBalloonModeViewDirection},
        {"camera 2:1 Eq direction", &cameraLists.btnList_View21Eq,
         kit::kBalloonModeViewDirection},
        {"camera 1:1 direction", &cameraLists.btnList_View11, kit::kBalloonModeViewDirection},
        {"camera 1:1 Eq direction", &cameraLists.btnList_View11Eq,
         kit::kBalloonModeViewDirection},
    };
    kit::BalloonWindow balloon(d().window());
    for (const auto& c : kLists) {
        balloon.setListPosScreenList(c.mode, QPointF(400, 300), QRectF(0, 0, 1920, 1080), *c.list);
        expectTitlesFit(balloon.panel(), std::string("balloon ") + c.name, smaller);
        balloon.close();
    }

    const QRect frame = d().window()->frameGeometry();
    {
        output::DialogCombine merge(frame, d().window());
        expectTitlesFit(merge.panel(), "merge dialog", smaller);
    }
    {
        kit::DialogAbout about(d().window());
        expectTitlesFit(about.panel(), "about box", smaller);
    }
    {
        kit::WarningDialog warning(QRectF(frame), true, QString("message"), QString("A.MP4"),
                                   d().window());
        expectTitlesFit(warning.panel(), "warning", smaller);
    }
    {
        kit::QuestionDialog question(QRectF(frame), "IDS_REQ_SAVE_TITLE", "IDS_REQ_SAVE",
                                     "STR_No", "STR_Yes", d().window());
        expectTitlesFit(question.panel(), "save question", smaller);
    }
    {
        camerapages::WifiWarningDialog warning(frame, d().window());
        expectTitlesFit(&warning, "connection failed", smaller);
    }
    for (const std::string& line : smaller) {
        std::printf("drawn smaller: %s\n", line.c_str());
    }
    quitProgram();
}

}  // namespace
}  // namespace shell

int main(int argc, char** argv) {
    // Each case starts the camera it needs.
    return shell::program::runProgramTests(argc, argv, 0, ZSS_RESOURCE_DIR, ZSS_CAMERAPEER);
}
