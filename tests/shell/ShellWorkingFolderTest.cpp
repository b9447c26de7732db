// The working folder and new files across pages, through the whole program: the folder the
// browser shows on a first and a later start (also from an older settings file), after the
// Stitch tab has changed it, and after a camera → Disk switch; and the files the viewer, the
// movie snapshot, the trim, the Stitch tab and the merge write appearing in the open grid
// without a reload. The file choosers take their scripted answers here: the program suite
// drives their dialogs.

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RestartableProgram.h"
#include "fixtures/CameraClips.h"
#include "kit/FileChooser.h"
#include "kit/KitStrings.h"
#include "kit/MyButton.h"
#include "platform/FileURL.h"
#include "platform/UserDefaults.h"
#include "shell/MyTitleBar.h"
#include "shell/pages/WiFiWindowPage.h"
#include "viewer/StitchView.h"
#include "workspace/InputDialog.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchWindow.h"

namespace shell {
namespace {

using program::cellNamed;
using program::click;
using program::dualLens;
using program::ModalScript;
using program::pumpUntil;
using program::showsPicture;

constexpr const char* kCurrentDir = "CURRENT_DIR";

std::string home() {
    return std::getenv("HOME");
}

// A fresh folder under the scratch home; the names have spaces, as the default folder's has.
std::string makeFolder(const std::string& name) {
    const std::string path = home() + "/" + name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

void setWorkingFolder(const std::string& value) {
    ASSERT_TRUE(platform::UserDefaults::standard().set(kCurrentDir, value).ok());
}

std::string storedWorkingFolder() {
    return platform::UserDefaults::standard().get(kCurrentDir).toString();
}

// The cells the grid shows now, by name: a reload would make new ones.
std::map<std::string, MyImageItem*> cellsByName(MultiWindow& browser) {
    std::map<std::string, MyImageItem*> cells;
    for (MyImageItem* cell : browser.view_multi->view_grid()->cells()) {
        cells[cell->info()->fileName()] = cell;
    }
    return cells;
}

// Every cell of `before` is still the same cell: the folder was not loaded again.
void expectNoReload(MultiWindow& browser, const std::map<std::string, MyImageItem*>& before) {
    const std::vector<MyImageItem*>& now = browser.view_multi->view_grid()->cells();
    for (const auto& [name, cell] : before) {
        EXPECT_NE(std::find(now.begin(), now.end(), cell), now.end())
            << name << " got a new cell: the folder was loaded again";
    }
}

// The shown button of a dialog whose title is the text of key.
kit::MyButton* titled(QWidget* dialog, const char* key) {
    const QString title = kit::KitStrings::localized(key);
    for (kit::MyButton* b : dialog->findChildren<kit::MyButton*>()) {
        if (b->_btnstr == title && b->isVisible()) {
            return b;
        }
    }
    return nullptr;
}

class ShellWorkingFolder : public program::RestartableProgram {
protected:
    // Waits for the browser to have listed every named file with its picture.
    void expectShown(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            EXPECT_TRUE(showsPicture(browser(), name));
        }
    }

    // Back to the browser from the viewer, by its back button.
    void backToBrowser() {
        click(viewerWindow().btn_back);
        ASSERT_TRUE(pumpUntil([&] { return inFront(d().browserPage()); }));
    }

    void openInViewer(const std::string& name) {
        ASSERT_TRUE(showsPicture(browser(), name));
        ASSERT_TRUE(pumpUntil([&] { return cellNamed(browser(), name)->isVisible(); }));
        program::openCell(cellNamed(browser(), name));
        ASSERT_TRUE(pumpUntil([&] { return inFront(d().viewerPage()); }));
        viewer::StitchView& view = *viewerWindow().view_output;
        const uint64_t start = view.shownFrameCount();
        ASSERT_TRUE(pumpUntil([&] { return view.shownFrameCount() > start; }));
    }

    // The pointer over the picture brings the viewer's panels; waits until they offer `button`.
    void offered(QWidget* button) {
        viewer::ViewerWindow& viewer = viewerWindow();
        QTest::mouseMove(viewer.view_output, viewer.view_output->rect().center());
        ASSERT_TRUE(pumpUntil([&] { return button->isVisible() && button->isEnabled(); }))
            << button->objectName().toStdString() << " is not offered";
    }

    // The viewer's trim of the open movie into `path`, through the program's save dialog.
    void trimInto(ModalScript& script, const std::string& path) {
        script.onFileDialog(QString::fromStdString(path));
        offered(viewerWindow().overlay()->btn_trim);
        click(viewerWindow().overlay()->btn_trim);
        ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    }
};

// ---- the working folder ----

TEST_F(ShellWorkingFolder, FirstAndLaterStartsShowTheDefaultFolderAlsoFromAnOlderSetting) {
    ASSERT_TRUE(platform::UserDefaults::standard().remove(kCurrentDir).ok());
    const std::string folder = makeFolder("Documents/ZELMAR Sphere Studio");
    ASSERT_TRUE(fixtures::writeCameraMovie(folder + "/R0010001.MP4", dualLens(640, 4)).ok());
    ASSERT_TRUE(fixtures::writeCameraStill(folder + "/R0010002.JPG", dualLens(640, 1)).ok());
    const std::vector<std::string> names{"R0010001.MP4", "R0010002.JPG"};

    const struct {
        const char* start;
        std::optional<std::string> stored;  // none: what the earlier start left
    } kStarts[] = {
        {"first start, no setting", std::nullopt},
        {"second start", std::nullopt},
        {"a setting of an older version (a plain path)", folder},
    };
    for (const auto& s : kStarts) {
        SCOPED_TRACE(s.start);
        if (s.stored) {
            setWorkingFolder(*s.stored);
        }
        startProgram();
        expectShown(names);
        EXPECT_EQ(storedWorkingFolder(), platform::FileURL::fromPath(folder))
            << "stored as a percent-encoded file URL";
        quitProgram();
    }
}

TEST_F(ShellWorkingFolder, AfterAStitchExportARestartAndACameraToDiskSwitchShowTheFolder) {
    const std::string folder = makeFolder("stitch work");
    fixtures::ClipRecipe lens;
    lens.width = 480;
    lens.height = 480;
    lens.frames = 8;
    lens.picture = fixtures::Picture::Position;
    const std::string a = folder + "/A.MP4";
    const std::string b = folder + "/B.MP4";
    ASSERT_TRUE(fixtures::writeCameraMovie(a, lens).ok());
    ASSERT_TRUE(fixtures::writeCameraMovie(b, lens).ok());
    setWorkingFolder(platform::FileURL::fromPath(folder));
    startProgram();
    expectShown({"A.MP4", "B.MP4"});
    const std::map<std::string, MyImageItem*> before = cellsByName(browser());

    clickTab(program::kTabStitchX);
    ASSERT_TRUE(inFront(d().stitchPage()));
    auto* stitch = dynamic_cast<workspace::StitchWindow*>(d().stitchPage()->view());
    ASSERT_NE(stitch, nullptr);
    ModalScript script(ModalScript::Files::Scripted);
    ASSERT_NO_FATAL_FAILURE(program::openStitchPair(stitch, script, a, b));

    const std::string out = folder + "/stitched pair.mp4";
    program::answerOutputDialog(script, "StitchOutputDialog", QString::fromStdString(out));
    click(stitch->previewPane()->controls.btn_output);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    ASSERT_TRUE(pumpUntil(
        [&] {
            return stitch->progressPanel() != nullptr && !stitch->progressPanel()->isCancellable();
        },
        50000))
        << "the export did not finish";
    click(stitch->progressPanel()->btn_cancel);
    ASSERT_TRUE(pumpUntil([&] { return stitch->progressPanel() == nullptr; }));
    EXPECT_EQ(storedWorkingFolder(), platform::FileURL::fromPath(folder));

    // The export is in the open grid, which was not loaded again. Leaving the Stitch tab asks
    // first whether to save its work: not now.
    script.onWindow("SaveQuestion",
                    [](QWidget* box) { click(box->findChild<kit::MyButton*>("STR_No")); });
    clickTab(program::kTabPlaybackX);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().browserPage()); }));
    EXPECT_TRUE(showsPicture(browser(), "stitched pair.mp4"));
    expectNoReload(browser(), before);
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();
    quitProgram();

    // The next start shows the folder the Stitch tab left, and so does the way back from the
    // camera's files.
    startProgram();
    const std::vector<std::string> all{"A.MP4", "B.MP4", "stitched pair.mp4"};
    expectShown(all);
    ASSERT_TRUE(pumpUntil([&] { return browser().btn_dv->isEnabled(); }, 30000))
        << "the camera peer did not connect";
    click(browser().btn_dv);
    ASSERT_TRUE(pumpUntil([&] {
        return browser().targetView() == MultiWindow::kTargetCamera &&
               cellNamed(browser(), "A.MP4") == nullptr;
    }));
    click(browser().btn_disk);
    ASSERT_TRUE(pumpUntil([&] { return browser().targetView() == MultiWindow::kTargetDisk; }));
    expectShown(all);
    quitProgram();
}

// ---- new files in the open grid ----

TEST_F(ShellWorkingFolder, AMovieExportAndATrimOfTheViewerAppearInTheOpenGrid) {
    const std::string folder = makeFolder("viewer movies");
    ASSERT_TRUE(fixtures::writeCameraMovie(folder + "/R0010001.MP4", dualLens(960, 10)).ok());
    setWorkingFolder(platform::FileURL::fromPath(folder));
    startProgram();
    openInViewer("R0010001.MP4");
    const std::map<std::string, MyImageItem*> before = cellsByName(browser());

    ModalScript script(ModalScript::Files::Scripted);
    program::answerOutputDialog(script, "ExportOutputDialog",
                                QString::fromStdString(folder + "/exported movie.mp4"));
    click(viewerWindow().btn_export);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    program::finishViewerPanel(viewerWindow());

    trimInto(script, folder + "/trimmed movie.mp4");
    program::finishViewerPanel(viewerWindow());

    backToBrowser();
    EXPECT_TRUE(showsPicture(browser(), "exported movie.mp4"));
    EXPECT_TRUE(showsPicture(browser(), "trimmed movie.mp4"));
    expectNoReload(browser(), before);
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();
    quitProgram();
}

TEST_F(ShellWorkingFolder, AStillExportAndAMovieSnapshotOfTheViewerAppearInTheOpenGrid) {
    const std::string folder = makeFolder("viewer stills");
    ASSERT_TRUE(fixtures::writeCameraStill(folder + "/R0010002.JPG", dualLens(960, 1)).ok());
    ASSERT_TRUE(fixtures::writeCameraMovie(folder + "/R0010003.MP4", dualLens(960, 4)).ok());
    setWorkingFolder(platform::FileURL::fromPath(folder));
    startProgram();
    openInViewer("R0010002.JPG");
    const std::map<std::string, MyImageItem*> before = cellsByName(browser());

    // The still's export through its output dialog.
    ModalScript script(ModalScript::Files::Scripted);
    program::answerOutputDialog(script, "SimpleOutputDialog",
                                QString::fromStdString(folder + "/exported still.jpg"));
    offered(viewerWindow().overlay()->btn_stillsnap);
    click(viewerWindow().overlay()->btn_stillsnap);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    program::finishViewerPanel(viewerWindow());

    // A snapshot of the movie: a still beside it.
    backToBrowser();
    openInViewer("R0010003.MP4");
    offered(viewerWindow().overlay()->btn_snap);
    click(viewerWindow().overlay()->btn_snap);
    program::finishViewerPanel(viewerWindow());

    backToBrowser();
    EXPECT_TRUE(showsPicture(browser(), "exported still.jpg"));
    EXPECT_TRUE(showsPicture(browser(), "R0010003.jpg"));
    expectNoReload(browser(), before);
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();
    quitProgram();
}

TEST_F(ShellWorkingFolder, AMergeOfTwoClipsAppearsInTheOpenGrid) {
    const std::string folder = makeFolder("merge work");
    for (const char* name : {"clip a.mp4", "clip b.mp4"}) {
        fixtures::ClipRecipe recipe = dualLens(256, 10);
        recipe.pose = true;
        ASSERT_TRUE(fixtures::writeCameraMovie(folder + "/" + name, recipe).ok());
    }
    setWorkingFolder(platform::FileURL::fromPath(folder));
    startProgram();
    expectShown({"clip a.mp4", "clip b.mp4"});
    const std::map<std::string, MyImageItem*> before = cellsByName(browser());

    // The title bar's Merge: Add both clips, OK, then Finish.
    // Each step waits for the dialog to be in front with the rows of the steps before.
    ModalScript script(ModalScript::Files::Scripted);
    const auto inFrontWithRows = [](int rows, const char* title) {
        return [rows, title]() -> QWidget* {
            QWidget* dialog = program::visibleTopLevel("DialogCombine");
            if (dialog == nullptr || program::visibleFileDialog() != nullptr) {
                return nullptr;
            }
            auto* table = dialog->findChild<QTableView*>();
            kit::MyButton* button = titled(dialog, title);
            return table != nullptr && table->model()->rowCount() == rows && button != nullptr &&
                           button->isEnabled()
                       ? button
                       : nullptr;
        };
    };
    // The open dialog's answer is scripted: two files at once are more than its typed line
    // takes, and the merge's own work is what is tested here.
    const QStringList clips{QString::fromStdString(folder + "/clip a.mp4"),
                            QString::fromStdString(folder + "/clip b.mp4")};
    kit::FileChooser::setScriptForTesting(
        [clips](const kit::FileChooser::Request&) { return clips; });
    script.then("Add", inFrontWithRows(0, "STR_Add"), [](QWidget* add) { click(add); });
    script.then("OK with both clips", inFrontWithRows(2, "STR_OK"), [](QWidget* ok) { click(ok); });
    script.then("the merge's Finish", inFrontWithRows(2, "STR_Finish"),
                [](QWidget* finish) { click(finish); });
    click(d().wnd_title()->barTitle()->btnMarge);
    const bool merged = script.waitDone();
    kit::FileChooser::setScriptForTesting({});
    ASSERT_TRUE(merged) << "left: " << script.pending();

    EXPECT_TRUE(showsPicture(browser(), "JoinVideo.mp4"));
    expectNoReload(browser(), before);
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();
    quitProgram();
}

}  // namespace
}  // namespace shell

int main(int argc, char** argv) {
    return shell::program::runOnOwnDisplay(argc, argv, ZSS_CAMERAPEER);
}
