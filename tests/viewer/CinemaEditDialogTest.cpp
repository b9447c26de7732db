/*
 * Drives the cinema edit dialog through its button handlers, row clicks and close, and checks what
 * reaches the path table, the player, the renderer and the page that acts as its delegate. The
 * fixture wires one player, view, tracker, hook and page to an open dialog, and the page records
 * every call it gets. Much of the work runs later on the main queue, so a test pumps or settles
 * that queue before it looks at delayed results. Each test starts and ends with the queue settled,
 * because waiting steps would otherwise run into the next one.
 */
#include "viewer/CinemaEditDialog.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "CinemaPathSupport.h"
#include "CinemaTestSupport.h"
#include "kit/MainQueueQtExecutor.h"
#include "kit/SkinManifest.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "renderer/ocvr.h"
#include "viewer/CinemaEditController.h"
#include "viewer/ObjectTrackingController.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerSteps.h"

namespace viewer {
namespace {

using viewertest::pumpUntil;

// The viewer page's side: codes, tracking flags and a marker for every entry.
class PageSide : public QObject, public CinemaEditDialogDelegate {
public:
    void CinemaEditDialogOnBtnParam(CinemaEditDialog*, int code, int) override {
        codes.push_back(code);
    }
    // The widget handed back ends up as the slider of the table entry, which lets a test match
    // entry and marker.
    QWidget* CinemaEditDialog_AddPointTime(CinemaEditDialog*, double) override {
        markers.push_back(new QWidget(&slider));
        return markers.back();
    }
    QWidget* CinemaEditDialog_AddTrackTimeStartTimeEnd(CinemaEditDialog*, double start,
                                                       double end) override {
        spans.emplace_back(start, end);
        markers.push_back(new QWidget(&slider));
        return markers.back();
    }
    void CinemaEditDialog_TrackingTimeStartTimeEnd(CinemaEditDialog*, double start,
                                                   double end) override {
        ranges.emplace_back(start, end);
    }
    void CinemaEditDialog_TrackingTracking(CinemaEditDialog*, bool on) override {
        tracking.push_back(on);
    }

    // Parent of every marker, so those the dialog has not deleted go when the page does.
    QWidget slider;
    std::vector<int> codes;
    // A QPointer turns null when its widget is deleted, so a test can tell a deleted marker from
    // one that was merely forgotten.
    std::vector<QPointer<QWidget>> markers;
    std::vector<std::pair<double, double>> spans;
    std::vector<std::pair<double, double>> ranges;
    std::vector<bool> tracking;
};

class CinemaEditDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setMode(viewertest::record(1, 13, 102));
        hook.setPlayerView(player, &view);
        dialog.setPlayerViewRect(player, &view, QRect(600, 100, 400, 500));
        dialog.setDelegate(&page);
        ASSERT_TRUE(viewertest::settle()) << "an earlier test's steps still wait";
        dialog.showWindow();
        // After the dialog's own observer, so a counted report has reached the dialog too.
        openWatch = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerOpen, nullptr,
            [reports = openReports](const platform::Notification&) {
                // Only main-queue tasks raise the count, and the tests read it between pumps, so a
                // plain integer is enough although reports come from the player's queue.
                platform::MainQueue::async([reports] { ++*reports; });
            });
    }
    void TearDown() override {
        // The watch ends first, then the waiting steps run out while the dialog, view and player
        // still exist; the fixture's members are destroyed only after TearDown.
        openWatch.reset();
        EXPECT_TRUE(viewertest::settle());
    }
    void openClip(int frames = 30) {
        clip = cinematest::movie(folder, "clip.mp4", frames);
        ASSERT_FALSE(clip.empty());
        ASSERT_TRUE(player->openFileIndex(clip, 0));
        ASSERT_TRUE(pumpUntil([&] { return player->getStatus(0) == 1; }));
        // Status 1 alone does not mean the dialog has heard of the opening. Player and counter are
        // both new for each test, so the count can be held against the player's serial; a test
        // that went on too early could have its path cleared by the late report.
        const uint64_t serial = player->getOpenSerial(0);
        // The open report comes from the player's queue a little later.
        ASSERT_TRUE(pumpUntil([&] { return *openReports >= serial; }));
    }
    // Reads the zoom from the renderer's own record and not from the view, so a test sees what was
    // really applied. The record starts zeroed; a return of 0 from the call counts as failure.
    float rendererZoom() {
        ocvr_parameter_all_t record{};
        EXPECT_NE(ocvr_get_param_all(view.renderer(), &record), 0);
        return record.zoom;
    }
    // Names come in the fixed order of the list below, whatever order the buttons were shown in,
    // so expected lists must keep it: stop stands before resume.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (kit::MyButton* b :
             {dialog.btn_am_add.data(), dialog.btn_tt_add.data(), dialog.btn_tt_pause.data(),
              dialog.btn_tt_stop.data(), dialog.btn_tt_resume.data()}) {
            // isHidden looks at the button's own state; isVisible would also be false for each
            // button whenever the panel itself is not on screen.
            if (!b->isHidden()) {
                names.push_back(b->objectName().toStdString());
            }
        }
        return names;
    }

    cinematest::TempFolder folder;
    std::string clip;
    // Shared with report tasks that may still be queued when the test ends.
    std::shared_ptr<uint64_t> openReports = std::make_shared<uint64_t>(0);
    platform::NotificationCenter::Token openWatch;
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    StitchView view{nullptr, QRect(0, 0, 320, 160)};
    ObjectTrackingController tracking;
    CinemaEditController hook{tracking};
    PageSide page;
    // Declared last and so destroyed first, while the hook, page, view and player it was given are
    // still there.
    CinemaEditDialog dialog{hook};
};

TEST_F(CinemaEditDialogTest, ControlsShownByStateAndProjection) {
    // Tags 13 and 15 offer both add buttons, tag 5 only the key point one.
    const struct {
        int tag;
        std::vector<std::string> editing;
    } kCases[] = {
        {13, {"btn_am_add", "btn_tt_add"}},
        {15, {"btn_am_add", "btn_tt_add"}},
        {5, {"btn_am_add"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        dialog.setUnfoldMode(c.tag);
        EXPECT_EQ(dialog.state(), CinemaEditDialog::State::Editing);
        EXPECT_EQ(shown(), c.editing);
        dialog.onBtnTtAdd();
        EXPECT_EQ(dialog.state(), CinemaEditDialog::State::Tracking);
        EXPECT_EQ(shown(), (std::vector<std::string>{"btn_tt_pause", "btn_tt_stop"}));
        // The tag is picked from the other group, so that obeying it would call for a different
        // set of editing buttons.
        dialog.setUnfoldMode(c.tag == 5 ? 13 : 5);  // no effect while tracking controls show
        EXPECT_EQ(shown(), (std::vector<std::string>{"btn_tt_pause", "btn_tt_stop"}));
        dialog.onBtnTtPause();
        EXPECT_EQ(dialog.state(), CinemaEditDialog::State::Held);
        EXPECT_EQ(shown(), (std::vector<std::string>{"btn_tt_stop", "btn_tt_resume"}));
        dialog.onBtnTtResume();
        EXPECT_EQ(shown(), (std::vector<std::string>{"btn_tt_pause", "btn_tt_stop"}));
        dialog.onBtnTtStop();
        // After a stop the target shows whatever the projection, until the next tag.
        EXPECT_EQ(shown(), (std::vector<std::string>{"btn_am_add", "btn_tt_add"}));
    }
    // Each round of add, pause, resume and stop yields the codes 2, 1, 1, and three cases make
    // nine.
    EXPECT_EQ(page.codes, (std::vector<int>{2, 1, 1, 2, 1, 1, 2, 1, 1}));
    // A round gives one true and one false, although it also pauses and resumes in between.
    EXPECT_EQ(page.tracking, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(CinemaEditDialogTest, TrackingStartsWideInTheLittlePlanetAndAtTheDefaultZoomElsewhere) {
    view.setZoomAngle(3.0f);
    // The default is measured by resetting from another zoom, so the test carries no number that
    // would have to follow the renderer's.
    view.resetZoom();
    const float defaultZoom = rendererZoom();
    // Moves 7 away from the default; without this the next check would pass even if starting a run
    // left the zoom alone.
    view.setZoomAngle(defaultZoom + 7.0f);
    dialog.setUnfoldMode(13);
    dialog.onBtnTtAdd();
    EXPECT_FLOAT_EQ(rendererZoom(), defaultZoom);
    // The run must stop before the next tag is set, because a tag has no effect while the tracking
    // controls show.
    dialog.onBtnTtStop();
    dialog.setUnfoldMode(15);
    dialog.onBtnTtAdd();
    EXPECT_FLOAT_EQ(rendererZoom(), CinemaEditDialog::kWideZoom);
    dialog.onBtnTtStop();
}

TEST_F(CinemaEditDialogTest, ARowClickSeeksOnlyWhilePaused) {
    openClip(60);
    cinematest::addPoint(*dialog.table(), 1.0, 0.0f);
    cinematest::addPoint(*dialog.table(), 1.5, 0.0f);
    const auto click = [&](int row) {
        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the table widget.
        const QRect cell = dialog.tbl_filelist->visualRect(dialog.table()->index(row, 2));
        QTest::mouseClick(dialog.tbl_filelist->viewport(), Qt::LeftButton, Qt::NoModifier,
                          cell.center());
    };
    click(0);
    EXPECT_NEAR(player->getCurrentTime(0).seconds(), 1.0, 0.04);
    // Row 1 lies at 1.5 s and playback goes on from about 1.0 s, so a time below 1.45 after the
    // click shows that no seek took place.
    player->setRateRate(0, 1.0f);
    click(1);
    player->setRateRate(0, 0.0f);
    EXPECT_LT(player->getCurrentTime(0).seconds(), 1.45);
    dialog.onBtnTtAdd();  // tracking controls show: no seek either
    dialog.onBtnTtPause();
    click(1);
    EXPECT_LT(player->getCurrentTime(0).seconds(), 1.45);
    dialog.onBtnTtStop();  // the run's start sample became a span
    // The span added by the stop would shift the rows, so the path is emptied and rebuilt to make
    // row 1 the 1.5 s point again.
    dialog.onBtnClear();
    cinematest::addPoint(*dialog.table(), 1.0, 0.0f);
    cinematest::addPoint(*dialog.table(), 1.5, 0.0f);
    click(1);
    EXPECT_NEAR(player->getCurrentTime(0).seconds(), 1.5, 0.04);
}

TEST_F(CinemaEditDialogTest, AKeyPointTakesTheViewAtTheCurrentTime) {
    openClip(60);
    view.show();
    // Taken before the seek, because frames from the opening may already have been shown and must
    // not count as the one at 0.5 s.
    const uint64_t framesBefore = hook.framesShown();
    ASSERT_TRUE(player->seekToTime(0.5));
    // The frame first: its upload declares the input, which sets the view anew.
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() > framesBefore; }));
    // The view reports the angles it last drew with, so the new ones count only after another
    // paint. Pressing the button earlier would store the old angles.
    const uint64_t painted = view.shownFrameCount();
    view.setViewAngleYZoom(12.0f, 34.0f, rendererZoom());
    view.update();
    ASSERT_TRUE(pumpUntil([&] { return view.shownFrameCount() > painted; }));
    dialog.onBtnAmAdd();
    const auto list = dialog.table()->entries();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_NEAR((*list)[0].Time, 0.5, 0.04);
    EXPECT_NEAR((*list)[0].dataAutoMove->angleY, 34.0f, 0.01);
    EXPECT_NEAR((*list)[0].dataAutoMove->angleX, 12.0f, 0.01);
    ASSERT_EQ(page.markers.size(), 1u);
    // The entry holds the very widget the page made for it, not a copy or a second marker.
    EXPECT_EQ((*list)[0].slider.data(), page.markers[0].data());
}

TEST_F(CinemaEditDialogTest, ClosingWhileTrackingStoresTheSpan) {
    openClip(30);
    dialog.setUnfoldMode(13);
    dialog.onBtnTtAdd();
    // The index picture has nothing to follow at the centre: the run is lost at once, with its
    // start sample kept.
    ASSERT_TRUE(pumpUntil([&] { return tracking.framesReceived() >= 2; }));
    ASSERT_TRUE(tracking.samples() != nullptr);
    dialog.close();
    // Tracking and the open flag go off within close itself, while the panel is hidden only after
    // the queued steps have run.
    EXPECT_EQ(hook.statusCinemaEdit(), CinemaEditController::kStatusOff);
    EXPECT_FALSE(dialog.isOpen());
    ASSERT_TRUE(viewertest::settle());
    const auto list = dialog.table()->entries();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_FALSE((*list)[0].isPoint());
    ASSERT_EQ(page.spans.size(), 1u);
    // The page is told the same start as the table stores, so the marker and the entry cannot
    // drift apart.
    EXPECT_DOUBLE_EQ(page.spans[0].first, (*list)[0].Time);
    EXPECT_FALSE(page.tracking.back());
    EXPECT_TRUE(dialog.panel()->isHidden());
}

// Only an open dialog has something to settle: closing one never shown, or closed already,
// schedules nothing and tells the page nothing.
TEST_F(CinemaEditDialogTest, ClosingADialogThatIsNotOpenSchedulesNothing) {
    const auto& steps = ViewerSteps::shared();
    CinemaEditDialog never{hook};
    PageSide otherPage;
    never.setDelegate(&otherPage);
    never.close();
    // SetUp has already let older steps run out, so an idle queue here means this close added
    // none.
    EXPECT_TRUE(steps.idle());
    EXPECT_TRUE(otherPage.tracking.empty());

    ASSERT_TRUE(dialog.isOpen());
    dialog.close();
    EXPECT_FALSE(steps.idle()) << "the open panel goes after its wait";
    EXPECT_FALSE(dialog.panel()->isHidden());
    ASSERT_TRUE(viewertest::settle());
    EXPECT_TRUE(dialog.panel()->isHidden());
    // Copied after the real close, so the second close can be shown to add nothing to what the
    // page was told.
    const std::vector<bool> told = page.tracking;
    dialog.close();
    EXPECT_TRUE(steps.idle());
    EXPECT_EQ(page.tracking, told);
}

// The page settles its play panel when tracking goes off, as the viewer page does; the panel's
// own settle overlaps it, so a close waits once.
TEST_F(CinemaEditDialogTest, ClosingWaitsOnceWhenThePageSettlesItsPlayPanel) {
    // Stands in for the main queue's executor: it notes each real delay and passes every task on
    // to the Qt one, so the queue works as usual while being measured.
    struct Recorder : platform::MainQueue::Executor {
        kit::MainQueueQtExecutor qt;
        std::vector<std::chrono::milliseconds> delays;
        void post(platform::MainQueue::Task task, std::chrono::milliseconds delay) override {
            // Tasks without a delay are mere hops to the main thread and would blur the count of
            // waits.
            if (delay.count() > 0) {
                delays.push_back(delay);
            }
            qt.post(std::move(task), delay);
        }
        bool isMainThread() const override { return qt.isMainThread(); }
    };
    class SettlingPage : public PageSide {
    public:
        void CinemaEditDialog_TrackingTracking(CinemaEditDialog* d, bool on) override {
            PageSide::CinemaEditDialog_TrackingTracking(d, on);
            // Asks for the same wait as the dialog's own close, from inside the callback, which
            // makes the two overlap.
            ViewerSteps::of(d).wait(CinemaEditDialog::kCloseWait);
        }
    } settlingPage;
    dialog.setDelegate(&settlingPage);
    auto recorder = std::make_shared<Recorder>();
    // Installed only now, so nothing posted while the fixture was set up is counted.
    platform::MainQueue::setExecutor(recorder);
    dialog.close();
    // The result is kept and asserted only after the Qt executor is bound again; a failing ASSERT
    // returns at once and would leave the recorder in place for later tests.
    const bool settled = viewertest::settle();
    kit::MainQueueQtExecutor::bind();
    ASSERT_TRUE(settled);
    EXPECT_TRUE(dialog.panel()->isHidden());
    EXPECT_EQ(settlingPage.tracking, std::vector<bool>{false});
    // Two requests for kCloseWait must end in a single delayed post; waits run one after the other
    // would leave two entries here.
    EXPECT_EQ(recorder->delays, std::vector<std::chrono::milliseconds>{CinemaEditDialog::kCloseWait});
}

TEST_F(CinemaEditDialogTest, AnotherOpeningClearsThePathAndItsMarkers) {
    openClip();
    // The marker is made by calling the page directly, so the entry has a widget whose deletion
    // can be seen at the end.
    cinematest::addPoint(*dialog.table(), 0.5, 0.0f, 0.0f, 1.0f,
                         page.CinemaEditDialog_AddPointTime(&dialog, 0.5));
    // Showing the dialog again for the same opening keeps it.
    dialog.setPlayerViewRect(player, &view, QRect(600, 100, 400, 500));
    dialog.showWindow();
    EXPECT_EQ(dialog.table()->count(), 1u);
    // The same file opened again is another opening.
    const uint64_t before = *openReports;
    ASSERT_TRUE(player->openFileIndex(clip, 0));
    // Waits for a further report and not for status 1, which the first opening had already
    // reached.
    ASSERT_TRUE(pumpUntil([&] { return *openReports > before; }));
    EXPECT_EQ(dialog.table()->count(), 0u);
    // Clearing the path must delete the marker widget as well, or it would stay on the page's
    // slider.
    EXPECT_TRUE(page.markers[0].isNull());
}

TEST_F(CinemaEditDialogTest, ClearTitleShrinksPastTwelveCharacters) {
    // The titles have 5, 12 and 13 characters: twelve still gets size 12, and the thirteenth
    // brings it down to 10.
    const struct {
        const char* title;
        double size;
    } kCases[] = {{"Clear", 12.0}, {"Clear twelve", 12.0}, {"Clear thirty3", 10.0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(CinemaEditDialog::clearTitleSize(c.title), c.size);
    }
    EXPECT_EQ(dialog.btn_clear->_fsize, 12.0);
    EXPECT_EQ(dialog.btn_clear->_btnstr, "Clear");
}

TEST_F(CinemaEditDialogTest, PanelStandsLeftOfItsOwnerAndSwallowsKeys) {
    EXPECT_EQ(dialog.panel()->size(), QSize(238, 320));
    // QRect::right() is left + width - 1, hence the + 1: the panel covers x 362 to 599 and touches
    // the owner's left edge at 600.
    EXPECT_EQ(dialog.panel()->frameGeometry().right() + 1, 600);
    CinemaEditDialog near{hook};
    // Left of this owner the panel would start at 100 - 238 = -138, so it is held at 0. Its bottom
    // still follows the owner's, 100 + 500 - 1 = 599.
    near.setPlayerViewRect(player, &view, QRect(100, 100, 400, 500));
    near.showWindow();
    EXPECT_EQ(near.panel()->frameGeometry().x(), 0);
    EXPECT_EQ(near.panel()->frameGeometry().bottom(), 599);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(near.btn_clear, &key));  // swallowed
    near.dialogClose();
}

TEST_F(CinemaEditDialogTest, EveryImageOfItsTableIsInTheSkin) {
    QString error;
    const auto entries =
        kit::SkinManifest::read(QString(ZSS_RESOURCE_DIR) + "/images/skin-manifest.txt", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QSet<QString> names;
    for (const auto& entry : entries) {
        names.insert(entry.name);
    }
    // Builds the layout from the same table and row count as the dialog, so a row added there is
    // checked here without a change to the test.
    const auto layout =
        kit::MyLayout::createCount(tableDataCinemaEdit, CinemaEditDialog::kTableRows);
    for (int item = 0; item < layout->getItemCount(); ++item) {
        const QString name = layout->getImageNeme(item);
        // Rows without a picture have an empty name and are passed over.
        if (!name.isEmpty()) {
            EXPECT_TRUE(names.contains(name)) << "row " << item << ": " << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace viewer
