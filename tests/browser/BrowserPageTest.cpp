// The browser's dialogs and page under Qt's offscreen platform: the delete dialog, local deletes
// through the trash seam, download records, the scroll view's sizes, snapping and scroller
// drawing, and the Playback page's layout, sources, filters and new outputs.

#include <QApplication>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../kit/KitTestSupport.h"
#include "BrowserTestSupport.h"
#include "GridTestSupport.h"
#include "browser/DeleteDialog.h"
#include "browser/FreeFileName.h"
#include "browser/MultiWindow.h"
#include "browser/MultiWindowNotifications.h"
#include "browser/MyImageBrowser.h"
#include "browser/MyImageGridNotifications.h"
#include "browser/MyImageGridPlaybackSink.h"
#include "browser/MyImageScroller.h"
#include "camera/files/QFFileInfoKeys.h"
#include "kit/FileChooser.h"
#include "kit/MyFont.h"
#include "kit/ShellNotifications.h"
#include "kit/Trash.h"
#include "kit/ViewerNotifications.h"
#include "platform/DispatchQueue.h"
#include "platform/UserDefaults.h"

using browsertest::DialogAnswerer;
using browsertest::DrivenQueueScope;
using browsertest::Posts;
using gridtest::ScratchFolder;
using gridtest::waitFor;
using platform::Dictionary;

namespace {

// Sets the working folder that the page reads, so tests call it before the page's view(). A failed
// ASSERT only leaves this helper: the failure is recorded, but the calling test goes on.
void setCurrentDir(const std::string& value) {
    ASSERT_TRUE(platform::UserDefaults::standard().set("CURRENT_DIR", value).ok());
}

std::vector<std::string> cellNames(const MyImageGrid& grid) {
    std::vector<std::string> out;
    for (const MyImageItem* cell : grid.cells()) {
        out.push_back(cell->info()->fileName());
    }
    return out;
}

// The three values a camera's list entry needs here: address, path on the camera, and index.
Dictionary cameraEntry(const std::string& path, int64_t index) {
    return Dictionary{{QFFileInfoURLKey, "http://127.0.0.1" + path},
                      {QFFileInfoPathKey, path},
                      {QFFileInfoIndexKey, index}};
}

// Camera cells without a link: the list goes through the grid's sink as the link would send it.
void showCameraList(gridtest::Host& host, const std::vector<Dictionary>& list) {
    host.grid->startLoadContentsFromWifi(nullptr, 430);
    // Taken after the load has started, so that the list is delivered to the load now running.
    auto sink = host.grid->playbackSink();
    platform::DispatchQueue link("nebiq.wifi.queue");
    // The sink is called on another queue, as the link would do it. sync() returns only after the
    // call, so the pointer to the list stays valid throughout.
    link.sync([&] { sink->myWiFiResultWiFiFiles(nullptr, &list); });
    // The cells appear later on the main thread, so events must run before they can be counted.
    ASSERT_TRUE(waitFor([&] { return host.grid->cells().size() == list.size(); }));
    host.settle();
}

// Needs at least one cell, since front() of an empty vector is undefined.
void selectAll(MyImageGrid& grid) {
    grid.selectedItem(grid.cells().front());
    for (size_t i = 1; i < grid.cells().size(); ++i) {
        grid.addSelectedItem(grid.cells()[i]);
    }
}

// A scratch data home, so that the trash is the test's own.
class DataHome {
public:
    // Points XDG_DATA_HOME into a scratch folder for the life of this object and remembers the
    // earlier value. It has to be created before the first delete that uses the trash.
    DataHome() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            saved_ = old;
        }
        setenv("XDG_DATA_HOME", (folder.path() + "/data").c_str(), 1);
        std::filesystem::create_directories(folder.path() + "/data");
    }
    // An empty saved_ means there was nothing to restore, so the variable is removed. The scripted
    // trash failure is cleared as well, so that a test that stops early does not pass it on to the
    // next.
    ~DataHome() {
        if (saved_.empty()) {
            unsetenv("XDG_DATA_HOME");
        } else {
            setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        }
        kit::Trash::setFailureForTesting({});
    }
    // The freedesktop trash keeps the moved files in Trash/files under the data home.
    bool inTrash(const std::string& name) const {
        return std::filesystem::exists(folder.path() + "/data/Trash/files/" + name);
    }
    ScratchFolder folder;

private:
    std::string saved_;
};

}  // namespace

TEST(DeleteDialog, FramesTextsAndAnswers) {
    const QRectF owner(100, 100, 800, 600);
    // Centred on the owner: 100 + (800 - 416) / 2 = 292 and 100 + (600 - 172) / 2 = 314. The
    // narrow dialog is 283 wide, which gives the half pixel in 358.5.
    EXPECT_EQ(DeleteDialog::dialogFrame(owner, true), QRectF(292, 314, 416, 172));
    EXPECT_EQ(DeleteDialog::dialogFrame(owner, false), QRectF(358.5, 314, 283, 172));
    {
        // Built without being shown as a question, to read its layout; the block destroys it
        // before the answered dialogs are looked for.
        DeleteDialog narrow(owner, false, std::nullopt, std::nullopt);
        EXPECT_EQ(narrow.panel()->size(), QSize(283, 172));
        EXPECT_EQ(narrow.message(), "");
        EXPECT_EQ(narrow.btn_OK->geometry(), QRect(32, 135, 101, 29));
        EXPECT_EQ(narrow.btn_Cancel->geometry(), QRect(155, 135, 101, 29));
    }
    // The result is 1 when confirmed and 0 when cancelled. The file name appears in angle
    // brackets, and the line is empty when no file is given.
    const struct {
        bool confirm;
        std::optional<QString> file;
        int64_t code;
        const char* line;
    } kCases[] = {
        {true, QString("A.JPG"), 1, "<A.JPG>"},
        {false, QString("A.JPG"), 0, "<A.JPG>"},
        {true, std::nullopt, 1, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        DialogAnswerer answer(c.confirm);
        EXPECT_EQ(
            DeleteDialog::displayDeleteWideMessageFile(owner, true, QString("Delete?"), c.file),
            c.code);
        ASSERT_EQ(answer.deleteFiles, std::vector<std::string>{c.line});
        // Lets pending events run, then looks through the top-level widgets for a delete dialog
        // that stayed visible.
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(w->objectName() == "DeleteDialog" && w->isVisible()) << "gone";
        }
    }
}

TEST(MyImageGridDelete, LocalFilesGoToTheTrashAndAFailedMoveKeepsItsCell) {
    DataHome home;
    ScratchFolder folder;
    // The falling last numbers put the cells in the order A, B, C, which the index accesses below
    // rely on.
    folder.add("A.JPG", 64, 32, false, 3);
    folder.add("B.JPG", 64, 32, false, 2);
    folder.add("C.JPG", 64, 32, false, 1);
    gridtest::Host host;
    ASSERT_TRUE(host.load(folder));
    // Only the move of B.JPG fails, so one delete of A and B has both outcomes: A's cell goes and
    // B's stays.
    kit::Trash::setFailureForTesting([](const QString& path) { return path.endsWith("/B.JPG"); });
    DialogAnswerer answer;
    host.grid->selectedItem(host.grid->cells()[0]);
    host.grid->addSelectedItem(host.grid->cells()[1]);
    host.grid->deleteSelectedFiles(nullptr, 0);
    host.settle();
    EXPECT_EQ(answer.deleteFiles, std::vector<std::string>{""}) << "several files: no name";
    EXPECT_EQ(cellNames(*host.grid), (std::vector<std::string>{"B.JPG", "C.JPG"}));
    EXPECT_TRUE(home.inTrash("A.JPG"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/B.JPG"));
    ASSERT_EQ(answer.warnings.size(), 1u);
    EXPECT_NE(answer.warnings[0].find("B.JPG"), std::string::npos) << answer.warnings[0];
    // The selection is dropped even though B, which was part of it, is still shown.
    EXPECT_EQ(host.grid->selectedCell(), nullptr);
    EXPECT_EQ(host.recorder.counts.back(), 2u);

    // The viewer's delete: the last shown cell makes the one before it current, the only one
    // leaves none and a count of 0.
    kit::Trash::setFailureForTesting({});
    // The scripted failure is lifted above, so that B.JPG can now reach the trash as well.
    std::vector<std::string> opened;
    host.grid->setSelectCellHandler([&](const auto& info) { opened.push_back(info->fileName()); });
    // Cell 1 is C.JPG, the last one shown. No file follows it, so the delete has to step back to
    // B.JPG, which opens and has index 0.
    host.grid->selectedItem(host.grid->cells()[1]);
    host.grid->deleteCurrentFile(nullptr);
    host.settle();
    EXPECT_EQ(cellNames(*host.grid), std::vector<std::string>{"B.JPG"});
    EXPECT_EQ(opened, std::vector<std::string>{"B.JPG"});
    EXPECT_EQ(host.grid->selectedFileIndex(), 0);
    host.grid->deleteCurrentFile(nullptr);
    host.settle();
    EXPECT_TRUE(host.grid->cells().empty());
    EXPECT_EQ(host.grid->selectedCell(), nullptr);
    EXPECT_EQ(host.recorder.counts.back(), 0u);
    EXPECT_TRUE(home.inTrash("C.JPG") && home.inTrash("B.JPG"));
}

TEST(MyImageGridDownload, RecordsHaveFreeSafeTargetsInTheWorkingFolder) {
    ScratchFolder target;
    // Both the plain name and its first numbered form are taken on disk, so the download of
    // 100_0001.JPG has to end up as 100_0001(2).JPG.
    std::ofstream(target.path() + "/100_0001.JPG") << "x";
    std::ofstream(target.path() + "/100_0001(1).JPG") << "x";
    // The setting is given as a URL with a slash at the end; the targets must still lie directly
    // in the folder.
    setCurrentDir(target.url() + "/");
    gridtest::Host host;
    // Four files for three records. The two A.JPG come from different camera folders and would
    // collide in the one target folder, and the name with a control character is refused.
    showCameraList(
        host, {cameraEntry("/DCIM/100/100_0001.JPG", 1), cameraEntry("/DCIM/100/A.JPG", 2),
               cameraEntry("/DCIM/101/A.JPG", 3), cameraEntry("/DCIM/101/bad\x01name.JPG", 4)});
    selectAll(*host.grid);
    // Starts collecting before the download is asked for, so the post is not missed.
    Posts downloads(MSG_MyWiFiDownload);
    host.grid->downloadSelectedFiles();
    ASSERT_EQ(downloads.count(), 1u);
    // Held in a variable because records points into it; a temporary would be gone before the
    // loop.
    const std::vector<Dictionary> posts = downloads.infos();
    const platform::Value::Array* records = posts[0].get(DownloadDataKey).array();
    ASSERT_NE(records, nullptr);
    std::vector<std::string> targets;
    for (const platform::Value& r : *records) {
        const platform::Dictionary* d = r.dictionary();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->get(FilePathInfoKey).dictionary() != nullptr);
        // The target travels as a URL and is parsed back into a path before its name and folder
        // are compared.
        const std::filesystem::path saved(QFURL::parse(d->get(SaveURLKey).toString())->path());
        targets.push_back(saved.filename().string());
        // The folder is resolved first, since the record holds the path with symbolic links
        // followed.
        EXPECT_EQ(saved.parent_path(), std::filesystem::weakly_canonical(target.path()));
        EXPECT_TRUE(d->get(KeepExistingKey).toBool()) << "a file appearing there later is kept";
    }
    EXPECT_EQ(targets, (std::vector<std::string>{"100_0001(2).JPG", "A.JPG", "A(1).JPG"}))
        << "the unsafe name gets no record; names of one batch stay apart";

    // Without a working folder a name other than the camera's JPG and MP4 asks nothing.
    setCurrentDir(target.path() + "/missing");
    std::vector<kit::FileChooser::Request> asked;
    // Takes the place of the save panel: it notes the request and returns an empty list, which
    // means cancelled.
    kit::FileChooser::setScriptForTesting([&](const kit::FileChooser::Request& r) {
        asked.push_back(r);
        return QStringList();
    });
    showCameraList(host, {cameraEntry("/DCIM/100/CLIP.mov", 1)});
    selectAll(*host.grid);
    host.grid->downloadSelectedFiles();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(downloads.count(), 1u) << "nothing posted";
    // A cancelled save panel posts nothing either.
    showCameraList(host, {cameraEntry("/DCIM/100/B.MP4", 1)});
    selectAll(*host.grid);
    host.grid->downloadSelectedFiles();
    // One request in all: the panel opened for B.MP4, while CLIP.mov before it had asked nothing.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].start.endsWith("ZELMAR Sphere Studio/B.MP4"));
    EXPECT_EQ(downloads.count(), 1u);
    // A target the user chose may replace (the panel asked); the rest of the batch gets free
    // names that keep whatever appears there.
    std::ofstream(target.path() + "/C.MP4") << "old";
    // Replaces the script that cancels. This one picks a file that already exists, as a user who
    // agreed to replace it would.
    kit::FileChooser::setScriptForTesting([&](const kit::FileChooser::Request&) {
        return QStringList{QString::fromStdString(target.path() + "/C.MP4")};
    });
    showCameraList(host, {cameraEntry("/DCIM/100/C.MP4", 1), cameraEntry("/DCIM/100/D.MP4", 2)});
    selectAll(*host.grid);
    host.grid->downloadSelectedFiles();
    // Counts from the start of the test: the first batch and this one. The cases in between posted
    // nothing.
    ASSERT_EQ(downloads.count(), 2u);
    const std::vector<Dictionary> chosenPosts = downloads.infos();
    const platform::Value::Array* chosen = chosenPosts[1].get(DownloadDataKey).array();
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->size(), 2u);
    // C.MP4 was chosen by the user and may be overwritten. D.MP4 only follows into the same
    // folder, so a file that turns up under its name is kept.
    EXPECT_FALSE((*chosen)[0].dictionary()->get(KeepExistingKey).toBool());
    EXPECT_TRUE((*chosen)[1].dictionary()->get(KeepExistingKey).toBool());
    // The script refers to locals of this test, so it must be removed before they go away.
    kit::FileChooser::setScriptForTesting({});
}

TEST(FreeFileName, NumberedNamesAndRefusals) {
    ScratchFolder folder;
    std::ofstream(folder.path() + "/x.JPG") << "x";
    // With ".JP" the name has 255 bytes, the usual limit for one name on Linux file systems. It
    // fits as it is, but "(1)" would make it 258, so a name that is taken cannot be numbered and
    // is refused.
    const std::string longName(252, 'n');
    // The reserved set holds full paths already given out in the same batch, which are not on disk
    // yet. A number goes before the extension, or at the end when there is none, as in README(1).
    const struct {
        std::string name;
        std::set<std::string> reserved;
        std::optional<std::string> expected;
    } kCases[] = {
        {"x.JPG", {}, "x(1).JPG"},
        {"y.JPG", {}, "y.JPG"},
        {"y.JPG", {folder.path() + "/y.JPG"}, "y(1).JPG"},
        {"README", {folder.path() + "/README"}, "README(1)"},
        {"../x.JPG", {}, std::nullopt},
        {"..", {}, std::nullopt},
        {"", {}, std::nullopt},
        {longName + ".JP", {}, longName + ".JP"},
        {longName + ".JP", {folder.path() + "/" + longName + ".JP"}, std::nullopt},
    };
    for (const auto& c : kCases) {
        // Only the first 20 characters, so that the long names do not fill the test's output.
        SCOPED_TRACE(c.name.substr(0, 20));
        const auto path = FreeFileName::inFolder(folder.path(), c.name, c.reserved);
        // An ASSERT, so that the expected name below is only read when there is one.
        ASSERT_EQ(path.has_value(), c.expected.has_value());
        if (path) {
            EXPECT_EQ(path->filename().string(), *c.expected);
        }
    }
}

// Checks the cell size at the slider's stops. The value 2.5 lies between two stops and takes the
// lower one's size, the same as for 2.
TEST(MyImageBrowser, SliderValuesGiveCellSizes) {
    MyImageBrowser browser;
    const struct {
        double value;
        QSizeF size;
    } kCases[] = {{0, {70, 52}},    {1, {105, 70}},  {2, {140, 87}},
                  {2.5, {140, 87}}, {3, {210, 122}}, {4, {280, 157}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        browser.setMag(c.value);
        EXPECT_EQ(browser.view_grid()->cellSize(), c.size);
    }
    EXPECT_EQ(browser.view_grid()->cellMaxSize(), QSizeF(280, 140));
}

TEST(MyImageBrowser, SnapsToWholeRowsInThreeSteps) {
    // Delayed work on this queue runs only when runDelayed() is called, and that call returns the
    // delays asked for. The test thus checks the times without waiting for them.
    DrivenQueueScope driven;
    ScratchFolder folder;
    for (int i = 0; i < 20; ++i) {
        folder.add("F" + std::to_string(i) + ".JPG", 64, 32, false, 40 - i);
    }
    MyImageBrowser browser;
    browser.resize(300, 459);  // two columns, ten rows
    browser.show();
    browser.createItemSerial(folder.url(), 0);
    ASSERT_TRUE(waitFor([&] { return browser.numberOfFiles() == 20; }));
    QApplication::processEvents();
    // Sizes the grid to its ten rows. Until then the scroll bar has no range, and setValue() would
    // be cut off at its maximum.
    browser.updateLayout();
    QScrollBar* bar = browser.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    // A row is 87 high with a border of 10, so 97 and 194 are the tops of the second and third
    // rows. The first step leaves the value alone, the next goes a third of the way and the last
    // lands: from 160 that is 160 + 34 / 3, shown as 171, then 194. From 150 it is 132, then 97.
    const struct {
        int from;
        std::vector<int> shown;
    } kCases[] = {
        {160, {160, 171, 194}},
        {150, {150, 132, 97}},
        {194, {194, 194, 194}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.from);
        bar->setValue(c.from);
        std::vector<int> shown;
        // The first step runs inside this call, so the value is read before any delayed work. The
        // other two steps come 33 ms apart.
        browser.reviseScrollOffset_();
        shown.push_back(bar->value());
        for (int step = 1; step < 3; ++step) {
            const auto delays = driven.queue->runDelayed();
            ASSERT_EQ(delays,
                      std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(33)});
            shown.push_back(bar->value());
        }
        EXPECT_EQ(shown, c.shown);
        // After the third step nothing more is queued, also when the view already stood on a row.
        EXPECT_EQ(driven.queue->waiting(), 0u);
    }
    // The same two targets from the bare calculation. Where a snap turns from going back to going
    // on lies between 150 and 160.
    EXPECT_DOUBLE_EQ(MyImageBrowser::snapTarget(160, 87, 10), 194);
    EXPECT_DOUBLE_EQ(MyImageBrowser::snapTarget(150, 87, 10), 97);

    // Phases: an end waits 0.1 s for momentum; momentum snaps at its end; a plain wheel snaps
    // 0.1 s after its last event.
    const auto wheel = [&](Qt::ScrollPhase phase) {
        // The wheel deltas are zero, so the event moves nothing by itself and only its phase has
        // an effect.
        QWheelEvent event(QPointF(100, 100), browser.mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, 0), Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(browser.viewport(), &event);
    };
    bar->setValue(160);
    wheel(Qt::ScrollEnd);
    EXPECT_EQ(bar->value(), 160);
    EXPECT_EQ(driven.queue->runDelayed(),
              std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(100)});
    EXPECT_EQ(bar->value(), 160) << "first step";
    // Runs the second and third steps. The first was part of the 0.1 s wait's own work and left
    // the value at 160.
    driven.queue->runDelayed();
    driven.queue->runDelayed();
    EXPECT_EQ(bar->value(), 194);

    bar->setValue(150);
    // Momentum begins before the wait is over, so the wait must end without a snap and without
    // queueing another.
    wheel(Qt::ScrollEnd);
    wheel(Qt::ScrollMomentum);
    driven.queue->runDelayed();  // the end's wait finds the momentum running
    EXPECT_EQ(driven.queue->waiting(), 0u);
    EXPECT_EQ(bar->value(), 150);
    wheel(Qt::ScrollEnd);  // the momentum's end
    // The end of momentum does the first step at once, so two delayed runs are enough here.
    driven.queue->runDelayed();
    driven.queue->runDelayed();
    EXPECT_EQ(bar->value(), 97);

    // Two plain wheel events in a row. The first run ends the wait and begins the snap, and the
    // next two finish it.
    bar->setValue(160);
    wheel(Qt::NoScrollPhase);
    wheel(Qt::NoScrollPhase);
    driven.queue->runDelayed();  // only the last event's wait snaps
    driven.queue->runDelayed();
    driven.queue->runDelayed();
    EXPECT_EQ(bar->value(), 194);
}

// Wheel notches as the window system delivers them: to the widget under the pointer (a cell),
// passed on to its parents while they ignore it, until the scroll view takes them.
void wheelNotches(MyImageBrowser& browser, int notches) {
    QWidget* viewport = browser.viewport();
    const QPoint at = viewport->rect().center();
    QWidget* target = viewport->childAt(at);
    // Between the cells there is no child under the pointer, so the viewport itself gets the
    // event.
    if (target == nullptr) {
        target = viewport;
    }
    const QPoint local = target->mapFrom(viewport, at);
    // Qt counts 120 units per notch. A positive number turns the wheel up towards the first row, a
    // negative one down.
    QWheelEvent event(local, target->mapToGlobal(QPointF(local)), QPoint(),
                      QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // Marks the event as coming from the window system. sendEvent() would clear that mark, so
    // notify() is called directly.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}

// With five and six rows in views of two to four rows: the start shows a whole row at the top,
// every wheel notch moves one whole row and stays there, up to the first row and down to the
// last row read whole, never jumping back to the top.
TEST(MyImageBrowser, EveryRowIsReachedWholeByTheWheel) {
    // Two columns make 5 rows of 10 files and 6 rows of 12. Eleven files also need 6 rows, the
    // last of them half filled, since (11 + 1) / 2 is 6.
    const struct {
        int files;
        int height;
    } kCases[] = {{10, 450}, {12, 450}, {10, 300}, {12, 300}, {11, 220}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.files) + " files in " + std::to_string(c.height));
        // Made anew for each case, so that no delayed step of an earlier browser is left over.
        DrivenQueueScope driven;
        ScratchFolder folder;
        for (int i = 0; i < c.files; ++i) {
            folder.add("F" + std::to_string(i) + ".JPG", 64, 32, false, 40 - i);
        }
        MyImageBrowser browser;
        browser.resize(300, c.height);  // two columns
        browser.show();
        browser.createItemSerial(folder.url(), 0);
        MyImageGrid& grid = *browser.view_grid();
        ASSERT_TRUE(waitFor([&] { return browser.numberOfFiles() == c.files; }));
        QApplication::processEvents();
        browser.updateLayout();  // as the page does on the grid's count
        ASSERT_EQ(grid.numberOfColumns(), 2u);
        ASSERT_EQ(grid.numberOfRows(), static_cast<uint64_t>(c.files + 1) / 2);
        // The distance from one row's top to the next, cell plus border. The stops checked below
        // have to be multiples of it.
        const int p = static_cast<int>(grid.cellSize().height() + grid.borderWidth());
        QScrollBar* bar = browser.verticalScrollBar();
        const int shown = browser.viewport()->height();
        ASSERT_GT(grid.height(), shown) << "the grid fits: nothing to scroll";
        const auto lastRowWhole = [&] {
            // QRect's bottom() is the last row of pixels inside the cell, so "less than" is exact:
            // a cell that ends on the view's last line counts as whole.
            return grid.extractCells().back()->geometry().bottom() < bar->value() + shown;
        };
        // A snap runs 0.1 s after the last notch, then in three steps.
        const auto settle = [&] {
            // Limited to ten rounds, so that a snap that kept queueing itself would fail the test
            // instead of hanging it.
            for (int i = 0; i < 10 && driven.queue->waiting() > 0; ++i) {
                driven.queue->runDelayed();
            }
        };
        settle();
        EXPECT_EQ(bar->value() % p, 0) << "the start cuts its top row at " << bar->value();

        std::vector<int> down{bar->value()};
        // The second condition ends the loop after as many notches as there are rows, in case the
        // last row is never reached.
        while (!lastRowWhole() && down.size() <= grid.numberOfRows()) {
            wheelNotches(browser, -1);
            settle();
            down.push_back(bar->value());
        }
        EXPECT_TRUE(lastRowWhole()) << "the last row was not reached, at " << bar->value();
        // Once at the end, more notches and a knob release keep it there.
        const int end = bar->value();
        wheelNotches(browser, -1);
        settle();
        EXPECT_EQ(bar->value(), end);
        // Drags the knob to the very end, where the top row may be cut, and lets go. The snap must
        // return to the same stop that the wheel reached.
        bar->setValue(bar->maximum());
        browser.scrollerDidEndTracking(browser.scroller());
        settle();
        EXPECT_EQ(bar->value(), end);
        std::vector<int> up{bar->value()};
        while (bar->value() > 0 && up.size() <= grid.numberOfRows()) {
            wheelNotches(browser, 1);
            settle();
            up.push_back(bar->value());
        }
        EXPECT_EQ(up.back(), 0) << "the first row was not reached";
        // Goes over both lists of stops from their second entry. Each stop must lie on a row and
        // exactly one row from the stop before, which rules out both skipped rows and jumps.
        for (const std::vector<int>* way : {&down, &up}) {
            for (size_t i = 1; i < way->size(); ++i) {
                EXPECT_EQ((*way)[i] % p, 0) << "stopped between rows at " << (*way)[i];
                EXPECT_EQ(std::abs((*way)[i] - (*way)[i - 1]), p)
                    << "a notch from " << (*way)[i - 1] << " ended at " << (*way)[i];
            }
        }
    }
}

TEST(MyImageScroller, KnobIsStretchedByThreeSlices) {
    // A source image of three bands of ten rows, so that a pixel's colour tells which slice it
    // came from.
    QImage knob(9, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 30; ++y) {
        const QColor c = y < 10 ? Qt::red : y < 20 ? Qt::green : Qt::blue;
        for (int x = 0; x < 9; ++x) {
            knob.setPixelColor(x, y, c);
        }
    }
    const QImage out = MyImageScroller::resizeImageHeight(knob, 300);
    ASSERT_EQ(out.size(), QSize(9, 300));
    // The ends keep 9 rows each, 0 to 8 and 291 to 299, and the middle slice fills the 282 rows
    // between them. The probes sit on both sides of each border.
    const struct {
        int y;
        QColor colour;
    } kProbes[] = {{0, Qt::red},     {8, Qt::red},    {9, Qt::green}, {150, Qt::green},
                   {290, Qt::green}, {291, Qt::blue}, {299, Qt::blue}};
    for (const auto& p : kProbes) {
        SCOPED_TRACE(p.y);
        EXPECT_EQ(out.pixelColor(4, p.y), p.colour);
    }
    EXPECT_TRUE(MyImageScroller::resizeImageHeight(QImage(), 0).isNull());

    // Drawn: a black slot with the knob image centred on the knob.
    MyImageBrowser browser;
    browser.resize(300, 200);
    // Makes the contents far taller than the view, because otherwise there would be no knob to
    // draw.
    browser.view_grid()->resize(300, 2000);
    browser.show();
    QApplication::processEvents();
    MyImageScroller* scroller = browser.scroller();
    const QImage shot = scroller->grab().toImage();
    const QRect k = scroller->knobRect();
    ASSERT_FALSE(k.isEmpty());
    EXPECT_NE(shot.pixelColor(k.center()), QColor(Qt::black)) << "knob drawn";
    // The view is at the top and so is the knob, which leaves the lower left corner to the slot.
    EXPECT_EQ(shot.pixelColor(0, shot.height() - 1), QColor(Qt::black));
}

TEST(MyImageScroller, AKnobDrawnThreeHundredHighKeepsItsEndSlices) {
    // A knob image of three 10-row bands: red, green, blue.
    kittest::TempResources resources;
    // Written before the scroller is created, so that it finds this knob image and not the usual
    // one.
    resources.writeBands("SliderBar.png", 9, 10, {Qt::red, Qt::green, Qt::blue});
    MyImageScroller scroller;
    scroller.resize(15, 700);
    scroller.show();
    QApplication::processEvents();
    // The knob's share of the groove is the page's share of the range: 300 rows of it.
    const int groove = scroller.knobSlotRect().height();
    // The groove has to be longer than the wanted knob, or the range set below would not be
    // positive.
    ASSERT_GT(groove, 300);
    // With a range of groove - 300 and a page of 300 the knob gets 300 / groove of the groove,
    // which is exactly 300 rows.
    scroller.setRange(0, groove - 300);
    scroller.setPageStep(300);
    scroller.setValue(0);
    const QRect k = scroller.knobRect();
    ASSERT_EQ(k.height(), 300);
    const QImage shot = scroller.grab().toImage();
    // The middle column of the knob, which the centred image is sure to cover.
    const int x = k.x() + k.width() / 2;
    const struct {
        int y;  // from the knob's top
        QColor colour;
    } kProbes[] = {{0, Qt::red},     {8, Qt::red},    {9, Qt::green}, {150, Qt::green},
                   {290, Qt::green}, {291, Qt::blue}, {299, Qt::blue}};
    for (const auto& p : kProbes) {
        SCOPED_TRACE(p.y);
        EXPECT_EQ(shot.pixelColor(x, k.y() + p.y), p.colour);
    }
    // The image is 9 wide and centred: the knob's outer columns show the black slot.
    EXPECT_EQ(shot.pixelColor(k.x(), k.y() + 150), QColor(Qt::black));
}

TEST(MyImageBrowser, NeighbourBitsCountShownFilesOnly) {
    ScratchFolder folder;
    for (int i = 0; i < 10; ++i) {
        // Even numbers are photos and odd ones movies, so the movie filter leaves five of the ten
        // files.
        folder.add("F" + std::to_string(i) + (i % 2 ? ".MP4" : ".JPG"), 64, 32, i % 2 == 1, 20 - i);
    }
    MultiWindow* page = MultiWindow::create(QRect(0, 0, 800, 540));
    setCurrentDir(folder.url());
    page->view();
    page->show();
    MyImageBrowser* browser = page->view_multi;
    ASSERT_TRUE(waitFor([&] { return browser->numberOfFiles() == 10; }));
    browser->setExpect(1, 0);  // movies: five shown
    Posts opens(MSG_MyMultiDoubleClick);
    // Indexes count the filtered files only. The first of the five has just a next file and gives
    // 16, the last just a previous one and gives 1, and the middle one has both: 16 + 1 = 17.
    const struct {
        int64_t index;
        int64_t bits;
    } kCases[] = {{0, 16}, {2, 17}, {4, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.index);
        // Selecting by index posts the open notification, and the newest post carries the bits.
        browser->view_grid()->setSelectedFileIndex(c.index);
        EXPECT_EQ(opens.infos().back().get(kKeyHasNeighborFile).toInt(), c.bits);
    }
    EXPECT_FALSE(browser->hasNextFile());
    EXPECT_TRUE(browser->hasPreviousFile());
    browser->selectNextFile();  // beyond the end: nothing
    // Still the three posts of the loop: moving on from the last file opened nothing.
    EXPECT_EQ(opens.count(), 3u);
    browser->setExpect(0, 0);
    browser->view_grid()->setExpect(2, 1);
    browser->view_grid()->selectedItem(nullptr);
    delete page;
}

TEST(MultiWindow, LayoutAt800By540) {
    ScratchFolder folder;
    setCurrentDir(folder.url());
    MultiWindow* page = MultiWindow::create(QRect(0, 0, 800, 540));
    page->view();
    page->changeLayout();
    EXPECT_EQ(page->btn_share->geometry().x(), 706);
    EXPECT_EQ(page->btn_delete->geometry().x(), 656);
    EXPECT_EQ(page->img_separator->geometry().x(), 633);
    EXPECT_EQ(page->btn_download->geometry().x(), 729);
    EXPECT_EQ(page->text_noimage->geometry().topLeft(), QPoint(275, 250));
    // The browser keeps 5 free at the left, right and bottom: 5 + 790 = 795 of 800 and 76 + 459 =
    // 535 of 540.
    EXPECT_EQ(page->view_multi->geometry(), QRect(5, 76, 790, 459));
    EXPECT_EQ(page->getID(), "MultiWindow");
    delete page;
}

TEST(MultiWindow, SourcesFiltersAndControlsWhileLoading) {
    ScratchFolder empty;
    setCurrentDir(empty.url());
    // Collects from before the page exists, so that the post made by the first load of the empty
    // folder is not missed.
    Posts back(kit::MSG_MyBackFromSingle);
    MultiWindow* page = MultiWindow::create(QRect(0, 0, 800, 540));
    page->view();
    page->show();
    ASSERT_TRUE(waitFor([&] { return back.count() > 0; })) << "an empty folder";
    EXPECT_TRUE(page->text_noimage->isVisible());
    EXPECT_FALSE(page->btn_delete->isEnabled());
    EXPECT_FALSE(page->btn_share->isEnabled());
    ASSERT_TRUE(waitFor([&] { return page->pop_aspect->isEnabled(); })) << "disk: enabled";

    // Device 420 offers two file types and the others three, and only 430 leaves the aspect
    // control usable once loading is done.
    const struct {
        int64_t camera;
        int entries;
        bool aspect;
    } kCameras[] = {{420, 2, false}, {410, 3, false}, {430, 3, true}};
    for (const auto& c : kCameras) {
        SCOPED_TRACE(c.camera);
        platform::NotificationCenter::defaultCenter().post(
            kit::MSG_MyWiFiConnected, nullptr,
            Dictionary{{std::string(kit::kKeyCameraName), c.camera}});
        // The page may handle the notification later, so the camera button is waited for and not
        // read at once.
        ASSERT_TRUE(waitFor([&] { return page->btn_dv->isEnabled(); }));
        page->onBtnDV();
        EXPECT_EQ(page->targetView(), MultiWindow::kTargetCamera);
        EXPECT_EQ(page->pop_filetype->count(), c.entries);
        // Download takes the place of share while a camera is shown. isVisibleTo() asks about the
        // widget's own state within the page, whether or not the window is on screen.
        EXPECT_TRUE(page->btn_download->isVisibleTo(page));
        EXPECT_FALSE(page->btn_share->isVisibleTo(page));
        // No camera is behind the posted notification, so the end of its thumbnails is reported by
        // hand.
        page->thumbnailViewCompleteThumbnail(page->view_multi, true);
        EXPECT_EQ(page->pop_aspect->isEnabled(), c.aspect);
        if (c.camera == 420) {
            page->pop_filetype->setCurrentIndex(1);
            // The handler is called directly with the chosen entry. In the two-entry list position
            // 1 stands for type 2, so the position itself must not be used as the type.
            page->setExtraction(page->pop_filetype);
            EXPECT_EQ(page->view_multi->view_grid()->extractFileType(), 2) << "Photo is type 2";
        }
        // Losing the camera while it is shown returns to the working folder.
        platform::NotificationCenter::defaultCenter().post(kit::MSG_MyWiFiDisConnected);
        ASSERT_TRUE(waitFor([&] { return page->targetView() == MultiWindow::kTargetDisk; }));
        EXPECT_FALSE(page->btn_dv->isEnabled());
        // 0 means that no camera is connected.
        EXPECT_EQ(page->camName(), 0);
        EXPECT_FALSE(page->btn_download->isVisibleTo(page));
    }
    delete page;
}

TEST(MultiWindow, OutputsIntoTheShownFolderAddAThumbnail) {
    ScratchFolder folder;
    ScratchFolder elsewhere;
    // A second path to the same folder. An output named by its real path must still be recognised
    // while the page shows the folder through this link.
    std::filesystem::create_symlink(folder.path(), elsewhere.path() + "/link");
    // The output is written to the first folder in each case and only the shown folder differs: as
    // a URL, with a slash at the end, through the link, a different folder, and a plain path.
    const struct {
        std::string currentDir;
        std::string output;
        bool added;
    } kCases[] = {
        {folder.url(), "A.JPG", true},
        {folder.url() + "/", "B.JPG", true},
        {QFURL::fileURL(elsewhere.path() + "/link").toString(), "C.JPG", true},
        {elsewhere.url(), "D.JPG", false},
        {folder.path(), "E.JPG", true},  // an older setting's plain path
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.output);
        // The file exists before the page loads and is written again afterwards, so the case is an
        // output that replaces a file already shown.
        folder.add(c.output, 64, 32, false, 1);
        setCurrentDir(c.currentDir);
        MultiWindow* page = MultiWindow::create(QRect(0, 0, 800, 540));
        page->view();
        ASSERT_TRUE(waitFor([&] { return page->pop_filetype->isEnabled(); }));
        const size_t before = page->view_multi->view_grid()->cells().size();
        std::filesystem::remove(folder.path() + "/" + c.output);
        folder.add(c.output, 64, 32, false, 0);
        platform::NotificationCenter::defaultCenter().post(
            MSG_MyMultiAddThumbnail, nullptr,
            Dictionary{{"OutputURL", platform::Value(folder.fileURL(c.output))}});
        // A fixed number of event rounds, because in the case where nothing may be added there is
        // no change to wait for.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        const auto& cells = page->view_multi->view_grid()->cells();
        // The count may stay the same, since the new cell can take the place of the old one for
        // the same file. What matters is that the output is now the last cell.
        const bool last = !cells.empty() && cells.back()->info()->fileName() == c.output &&
                          cells.size() >= before;
        // Tests the cases that expect a thumbnail; for the other one the unchanged count below
        // decides.
        EXPECT_EQ(last && c.added, c.added);
        if (!c.added) {
            EXPECT_EQ(cells.size(), before);
        }
        delete page;
    }
}

TEST(MyImageItem, CameraCellFontIsLiberationSans) {
    // family() on the font gives the name that was asked for, while QFontInfo gives the face Qt
    // really found. The second check therefore fails on a machine without that font.
    const QFont font = kit::MyFont::fontForName("ArialMT", 9);
    EXPECT_EQ(font.family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans") << "the face is installed";
}
