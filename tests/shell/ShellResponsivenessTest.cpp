// The whole program on an X server of its own, driven by real clicks and keys: the window never
// stops turning for a wait (a tab change, the viewer's back and next, the cinematic edit closing)
// and the viewer's 360 view takes the keys as soon as it shows, and again after a dialog closes.
// Nothing here is timed: the main loop's turns are counted while the viewer's settling steps
// wait.

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProgramDriver.h"
#include "ProgramSession.h"
#include "media/MyAVPlayer.h"
#include "viewer/CinemaEditDialog.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerSteps.h"
#include "viewer/ViewerWindow.h"
#include "viewer/ViewerWindowOSD.h"

namespace shell {
namespace {

using program::click;
using program::pumpUntil;

program::ProgramPlace* place = nullptr;

// Counts the main loop's turns (a zero-delay timer fires once a turn), the turns during which
// the viewer's steps held a wait, and how many separate waits there were.
class LoopProbe {
public:
    LoopProbe() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++turns;
            const bool waiting = !viewer::ViewerSteps::shared().idle();
            if (waiting) {
                ++turnsWaiting;
                waits += wasWaiting_ ? 0 : 1;
            }
            wasWaiting_ = waiting;
        });
        timer_.start();
    }
    void reset() {
        turns = 0;
        turnsWaiting = 0;
        waits = 0;
    }

    int turns = 0;
    int turnsWaiting = 0;
    int waits = 0;

private:
    bool wasWaiting_ = false;
    QTimer timer_;
};

class ShellResponsiveness : public ::testing::Test {
protected:
    // Two dual-lens movies in the working folder, which the browser shows at start.
    void SetUp() override {
        ASSERT_FALSE(
            place->workingFolderOfTwoMovies("responsive-" + std::to_string(++runs_)).empty());
        ASSERT_TRUE(session.start()) << "the pages did not all load: " << session.d().loadView();
        ASSERT_TRUE(session.listsTwoMovies()) << "the browser did not list the working folder";
    }
    void TearDown() override {
        EXPECT_EQ(session.quit(), 0);
        session.end();
        EXPECT_TRUE(viewer::ViewerSteps::shared().idle());
    }

    viewer::ViewerWindow& viewer() {
        return *dynamic_cast<viewer::ViewerWindow*>(session.d().viewerPage()->view());
    }

    // A double click on the movie's cell; answers once the viewer shows its picture.
    void openMovie(const std::string& name) {
        MyImageItem* cell = session.cellNamed(name);
        ASSERT_NE(cell, nullptr) << name;
        program::doubleClick(cell, [cell] { return cell->isFocus(); });
        ASSERT_TRUE(pumpUntil([&] { return session.inFront(session.d().viewerPage()); }));
        showsFrames();
    }
    void showsFrames() {
        viewer::StitchView& view = *viewer().view_output;
        const uint64_t shown = view.shownFrameCount();
        ASSERT_TRUE(pumpUntil([&] { return view.shownFrameCount() > shown; }))
            << "the view showed no picture";
    }

    float angleY() {
        float x = 0;
        float y = 0;
        viewer().view_output->getViewAngleY(&x, &y);
        return y;
    }

    // Left pressed on the window, wherever its keyboard focus is, and released once the view
    // has turned (or the time is up); answers whether it turned.
    bool leftTurnsTheView() {
        const float before = angleY();
        QWindow* window = session.d().window()->windowHandle();
        QTest::keyPress(window, Qt::Key_Left);
        const bool turned = pumpUntil([&] { return angleY() != before; }, 5000);
        QTest::keyRelease(window, Qt::Key_Left);
        return turned;
    }

    // The viewer's overlay shows while the pointer moves over the view.
    void pointAtTheView() {
        viewer::StitchView* view = viewer().view_output;
        QTest::mouseMove(view, view->rect().center());
        QTest::mouseMove(view, view->rect().center() + QPoint(4, 4));
        ASSERT_TRUE(pumpUntil([&] { return viewer().overlay()->isVisible(); }, 5000));
    }

    program::ProgramSession session;

private:
    static int runs_;
};
int ShellResponsiveness::runs_ = 0;

TEST_F(ShellResponsiveness, TheViewTurnsWithTheKeysAsSoonAsItShowsAndAfterADialogCloses) {
    openMovie(program::ProgramPlace::kFirstMovie);
    EXPECT_TRUE(leftTurnsTheView()) << "focus on "
                                    << (QApplication::focusWidget() != nullptr
                                            ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");

    // The cinematic edit's panel swallows every key while it has them; once it has closed, the
    // view has them again.
    click(viewer().btn_cinemaedit);
    viewer::CinemaEditDialog* dialog = viewer().cinemaEditDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog->panel()->isVisible(); }));
    click(dialog->btn_close);
    ASSERT_TRUE(pumpUntil([&] { return dialog->panel()->isHidden(); }));
    ASSERT_TRUE(pumpUntil([] { return viewer::ViewerSteps::shared().idle(); }));
    EXPECT_TRUE(leftTurnsTheView());
}

TEST_F(ShellResponsiveness, TabChangeBackAndNextWaitOnlyWhereAWaitIsLeftAndTheLoopTurnsMeanwhile) {
    LoopProbe probe;
    openMovie(program::ProgramPlace::kFirstMovie);

    // A tab change and back: the cinematic edit never opened, so nothing waits.
    probe.reset();
    session.clickTab(program::kTabStitchX);
    ASSERT_TRUE(pumpUntil([&] { return session.inFront(session.d().stitchPage()); }));
    pumpUntil([&] { return probe.turns >= 20; });
    EXPECT_EQ(probe.waits, 0) << "a tab change";
    session.clickTab(program::kTabPlaybackX);
    ASSERT_TRUE(pumpUntil([&] { return session.inFront(session.d().browserPage()); }));

    openMovie(program::ProgramPlace::kFirstMovie);
    probe.reset();
    click(viewer().btn_back);
    ASSERT_TRUE(pumpUntil([&] { return session.inFront(session.d().browserPage()); }));
    pumpUntil([&] { return probe.turns >= 20; });
    EXPECT_EQ(probe.waits, 0) << "the viewer's back";

    // Next file: the one wait left is the cleared view's, and the loop turns through it.
    openMovie(program::ProgramPlace::kFirstMovie);
    const uint64_t opening = viewer().getPlayer()->getOpenSerial(0);
    pointAtTheView();
    ASSERT_TRUE(pumpUntil([&] { return viewer().overlay()->btn_next->isEnabled(); }));
    probe.reset();
    click(viewer().overlay()->btn_next);
    ASSERT_TRUE(pumpUntil([&] {
        return viewer().getPlayer()->getOpenSerial(0) != opening &&
               viewer().getPlayer()->getFileURL(0).find(program::ProgramPlace::kSecondMovie) !=
                   std::string::npos;
    })) << viewer().getPlayer()->getFileURL(0);
    showsFrames();
    EXPECT_EQ(probe.waits, 1) << "next file";
    EXPECT_GE(probe.turnsWaiting, 1) << "the window stopped turning while it waited";
}

TEST_F(ShellResponsiveness, AnOpenCinematicEditClosesOnATabChangeWhileTheWindowTurns) {
    LoopProbe probe;
    openMovie(program::ProgramPlace::kFirstMovie);
    click(viewer().btn_cinemaedit);
    viewer::CinemaEditDialog* dialog = viewer().cinemaEditDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog->panel()->isVisible(); }));

    probe.reset();
    session.clickTab(program::kTabStitchX);
    // The page changes at once; the panel goes after its settling, the loop turning meanwhile.
    ASSERT_TRUE(pumpUntil([&] { return session.inFront(session.d().stitchPage()); }));
    ASSERT_TRUE(pumpUntil([&] { return dialog->panel()->isHidden(); }));
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_GE(probe.turnsWaiting, 3);
    ASSERT_TRUE(pumpUntil([] { return viewer::ViewerSteps::shared().idle(); }));
    EXPECT_FALSE(viewer().view_output->zoomLock());
}

}  // namespace
}  // namespace shell

int main(int argc, char** argv) {
    return shell::program::runInProgramPlace(argc, argv, shell::place);
}
