// The whole program in-process on an X server of its own: the same ShellApplication main() runs,
// with its real pages, driven by real clicks and keys, over files the test makes and the camera
// peer as its own process: tabs, the browser's open panel, the viewer's projection and exports,
// the Stitch tab's export, the camera's files; quitting ends cleanly.

#include <GL/gl.h>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CameraPeer.h"
#include "ChildProcess.h"
#include "ProgramDriver.h"
#include "ProgramFixture.h"
#include "ProgramPages.h"
#include "ProgramSteps.h"
#include "browser/MultiWindow.h"
#include "browser/MyImageGrid.h"
#include "browser/MyImageItem.h"
#include "camera/files/MyFileInfo.h"
#include "camera/files/QFFileDownloader.h"
#include "camera/files/QFURL.h"
#include "camerapages/WiFiViewerWindow.h"
#include "fixtures/CameraClips.h"
#include "kit/BalloonWindow.h"
#include "kit/MaskController.h"
#include "kit/ShellNotifications.h"
#include "output/ExportOutputDialog.h"
#include "platform/GlContext.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/media/MediaTestSupport.h"
#include "shell/ShellApplication.h"
#include "shell/pages/WiFiWindowPage.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerRecController.h"
#include "viewer/ViewerWindow.h"
#include "viewer/ViewerWindowOSD.h"
#include "workspace/InputDialog.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchWindow.h"

namespace shell {
namespace {

using program::answerOutputDialog;
using program::balloonButton;
using program::click;
using program::doubleClick;
using program::ModalScript;
using program::pumpUntil;

using program::kTabPlaybackX;
using program::kTabStitchX;
using program::kTabWiFiX;

std::string home() {
    return std::getenv("HOME");
}

std::string makeFolder(const std::string& name) {
    const std::string path = home() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

// What ffprobe reads of a movie's video: codec, width, height, frames read, duration.
std::string probeMovie(const std::string& path) {
    return platform::media::testing::toolOutput(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
        "stream=codec_name,width,height,nb_read_frames:format=duration -of "
        "default=noprint_wrappers=1 '" +
            path + "'",
        true);
}

std::string field(const std::string& report, const std::string& key) {
    const std::string line = "\n" + report;
    const size_t at = line.find("\n" + key + "=");
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + key.size() + 2;
    return line.substr(from, line.find('\n', from) - from);
}

// An export of the test's 15-frame, half-second clips: H.264, twice as wide as high, every
// frame there.
void expectStitchedClip(const std::string& path) {
    const std::string probe = probeMovie(path);
    EXPECT_EQ(field(probe, "codec_name"), "h264") << probe;
    const int width = std::atoi(field(probe, "width").c_str());
    EXPECT_GT(width, 0) << probe;
    EXPECT_EQ(width, 2 * std::atoi(field(probe, "height").c_str())) << probe;
    EXPECT_EQ(field(probe, "nb_read_frames"), "15") << probe;
    EXPECT_NEAR(std::atof(field(probe, "duration").c_str()), 0.5, 0.05) << probe;
}

// The program started in-process with the standard pages and services.
class ShellProgram : public program::ProgramFixture {};

TEST_F(ShellProgram, StartsConnectsSwitchesTabsByClicksAndQuits) {
    startProgram();
    EXPECT_EQ(d().loadView(), kit::kSubviewLoadedAll);
    EXPECT_EQ(d().window()->windowTitle(), "ZELMAR Sphere Studio");
    EXPECT_EQ(d().window()->size(), QSize(800, 600));
    EXPECT_TRUE(inFront(d().browserPage()));
    waitForCamera();

    clickTab(kTabStitchX);
    EXPECT_EQ(d().currentTab(), kit::kTabStitch);
    EXPECT_TRUE(inFront(d().stitchPage()));
    clickTab(kTabWiFiX);
    EXPECT_EQ(d().currentTab(), kit::kTabWiFi);
    EXPECT_TRUE(inFront(d().livePage()));
    EXPECT_EQ(connectionBoxes, 0);
    EXPECT_EQ(d().mask(), nullptr);
    auto* live = dynamic_cast<WiFiWindowPage*>(d().livePage());
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return live->page()->shownFrames() >= 3; }, 30000))
        << "live view showed " << live->page()->shownFrames() << " frames";
    clickTab(kTabPlaybackX);
    EXPECT_EQ(d().currentTab(), kit::kTabPlayback);
    EXPECT_EQ(d().mask(), nullptr);
    EXPECT_TRUE(inFront(d().browserPage()));
    quitProgram();
}

// A click where the screen shows `global`, on whichever window is on top there, as the window
// system delivers it.
void clickOnScreenAt(const QPoint& global) {
    QWidget* there = QApplication::widgetAt(global);
    ASSERT_NE(there, nullptr) << "no window at " << global.x() << "," << global.y();
    const QPoint local = there->mapFromGlobal(global);
    QTest::mouseMove(there, local);
    QTest::mousePress(there, Qt::LeftButton, {}, local);
    QApplication::processEvents();
    QTest::mouseRelease(there, Qt::LeftButton, {}, local);
}

// The title bar's close clicked while a modal box is up is not lost: the box stays up for the
// user to answer, and once it has ended the program closes.
TEST_F(ShellProgram, CloseClickedWhileABoxIsUpClosesOnceTheBoxHasEnded) {
    startProgram();
    QWidget* close = d().wnd_title()->barTitle()->btnClose;
    const QPoint closeCentre = close->mapToGlobal(close->rect().center());
    bool closeTaken = false;
    bool boxUpAfterTheClose = false;
    bool quitWhileUp = true;
    ModalScript script;
    script.onWindow("DialogAbout", [&](QWidget* about) {
        // The box blocks the main window; the close button's place still answers.
        ASSERT_TRUE(pumpUntil(
            [&] {
                QWidget* there = QApplication::widgetAt(closeCentre);
                return there != nullptr && there->window() != d().window();
            },
            5000))
            << "the close button's place shows the blocked main window";
        clickOnScreenAt(closeCentre);
        // The click is taken at once and the close waits for the box: nothing the box asks is
        // answered for the user.
        closeTaken = d().closeWaitsForBoxes();
        boxUpAfterTheClose = about->isVisible();
        quitWhileUp = d().quitRequested();
        click(about->findChild<QWidget*>("btnClose"));
    });
    click(d().wnd_title()->barTitle()->btnAbout);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    EXPECT_TRUE(closeTaken) << "the click on the close button's place did not reach it";
    EXPECT_TRUE(boxUpAfterTheClose);
    EXPECT_FALSE(quitWhileUp);
    EXPECT_TRUE(pumpUntil([&] { return d().quitRequested(); }, 5000))
        << "the close was dropped once the box had ended";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    quitProgram();
}

// ---- the browser and the viewer over camera files on disk ----

// Opens a cell as a person does: a click selects it, a double click opens it.
void openCell(MyImageItem* cell) {
    ASSERT_NE(cell, nullptr);
    doubleClick(cell, [cell] { return cell->isFocus(); });
}

MyImageItem* cellNamed(MultiWindow& browser, const std::string& name) {
    for (MyImageItem* cell : browser.view_multi->view_grid()->extractCells()) {
        if (cell->info() != nullptr && cell->info()->fileName() == name) {
            return cell;
        }
    }
    return nullptr;
}

// The view's picture once it has shown `frames` more frames than it had.
QImage grabAfterFrames(viewer::StitchView& view, uint64_t frames) {
    const uint64_t start = view.shownFrameCount();
    EXPECT_TRUE(pumpUntil([&] { return view.shownFrameCount() >= start + frames; }))
        << "the view showed " << view.shownFrameCount() - start << " frames";
    return view.grab().toImage();
}

// Share of the pixels that differ clearly between two pictures (all of them when the view
// changed its size).
double changedShare(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull()) {
        return 0.0;
    }
    if (a.size() != b.size()) {
        return 1.0;
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int64_t changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int diff = std::abs(qRed(p[col]) - qRed(q[col])) +
                             std::abs(qGreen(p[col]) - qGreen(q[col])) +
                             std::abs(qBlue(p[col]) - qBlue(q[col]));
            changed += diff > 48 ? 1 : 0;
        }
    }
    return static_cast<double>(changed) / (static_cast<double>(x.width()) * x.height());
}

// The progress panel of the viewer's export, pressed once it shows its finished form.
void finishViewerExport(viewer::ViewerWindow& viewer) {
    viewer::ViewerRecController& rec = viewer.overlay()->recController();
    ASSERT_TRUE(pumpUntil(
        [&] { return rec.maskdlg() != nullptr && !rec.maskdlg()->isCancellable(); }, 90000))
        << "the export did not finish";
    click(rec.maskdlg()->btn_cancel);
    ASSERT_TRUE(pumpUntil([&] { return rec.statusRec() == 0 && rec.maskdlg() == nullptr; }));
}

void chooseProjection(viewer::ViewerWindow& viewer, int tag) {
    click(viewer.btn_unfold);
    ASSERT_TRUE(viewer.balloon()->isVisible());
    click(balloonButton(*viewer.balloon(), tag));
    EXPECT_EQ(viewer.unfoldMode, tag);
}

TEST_F(ShellProgram, BrowserOpensAFolderTheViewerChangesItsProjectionAndExportsAMovieAndAStill) {
    const std::string folder = makeFolder("camera-files");
    const std::string exports = makeFolder("exports");
    const fixtures::ClipRecipe dual = program::dualLens();
    ASSERT_TRUE(fixtures::writeCameraMovie(folder + "/R0010001.MP4", dual).ok());
    ASSERT_TRUE(fixtures::writeCameraStill(folder + "/R0010002.JPG", dual).ok());
    const std::set<std::string> folderBefore = program::namesIn(folder);
    startProgram();

    // The folder through the browser's open panel.
    auto* browser = dynamic_cast<MultiWindow*>(d().browserPage()->view());
    ASSERT_NE(browser, nullptr);
    ModalScript script;
    script.onFileDialog(QString::fromStdString(folder));
    click(browser->btn_disk);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    ASSERT_TRUE(pumpUntil([&] {
        return cellNamed(*browser, "R0010001.MP4") != nullptr &&
               cellNamed(*browser, "R0010002.JPG") != nullptr;
    })) << browser->view_multi->view_grid()->numberOfFiles()
        << " files listed";

    // The movie in the viewer.
    openCell(cellNamed(*browser, "R0010001.MP4"));
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().viewerPage()); }))
        << script.pending() << (script.warnings.empty() ? "" : script.warnings[0].toStdString());
    auto* viewer = dynamic_cast<viewer::ViewerWindow*>(d().viewerPage()->view());
    ASSERT_NE(viewer, nullptr);
    const QImage planet = grabAfterFrames(*viewer->view_output, 2);
    EXPECT_EQ(viewer->unfoldMode, 13);

    // The projection through the toolbar's menu: the shown picture turns into the panorama.
    chooseProjection(*viewer, output::ExportOutputDialog::kEquirectangular);
    const QImage panorama = grabAfterFrames(*viewer->view_output, 1);
    EXPECT_GT(changedShare(planet, panorama), 0.2)
        << planet.width() << "x" << planet.height() << " then " << panorama.width() << "x"
        << panorama.height();

    // A stitched movie from the toolbar's Export.
    const std::string movie = exports + "/stitched.mp4";
    answerOutputDialog(script, "ExportOutputDialog", QString::fromStdString(movie));
    click(viewer->btn_export);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    finishViewerExport(*viewer);
    expectStitchedClip(movie);

    // Back to the browser, the still in the viewer, and a still from the overlay's capture.
    click(viewer->btn_back);
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().browserPage()); }));
    openCell(cellNamed(*browser, "R0010002.JPG"));
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().viewerPage()); }));
    grabAfterFrames(*viewer->view_output, 1);
    chooseProjection(*viewer, output::ExportOutputDialog::kEquirectangular);
    const std::string still = exports + "/stitched.jpg";
    answerOutputDialog(script, "SimpleOutputDialog", QString::fromStdString(still));
    QTest::mouseMove(viewer->view_output, viewer->view_output->rect().center());
    click(viewer->overlay()->btn_stillsnap);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    finishViewerExport(*viewer);
    const QImage written(QString::fromStdString(still));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.width(), 2 * written.height());
    // exiftool's argument form: one "-Tag=value" a line.
    const std::string tags = platform::media::testing::toolOutput(
        "exiftool -args -EXIF:ExifVersion -EXIF:ColorSpace -XMP-GPano:all '" + still + "'", true);
    EXPECT_FALSE(field(tags, "-ExifVersion").empty()) << tags;
    EXPECT_EQ(field(tags, "-ColorSpace"), "sRGB") << tags;
    EXPECT_EQ(field(tags, "-UsePanoramaViewer"), "True") << tags;
    EXPECT_EQ(field(tags, "-ProjectionType"), "equirectangular") << tags;
    EXPECT_EQ(field(tags, "-FullPanoWidthPixels"), std::to_string(written.width())) << tags;
    EXPECT_EQ(field(tags, "-FullPanoHeightPixels"), std::to_string(written.height())) << tags;
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();

    quitProgram();
    EXPECT_EQ(program::namesIn(folder), folderBefore);
    EXPECT_EQ(program::namesIn(exports), (std::set<std::string>{"stitched.jpg", "stitched.mp4"}));
}

// Dialogs and boxes stand over the main window wherever it stands on the screen: the viewer's
// export dialog (which took the middle of the screen) and the About box.
TEST_F(ShellProgram, DialogsStandOverTheMainWindowWhereverItStands) {
    const std::string folder = makeFolder("placed");
    const fixtures::ClipRecipe dual = program::dualLens();
    ASSERT_TRUE(fixtures::writeCameraMovie(folder + "/R0010001.MP4", dual).ok());
    startProgram();
    // Away from the middle of the 1920 x 1080 screen.
    const QPoint corner(1040, 430);
    d().window()->move(corner);
    ASSERT_TRUE(pumpUntil([&] { return d().window()->frameGeometry().topLeft() == corner; }));
    const QPoint middle = d().window()->frameGeometry().center();

    auto* browser = dynamic_cast<MultiWindow*>(d().browserPage()->view());
    ASSERT_NE(browser, nullptr);
    ModalScript script;
    script.onFileDialog(QString::fromStdString(folder));
    click(browser->btn_disk);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    ASSERT_TRUE(pumpUntil([&] { return cellNamed(*browser, "R0010001.MP4") != nullptr; }));
    openCell(cellNamed(*browser, "R0010001.MP4"));
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().viewerPage()); }));
    auto* viewer = dynamic_cast<viewer::ViewerWindow*>(d().viewerPage()->view());
    ASSERT_NE(viewer, nullptr);
    grabAfterFrames(*viewer->view_output, 1);

    const struct {
        const char* dialog;
        QWidget* opener;
        const char* closer;
    } kCases[] = {
        {"ExportOutputDialog", viewer->btn_export, "btn_cancel"},
        {"DialogAbout", d().wnd_title()->barTitle()->btnAbout, "btnClose"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.dialog);
        QRect shown;
        script.onWindow(c.dialog, [&](QWidget* dialog) {
            shown = dialog->frameGeometry();
            click(dialog->findChild<QWidget*>(c.closer));
        });
        click(c.opener);
        ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
        EXPECT_LE((shown.center() - middle).manhattanLength(), 2)
            << "shown at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
            << shown.height() << " over a window whose middle is " << middle.x() << ","
            << middle.y();
    }
    quitProgram();
}

// ---- the Stitch tab ----

TEST_F(ShellProgram, StitchTabOpensTwoFilesAndExportsAStitchedMovie) {
    const std::string folder = makeFolder("pair");
    fixtures::ClipRecipe lens;
    lens.width = 960;
    lens.height = 960;
    lens.frames = 15;
    lens.audio = true;
    lens.picture = fixtures::Picture::Position;
    const std::string a = folder + "/A.MP4";
    const std::string b = folder + "/B.MP4";
    ASSERT_TRUE(fixtures::writeCameraMovie(a, lens).ok());
    ASSERT_TRUE(fixtures::writeCameraMovie(b, lens).ok());
    const std::string out = folder + "/stitched.mp4";
    startProgram();
    clickTab(kTabStitchX);
    ASSERT_TRUE(inFront(d().stitchPage()));
    auto* stitch = dynamic_cast<workspace::StitchWindow*>(d().stitchPage()->view());
    ASSERT_NE(stitch, nullptr);

    ModalScript script;
    ASSERT_NO_FATAL_FAILURE(program::openStitchPair(stitch, script, a, b));

    answerOutputDialog(script, "StitchOutputDialog", QString::fromStdString(out));
    click(stitch->previewPane()->controls.btn_output);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    ASSERT_TRUE(pumpUntil(
        [&] {
            return stitch->exportOutcome().state() ==
                   workspace::StitchExportOutcome::State::Stopped;
        },
        90000))
        << "the export did not finish";
    ASSERT_TRUE(pumpUntil([&] {
        return stitch->progressPanel() != nullptr && !stitch->progressPanel()->isCancellable();
    }));
    click(stitch->progressPanel()->btn_cancel);
    ASSERT_TRUE(pumpUntil([&] { return stitch->progressPanel() == nullptr; }));
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();

    expectStitchedClip(out);

    // Quitting on the Stitch tab asks first whether to save the work: not now.
    script.onWindow("SaveQuestion",
                    [](QWidget* box) { click(box->findChild<kit::MyButton*>("STR_No")); });
    quitProgram();
    EXPECT_TRUE(script.done()) << "left: " << script.pending();
    EXPECT_EQ(program::namesIn(folder), (std::set<std::string>{"A.MP4", "B.MP4", "stitched.mp4"}));
}

// ---- the camera's files ----

TEST_F(ShellProgram, CameraFilesAreListedShownAndDownloadedIntoTheWorkingFolder) {
    // The dual-lens camera serves its card's list in the form the peer knows; its settings
    // take the place of the first peer's.
    const program::ChildProcess dualLens(
        program::cameraPeerCommand(ZSS_CAMERAPEER, 430, std::getenv("XDG_CONFIG_HOME")));
    ASSERT_TRUE(dualLens.started());
    startProgram();
    waitForCamera(430);
    // The working folder start-up made (a file URL or a plain path).
    std::string folder = platform::UserDefaults::standard().get("CURRENT_DIR").toString();
    if (const std::optional<QFURL> url = QFURL::parse(folder); url && url->isFile()) {
        folder = url->path();
    }
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    const std::set<std::string> folderBefore = program::namesIn(folder);

    auto* browser = dynamic_cast<MultiWindow*>(d().browserPage()->view());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return browser->btn_dv->isEnabled(); }));
    click(browser->btn_dv);
    ASSERT_TRUE(pumpUntil([&] {
        return browser->targetView() == MultiWindow::kTargetCamera &&
               cellNamed(*browser, "R0000001.JPG") != nullptr &&
               browser->view_multi->view_grid()->numberOfFiles() == 3;
    })) << browser->view_multi->view_grid()->numberOfFiles()
        << " camera files listed of " << browser->view_multi->view_grid()->cells().size()
        << ", target " << browser->targetView() << ", loading " << browser->loadingFileList();

    openCell(cellNamed(*browser, "R0000001.JPG"));
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().cameraFilePage()); }));
    auto* shown = dynamic_cast<camerapages::WiFiViewerWindow*>(d().cameraFilePage()->view());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return shown->view_viewer->shownFrameCount() >= 1; }))
        << "the screennail was not shown";
    EXPECT_NE(shown->txt_filename->text().toStdString().find("R0000001.JPG"), std::string::npos)
        << shown->txt_filename->text().toStdString();

    // The viewer's download: one file, byte for byte the camera's, in the working folder.
    ModalScript script;
    click(shown->tool(camerapages::WiFiViewerWindow::kDownload));
    const std::string target = folder + "/R0000001.JPG";
    ASSERT_TRUE(
        pumpUntil([&] { return d().mask() != nullptr && !d().mask()->isCancellable(); }, 30000))
        << "the download did not complete";
    click(d().mask()->btn_cancel);
    EXPECT_TRUE(pumpUntil([&] { return !d().mask()->panel()->isVisible(); }));
    const std::vector<uint8_t> expected = camerapeer::CameraPeer::makePicture(1920, 960);
    EXPECT_EQ(platform::media::testing::readBytes(target), expected);
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();

    quitProgram();
    std::set<std::string> after = folderBefore;
    after.insert("R0000001.JPG");
    EXPECT_EQ(program::namesIn(folder), after);
}

}  // namespace
}  // namespace shell

int main(int argc, char** argv) {
    // The single-lens camera runs from the start.
    return shell::program::runProgramTests(argc, argv, 410, ZSS_RESOURCE_DIR, ZSS_CAMERAPEER);
}
