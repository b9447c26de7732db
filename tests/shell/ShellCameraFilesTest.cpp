// The whole program over the camera's files, in-process on an X server of its own: the real
// ShellApplication with its pages, driven by real clicks and keys, against a simulated camera of
// tools/camerapeer started by each test: the card's thumbnails, downloads that overlap, the
// type filter across a source change, a delete confirmed after the camera went away, a photo
// and the way to Playback after it, and a download whose camera went.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CameraPeer.h"
#include "ChildProcess.h"
#include "ProgramDriver.h"
#include "ProgramFixture.h"
#include "ProgramPages.h"
#include "browser/MultiWindow.h"
#include "browser/MyImageBrowser.h"
#include "browser/MyImageGrid.h"
#include "browser/MyImageItem.h"
#include "camera/files/MyFileInfo.h"
#include "camera/files/QFFileDownloader.h"
#include "camera/files/QFURL.h"
#include "camerapages/WiFiWindow.h"
#include "fileserver/FileServer.h"
#include "fixtures/CameraClips.h"
#include "kit/KitStrings.h"
#include "kit/MaskController.h"
#include "kit/ShellNotifications.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/media/MediaTestSupport.h"
#include "shell/MyTabController.h"
#include "shell/ShellApplication.h"
#include "shell/pages/WiFiWindowPage.h"

namespace shell {
namespace {

using program::click;
using program::ModalScript;
using program::pumpUntil;
using program::waitExposed;

std::string home() {
    return std::getenv("HOME");
}

std::string makeFolder(const std::string& name) {
    const std::string path = home() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

// The working folder as the Disk button's chooser stores it: a file URL.
void setWorkingFolder(const std::string& folder) {
    ASSERT_TRUE(platform::UserDefaults::standard()
                    .set("CURRENT_DIR", QFURL::fileURL(folder).toString())
                    .ok());
}

// A movie and a still of the dual-lens camera in the folder.
void writeMovieAndStill(const std::string& folder) {
    fixtures::ClipRecipe clip;
    clip.width = 512;
    clip.height = 256;
    clip.frames = 5;
    clip.cameraType = 3;
    clip.vrMode = 2;
    ASSERT_TRUE(fixtures::writeCameraMovie(folder + "/R0010001.MP4", clip).ok());
    ASSERT_TRUE(fixtures::writeCameraStill(folder + "/R0010002.JPG", clip).ok());
}

// A click with a modifier held, as a shift-click extends a selection.
void clickWith(QWidget* w, Qt::KeyboardModifiers modifiers) {
    ASSERT_NE(w, nullptr);
    const QPoint centre = w->rect().center();
    program::pointAt(w, centre);
    QTest::mousePress(w, Qt::LeftButton, modifiers, centre);
    QApplication::processEvents();
    QTest::mouseRelease(w, Qt::LeftButton, modifiers, centre);
}

// Share of a cell's pixels coloured as the camera's pictures are (hue, not black, white or
// grey): a cell whose thumbnail never came shows only its background and name.
double colouredShare(QWidget* cell) {
    const QImage image = cell->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        return 0.0;
    }
    int64_t coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(row[x]);
            const int g = qGreen(row[x]);
            const int b = qBlue(row[x]);
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40 ? 1 : 0;
        }
    }
    return static_cast<double>(coloured) / (static_cast<double>(image.width()) * image.height());
}

// What the download panel's percentage says whenever it shows a finished download, by the
// file its line names; read every few milliseconds, so a late redraw shows too.
class FinishedPercentages {
public:
    explicit FinishedPercentages(AppDelegate& d) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this, &d] {
            kit::MaskController* mask = d.mask();
            if (mask == nullptr || mask->type() != 3 || !mask->panel()->isVisible() ||
                mask->isCancellable()) {
                return;
            }
            seen[mask->text_filename->text().toStdString()].insert(
                mask->text_progress->text().trimmed().toStdString());
        });
        timer_.start();
    }
    // The file line ends with the target's name.
    bool hasFinished(const std::string& name) const {
        for (const auto& [line, texts] : seen) {
            if (line.size() >= name.size() && line.ends_with(name)) {
                return true;
            }
        }
        return false;
    }
    std::map<std::string, std::set<std::string>> seen;

private:
    QTimer timer_;
};

class ShellCameraFiles : public ::testing::Test {
protected:
    // A camera of tools/camerapeer in this process, its settings written before the program
    // reads them. The time scale shortens the link's limits (a silent camera counts as lost
    // after 15 heartbeat ticks).
    void startPeer(int64_t camera, double timeScale = 1.0) {
        camerapeer::PeerOptions options;
        options.camera = camera;
        options.timeScale = timeScale;
        startPeer(options);
    }
    void startPeer(const camerapeer::PeerOptions& options) {
        peer_ = std::make_unique<camerapeer::CameraPeer>(options);
        ASSERT_TRUE(peer_->start().ok());
        for (const auto& [key, value] : peer_->userDefaults()) {
            ASSERT_TRUE(platform::UserDefaults::standard().set(key, value).ok());
        }
    }
    void stopPeer() { peer_.reset(); }

    void startProgram() {
        ShellServices services = ShellServices::standard();
        services.displayWarning = [](const QRectF&) {};  // the connection box: nothing answers
        services.splashHold = std::chrono::milliseconds(0);
        program_ = std::make_unique<ShellApplication>(std::move(services));
        program_->start();
        ASSERT_TRUE(pumpUntil([&] { return d().window()->isVisible(); }))
            << "the pages did not all load: " << d().loadView();
        ASSERT_TRUE(waitExposed(d().window()));
        browser_ = dynamic_cast<MultiWindow*>(d().browserPage()->view());
        ASSERT_NE(browser_, nullptr);
    }
    AppDelegate& d() { return program_->delegate(); }
    MultiWindow& browser() { return *browser_; }
    MyImageGrid& grid() { return *browser_->view_multi->view_grid(); }

    void waitForCamera(int64_t code) {
        ASSERT_TRUE(pumpUntil([&] { return d().livePage()->getWifiCameraName() == code; }, 30000))
            << "the camera peer did not connect";
        ASSERT_TRUE(pumpUntil([&] { return browser().btn_dv->isEnabled(); }));
    }

    // The shown cells' names, in order.
    std::vector<std::string> shownNames() {
        std::vector<std::string> names;
        for (const MyImageItem* cell : grid().extractCells()) {
            names.push_back(cell->info() != nullptr ? cell->info()->fileName() : "?");
        }
        return names;
    }

    void quitProgram() {
        QTimer::singleShot(
            0, [] { platform::NotificationCenter::defaultCenter().post(kit::MSG_WindowClose); });
        EXPECT_EQ(program_->run(), 0);
        program_.reset();
    }

    bool inFront(ModePage* page) { return d().wnd_main()->currentView() == page->view(); }
    camerapages::WiFiWindow& live() {
        return *dynamic_cast<WiFiWindowPage&>(*d().livePage()).page();
    }
    MyTabController& bar() { return *d().wnd_tab()->tabController(); }

    // A photo on the dual-lens camera, Playback pressed while the camera stores it: the bar
    // shows the page in front all the while, the browser comes once the camera's report came
    // or was given up, and Playback is reached at once afterwards.
    void photoThenPlayback(bool reportLost);

    void TearDown() override {
        if (program_) {
            quitProgram();
        }
        stopPeer();
        QFFileDownloader::sharedDownloader().setTimeoutsForTesting({}, {});
    }

private:
    std::unique_ptr<camerapeer::CameraPeer> peer_;
    std::unique_ptr<ShellApplication> program_;
    MultiWindow* browser_ = nullptr;

protected:
    camerapeer::CameraPeer& peer() { return *peer_; }
};

TEST_F(ShellCameraFiles, TheDualLensCardShowsItsThumbnailsAndOverlappingDownloadsAllLand) {
    const std::string folder = makeFolder("card-430");
    setWorkingFolder(folder);
    startPeer(430);
    startProgram();
    waitForCamera(430);

    // The card in the browser: every cell gets the camera's thumbnail.
    click(browser().btn_dv);
    const std::vector<std::string> card = {"R0000001.JPG", "R0000002.JPG", "R0000003.JPG"};
    ASSERT_TRUE(pumpUntil([&] { return shownNames() == card; }))
        << grid().numberOfFiles() << " camera files listed";
    for (MyImageItem* cell : grid().extractCells()) {
        SCOPED_TRACE(cell->info()->fileName());
        EXPECT_TRUE(pumpUntil([&] { return colouredShare(cell) > 0.3; }, 15000))
            << "the cell stays dark: " << colouredShare(cell) << " coloured";
    }

    // All three selected and downloaded; while the first request still runs (its panel's OK
    // pressed after its first file) the same three are asked for again.
    click(grid().extractCells().front());
    clickWith(grid().extractCells().back(), Qt::ShiftModifier);
    ASSERT_EQ(grid().selectedCells().size(), 3u);
    FinishedPercentages percentages(d());
    ModalScript script;  // answers any warning and keeps its text
    click(browser().btn_download);
    ASSERT_TRUE(pumpUntil([&] { return percentages.hasFinished("R0000001.JPG"); }, 30000))
        << "the first download did not finish";
    ASSERT_TRUE(d().downloads().busy()) << "the first request ended after one file";
    click(d().mask()->btn_cancel);
    click(browser().btn_download);

    const std::set<std::string> expected = {"R0000001.JPG",    "R0000002.JPG",
                                            "R0000003.JPG",    "R0000001(1).JPG",
                                            "R0000002(1).JPG", "R0000003(1).JPG"};
    EXPECT_TRUE(pumpUntil(
        [&] { return program::namesIn(folder) == expected && !d().downloads().busy(); }, 40000))
        << "the folder holds " << program::namesIn(folder).size() << " files";
    // Each finished state is drawn (the first one's OK was pressed at once); every file but
    // the last stays finished until the next one starts half a second later.
    const auto allShownFinished = [&] {
        for (const std::string& name : expected) {
            if (name != "R0000001.JPG" && !percentages.hasFinished(name)) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(pumpUntil(allShownFinished, 5000));
    const std::vector<uint8_t> body = camerapeer::CameraPeer::makePicture(1920, 960);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::media::testing::readBytes(folder + "/" + name), body);
    }
    for (const auto& [line, texts] : percentages.seen) {
        EXPECT_EQ(texts, (std::set<std::string>{"100%"})) << line;
    }
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();
}

TEST_F(ShellCameraFiles, TheTypeFilterFollowsTheSourceBetweenThe420AndTheDisk) {
    const std::string folder = makeFolder("disk-420");
    writeMovieAndStill(folder);
    setWorkingFolder(folder);
    startPeer(420);
    startProgram();
    ASSERT_TRUE(pumpUntil([&] {
        return shownNames() == std::vector<std::string>{"R0010001.MP4", "R0010002.JPG"};
    })) << grid().numberOfFiles()
        << " files listed";
    waitForCamera(420);

    // The camera's list has no "all" entry: its first entry, movies, is the filter. The card
    // holds stills only, so none shows until photos are chosen.
    click(browser().btn_dv);
    ASSERT_EQ(browser().pop_filetype->count(), 2);
    EXPECT_EQ(browser().pop_filetype->currentText(), kit::KitStrings::localized("STR_Movie"));
    EXPECT_EQ(grid().extractFileType(), 1);
    ASSERT_TRUE(pumpUntil([&] { return grid().cells().size() == 3; }))
        << grid().cells().size() << " camera files listed";
    EXPECT_EQ(grid().numberOfFiles(), 0);
    ASSERT_TRUE(pumpUntil([&] { return browser().pop_filetype->isEnabled(); }));
    browser().pop_filetype->setFocus();
    QTest::keyClick(browser().pop_filetype, Qt::Key_Down);
    EXPECT_EQ(browser().pop_filetype->currentText(), kit::KitStrings::localized("STR_Photo"));
    EXPECT_EQ(grid().extractFileType(), 2);
    EXPECT_TRUE(pumpUntil([&] { return grid().numberOfFiles() == 3; }))
        << grid().numberOfFiles() << " photos shown";

    // Back on the disk the list has "all" again, and all is what shows.
    click(browser().btn_disk);
    ASSERT_EQ(browser().pop_filetype->count(), 3);
    EXPECT_EQ(browser().pop_filetype->currentText(), kit::KitStrings::localized("STR_MoviePhoto"));
    EXPECT_EQ(grid().extractFileType(), 0);
    EXPECT_TRUE(pumpUntil([&] {
        return shownNames() == std::vector<std::string>{"R0010001.MP4", "R0010002.JPG"};
    })) << grid().numberOfFiles()
        << " files shown";
}

TEST_F(ShellCameraFiles, ADeleteConfirmedAfterTheCameraWentDeletesNothing) {
    const std::string folder = makeFolder("disk-delete");
    writeMovieAndStill(folder);
    setWorkingFolder(folder);
    const std::set<std::string> folderBefore = program::namesIn(folder);
    startPeer(430, 0.2);
    startProgram();
    waitForCamera(430);
    click(browser().btn_dv);
    ASSERT_TRUE(pumpUntil([&] {
        const auto& cells = grid().extractCells();
        return cells.size() == 3 && std::all_of(cells.begin(), cells.end(), [](QWidget* cell) {
                   return cell->isVisible() && cell->isEnabled();
               });
    })) << grid().numberOfFiles()
        << " camera files shown";

    // Two camera files selected; while the confirmation is open the camera goes, the browser
    // returns to the disk, and then the user presses OK.
    click(grid().extractCells()[1]);
    clickWith(grid().extractCells()[2], Qt::ShiftModifier);
    ASSERT_EQ(grid().selectedCells().size(), 2u);
    ModalScript script;
    bool shownDiskWhileAsked = false;
    script.onWindow("DeleteDialog", [&](QWidget* dialog) {
        stopPeer();
        shownDiskWhileAsked = pumpUntil(
            [&] {
                return browser().targetView() == MultiWindow::kTargetDisk &&
                       grid().numberOfFiles() == 2;
            },
            30000);
        click(dialog->findChild<QWidget*>("btn_OK"));
    });
    click(browser().btn_delete);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    EXPECT_TRUE(shownDiskWhileAsked) << "the camera's loss did not bring back the disk";

    // The confirmed files are gone with the camera; the disk's files were neither shown in the
    // dialog nor confirmed, so they stay.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"R0010001.MP4", "R0010002.JPG"}));
    EXPECT_FALSE(grid().isDeleteBusy());
    EXPECT_EQ(program::namesIn(folder), folderBefore);
    EXPECT_TRUE(program::namesIn(home() + "/.local/share/Trash/files").empty());
}

// What the tab bar and the page in front say, read every few milliseconds: a moment where the
// bar shows another tab than the page's is kept, and whether a Playback switch waited.
class PageWatch {
public:
    explicit PageWatch(AppDelegate& d) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, &d] {
            const QWidget* front = d.wnd_main()->currentView();
            const int shown = front == d.browserPage()->view() ? kit::kTabPlayback
                              : front == d.livePage()->view()  ? kit::kTabWiFi
                                                               : kit::kTabNone;
            const int selected = program::selectedTab(*d.wnd_tab()->tabController());
            if (shown != kit::kTabNone && selected != shown) {
                mismatches.push_back("bar " + std::to_string(selected) + " over page " +
                                     std::to_string(shown));
            }
            waited = waited || d.waitsForCamera();
        });
        timer_.start();
    }
    std::vector<std::string> mismatches;
    bool waited = false;

private:
    QTimer timer_;
};

void ShellCameraFiles::photoThenPlayback(bool reportLost) {
    camerapeer::PeerOptions options;
    options.camera = 430;
    options.storeTime = std::chrono::milliseconds(3000);  // Playback is pressed meanwhile
    startPeer(options);
    if (reportLost) {
        peer().loseStillCompleteReports(1);
    }
    startProgram();
    waitForCamera(430);
    click(bar().btn_Tab2);
    ASSERT_TRUE(
        pumpUntil([&] { return inFront(d().livePage()) && live().shownFrames() >= 3; }, 30000))
        << "live view showed " << live().shownFrames() << " frames";

    // Photo from the capture balloon: the camera streams its photo mode's stitched picture,
    // which the page shows.
    click(live().btn_shot);
    click(program::balloonButton(*live().balloon(), 200));
    ASSERT_EQ(live().modeState().captureMode, 200);
    ASSERT_TRUE(pumpUntil([&] { return peer().liveShape() == camerapeer::CameraPeer::kStitched; }))
        << "the camera streams shape " << peer().liveShape();
    const uint64_t before = live().shownFrames();
    // The settings' last wait has passed once the camera streamed a second's frames of it.
    ASSERT_TRUE(pumpUntil([&] { return live().shownFrames() >= before + 20; }, 30000))
        << "the view stays grey after the switch to Photo";

    std::string newPhoto = "R0000004.JPG";
    if (!reportLost) {
        // A photo on its own: the toast names the file the camera stored, then goes.
        click(live().btn_capmd);
        EXPECT_TRUE(pumpUntil([&] {
            return live().text_toast_file->isVisible() &&
                   live().text_toast_file->text() == QString::fromStdString(newPhoto);
        })) << "the toast did not name the new photo";
        ASSERT_TRUE(pumpUntil([&] {
            return !live().view_toast->isVisible() && live().btn_capmd->isEnabled();
        })) << "the toast stays up";
        newPhoto = "R0000005.JPG";
    }

    // Shutter, then at once Playback while the camera stores the photo.
    PageWatch watch(d());
    click(live().btn_capmd);
    click(bar().btn_Tab1);
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().browserPage()); }, 40000))
        << "Playback was never reached; waiting " << d().waitsForCamera();
    EXPECT_TRUE(watch.waited) << "Playback was pressed after the photo was stored";
    EXPECT_EQ(program::selectedTab(bar()), kit::kTabPlayback);
    EXPECT_TRUE(watch.mismatches.empty()) << watch.mismatches.front();
    EXPECT_TRUE(pumpUntil([&] {
        return !live().view_toast->isVisible() && live().btn_capmd->isEnabled();
    })) << "toast shown "
        << live().view_toast->isVisible() << ", shutter on " << live().btn_capmd->isEnabled()
        << ", camera " << live().getWifiCameraName();

    // The way back and forth is open: Playback follows its press at once.
    click(bar().btn_Tab2);
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().livePage()); }));
    click(bar().btn_Tab1);
    EXPECT_TRUE(inFront(d().browserPage())) << "the Playback press waited again";
    EXPECT_FALSE(d().waitsForCamera());

    // The card holds the new photo.
    click(browser().btn_dv);
    EXPECT_TRUE(pumpUntil([&] {
        const std::vector<std::string> names = shownNames();
        return std::find(names.begin(), names.end(), newPhoto) != names.end();
    })) << grid().numberOfFiles()
        << " camera files listed";
    EXPECT_TRUE(watch.mismatches.empty()) << watch.mismatches.front();
}

TEST_F(ShellCameraFiles, PlaybackFollowsAPhotoOnTheDualLensCameraOnceTheCameraReportsIt) {
    photoThenPlayback(false);
}

TEST_F(ShellCameraFiles, PlaybackFollowsAPhotoOnTheDualLensCameraWhoseReportIsLost) {
    photoThenPlayback(true);
}

TEST_F(ShellCameraFiles, ADownloadEndsAtOnceWhenTheCameraGoesAndLeavesNoFile) {
    const std::string folder = makeFolder("card-gone");
    setWorkingFolder(folder);
    const std::set<std::string> folderBefore = program::namesIn(folder);
    startPeer(430);
    // Only the camera's loss can end the download within the test's bound.
    QFFileDownloader::sharedDownloader().setTimeoutsForTesting(std::chrono::minutes(10), {});
    // The camera sends half of the file, then nothing: it went out of reach.
    FileServer::Response stalled;
    const std::vector<uint8_t> picture = camerapeer::CameraPeer::makePicture(1920, 960);
    stalled.body.assign(picture.begin(), picture.end());
    stalled.contentType = "image/jpeg";
    stalled.fault = FileServer::Fault::Stall;
    stalled.faultAfterBytes = stalled.body.size() / 2;
    peer().files().setResponse("/DCIM/R0000002.JPG", stalled);
    startProgram();
    waitForCamera(430);
    click(browser().btn_dv);
    const std::vector<std::string> card = {"R0000001.JPG", "R0000002.JPG", "R0000003.JPG"};
    ASSERT_TRUE(pumpUntil([&] { return shownNames() == card; }))
        << grid().numberOfFiles() << " camera files listed";

    ModalScript script;  // answers the warning and keeps its text
    click(grid().extractCells()[1]);
    click(browser().btn_download);
    const auto halfWay = [&] {
        kit::MaskController* mask = d().mask();
        const QString shown = mask != nullptr ? mask->text_progress->text().trimmed() : QString();
        return mask != nullptr && mask->type() == 3 && mask->panel()->isVisible() &&
               mask->isCancellable() && !shown.isEmpty() && shown != "0%";
    };
    ASSERT_TRUE(pumpUntil(halfWay, 30000)) << "the download did not get under way";

    peer().leave();
    ASSERT_TRUE(pumpUntil([&] { return !script.warnings.empty(); }))
        << "the download still runs after the camera went";
    EXPECT_EQ(script.warnings.front(), kit::KitStrings::localized("STR_Save_Failed"));
    EXPECT_TRUE(pumpUntil([&] { return d().mask() == nullptr && !d().downloads().busy(); }))
        << "the download panel stays";
    EXPECT_TRUE(pumpUntil([&] { return browser().targetView() == MultiWindow::kTargetDisk; }));
    EXPECT_EQ(program::namesIn(folder), folderBefore) << "a partial file was left";
    EXPECT_EQ(script.warnings.size(), 1u);
}

TEST_F(ShellCameraFiles, ADeletedCameraFileStaysGoneWhenTheCardIsListedAgain) {
    startPeer(430);
    startProgram();
    waitForCamera(430);
    click(browser().btn_dv);
    ASSERT_TRUE(pumpUntil([&] {
        const auto& cells = grid().extractCells();
        return shownNames() ==
                   std::vector<std::string>{"R0000001.JPG", "R0000002.JPG", "R0000003.JPG"} &&
               std::all_of(cells.begin(), cells.end(),
                           [](QWidget* cell) { return cell->isVisible() && cell->isEnabled(); });
    })) << grid().numberOfFiles()
        << " camera files listed";

    ModalScript script;
    script.onWindow("DeleteDialog",
                    [](QWidget* dialog) { click(dialog->findChild<QWidget*>("btn_OK")); });
    click(grid().extractCells()[1]);
    click(browser().btn_delete);
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    const std::vector<std::string> left = {"R0000001.JPG", "R0000003.JPG"};
    ASSERT_TRUE(pumpUntil([&] { return shownNames() == left && !grid().isDeleteBusy(); }))
        << grid().numberOfFiles() << " camera files shown";
    EXPECT_EQ(peer().fileNames(), left);

    // The card listed again, as Playback does on its return from the Wi-Fi tab.
    const auto listRequests = [&] {
        const std::vector<std::string> requests = peer().files().requests();
        return std::count(requests.begin(), requests.end(), "/?cmd=filelist");
    };
    const auto listed = listRequests();
    click(bar().btn_Tab2);
    ASSERT_TRUE(pumpUntil([&] { return inFront(d().livePage()); }));
    click(bar().btn_Tab1);
    EXPECT_TRUE(pumpUntil([&] {
        return browser().targetView() == MultiWindow::kTargetCamera && listRequests() > listed &&
               !browser().loadingFileList() && shownNames() == left;
    })) << grid().numberOfFiles()
        << " camera files listed";
    EXPECT_TRUE(script.warnings.empty()) << script.warnings.front().toStdString();
}

}  // namespace
}  // namespace shell

int main(int argc, char** argv) {
    // The cameras start inside each case; none runs from the start.
    return shell::program::runProgramTests(argc, argv, 0, ZSS_RESOURCE_DIR, nullptr);
}
