/*
 * Brings a stitch page into one of three named states by acting on it as a user would. For any
 * state but "empty", enter writes two clips to a scratch directory, drops them on the page with
 * synthetic events and answers the source dialog from a timer; "sync" then also clicks a frame in
 * the second strip. The page and the player work through the event loop, so each step ends in
 * waitFor, which runs that loop until the result can be seen. The steps build on each other: a
 * frame can be picked only once the strips are filled.
 */
#include "StitchPageDemo.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

#include "fixtures/CameraClips.h"
#include "kit/MyCustomPanel.h"
#include "media/MyAVPlayer.h"
#include "workspace/InputDialog.h"
#include "workspace/MyFrameCell.h"
#include "workspace/MyFrameGridView.h"
#include "workspace/MyFrameView.h"
#include "workspace/StitchSourceWindow.h"
#include "workspace/StitchSyncWindow.h"
#include "workspace/StitchWindow.h"

namespace {

constexpr int kWaitMs = 60000;  // generous: the demo also runs on busy test machines
// Has to be a frame that the second clip's strip shows, or pickFrame fails.
constexpr int kPickedFrame = 5;

// Tests the condition between short rounds of event handling, so work that needs this thread's
// loop can go on. Returns false, naming what was awaited, once the limit has passed.
bool waitFor(const char* what, const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > kWaitMs) {
            std::fprintf(stderr, "pagedemo: %s did not happen in time\n", what);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A few more rounds handle events that the awaited change has itself queued, such as repaints.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    return true;
}

// A strip that has not begun to fill is not updating either, so it must also have cells.
bool stripLoaded(const workspace::MyFrameView* strip) {
    return !strip->gridView()->cells().empty() && !strip->gridView()->isUpdating();
}

}  // namespace

bool StitchPageDemo::isState(const QString& state) {
    return state == "empty" || state == "workspace" || state == "sync";
}

StitchPageDemo::StitchPageDemo(const QSize& size)
    : player_(std::make_shared<media::MyAVPlayer>()),
      page_(workspace::StitchWindow::create(QRect(QPoint(0, 0), size))) {
    page_->setPlayer(player_);
}

StitchPageDemo::~StitchPageDemo() = default;

QString StitchPageDemo::getID() {
    return page_->getID();
}

QWidget* StitchPageDemo::view() {
    return page_;
}

// Expects a name that isState accepts: any other would be treated like "workspace". The frame is
// picked only if the clips opened.
bool StitchPageDemo::enter(const QString& state) {
    if (state == "empty") {
        return true;
    }
    return openClips() && (state != "sync" || pickFrame());
}

// Two lens clips showing their frame index, dropped on the page from a file manager; the
// source-file dialog that the drop opens is answered with OK.
bool StitchPageDemo::openClips() {
    QList<QUrl> urls;
    for (const char* name : {"front.mp4", "back.mp4"}) {
        fixtures::ClipRecipe recipe;
        recipe.width = 1024;
        recipe.height = 1024;
        recipe.frames = 90;
        recipe.picture = fixtures::Picture::CentredIndex;
        const QString path = scratch_.filePath(name);
        if (!fixtures::writeCameraMovie(path.toStdString(), recipe).ok()) {
            std::fprintf(stderr, "pagedemo: cannot write %s\n", qPrintable(path));
            return false;
        }
        urls.push_back(QUrl::fromLocalFile(path));
    }
    QMimeData mime;
    mime.setUrls(urls);
    QWidget* target = page_->background();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // Qt's drag sequence starts with an enter event, so it goes ahead of the drop. sendEvent
    // returns after delivery, so the mime data can live on the stack.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QTimer answer;
    // Fires every 20 ms while waitFor runs the loop and does nothing until the dialog is running
    // modally. The timer is local, so it stops when this method returns.
    QObject::connect(&answer, &QTimer::timeout, [this] {
        workspace::InputDialog* dialog = page_->inputDialog();
        if (dialog != nullptr && dialog->panel()->isRunningModal()) {
            dialog->dialogOk();
        }
    });
    answer.start(20);
    workspace::StitchSyncWindow* sync = page_->syncPane();
    return waitFor("opening the dropped clips",
                   [&] {
                       return page_->isWorkspaceShown() && !page_->isOpening() &&
                              player_->getStatus(0) == 1 && player_->getStatus(1) == 1;
                   }) &&
           waitFor("filling the sync strips", [&] {
               return stripLoaded(sync->view_frame1) && stripLoaded(sync->view_frame2);
           });
}

// The lock opened and a click on a frame of the second clip's strip.
bool StitchPageDemo::pickFrame() {
    workspace::StitchSyncWindow* sync = page_->syncPane();
    sync->btn_lock->click();
    for (workspace::MyFrameCell* cell : sync->view_frame2->gridView()->cells()) {
        if (cell->frameNo() != kPickedFrame) {
            continue;
        }
        // The pick moves the second clip to the picked frame, which its source thumbnail then
        // shows: the grab waits for that too.
        workspace::StitchSourceWindow* sources = page_->sourcePane();
        // Read before the click, so that an update the click causes is counted as new.
        const int shown = sources->thumbnailUpdates();
        const QPointF centre = QRectF(cell->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // On release the button set is empty, because it gives the state after the event.
            const bool press = type == QEvent::MouseButtonPress;
            QMouseEvent event(type, centre, cell->mapToGlobal(centre), Qt::LeftButton,
                              press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(cell, &event);
        }
        return waitFor("the pick", [&] {
            return player_->getStartFrame(1) == kPickedFrame && sources->thumbnailUpdates() > shown;
        });
    }
    std::fprintf(stderr, "pagedemo: frame %d is not in the sync strip\n", kPickedFrame);
    return false;
}
