/*
 * Builds one viewer page around a fresh player, opens a movie or still in it and runs the Qt event
 * loop until the window closes or a requested job ends. Observers are attached before the file
 * opens, so reports posted during opening are heard. Export, dialog and grab jobs are set up as
 * timers after the window is shown, so their work happens inside the loop, and they share one
 * result variable for the exit code. Teardown runs in a fixed order: playback, observers,
 * exporter, then the page.
 */
#include "DemoPage.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "DemoExport.h"
#include "DemoGrab.h"
#include "kit/KitStrings.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "media/MyAVPlayer.h"
#include "platform/NotificationCenter.h"
#include "platform/WaitScale.h"
#include "viewer/CinemaEditController.h"
#include "viewer/ViewerWindow.h"
#include "viewer/ViewerWindowPlayerDelegate.h"

namespace {

// The main window's content area: the page fills it and is laid out again at every resize.
class PageWindow : public QWidget {
public:
    viewer::ViewerWindow* page = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The pointer is null until the page has been created and again just before it is deleted,
        // so a resize at either end touches no page.
        if (page != nullptr) {
            page->setGeometry(rect());
            // Passing the page's own flag back keeps the current layout, enlarged or normal,
            // across a resize.
            page->changeLayout(page->bFullScreen);
        }
    }
};

// The window with a floating panel drawn where it stands on the screen.
bool saveOver(QWidget& window, QWidget* panel, const QString& path) {
    // QWidget::grab renders a widget with its children, so a panel in a window of its own has to
    // be painted in separately. Its place is the difference of the two screen origins: a window at
    // (100, 50) and a panel at (160, 90) give an offset of (60, 40). With a null or hidden panel
    // the window is saved alone.
    QImage shot = window.grab().toImage();
    if (panel != nullptr && panel->isVisible()) {
        // The painter lives only in this block, so painting has ended before the image is saved.
        QPainter painter(&shot);
        painter.drawPixmap(panel->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)),
                           panel->grab());
    }
    return shot.save(path);
}

// Only the name decides, and just two spellings count: clip.mp4 and clip.MP4 go to the movie
// opener, while clip.Mp4 goes to the still opener.
bool isMovie(const QString& path) {
    const QString ext = QFileInfo(path).suffix();
    return ext == "mp4" || ext == "MP4";
}

}  // namespace

int runDemoPage(const DemoPageOptions& o) {
    const QString path = QString::fromStdString(o.file);
    PageWindow window;
    window.setWindowTitle(QFileInfo(path).fileName());
    window.resize(o.width, o.height);
    auto* page = viewer::ViewerWindow::create(QRect(0, 0, o.width, o.height), &window);
    window.page = page;
    page->view();
    page->getID();
    const auto player = std::make_shared<media::MyAVPlayer>();
    page->setPlayer(player);

    auto& center = platform::NotificationCenter::defaultCenter();
    // The tokens are held for the whole run and cleared before the page is deleted, because the
    // player-full callback keeps a raw pointer to it.
    std::vector<platform::NotificationCenter::Token> tokens;
    for (std::string_view name : {kit::MSG_MyViewerSelectNext, kit::MSG_MyViewerSelectPrev,
                                  kit::MSG_MyViewerDeleteCurrent, kit::MSG_MyBackFromSingle}) {
        tokens.push_back(center.addObserver(name, page, [](const platform::Notification& n) {
            // The name is printed with an explicit length, so it needs no terminating zero.
            std::printf("viewerdemo: %.*s\n", static_cast<int>(n.name.size()), n.name.data());
            std::fflush(stdout);
        }));
    }
    tokens.push_back(
        center.addObserver(kit::MSG_PlayerFull, page, [page](const platform::Notification& n) {
            const bool full = n.userInfo.get(kit::kKeyModePlayerFull).toBool();
            std::printf("viewerdemo: MSG_PlayerFull %d\n", full ? 1 : 0);
            std::fflush(stdout);
            page->changeLayout(full);
        }));

    // What the shell does with "MyMultiDoubleClick".
    const std::string local = path.toStdString();
    const bool movie = isMovie(path);
    if (!(movie ? player->openFileIndex(local, 0) : player->openImageIndex(local, 0))) {
        std::fprintf(
            stderr, "viewerdemo: %s: %s\n",
            kit::KitStrings::localized("STR_Unsupported_or_Invalid_File").toStdString().c_str(),
            QFileInfo(path).fileName().toStdString().c_str());
        return 1;
    }
    // The date and neighbour bits are in the player before the page is told of the open file
    // below, so they are there to be read at that moment.
    player->setTimeStampIndex(o.date, 0);
    player->setNeighborFileIndex(o.neighbors, 0);
    page->getID();
    page->notifyOpenFile();
    if (o.full) {
        page->changeLayout(true);
    }
    window.show();
    std::printf("viewerdemo: kind %d, projection %d, direction %d\n", page->currentFile,
                page->unfoldMode, page->dirMode);
    std::fflush(stdout);

    int result = 0;
    // Held by pointer so that it can be destroyed ahead of the page, whose view it was given by
    // reference.
    auto exporter = std::make_unique<DemoExport>(*player, *page->view_output);
    if (!o.exportPath.empty() && !movie) {
        // The still at the page's still size, written by the page's still callback.
        QTimer::singleShot(0, page, [&] {
            // The path is set before the still recording starts. The start's return value is
            // dropped, and success is judged by whether the file exists once the recording has
            // run.
            player->setOutputFile(o.exportPath);
            (void)player->startRecImage();
            player->executeRecImage();
            page->view_output->setRecModeDir(false, 0, 0);
            const bool written = QFileInfo::exists(QString::fromStdString(o.exportPath));
            std::printf("viewerdemo: still exported through the page%s\n",
                        written ? "" : ", nothing was written");
            result = written ? 0 : 1;
            QApplication::quit();
        });
    } else if (!o.exportPath.empty()) {
        QTimer::singleShot(0, page, [&] {
            const bool started = exporter->start(
                o.exportPath, o.outputSize,
                [&result](bool ok, int) {
                    std::printf("viewerdemo: exported through the page%s\n",
                                ok ? "" : ", the export failed");
                    result = ok ? 0 : 1;
                    QApplication::quit();
                },
                page->playerDelegate());
            // A refused start has to end the loop here, rather than leave it to the completion
            // callback to quit.
            if (!started) {
                std::fprintf(stderr, "viewerdemo: the export could not start\n");
                result = 1;
                QApplication::quit();
            }
        });
    }
    // The menus and the lens dialog are saved over the page's first picture.
    QTimer dialogsPoll;
    if (!o.dialogs.empty()) {
        whenReady(
            dialogsPoll, [page] { return page->view_output->shownFrameCount() >= 1; },
            [&] {
                const QString dir = QString::fromStdString(o.dialogs);
                bool ok = true;
                const auto menu = [&](void (viewer::ViewerWindow::*open)(), const char* name) {
                    (page->*open)();
                    // The save stands before "&& ok", so one failed picture does not stop the
                    // later ones from being tried, yet the failure is remembered.
                    ok = saveOver(window, page->balloon()->panel(), dir + "/" + name) && ok;
                };
                menu(&viewer::ViewerWindow::onBtnUnfold, "page-projection-menu.png");
                menu(&viewer::ViewerWindow::onBtnView, "page-direction-menu.png");
                menu(&viewer::ViewerWindow::onBtnWB, "page-colour-menu.png");
                // The last menu is closed before the lens dialog opens, so the two do not overlap
                // on the page.
                page->closeBalloon();
                page->onBtnLens();
                viewer::LensCalibDialog* lens = page->lensCalibDialog();
                ok = saveOver(window, lens != nullptr ? lens->panel() : nullptr,
                              dir + "/page-lens-dialog.png") &&
                     ok;
                result = ok ? 0 : 1;
                QApplication::quit();
            },
            result);
    }
    QTimer poll;
    if (!o.grab.empty()) {
        // Five frames let a movie get past its opening picture, while a still has just one to wait
        // for.
        const uint64_t wanted = movie ? 5 : 1;
        const viewer::CinemaEditController& hook =
            viewer::CinemaEditController::sharedCinemaEditController();
        if (movie) {
            player->setRateRate(0, 1.0f);
        }
        startGrabPoll(
            poll,
            [&hook, page, wanted, movie] {
                // A movie must reach the count in both places: 5 frames at the hook but 4 in the
                // view keeps the poll waiting. A still skips the hook's count.
                return (!movie || hook.framesShown() >= wanted) &&
                       page->view_output->shownFrameCount() >= wanted;
            },
            window, o.grab, result);
    }
    const int code = QApplication::exec();
    player->setRateRate(0, 0.0f);
    tokens.clear();
    exporter.reset();  // before the page's view
    window.page = nullptr;
    delete page;  // before the player's threads go
    // Quitting through QApplication::quit gives a loop code of 0, so a job's failure travels in
    // result. The loop's own code is returned only when no job was asked for.
    return o.grab.empty() && o.exportPath.empty() && o.dialogs.empty() ? code : result;
}
