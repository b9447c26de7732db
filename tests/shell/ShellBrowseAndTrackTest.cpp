// The whole program on an X server of its own, as a person uses it: the Playback grid with six
// rows of files, scrolled with wheel notches from the start to the first row and down to the
// last, every row shown whole; and object tracking started from the Auto Move panel on a movie
// of a patch that turns round the camera, the view keeping the patch at its centre to the end.

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ProgramDriver.h"
#include "ProgramSession.h"
#include "browser/MultiWindow.h"
#include "browser/MyImageBrowser.h"
#include "browser/MyImageGrid.h"
#include "camera/files/QFURL.h"
#include "fixtures/CameraClips.h"
#include "fixtures/FixturePictures.h"
#include "media/MyAVPlayer.h"
#include "platform/UserDefaults.h"
#include "viewer/CinemaEditDialog.h"
#include "viewer/ObjectTrackingController.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerWindow.h"

namespace shell {
namespace {

using program::click;
using program::pumpUntil;

program::ProgramPlace* place = nullptr;

bool makeWorkingFolder(const std::string& folder) {
    return platform::UserDefaults::standard()
        .set("CURRENT_DIR", platform::Value(QFURL::fileURL(folder).toString()))
        .ok();
}

// One wheel notch (towards the user when negative) where the pointer is, over the middle of the
// widget, as the window system delivers it: to the widget under the pointer, passed on to its
// parents while they ignore it.
void wheelNotch(QWidget* over, int notches) {
    QWidget* window = over->window();
    const QPoint at = over->mapTo(window, over->rect().center());
    QWidget* target = window->childAt(at);
    ASSERT_NE(target, nullptr);
    QTest::mouseMove(target, target->mapFrom(window, at));
    const QPoint local = target->mapFrom(window, at);
    QWheelEvent event(local, target->mapToGlobal(QPointF(local)), QPoint(),
                      QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}

class ShellBrowseAndTrack : public ::testing::Test {
protected:
    void TearDown() override {
        if (started_) {
            EXPECT_EQ(session.quit(), 0);
        }
        session.end();
    }
    void start() {
        ASSERT_TRUE(session.start()) << "the pages did not all load: " << session.d().loadView();
        started_ = true;
    }

    program::ProgramSession session;

private:
    bool started_ = false;
};

TEST_F(ShellBrowseAndTrack, EveryRowOfTheGridIsReachedWholeByTheWheel) {
    const std::string folder = place->folder("rows");
    fixtures::ClipRecipe still;
    still.width = 512;
    still.height = 256;
    still.cameraType = 3;
    still.vrMode = 2;
    constexpr int kFiles = 26;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "R%07d.JPG", 10001 + i);
        ASSERT_TRUE(fixtures::writeCameraStill(folder + "/" + name, still).ok()) << name;
    }
    ASSERT_TRUE(makeWorkingFolder(folder));
    ASSERT_NO_FATAL_FAILURE(start());
    MyImageBrowser* browser = session.browser()->view_multi;
    MyImageGrid& grid = *browser->view_grid();
    ASSERT_TRUE(pumpUntil([&] { return grid.numberOfFiles() == kFiles; }))
        << grid.numberOfFiles() << " files listed";
    QScrollBar* bar = browser->verticalScrollBar();
    const int pitch = static_cast<int>(grid.cellSize().height() + grid.borderWidth());
    const int shown = browser->viewport()->height();
    ASSERT_TRUE(pumpUntil([&] { return grid.height() > shown; })) << "nothing to scroll";
    // Read whole: the cell's frame lies inside the visible part of the grid.
    const auto whole = [&](const MyImageItem* cell) {
        const QRect r = cell->geometry();
        return r.top() >= bar->value() && r.bottom() < bar->value() + shown;
    };
    const auto lastRowWhole = [&] { return whole(grid.extractCells().back()); };
    const auto firstRowWhole = [&] { return whole(grid.extractCells().front()); };
    const auto atRow = [&] { return bar->value() % pitch == 0; };
    EXPECT_TRUE(pumpUntil([&] { return atRow() && firstRowWhole(); }, 5000))
        << "at the start the view stands at " << bar->value() << " (rows of " << pitch << ")";

    // Down notch by notch: each ends a row further down, at a row's top, until the last row
    // shows whole; then up again to the first, never jumping back to the top on the way.
    const uint64_t rows = grid.numberOfRows();
    ASSERT_GE(rows, 5u);
    for (uint64_t notch = 0; notch <= rows && !lastRowWhole(); ++notch) {
        const int from = bar->value();
        wheelNotch(browser->viewport(), -1);
        ASSERT_TRUE(pumpUntil([&] { return bar->value() == from + pitch; }, 5000))
            << "a notch down from " << from << " ended at " << bar->value();
    }
    EXPECT_TRUE(lastRowWhole()) << "the last row was not reached: " << bar->value();
    for (uint64_t notch = 0; notch <= rows && bar->value() > 0; ++notch) {
        const int from = bar->value();
        wheelNotch(browser->viewport(), 1);
        ASSERT_TRUE(pumpUntil([&] { return bar->value() == from - pitch; }, 5000))
            << "a notch up from " << from << " ended at " << bar->value();
    }
    EXPECT_TRUE(firstRowWhole());
}

// The patch's middle column in a read-back of the view: the mean x of the pixels that differ
// from the background's grey; -1 when there are none.
double patchCentreX(const platform::PixelBufferRef& frame) {
    platform::PixelBuffer::ScopedLock lock(frame);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < frame->height(); y += 2) {
        const uint8_t* row = lock.row(y);
        for (int x = 0; x < frame->width(); ++x) {
            if (std::abs(int(row[4 * x + 1]) - 128) > 24) {
                sum += x;
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : -1.0;
}

TEST_F(ShellBrowseAndTrack, TrackingKeepsTheTurningPatchAtTheViewsCentreToTheEnd) {
    const std::string folder = place->folder("tracking");
    fixtures::ClipRecipe patch;  // a patch turning 1 degree per frame, as the demo's sample
    patch.width = 1440;
    patch.height = 720;
    patch.frames = 90;
    patch.picture = fixtures::Picture::MovingPatch;
    const std::string name = "R0010001.MP4";
    ASSERT_TRUE(fixtures::writeCameraMovie(folder + "/" + name, patch).ok());
    ASSERT_TRUE(makeWorkingFolder(folder));
    ASSERT_NO_FATAL_FAILURE(start());
    MyImageItem* cell = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (cell = session.cellNamed(name)) != nullptr; }));
    program::doubleClick(cell, [cell] { return cell->isFocus(); });
    ASSERT_TRUE(pumpUntil([&] { return session.inFront(session.d().viewerPage()); }));
    auto& viewer = *dynamic_cast<viewer::ViewerWindow*>(session.d().viewerPage()->view());
    viewer::StitchView& view = *viewer.view_output;
    ASSERT_TRUE(pumpUntil([&] { return view.shownFrameCount() > 0; }));

    click(viewer.btn_cinemaedit);
    viewer::CinemaEditDialog* dialog = viewer.cinemaEditDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog->panel()->isVisible(); }));
    ASSERT_TRUE(pumpUntil([&] { return dialog->btn_tt_add->isVisible(); }, 5000))
        << "no Target button in this projection";

    // The person turns the view to the patch first (angle Y 0 looks at the panorama's middle).
    ASSERT_TRUE(pumpUntil([&] { return viewer.getPlayer()->rate(0) == 0.0f; }, 5000))
        << "the movie plays";
    float angleX = 0;
    float angleY = 0;
    float zoom = 0;
    view.getViewAngleYZoom(&angleX, &angleY, &zoom);
    const double at = viewer.getPlayer()->getCurrentTime(0).seconds();
    const int frame = static_cast<int>(std::lround(at * 30.0));
    view.setViewAngleYZoom(0.0f, static_cast<float>(fixtures::movingPatchYawDeg(frame) - 180.0),
                           zoom);

    // Every picture the view shows while it tracks: how far the patch is from its centre.
    viewer::ObjectTrackingController& tracking =
        viewer::ObjectTrackingController::sharedObjectTrackingController();
    double worst = 0;
    int measured = 0;
    uint64_t seen = view.shownFrameCount();
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (tracking.statusObjectTrack() != viewer::ObjectTrackingController::kStatusTracking ||
            view.shownFrameCount() == seen) {
            return;
        }
        seen = view.shownFrameCount();
        if (const platform::PixelBufferRef frame = view.shownFrame()) {
            const double x = patchCentreX(frame);
            const double off = x < 0 ? frame->width() : std::abs(x - frame->width() / 2.0);
            worst = std::max(worst, off / frame->width());
            ++measured;
        }
    });
    probe.start();
    click(dialog->btn_tt_add);
    ASSERT_TRUE(pumpUntil([&] {
        return tracking.statusObjectTrack() == viewer::ObjectTrackingController::kStatusTracking;
    }));
    // The run ends by itself at the clip's end, or with the target lost (Resume shows).
    ASSERT_TRUE(pumpUntil(
        [&] {
            return tracking.statusObjectTrack() !=
                   viewer::ObjectTrackingController::kStatusTracking;
        },
        50000));
    probe.stop();
    const double duration = viewer.getPlayer()->getDuration(0);
    EXPECT_FALSE(dialog->btn_tt_resume->isVisible()) << "the target was lost";
    EXPECT_GE(tracking.endTime(), duration - 0.1) << "the run ended before the clip's end";
    EXPECT_GE(measured, 20) << "too few tracked pictures seen";
    EXPECT_LE(worst, 0.1) << "the patch strayed " << worst << " of the view's width from its "
                          << "centre, over " << measured << " pictures";
    click(dialog->btn_close);
    ASSERT_TRUE(pumpUntil([&] { return dialog->panel()->isHidden(); }));
}

}  // namespace
}  // namespace shell

int main(int argc, char** argv) {
    return shell::program::runInProgramPlace(argc, argv, shell::place);
}
