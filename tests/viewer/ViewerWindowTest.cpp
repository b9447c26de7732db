// The viewer page over a real player and renderer: its layout table against the skin, the file
// set-up for each shape of file, the playback warning, aspects, layout, direction groups and the
// readiness report. Files are opened the way the shell opens them.

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../output/OutputDialogTestSupport.h"
#include "../platform/media/MediaTestSupport.h"
#include "ManualViewTimers.h"
#include "OutputDialogScript.h"
#include "RecordingRenderer.h"
#include "SkinSizes.h"
#include "ViewerTestSupport.h"
#include "fixtures/CameraClips.h"
#include "kit/AppDelegateSeam.h"
#include "kit/BalloonLayout.h"
#include "kit/KitStrings.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "renderer/ocvr.h"
#include "viewer/CinemaEditDialog.h"
#include "viewer/StitchViewNotifications.h"
#include "viewer/ViewerWindow.h"
#include "viewer/ViewerWindowNotifications.h"
#include "viewer/ViewerWindowPlayerDelegate.h"

namespace {

using viewer::ViewerWindow;
using ScratchDir = platform::media::testing::ScratchDir;

TEST(ViewerWindowTables, EveryImageOfTheTableIsInTheSkinAtItsRowsSize) {
    const QHash<QString, QSize> sizes = viewertest::skinSizes();
    const auto layout =
        kit::MyLayout::createCount(viewer::tableDataViewer, ViewerWindow::kTableRows);
    // Pins the row count, so a row added to the table has to be considered here too.
    ASSERT_EQ(layout->getItemCount(), 15);
    for (int row = 0; row < layout->getItemCount(); ++row) {
        const QString name = layout->getImageNeme(row);
        if (name.isEmpty()) {
            continue;
        }
        SCOPED_TRACE("row " + std::to_string(row) + ": " + name.toStdString());
        // Stops at the first missing image, because the size lookup would then only return an
        // invalid size.
        ASSERT_TRUE(sizes.contains(name));
        EXPECT_EQ(sizes.value(name), layout->getFrameRect(row).size().toSize());
    }
    // The images the file set-up and the direction functions swap in by name, at the size of
    // the button they go on.
    for (const char* name :
         {"BT_VRUM_MagicPlanet.png", "BT_SGUM_Front43.png", "BT_SGUM_Front169.png",
          "BT_VRVD_LCD_UP.png", "BT_VRVD_LCD_Down.png", "BT_VRVD_4KLENS_UP.png",
          "BT_VRVD_4KLENS_Down.png", "BT_VRVD_Logo_UP.png", "BT_VRVD_Logo_Down.png",
          "BT_SGVD_Backward.png", "BT_SGVD_FrontFWD.png", "BT_SGVD_FrontBWD.png",
          "BT_SGVD_Logo_UP.png", "BT_SGVD_Logo_Down.png", "BT_EFFECT_Sepia.png",
          "BT_EFFECT_Custom.png", "BT_EFFECT_Underwater.png", "BT_EFFECT_Monochrome.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(sizes.contains(name));
        EXPECT_EQ(sizes.value(name), QSize(38, 38));
    }
}

// The index is the projection tag. The two layouts differ only at 10, 13, 14 and 15, where the
// full layout uses 3 instead of 1.
TEST(ViewerWindowTables, AspectsByProjectionInBothLayouts) {
    const int normal[16] = {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1};
    const int full[16] = {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 3, 0, 0, 3, 3, 3};
    for (int tag = 0; tag < 16; ++tag) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(viewer::defaultViewAspect[tag].normal, normal[tag]);
        EXPECT_EQ(viewer::defaultViewAspect[tag].full, full[tag]);
    }
}

// Files of every shape the set-up tells apart, written once for the suite.
struct FileSet {
    ScratchDir dir;
    std::map<std::string, std::string> paths;

    // Takes the recipe by value, so a caller can go on changing its own copy for the next file.
    // The path is kept under the short name that the tests pass to open.
    void add(const std::string& name, fixtures::ClipRecipe recipe, bool movie) {
        const std::string path = dir.file(name);
        const platform::Status status = movie ? fixtures::writeCameraMovie(path, recipe)
                                              : fixtures::writeCameraStill(path, recipe);
        EXPECT_TRUE(status.ok()) << name << ": " << status.message();
        paths[name] = path;
    }
};

fixtures::ClipRecipe recipe(int width, int height, int frames = 3) {
    fixtures::ClipRecipe r;
    r.width = width;
    r.height = height;
    r.frames = frames;
    // Encoder speed matters more than file size here, as the whole set is written before the first
    // test.
    r.preset = "ultrafast";
    return r;
}

// A camera lying on its front (level code 5).
constexpr std::array<double, 3> kLevelFrontUp{0.0, 0.0, 1.0};

// Puts a page with a real player into a window of 800 by 600 and opens files from a set shared by
// the suite. A test calls open, which returns only after the page has answered, and then looks at
// the page, its overlay, its view and the player.
class ViewerWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = new FileSet;
        fixtures::ClipRecipe square = recipe(1920, 1920);
        square.level = kLevelFrontUp;
        files_->add("square.jpg", square, false);

        // One recipe is altered step by step for the dual-lens files, so what is not set again
        // carries over: all of them keep the size, the mode and the level. The order of the lines
        // therefore matters.
        fixtures::ClipRecipe dual = recipe(3840, 1920);
        dual.vrMode = 2;
        dual.pose = true;
        dual.level = kLevelFrontUp;
        files_->add("dual.mp4", dual, true);
        dual.poseUnit = 2;
        files_->add("dual-hireso.mp4", dual, true);
        // Back to 1 after the high-resolution file, so the short file differs from the first one
        // only in its number of samples.
        dual.poseUnit = 1;
        dual.poseSamples = 2;  // one short of the frames
        files_->add("dual-short.mp4", dual, true);
        dual.cameraType = 3;
        dual.pose = false;
        // Takes back the short count from the file before; with pose off this file carries no
        // motion data.
        dual.poseSamples = -1;
        files_->add("dual-type3.mp4", dual, true);

        // The size of the dual-lens files but neither their mode nor motion data, so the set-up
        // has to tell the two apart by more than the picture's shape.
        fixtures::ClipRecipe panorama = recipe(3840, 1920);
        panorama.level = kLevelFrontUp;
        files_->add("panorama.mp4", panorama, true);

        files_->add("wide.jpg", recipe(1920, 1080), false);
        files_->add("narrow.jpg", recipe(1440, 1080), false);
        // 1620 to 1080 is 1.5, between 4:3 and 16:9; the set-up table below expects it to be
        // treated like the wide picture.
        files_->add("threehalves.jpg", recipe(1620, 1080), false);
        fixtures::ClipRecipe adjusted = recipe(1920, 1080);
        adjusted.imageAdjust = true;
        files_->add("adjusted.mp4", adjusted, true);

        // One frame is enough where only the size counts, and it keeps the large files quick to
        // write.
        files_->add("big.mp4", recipe(5760, 2880, 1), true);
        files_->add("big.jpg", recipe(5760, 2880), false);
        files_->add("uhd.mp4", recipe(4096, 2304, 1), true);
        files_->add("fourk.mp4", recipe(3840, 1920, 1), true);
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }

    void SetUp() override {
        // Steps left over from an earlier test would run in the middle of this one, so a leftover
        // stops the test at once.
        ASSERT_TRUE(viewertest::settle()) << "an earlier test's steps still wait";
        player = std::make_shared<media::MyAVPlayer>();
        window.resize(800, 600);
        // Virtual, so a derived fixture can supply a page built in another way; being called from
        // SetUp and not from a constructor, the override takes effect.
        page = makePage();
        // Loads the page, after which its buttons, view and overlay exist.
        page->view();
        page->getID();  // registration, before there is a player
        page->setPlayer(player);
    }
    void TearDown() override {
        delete page;  // before the player's threads go
        player->deallocPlayerModule(0);
    }

    virtual ViewerWindow* makePage() {
        return ViewerWindow::create(QRect(0, 0, 800, 600), &window);
    }

    // at throws for a name that was not written, so a misspelt file cannot pass as an empty path.
    static const std::string& file(const std::string& name) { return files_->paths.at(name); }

    // Runs what is queued on the main queue so far.
    static void drainMainQueue() {
        // The marker is queued behind everything already waiting, so once it has run, so has the
        // rest. Work which those blocks queue in turn lands behind the marker and is not waited
        // for.
        std::atomic<bool> done{false};
        platform::MainQueue::async([&] { done = true; });
        ASSERT_TRUE(viewertest::pumpUntil([&] { return done.load(); }));
    }

    // What the shell does when the browser opens a file: slot 0, the page's id, the open report.
    // Waits for the player's open report and for the page's answer to it.
    void open(const std::string& name) {
        const std::string& path = file(name);
        // The suffix decides between the movie and the still call of the player.
        const bool movie = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
        // Counted from the main queue, not in the observer itself, so that the wait ends after the
        // page's answer and not merely after the post.
        std::atomic<int> opened{0};
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerOpen, nullptr, [&](const platform::Notification&) {
                // Queued behind the page's own answer.
                platform::MainQueue::async([&] { ++opened; });
            });
        ASSERT_TRUE(movie ? player->openFileIndex(path, 0) : player->openImageIndex(path, 0))
            << name;
        EXPECT_EQ(page->getID(), QString("ViewerWindow"));
        page->notifyOpenFile();
        ASSERT_TRUE(viewertest::pumpUntil([&] { return opened.load() > 0; })) << name;
        // Runs what the page's answer has queued in its turn, so the tests see the finished
        // set-up.
        drainMainQueue();
    }

    static FileSet* files_;
    std::shared_ptr<media::MyAVPlayer> player;
    // Parent of the page, but the page is deleted by hand in TearDown, before this member goes.
    QWidget window;
    ViewerWindow* page = nullptr;
};
FileSet* ViewerWindowTest::files_ = nullptr;

// Opens the files one after another on the same page, because the rows with -1 depend on what the
// file before them left. The dual-lens files show the effect of levelling: with usable motion data
// the direction is 102, while the file with too few samples falls back on its level code 5, which
// gives 100.
TEST_F(ViewerWindowTest, FileSetUpByShape) {
    struct Case {
        const char* file;
        int kind;
        int unfold;
        int dir;  // -1: kept from the file before (front views: see below)
        bool lensEnabled;
        bool levelShown;
        bool hireso;
        bool rollingShutter;
    };
    const Case cases[] = {
        {"square.jpg", 0, 10, 107, false, false, false, false},
        {"dual.mp4", 2, 13, 102, true, true, false, true},
        {"dual-hireso.mp4", 2, 13, 102, true, true, true, true},
        {"dual-short.mp4", 2, 13, 100, true, false, false, false},
        {"panorama.mp4", 1, 13, 100, false, false, false, false},
        {"wide.jpg", 3, 2, -1, false, false, false, false},
        {"narrow.jpg", 4, 1, -1, false, false, false, false},
        {"threehalves.jpg", 3, 2, -1, false, false, false, false},
    };
    const QString levelText = kit::KitStrings::localized("STR_Horizontal_Alignment");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // For wide.jpg this is 100, left by the panorama: the view's record keeps the 100 while
        // the page itself moves to 108.
        const int dirBefore = page->dirMode;
        open(c.file);
        EXPECT_EQ(page->currentFile, c.kind);
        EXPECT_EQ(page->unfoldMode, c.unfold);
        const viewer::UnfoldData& shown = page->view_output->currentMode();
        EXPECT_EQ(shown.unfold, c.unfold);
        EXPECT_EQ(shown.fileMode, c.kind);
        if (c.dir < 0) {
            // The set-up keeps the direction; the open report's enabling re-derives the page's
            // own for the front views without a new record.
            EXPECT_EQ(shown.dir, dirBefore);
            EXPECT_EQ(page->dirMode, 108);
        } else {
            EXPECT_EQ(page->dirMode, c.dir);
            EXPECT_EQ(shown.dir, c.dir);
        }
        EXPECT_EQ(page->btn_lens->isEnabled(), c.lensEnabled);
        // The overlay's toolbar shows only in its enlarged mode; the page's wish is kept.
        EXPECT_EQ(page->overlay()->bHiddenLens, !c.lensEnabled);
        EXPECT_EQ(page->overlay()->btn_level->isHidden(), !c.levelShown);
        if (c.levelShown) {
            EXPECT_EQ(page->overlay()->btn_level->getBgState(), 1);
            EXPECT_EQ(page->overlay()->text_level->text(), c.hireso ? levelText + " +" : levelText);
        }
        const std::shared_ptr<media::MyGyroData> gyro = player->getGyroBuffer(0);
        // Files without motion data may have no buffer at all, which counts as no rolling-shutter
        // correction.
        EXPECT_EQ(gyro && gyro->enableRollingShutter(), c.rollingShutter);
    }
}

TEST_F(ViewerWindowTest, StabiliserFollowsUsableMotionData) {
    // The view has no getter for its stabiliser switch; the motion data's switch goes with it.
    open("dual.mp4");
    const std::shared_ptr<media::MyGyroData> gyro = player->getGyroBuffer(0);
    ASSERT_TRUE(gyro);
    // Three samples for three frames are enough; two, as in the short file further down, are not.
    EXPECT_TRUE(page->checkGyroData(gyro));
    EXPECT_TRUE(gyro->enable());
    open("dual-short.mp4");
    EXPECT_FALSE(page->checkGyroData(player->getGyroBuffer(0)));
    // Motion data that cannot be used still leaves the level code readable, and the set-up takes
    // the direction from it.
    EXPECT_EQ(player->getDirection(0), 5);
}

TEST_F(ViewerWindowTest, FrontSourcesHideTheOverlaysProjectionTools) {
    viewer::ViewerWindowOSD* osd = page->overlay();
    // Narrow first, then dual-lens: the second file has to bring back what the first one hid.
    open("narrow.jpg");
    EXPECT_TRUE(osd->bHiddenUnfold);
    EXPECT_TRUE(osd->bHiddenView);
    EXPECT_TRUE(osd->bHiddenControl);
    EXPECT_TRUE(osd->bHiddenReset);
    EXPECT_TRUE(page->btn_unfold->isHidden());
    EXPECT_TRUE(page->btn_cinemaedit->isHidden());
    open("dual.mp4");
    EXPECT_FALSE(page->btn_cinemaedit->isHidden());
    EXPECT_FALSE(page->btn_unfold->isHidden());
    EXPECT_FALSE(osd->bHiddenUnfold);
    EXPECT_FALSE(osd->bHiddenView);
    EXPECT_FALSE(osd->bHiddenControl);
    EXPECT_TRUE(page->btn_view->isEnabled());
    // A single-lens file keeps the reset tool but has no cinematic edit.
    open("square.jpg");
    EXPECT_TRUE(page->btn_cinemaedit->isHidden());
    EXPECT_FALSE(osd->bHiddenReset);
}

TEST_F(ViewerWindowTest, PlaybackWarningForLargeMoviesOnScreen) {
    window.show();
    // The warning depends on the page being on screen, so the test waits until it really is.
    ASSERT_TRUE(viewertest::pumpUntil([&] { return page->isVisible(); }));
    struct Case {
        const char* file;
        bool warns;
    };
    // 4096 by 2304 and 3840 by 1920 pass without a warning, 5760 by 2880 brings one, and a still
    // of that same size does not. The file that warns comes last.
    for (const Case& c : {Case{"uhd.mp4", false}, Case{"fourk.mp4", false}, Case{"big.jpg", false},
                          Case{"big.mp4", true}}) {
        SCOPED_TRACE(c.file);
        // Set up before the file opens, so it is ready to answer the box, and made anew for each
        // file, so the messages do not add up.
        outputtest::WarningAnswerer warnings;
        open(c.file);
        if (c.warns) {
            ASSERT_TRUE(viewertest::pumpUntil([&] { return !warnings.messages.empty(); }));
            EXPECT_EQ(warnings.messages.size(), 1u);
            EXPECT_NE(warnings.messages[0].find(
                          kit::KitStrings::localized("STR_Playback_Limitation").toStdString()),
                      std::string::npos);
        } else {
            // The page's answer to the open report has run (open waits for it).
            EXPECT_TRUE(warnings.messages.empty());
        }
    }
}

TEST_F(ViewerWindowTest, NoPlaybackWarningWhileThePageIsOffScreen) {
    outputtest::WarningAnswerer warnings;
    // The same movie that warns in the test above; only the window was not shown.
    open("big.mp4");
    EXPECT_TRUE(warnings.messages.empty());
}

TEST_F(ViewerWindowTest, AspectInTheFullLayoutAndWhileRecording) {
    open("dual.mp4");
    page->changeLayout(true);
    for (int tag : {10, 13, 14, 15}) {
        SCOPED_TRACE(tag);
        // The call returns the view's aspect and also sets the player's output aspect and still
        // size, which is why the player is read after each call. Recording turns 3 back into 1, as
        // in the normal layout.
        EXPECT_EQ(page->getViewAspectSettingsRec(tag, false), 3);
        EXPECT_EQ(player->getOutputAspect(), 0);
        EXPECT_EQ(player->getStillOutputSize(), 3);
        EXPECT_EQ(page->getViewAspectSettingsRec(tag, true), 1);
        EXPECT_EQ(player->getOutputAspect(), 169);
        EXPECT_EQ(player->getStillOutputSize(), 1);
    }
    // The movie stands on projection 13, whose full-layout aspect is 3; the calls in the loop
    // changed the player but not the view's record.
    EXPECT_EQ(page->view_output->currentMode().viewAspect, 3);
    // Starting a recording rebuilds the record at once, so the view has the output's aspect while
    // it is being exported.
    page->ViewerWindowOSDSetRecAspectOverride(page->overlay(), true, false);
    EXPECT_TRUE(page->bRec);
    EXPECT_EQ(page->view_output->currentMode().viewAspect, 1);
    EXPECT_EQ(player->getOutputAspect(), 169);
    page->ViewerWindowOSDSetRecAspectOverride(page->overlay(), false, false);
    page->changeLayout(false);
    // In the normal layout view aspect 1 gives 169, 2 gives 43 and 0 gives 21: tag 1 has aspect 2
    // and so 43, tags 11 and 12 have aspect 0 and so 21.
    const struct {
        int tag;
        int outputAspect;
    } normal[] = {{0, 169}, {1, 43}, {11, 21}, {12, 21}, {13, 169}};
    for (const auto& n : normal) {
        SCOPED_TRACE(n.tag);
        page->getViewAspectSettingsRec(n.tag, false);
        EXPECT_EQ(player->getOutputAspect(), n.outputAspect);
    }
}

TEST_F(ViewerWindowTest, ForcedPanoramaDuringAnExportAndBackAfterIt) {
    open("dual.mp4");
    // The last flag forces projection 12 for the time of the export, whatever the page was
    // showing.
    page->ViewerWindowOSDSetRecAspectOverride(page->overlay(), true, true);
    EXPECT_EQ(page->unfoldMode, 12);
    EXPECT_EQ(page->view_output->currentMode().unfold, 12);
    page->ViewerWindowOSDSetRecAspectOverride(page->overlay(), false, false);
    EXPECT_EQ(page->unfoldMode, 13);
    // A second end without a forced start must not restore anything: the projection kept for the
    // export is used once, so 14 stays.
    page->unfoldMode = 14;
    page->ViewerWindowOSDSetRecAspectOverride(page->overlay(), false, false);
    EXPECT_EQ(page->unfoldMode, 14);
}

TEST_F(ViewerWindowTest, RightHandGroupFollowsTheWidth) {
    open("dual.mp4");
    // The same distances from the right edge as in the overlay: 800 - 94, 800 - 144 and 800 - 167.
    EXPECT_EQ(page->btn_export->geometry().x(), 706);
    EXPECT_EQ(page->btn_del->geometry().x(), 656);
    EXPECT_EQ(page->img_separator->geometry().x(), 633);
    std::map<QWidget*, QRect> before;
    // Notes where the page's own children stand, so that the left-hand group can be compared after
    // the resize.
    for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        before[w] = w->geometry();
    }
    page->resize(1000, 600);
    // The resize alone is not relied on; changeLayout places the controls for the new width.
    page->changeLayout(false);
    EXPECT_EQ(page->btn_export->geometry().x(), 906);
    EXPECT_EQ(page->btn_del->geometry().x(), 856);
    EXPECT_EQ(page->img_separator->geometry().x(), 833);
    for (kit::MyButton* b :
         {page->btn_back.data(), page->btn_unfold.data(), page->btn_view.data(),
          page->btn_control.data(), page->btn_wb.data(), page->btn_effect.data(),
          page->btn_reset.data(), page->btn_lens.data(), page->btn_cinemaedit.data()}) {
        EXPECT_EQ(b->geometry(), before[b]) << b->toolTip().toStdString();
    }
    // The view letterboxes itself inside (5, 55, 990, 540); the overlay covers it.
    EXPECT_TRUE(QRect(5, 55, 990, 540).contains(page->view_output->geometry()));
    // The overlay is a child of the view, so its origin is 0, 0 and its size the view's, not the
    // page's.
    EXPECT_EQ(page->overlay()->geometry(), QRect(QPoint(0, 0), page->view_output->size()));
}

TEST_F(ViewerWindowTest, FullLayoutHidesTheToolbarAndFillsThePage) {
    open("dual.mp4");
    page->changeLayout(true);
    for (kit::MyButton* b : {page->btn_back.data(), page->btn_unfold.data(), page->btn_view.data(),
                             page->btn_control.data(), page->btn_reset.data(),
                             page->btn_lens.data(), page->btn_wb.data(), page->btn_effect.data(),
                             page->btn_del.data(), page->btn_export.data()}) {
        EXPECT_TRUE(b->isHidden()) << b->toolTip().toStdString();
    }
    EXPECT_TRUE(page->img_separator->isHidden());
    // In the full layout the view takes the whole page, without the margins that leave room for
    // the toolbar.
    EXPECT_EQ(page->view_output->geometry(), QRect(0, 0, 800, 600));
    EXPECT_FALSE(page->pt_mask->isVisible());
    page->changeLayout(false);
    // Leaving the full layout shows export again because a movie is open; the still opened next
    // has to hide it.
    EXPECT_FALSE(page->btn_export->isHidden());  // a movie
    open("square.jpg");
    EXPECT_TRUE(page->btn_export->isHidden());  // a still
}

TEST_F(ViewerWindowTest, DirectionsFollowTheProjectionGroups) {
    open("square.jpg");  // file code 5
    struct Case {
        int from;
        int to;
        int dirBefore;
        int dirAfter;
        bool viewEnabled;
    };
    // A change inside a group keeps the direction even if it came from elsewhere. A change to
    // another group derives it anew from the file's level code: with code 5, going from 4 to 9
    // gives 107. Projection 2 entered from another group gives 108 and switches the direction menu
    // off.
    const Case cases[] = {
        {13, 15, 102, 102, true},                            // same group: kept
        {4, 9, 106, 107, true},                              // another group: from the file's code
        {10, 2, 107, 108, false},                            // front views
        {0, 2, 104, 104, true},                              // same group: kept (the button too)
        {2, 5, 108, 106, true},   {12, 13, 103, 103, true},  // kind 0: 12 and 13 share a group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // The state is set by hand, so each row stands for itself and does not depend on the one
        // before.
        page->unfoldMode = c.from;
        page->dirMode = c.dirBefore;
        // Enabled before each change, so a disabled button afterwards is the doing of the change
        // itself.
        page->btn_view->setEnabled(true);
        page->updateViewModeByUnfold(c.to);
        EXPECT_EQ(page->dirMode, c.dirAfter);
        EXPECT_EQ(page->btn_view->isEnabled(), c.viewEnabled);
    }
    // The group depends on the kind of file as well: projection 12 is in group 4 for the
    // single-lens still and in group 3 for the panorama.
    EXPECT_EQ(page->groupUnfoldMode(12), 4);
    open("panorama.mp4");
    EXPECT_EQ(page->groupUnfoldMode(12), 3);
    // Valid projections run from 0 to 15; the values just outside belong to no group, and must not
    // be used to index a table.
    EXPECT_EQ(page->groupUnfoldMode(16), -1);
    EXPECT_EQ(page->groupUnfoldMode(-1), -1);
}

TEST_F(ViewerWindowTest, DirectionCodeTables) {
    open("panorama.mp4");
    // Pairs of level code and expected direction. Codes without an entry of their own, such as 3,
    // 0 and -1, fall back on 102.
    const std::pair<int, int> vr[] = {{4, 103}, {5, 100}, {6, 101}, {7, 105},
                                      {8, 104}, {3, 102}, {0, 102}, {-1, 102}};
    for (const auto& [code, dir] : vr) {
        page->initVRViewModeAlignment(code, false);
        EXPECT_EQ(page->dirMode, dir) << code;
        // With the second argument set the file's code no longer counts: the result is 102 for all
        // the codes tried.
        page->initVRViewModeAlignment(code, true);
        EXPECT_EQ(page->dirMode, 102) << code;
    }
    page->unfoldMode = 12;  // kind 1's own panorama: only code 4 turns it
    for (const auto& [code, dir] : {std::pair{4, 103}, {5, 102}, {8, 102}}) {
        page->initVRViewModeAlignment(code, false);
        EXPECT_EQ(page->dirMode, dir) << code;
    }
    // Another table for the single-lens projections, with 106 as the fallback: code 5 gives 107
    // here, but 100 in the table above.
    const std::pair<int, int> dome[] = {{3, 108}, {4, 109}, {5, 107}, {7, 111},
                                        {8, 110}, {6, 106}, {0, 106}};
    for (int unfold : {9, 10, 11}) {
        for (const auto& [code, dir] : dome) {
            page->initDomeViewModeUnfold(code, unfold);
            EXPECT_EQ(page->dirMode, dir) << unfold << " " << code;
        }
    }
    // Projection 3 is not one of 9, 10 and 11, so even code 5 gives the fallback 106.
    page->initDomeViewModeUnfold(5, 3);
    EXPECT_EQ(page->dirMode, 106);
}

TEST_F(ViewerWindowTest, LensTypeOfTheDualLensCameraAddsThePreset) {
    open("dual-type3.mp4");
    ASSERT_EQ(player->getCameraType(0), 3);
    for (int preset : {0, 1, 2, 3}) {
        player->setLensType(preset);
        // Setting the lens type changes only the player; the view's record has to be rebuilt to
        // carry it.
        page->makeUnfoldData();
        // Type 3 and presets 0 to 3 give 3, 4, 5 and 6; other camera types go into the record as
        // they are.
        EXPECT_EQ(page->view_output->currentMode().lensType, 3 + preset);
    }
    open("dual.mp4");
    EXPECT_EQ(page->view_output->currentMode().lensType, player->getCameraType(0));
}

TEST_F(ViewerWindowTest, OpeningTheSameFileAgainResetsProjectionAndDirection) {
    open("dual.mp4");
    // Values that the set-up would not choose for this file, so a reset by the second opening can
    // be told from one that was skipped.
    page->unfoldMode = 15;
    page->dirMode = 105;
    page->makeUnfoldData();
    ASSERT_EQ(page->view_output->currentMode().unfold, 15);
    open("dual.mp4");
    EXPECT_EQ(page->unfoldMode, 13);
    EXPECT_EQ(page->dirMode, 102);
    EXPECT_EQ(page->view_output->currentMode().unfold, 13);
}

TEST_F(ViewerWindowTest, CameraImageAdjustmentHidesColourAndEffect) {
    // The page's choice is made before a file is open and is handed to the player with the set-up.
    page->wbMode = viewer::StitchView::kColorSepia;
    open("wide.jpg");
    EXPECT_FALSE(page->btn_wb->isHidden());
    EXPECT_FALSE(page->btn_effect->isHidden());
    EXPECT_EQ(player->getWBSetting(), viewer::StitchView::kColorSepia);
    open("adjusted.mp4");
    ASSERT_NE(player->getImageAdjust(0), 0);
    EXPECT_TRUE(page->btn_wb->isHidden());
    EXPECT_TRUE(page->btn_effect->isHidden());
    EXPECT_TRUE(page->overlay()->btn_wb->isHidden());
    EXPECT_TRUE(page->overlay()->btn_effect->isHidden());
    // The player gets the custom setting for this file only, while the page remembers sepia, so a
    // file without the adjustment can have it back.
    EXPECT_EQ(player->getWBSetting(), viewer::StitchView::kColorCustom);
    EXPECT_EQ(page->wbMode, viewer::StitchView::kColorSepia);  // kept for the next file
    open("wide.jpg");
    EXPECT_FALSE(page->btn_wb->isHidden());
}

TEST_F(ViewerWindowTest, ExportButtonOnlyWhileStopped) {
    open("dual.mp4");
    EXPECT_TRUE(page->btn_export->isEnabled());
    // The rate is changed behind the page's back, so updateBtnStatus has to read it from the
    // player.
    player->setRateRate(0, 1.0f);
    page->updateBtnStatus();
    EXPECT_FALSE(page->btn_export->isEnabled());
    player->setRateRate(0, 0.0f);
    page->updateBtnStatus();
    EXPECT_TRUE(page->btn_export->isEnabled());
}

TEST_F(ViewerWindowTest, PostsWithThePageAsObject) {
    // The observers fill this in; the names are kept in order of arrival, so one comparison checks
    // which posts came and in what order.
    struct Heard {
        std::vector<std::string> names;
        bool playerFull = false;
        bool viewGiven = false;
    } heard;
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<platform::NotificationCenter::Token> tokens;
    for (std::string_view name :
         {kit::MSG_MyBackFromSingle, kit::MSG_MyViewerDeleteCurrent, kit::MSG_MyViewerSelectNext,
          kit::MSG_MyViewerSelectPrev, kit::MSG_PlayerFull}) {
        // Registered for posts whose object is the page, so a post with another sender would be
        // missing from the list.
        tokens.push_back(center.addObserver(name, page, [&](const platform::Notification& n) {
            heard.names.emplace_back(n.name);
            if (n.name == kit::MSG_PlayerFull) {
                heard.playerFull = n.userInfo.get(kit::kKeyModePlayerFull).toBool();
            }
            // Only a post that carries a view reaches this check, which wants the view's
            // background widget and not the page.
            if (auto v = n.userInfo.get(kit::kKeyView).object<QPointer<QWidget>>()) {
                heard.viewGiven = v->data() == page->view_bg.data();
            }
        }));
    }
    open("dual.mp4");
    page->overlay()->onBtnNextFile();
    page->overlay()->onBtnPrevFile();
    // Each request goes once the cleared view has had its moment.
    ASSERT_TRUE(viewertest::settle());
    page->btn_del->click();
    page->ViewerWindowOSDSetPlayerFull(page->overlay(), true);
    page->btn_back->click();
    ASSERT_TRUE(viewertest::settle());
    // Written out as text and not through the constants, so a change of a constant's value shows
    // up here.
    const std::vector<std::string> expected = {"MyViewerSelectNext", "MyViewerSelectPrev",
                                               "MyViewerDeleteCurrent", "MSG_PlayerFull",
                                               "MyBackFromSingle"};
    EXPECT_EQ(heard.names, expected);
    EXPECT_TRUE(heard.playerFull);
    EXPECT_TRUE(heard.viewGiven);
    EXPECT_TRUE(page->bFullPlayer);
}

TEST_F(ViewerWindowTest, TabChangedFrameLaysThePageOutInTheGivenRectangle) {
    platform::Dictionary info;
    // The rectangle travels as an array of x, y, width and height. The page takes its size and
    // drops its origin: an x of 40 still leaves the page at 0, 0.
    info.set(viewer::kKeyViewRect, platform::Value(platform::Value::Array{
                                       platform::Value(40.0), platform::Value(0.0),
                                       platform::Value(1000.0), platform::Value(700.0)}));
    platform::NotificationCenter::defaultCenter().post(viewer::MSG_TabChangedFrame, nullptr, info);
    // The page answers on the main queue, so the geometry is read only after that has run.
    drainMainQueue();
    EXPECT_EQ(page->geometry(), QRect(0, 0, 1000, 700));
    EXPECT_EQ(page->btn_export->geometry().x(), 906);
}

TEST_F(ViewerWindowTest, PlayerDelegateForwardsOnlyWhileThePageLives) {
    // This second reference keeps the adapter alive after the page has gone, just as the player's
    // own reference does.
    const std::shared_ptr<media::MyAVPlayerDelegate> held = player->delegate();
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get(), page->playerDelegate().get());
    auto adapter = std::static_pointer_cast<viewer::ViewerWindowPlayerDelegate>(held);
    EXPECT_TRUE(adapter->attached());
    delete page;
    // TearDown deletes this pointer again, so it must not keep the old address.
    page = nullptr;
    EXPECT_FALSE(adapter->attached());
    // A late frame reaches nothing.
    adapter->myPlayerExecuteImageRecBuf2(*player, nullptr, nullptr);
    // Gives TearDown a page to delete, as after the other tests.
    page = ViewerWindow::create(QRect(0, 0, 800, 600), &window);
}

TEST(ViewerWindowReadiness, PageAndOverlayReportTheViewerBit) {
    struct Seam : kit::AppDelegateSeam {
        // A list and not a mask, because the number of reports matters here as well as their bits.
        std::vector<int> bits;
        void subviewDidLoad(int bit) override { bits.push_back(bit); }
    } seam;
    kit::AppDelegateSeam::Installation installed(&seam);
    QWidget window;
    auto* page = ViewerWindow::create(QRect(0, 0, 800, 600), &window);
    // Creating the page reports nothing yet; the overlay is made and both report only when the
    // view is loaded.
    EXPECT_TRUE(seam.bits.empty());
    page->view();
    // The page at both of its load steps, and its overlay at both of its own.
    EXPECT_EQ(seam.bits, (std::vector<int>{4, 4, 4, 4}));
    // Loading happens once: asking for the view again must not report again.
    page->view();
    EXPECT_EQ(seam.bits.size(), 4u);
    delete page;
}

}  // namespace

namespace {

// The toolbar over the same files: menus, choices, dialogs and the back and calibration rules.
class ViewerWindowToolbarTest : public ViewerWindowTest {};

TEST_F(ViewerWindowToolbarTest, MenusOpenCloseAndReplaceEachOther) {
    // The menu's visibility is checked below, so the page's window is put on screen first.
    window.show();
    open("dual.mp4");
    kit::BalloonWindow* balloon = page->balloon();
    page->btn_unfold->click();
    ASSERT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->getBalloonMode(), viewer::ViewerBalloonLists::kModeProjection);
    // The menu hangs from the bottom centre of the pressed button.
    const QRect b = page->btn_unfold->geometry();
    // QRect::bottom is the last row inside the button, so one more gives the first row beneath it,
    // where the menu's top has to be.
    const QPoint anchor = page->mapToGlobal(QPoint(b.center().x(), b.bottom() + 1));
    const QRect menu = balloon->panel()->geometry();
    EXPECT_EQ(menu.top(), anchor.y());
    EXPECT_TRUE(menu.left() <= anchor.x() && anchor.x() <= menu.right());
    // The same balloon window serves all menus, so it stays visible and only its mode changes.
    page->btn_view->click();  // replaces it
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->getBalloonMode(), viewer::ViewerBalloonLists::kModeDirection);
    page->btn_view->click();  // a second press closes it
    EXPECT_FALSE(balloon->isVisible());
    // While an export runs the projection menu stays shut.
    page->bRec = true;
    page->btn_unfold->click();
    EXPECT_FALSE(balloon->isVisible());
    page->bRec = false;
    open("wide.jpg");  // front views: the menu buttons only close
    page->btn_wb->click();
    ASSERT_TRUE(balloon->isVisible());
    // There is no projection list for a front view, so the press closes the colour menu and opens
    // nothing.
    page->onBtnUnfold();
    EXPECT_FALSE(balloon->isVisible());
}

// The unfold button twice closes its menu; path recording offers the reduced projection lists;
// the front views' kinds only close.
TEST_F(ViewerWindowToolbarTest, ProjectionMenuByKindAndPathRecording) {
    window.show();
    kit::BalloonWindow* balloon = page->balloon();
    // Counts the slots that show a button, going over all of them because unused slots are hidden
    // rather than removed.
    const auto shownItems = [&] {
        int n = 0;
        for (int i = 0; i < kit::BalloonLayout::kMaxSlots; ++i) {
            n += balloon->button(i)->isHidden() ? 0 : 1;
        }
        return n;
    };
    // Ten and three are the lengths of btnList_11Rec and btnList_21Rec.
    const struct {
        const char* file;
        int whileRecording;
    } kFiles[] = {{"square.jpg", 10}, {"dual.mp4", 3}};
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.file);
        open(f.file);
        page->btn_unfold->click();
        ASSERT_TRUE(balloon->isVisible());
        // The normal count is measured, not written down, so that the reduced menu can be shown to
        // be really shorter.
        const int normal = shownItems();
        page->btn_unfold->click();
        EXPECT_FALSE(balloon->isVisible());
        // Starts path recording as the overlay would; the menu is closed at this point, so the
        // next press opens the reduced list.
        page->ViewerWindowOSDSetProc(page->overlay(), true);
        page->btn_unfold->click();
        ASSERT_TRUE(balloon->isVisible());
        EXPECT_EQ(shownItems(), f.whileRecording);
        EXPECT_LT(f.whileRecording, normal);
        page->ViewerWindowOSDSetProc(page->overlay(), false);  // closes it
        EXPECT_FALSE(balloon->isVisible());
    }
    for (const char* front : {"wide.jpg", "narrow.jpg"}) {
        SCOPED_TRACE(front);
        open(front);
        // Opens the colour menu first, so that there is something for the unfold and view buttons
        // to close.
        page->btn_wb->click();
        ASSERT_TRUE(balloon->isVisible());
        page->btn_unfold->click();
        EXPECT_FALSE(balloon->isVisible());
        page->btn_view->click();
        EXPECT_FALSE(balloon->isVisible());
    }
}

TEST_F(ViewerWindowToolbarTest, ChoicesChangeTheViewRecord) {
    open("dual.mp4");
    // Projections, directions and colours share this one call and are told apart by their tag: up
    // to 15, from 100 and from 400.
    EXPECT_TRUE(page->clickedButtonInBalloon(15));  // same group: the direction stays
    EXPECT_EQ(page->unfoldMode, 15);
    EXPECT_EQ(page->view_output->currentMode().unfold, 15);
    EXPECT_EQ(page->dirMode, 102);
    EXPECT_TRUE(page->clickedButtonInBalloon(104));
    EXPECT_EQ(page->view_output->currentMode().dir, 104);
    EXPECT_TRUE(page->clickedButtonInBalloon(2));  // front views: 108, view button off
    EXPECT_EQ(page->dirMode, 108);
    // The direction menu has no use on a front view, which the page knows from the chosen
    // projection and not only from the file.
    EXPECT_FALSE(page->btn_view->isEnabled());
    EXPECT_EQ(page->view_output->currentMode().unfold, 2);

    // Custom opens the colour dialog and leaves the view; Sepia closes it.
    EXPECT_TRUE(page->clickedButtonInBalloon(viewer::StitchView::kColorCustom));
    // For custom only the dialog opens and the page notes the choice; sepia then has to close it
    // and pass its own setting to the player.
    EXPECT_NE(page->rgbDialog(), nullptr);
    EXPECT_EQ(page->wbMode, viewer::StitchView::kColorCustom);
    EXPECT_TRUE(page->clickedButtonInBalloon(viewer::StitchView::kColorSepia));
    EXPECT_EQ(page->rgbDialog(), nullptr);
    EXPECT_EQ(player->getWBSetting(), viewer::StitchView::kColorSepia);
    EXPECT_EQ(page->wbMode, viewer::StitchView::kColorSepia);
}

TEST_F(ViewerWindowToolbarTest, BackIsIgnoredWhileAPathIsRecorded) {
    open("dual.mp4");
    int backs = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kit::MSG_MyBackFromSingle, page, [&](const platform::Notification&) { ++backs; });
    page->onBtnEffect();
    page->onBtnControl();
    ASSERT_NE(page->effectDialog(), nullptr);
    ASSERT_NE(page->controlDialog(), nullptr);
    // Path recording starts and takes both dialogs away.
    page->ViewerWindowOSDSetProc(page->overlay(), true);
    EXPECT_EQ(page->effectDialog(), nullptr);  // path recording closes them
    // Opened again on purpose: it is still there after the ignored press, so back has returned
    // before closing anything.
    page->onBtnEffect();
    page->onBtnBack();
    EXPECT_EQ(backs, 0);
    EXPECT_NE(page->effectDialog(), nullptr);
    page->ViewerWindowOSDSetProc(page->overlay(), false);
    page->onBtnBack();
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(page->effectDialog(), nullptr);
    // Going back clears the view, so the browser does not return to an old picture.
    EXPECT_FALSE(page->view_output->has_image());
}

TEST_F(ViewerWindowToolbarTest, CalibrationTwiceRestoresTheToolbar) {
    open("square.jpg");
    page->onBtnControl();
    ASSERT_NE(page->controlDialog(), nullptr);
    // The same code starts and ends calibration, so the page has to keep track of which one it is.
    page->ControlDialogOnBtn(page->controlDialog(), kit::ControlDialog::kCodeCalibration);
    drainMainQueue();
    EXPECT_TRUE(page->bCalib);
    EXPECT_TRUE(page->overlay()->isHidden());
    // During calibration the page cannot be left through the toolbar; the second press frees it
    // again.
    EXPECT_FALSE(page->btn_back->isEnabled());
    page->ControlDialogOnBtn(page->controlDialog(), kit::ControlDialog::kCodeCalibration);
    drainMainQueue();
    EXPECT_FALSE(page->bCalib);
    EXPECT_FALSE(page->overlay()->isHidden());
    EXPECT_TRUE(page->btn_back->isEnabled());
    EXPECT_EQ(page->dirMode, 107);  // re-derived from the projection
    page->ControlDialogOnBtn(page->controlDialog(), kit::ControlDialog::kCodeClose);
    EXPECT_EQ(page->controlDialog(), nullptr);
}

TEST_F(ViewerWindowToolbarTest, NextFileClosesOnlyTheLensAndCinematicDialogs) {
    open("dual.mp4");
    int nexts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kit::MSG_MyViewerSelectNext, page, [&](const platform::Notification&) { ++nexts; });
    // Opens all the dialogs, so the test can tell which of them the next file closes and which it
    // leaves alone.
    page->onBtnEffect();
    page->onBtnControl();
    page->onBtnLens();
    page->onBtnCinemaEdit();
    ASSERT_TRUE(page->clickedButtonInBalloon(viewer::StitchView::kColorCustom));
    ASSERT_NE(page->lensCalibDialog(), nullptr);
    ASSERT_NE(page->rgbDialog(), nullptr);
    // The cinematic dialog object lives on when closed, so its panel is checked instead of the
    // pointer, which for the other dialogs becomes null.
    ASSERT_FALSE(page->cinemaEditDialog()->panel()->isHidden());
    page->ViewerWindowOSDSelectNextFile(page->overlay(), nullptr);
    // Nothing may be posted in the same call: the browser would open the next file while the
    // dialog and the old picture are still being cleared.
    EXPECT_EQ(nexts, 0) << "the request waits for the dialog's close and the cleared view";
    ASSERT_TRUE(viewertest::settle());
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(page->lensCalibDialog(), nullptr);
    EXPECT_TRUE(page->cinemaEditDialog()->panel()->isHidden());
    EXPECT_NE(page->effectDialog(), nullptr) << "next leaves the effect dialog open";
    EXPECT_NE(page->controlDialog(), nullptr);
    EXPECT_NE(page->rgbDialog(), nullptr);
}

TEST_F(ViewerWindowToolbarTest, PathRecordingLocksTheProjectionOnlyForItsOwnProjections) {
    const struct {
        int unfold;
        bool lockedWhileRecording;
    } kCases[] = {{11, true}, {12, true}, {5, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.unfold);
        // Opening the file again brings the projection back to 13, so each case starts alike.
        open("dual.mp4");
        ASSERT_TRUE(page->clickedButtonInBalloon(c.unfold));
        ASSERT_EQ(page->unfoldMode, c.unfold);
        page->ViewerWindowOSDSetProc(page->overlay(), true);
        EXPECT_EQ(page->btn_unfold->isEnabled(), !c.lockedWhileRecording);
        // Back is locked whatever the projection, in contrast to the unfold button, which stays
        // free on projection 5.
        EXPECT_FALSE(page->btn_back->isEnabled());
        page->ViewerWindowOSDSetProc(page->overlay(), false);
        EXPECT_TRUE(page->btn_unfold->isEnabled());
        EXPECT_TRUE(page->btn_back->isEnabled());
    }
}

TEST_F(ViewerWindowToolbarTest, PathRecordingOnThePanoramaResetsItsZoomAsRecordingStartsAndEnds) {
    const struct {
        int unfold;
        bool resets;
    } kCases[] = {{12, true}, {11, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.unfold);
        open("dual.mp4");
        ASSERT_TRUE(page->clickedButtonInBalloon(c.unfold));
        float x = 0;
        float y = 0;
        float defaultZoom = 0;
        // Reads the default zoom from the view itself after a reset, so no number has to be
        // assumed for it.
        page->view_output->resetZoom();
        page->view_output->getViewAngleYZoom(&x, &y, &defaultZoom);
        // Far enough from the default that a reset and a kept zoom cannot be mixed up.
        const float zoomed = defaultZoom + 20.0f;
        const auto zoom = [&] {
            float z = 0;
            page->view_output->getViewAngleYZoom(&x, &y, &z);
            return z;
        };

        page->view_output->setZoomAngle(zoomed);
        page->ViewerWindowOSDSetProc(page->overlay(), true);
        EXPECT_FLOAT_EQ(zoom(), c.resets ? defaultZoom : zoomed) << "as recording starts";
        // Zoomed again, because on projection 12 the start has just reset it and the end has to be
        // seen doing the same.
        page->view_output->setZoomAngle(zoomed);
        page->ViewerWindowOSDSetProc(page->overlay(), false);
        EXPECT_FLOAT_EQ(zoom(), c.resets ? defaultZoom : zoomed) << "as recording ends";
    }
}

TEST_F(ViewerWindowToolbarTest, FullScreenClosesTheFloatingDialogs) {
    window.show();
    open("dual.mp4");
    page->onBtnEffect();
    page->onBtnLens();
    page->onBtnControl();
    ASSERT_TRUE(page->clickedButtonInBalloon(viewer::StitchView::kColorCustom));
    page->onBtnCinemaEdit();
    ASSERT_NE(page->lensCalibDialog(), nullptr);
    ASSERT_NE(page->controlDialog(), nullptr);
    ASSERT_NE(page->rgbDialog(), nullptr);
    QWidget* cinema = page->cinemaEditDialog()->panel();
    ASSERT_TRUE(cinema->isVisible());
    // Checked beforehand, so the flag found after the switch is known to come from the full-screen
    // change.
    ASSERT_FALSE(cinema->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    page->setFullscreen(true);
    EXPECT_EQ(page->effectDialog(), nullptr);
    EXPECT_EQ(page->lensCalibDialog(), nullptr);
    EXPECT_EQ(page->controlDialog(), nullptr);
    EXPECT_EQ(page->rgbDialog(), nullptr);
    // The cinematic edit stays, above the full-screen window.
    EXPECT_TRUE(cinema->isVisible());
    EXPECT_TRUE(cinema->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Back from full screen: the balloon closes, the panels shown take the normal level.
    page->onBtnEffect();
    page->btn_unfold->click();
    ASSERT_TRUE(page->balloon()->isVisible());
    page->setFullscreen(false);
    EXPECT_FALSE(page->balloon()->isVisible());
    // Qt hides a window when its flags change, so the panel has to be shown again after its level
    // is set; hence visibility is checked together with the flag.
    EXPECT_TRUE(cinema->isVisible());
    EXPECT_FALSE(cinema->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_NE(page->effectDialog(), nullptr);
    EXPECT_TRUE(page->effectDialog()->panel()->isVisible());
}

TEST_F(ViewerWindowToolbarTest, TabChangeClosesEveryDialog) {
    window.show();
    open("dual.mp4");
    // Opens the dialogs, a menu and the cinematic edit together, so a single tab change has to
    // close them all.
    page->onBtnEffect();
    page->onBtnLens();
    page->onBtnControl();
    ASSERT_TRUE(page->clickedButtonInBalloon(viewer::StitchView::kColorCustom));
    page->onBtnCinemaEdit();
    page->btn_view->click();
    ASSERT_TRUE(page->balloon()->isVisible());
    platform::Dictionary info;
    info.set(kit::kKeyTAB, platform::Value(int64_t{0}));
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyChangedTAB, nullptr, info);
    drainMainQueue();
    // Some of the closing runs as queued steps after the page's answer, so both queues are emptied
    // before the checks.
    ASSERT_TRUE(viewertest::settle());
    EXPECT_FALSE(page->balloon()->isVisible());
    EXPECT_EQ(page->effectDialog(), nullptr);
    EXPECT_EQ(page->lensCalibDialog(), nullptr);
    EXPECT_EQ(page->controlDialog(), nullptr);
    EXPECT_EQ(page->rgbDialog(), nullptr);
    EXPECT_TRUE(page->cinemaEditDialog()->panel()->isHidden());
    // The target mark belongs to the cinematic edit and has to go with it.
    EXPECT_TRUE(page->overlay()->img_target->isHidden());
}

// Each step button of the control panel moves the view as the view's own step for its bit does;
// the centre button and the page's reset both bring back the projection's default view.
TEST_F(ViewerWindowToolbarTest, ControlPanelStepsTheViewByTheButtonsBits) {
    open("dual.mp4");
    page->onBtnControl();
    kit::ControlDialog* panel = page->controlDialog();
    ASSERT_NE(panel, nullptr);
    viewer::StitchView* view = page->view_output;
    // The renderer's view record: pan, tilt, zoom, roll and position.
    using Angles = std::array<float, 6>;
    // Read from the renderer and not from the view, so a step that the view notes but does not
    // pass on would be caught.
    const auto angles = [&] {
        ocvr_parameter_all_t r{};
        EXPECT_NE(ocvr_get_param_all(view->renderer(), &r), 0);
        return Angles{r.pan, r.tilt, r.zoom, r.roll, r.posx, r.posy};
    };
    // Centres first, so home is the projection's default view and not whatever the opening left.
    panel->onBtnCenter();
    const Angles home = angles();
    const struct {
        void (kit::ControlDialog::*press)();
        int bit;
    } kButtons[] = {{&kit::ControlDialog::onBtnUp, viewer::StitchView::kBitUp},
                    {&kit::ControlDialog::onBtnLeft, viewer::StitchView::kBitLeft},
                    {&kit::ControlDialog::onBtnRight, viewer::StitchView::kBitRight},
                    {&kit::ControlDialog::onBtnDown, viewer::StitchView::kBitDown},
                    {&kit::ControlDialog::onBtnPlus, viewer::StitchView::kBitZoomIn},
                    {&kit::ControlDialog::onBtnMinus, viewer::StitchView::kBitZoomOut}};
    for (const auto& b : kButtons) {
        SCOPED_TRACE(b.bit);
        (panel->*b.press)();
        const Angles pressed = angles();
        // Guards the comparison with setPTR: a button that did nothing would otherwise match a bit
        // that does nothing.
        EXPECT_NE(pressed, home);
        panel->onBtnCenter();
        EXPECT_EQ(angles(), home);
        // From the same starting point the view's own step has to land on exactly the same
        // numbers, so the floats are compared without a tolerance.
        view->setPTR(b.bit);
        EXPECT_EQ(pressed, angles());
        page->ViewerWindowOSDOnBtn(page->overlay(), viewer::kOSDCodeReset);
        EXPECT_EQ(angles(), home);
    }
    // The slider turns the view by itself.
    page->ControlDialogOnSlider(panel, 50);
    // The turning is driven by time while the event loop runs, so the test waits for the first
    // change instead of expecting it at once.
    EXPECT_TRUE(viewertest::pumpUntil([&] { return angles() != home; }));
    // Back to the middle stops the turning before the panel closes.
    page->ControlDialogOnSlider(panel, 0);
    panel->dialogClose();
    EXPECT_EQ(page->controlDialog(), nullptr);
}

// The page's answers with its view drawing through the logging renderer table: what the
// renderer and the view receive, not only the page's own fields.
class ViewerWindowAnswersTest : public ViewerWindowTest {
protected:
    ViewerWindow* makePage() override {
        // The constructor takes no rectangle, so the size is set separately; the timers are the
        // real ones and only the renderer's function table is replaced.
        auto* p = new ViewerWindow(&window, viewer::QtViewTimerSource::shared(), renderer().api());
        p->setGeometry(0, 0, 800, 600);
        return p;
    }
    // One recorder serves all the pages of these tests, so its log holds older calls as well; the
    // tests clear it before the action they judge.
    static viewertest::RecordingRenderer& renderer() {
        return viewertest::RecordingRenderer::shared();
    }
    // Whether the renderer received this stabiliser record since the last clear (the frame hook
    // may add its own per-frame records beside the page's).
    static bool rendererGot(const std::string& stabiliserRecord) {
        const std::vector<std::string> calls = renderer().callsOf({"set_stabilize_data"});
        return std::find(calls.begin(), calls.end(), stabiliserRecord) != calls.end();
    }
    // Writes the expected call with the recorder's own number formatting, so both lines can be
    // compared as text.
    static std::string stabiliserCall(const float quat[4], const float shift[3]) {
        std::string line = "set_stabilize_data";
        viewertest::detail::appendFloats(
            line, {quat[0], quat[1], quat[2], quat[3], shift[0], shift[1], shift[2]});
        return line;
    }
    // The view's stabiliser switch, as its export replay reads it with no recorded path.
    bool viewStabilises() const { return page->view_output->execRecParam({0, 30}); }
    // The view applies a colour-matching restart with its next frame: one frame takes up any
    // pending one, the next shows whether a new one was asked for since.
    void takeUpPendingColourMatching() {
        // A frame passed to the view is what takes up a waiting restart; the log is cleared
        // afterwards, so that this one is not counted later.
        page->view_output->SetPixelFrameTimeNo(frame_, {}, 0);
        renderer().clear();
    }
    bool colourMatchingRestartsWithTheNextFrame() {
        page->view_output->SetPixelFrameTimeNo(frame_, {}, 0);
        const std::vector<std::string> calls = renderer().callsOf({"reset_color_matching"});
        // Only a call with 1 counts as a restart; the view may make the same call with another
        // value.
        return std::find(calls.begin(), calls.end(), "reset_color_matching 1") != calls.end();
    }
    std::array<float, 2> rendererZoomAndPan() const {
        ocvr_parameter_all_t r{};
        EXPECT_NE(ocvr_get_param_all(page->view_output->renderer(), &r), 0);
        // Zoom comes first, so index 0 is the zoom.
        return {r.zoom, r.pan};
    }

    const platform::PixelBufferRef frame_ = viewertest::quadrantFrame(64, 64);
};

// Resetting the recorded path drops it, brings the panorama's zoom back and closes the control,
// effect and lens dialogs; playback's start and stop lock and free back, delete and export. Both
// restart the colour matching.
TEST_F(ViewerWindowAnswersTest, PathResetAndPlaybackAnswers) {
    open("dual.mp4");
    viewer::ViewerWindowOSD* osd = page->overlay();
    viewer::StitchView* view = page->view_output;
    // Projection 12, because only there does path recording bring the zoom back.
    ASSERT_TRUE(page->clickedButtonInBalloon(12));
    page->ViewerWindowOSDSetProc(osd, true);
    for (int i = 0; i < 4; ++i) {
        // Four frames at 30 a second, with rising times, give the path something to record.
        view->SetPixelFrameTimeNo(frame_, platform::media::MediaTime{i, 30}, 0);
    }
    page->ViewerWindowOSDSetProc(osd, false);
    // Without a recorded path the zero after the reset would prove nothing.
    ASSERT_GT(view->recordedPathLength(), 0u);
    view->resetZoom();
    const float defaultZoom = rendererZoomAndPan()[0];
    view->setZoomAngle(defaultZoom + 7.0f);
    page->onBtnEffect();
    page->onBtnControl();
    page->onBtnLens();
    // Opening the file and the dialogs may have asked for a restart already; it is used up here,
    // so the one found below belongs to the reset.
    takeUpPendingColourMatching();
    page->ViewerWindowOSDResetProc(osd, false);
    EXPECT_EQ(view->recordedPathLength(), 0u);
    EXPECT_FLOAT_EQ(rendererZoomAndPan()[0], defaultZoom);
    EXPECT_EQ(page->effectDialog(), nullptr);
    EXPECT_EQ(page->controlDialog(), nullptr);
    EXPECT_EQ(page->lensCalibDialog(), nullptr);
    EXPECT_TRUE(colourMatchingRestartsWithTheNextFrame());

    // Starting and stopping both have to restart the matching, so the pending one is used up
    // before each of them.
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        takeUpPendingColourMatching();
        page->ViewerWindowOSDSetPlaying(osd, playing);
        EXPECT_EQ(page->btn_back->isEnabled(), !playing);
        EXPECT_EQ(page->btn_del->isEnabled(), !playing);
        EXPECT_EQ(page->btn_export->isEnabled(), !playing);
        EXPECT_TRUE(colourMatchingRestartsWithTheNextFrame());
    }
}

// Export asks for the panorama sample dialog only for a movie on a dual-lens projection (tag
// above 11); otherwise the simple one. Cancel leaves the page as it was.
TEST_F(ViewerWindowAnswersTest, ExportAsksForTheSampleDialogOnlyForMoviesOnDualLensProjections) {
    const struct {
        const char* file;
        int unfold;  // -1: the file's own
        const char* dialog;
    } kCases[] = {{"dual.mp4", -1, "ExportOutputDialog"},
                  {"dual.mp4", 11, "SimpleOutputDialog"},
                  {"square.jpg", -1, "SimpleOutputDialog"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.unfold));
        open(c.file);
        if (c.unfold >= 0) {
            ASSERT_TRUE(page->clickedButtonInBalloon(c.unfold));
        }
        // Read after the choice, so that a cancelled export is compared with the projection it
        // started from.
        const int unfold = page->unfoldMode;
        // Has to exist before the click, since the dialog waits for an answer, which here is a
        // cancel.
        viewertest::DialogScript dialogs({viewertest::DialogScript::cancel()});
        page->btn_export->click();
        EXPECT_EQ(dialogs.shown, std::vector<std::string>{c.dialog});
        EXPECT_FALSE(page->bRec);
        // Asking about an export must not leave a forced projection or the recording flag behind
        // when it is cancelled.
        EXPECT_EQ(page->unfoldMode, unfold);
    }
}

// Custom colour opens its dialog (which sets the view's gains itself); Sepia then closes it and
// the view takes Sepia's preset, whatever gains the dialog held.
TEST_F(ViewerWindowAnswersTest, SepiaAfterCustomClosesTheDialogAndAppliesThePreset) {
    open("dual.mp4");
    ASSERT_TRUE(page->clickedButtonInBalloon(viewer::StitchView::kColorCustom));
    ASSERT_NE(page->rgbDialog(), nullptr);
    // Drops what the custom dialog has sent, so only sepia's own calls are left to compare.
    renderer().clear();
    ASSERT_TRUE(page->clickedButtonInBalloon(viewer::StitchView::kColorSepia));
    EXPECT_EQ(page->rgbDialog(), nullptr);
    const std::vector<std::string> applied = renderer().callsOf({"set_color", "set_saturation"});
    renderer().clear();
    // Makes the reference: sepia set directly with odd gains. If the calls match, the gains have
    // no influence on the preset.
    page->view_output->setColorRGB(viewer::StitchView::kColorSepia, 1.3f, 0.7f, 1.1f);
    EXPECT_EQ(applied, renderer().callsOf({"set_color", "set_saturation"}));
    // Two empty lists would be equal too, so at least one call is required.
    EXPECT_FALSE(applied.empty());
}

TEST_F(ViewerWindowAnswersTest, LevelCorrectionOnSingleLensProjectionsGivesTheIdentity) {
    // The quaternion is written with its scalar part first, so 1, 0, 0, 0 turns nothing.
    const float identityQuat[4] = {1, 0, 0, 0};
    const float noShift[3] = {0, 0, 0};
    const std::string identity = stabiliserCall(identityQuat, noShift);
    const struct {
        const char* file;
        int unfold;  // -1: the file's own
        bool on;
    } kCases[] = {{"square.jpg", -1, true},
                  {"square.jpg", -1, false},
                  {"dual.mp4", 5, false},
                  {"dual.mp4", 11, false},
                  {"dual.mp4", 0, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " projection " + std::to_string(c.unfold));
        open(c.file);
        if (c.unfold >= 0) {
            ASSERT_TRUE(page->clickedButtonInBalloon(c.unfold));
        }
        const std::shared_ptr<media::MyGyroData> gyro = player->getGyroBuffer(0);
        // Taken before the press: files without motion data count as switched off, before and
        // after.
        const bool motionBefore = gyro && gyro->enable();
        const bool stabilisedBefore = viewStabilises();
        const int dirBefore = page->dirMode;
        // A copy, not a reference, as the view's own record may be rewritten in between.
        const viewer::UnfoldData shownBefore = page->view_output->currentMode();
        renderer().clear();
        page->ViewerWindowOSDOnBtnLevelCorrection(page->overlay(), c.on);
        drainMainQueue();
        // On and off alike send the identity on a single-lens projection, even for a dual-lens
        // file whose motion data could level it.
        EXPECT_TRUE(rendererGot(identity));
        // Nothing else: motion data, the view's switch, direction and record stay as they were.
        EXPECT_EQ(gyro && gyro->enable(), motionBefore);
        EXPECT_EQ(viewStabilises(), stabilisedBefore);
        EXPECT_EQ(page->dirMode, dirBefore);
        EXPECT_EQ(page->view_output->currentMode().dir, shownBefore.dir);
        EXPECT_EQ(page->view_output->currentMode().unfold, shownBefore.unfold);
    }
}

TEST_F(ViewerWindowAnswersTest, LevelCorrectionOnTheDualLensPanoramaThroughTheCheckBox) {
    window.show();
    open("dual.mp4");  // lying on its front: the file's own direction is 100
    ASSERT_EQ(player->getDirection(0), 5);
    viewer::ViewerWindowOSD* osd = page->overlay();
    ASSERT_FALSE(osd->btn_level->isHidden());
    // The box starts ticked, so the first click has to switch the correction off.
    ASSERT_EQ(osd->btn_level->getBgState(), 1);
    const std::shared_ptr<media::MyGyroData> gyro = player->getGyroBuffer(0);
    ASSERT_TRUE(gyro);
    const struct {
        bool on;
        int dir;
    } kSteps[] = {{false, 100}, {true, 102}, {false, 100}};
    // Without correction the direction comes from level code 5, which is 100; with it the picture
    // is already level and 102 is right. The third step shows that switching can be repeated.
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.on ? "on" : "off");
        renderer().clear();
        // A real click on the widget, so the box's own toggling and its report to the page are
        // tested too.
        QTest::mouseClick(osd->btn_level, Qt::LeftButton);
        ASSERT_EQ(osd->btn_level->getBgState(), step.on ? 1 : 0);
        // The motion data switches at once; the rest waits on the main queue.
        EXPECT_EQ(gyro->enable(), step.on);
        // The steps alternate, so until the queue has run the view still has the opposite setting.
        EXPECT_EQ(viewStabilises(), !step.on);
        drainMainQueue();
        float quat[4] = {};
        float shift[3] = {};
        // Asks the player for the rotation it now gives and expects the renderer to have received
        // just that.
        player->getRotateQuaternionPosQuatShift(0, -1, quat, shift);
        EXPECT_TRUE(rendererGot(stabiliserCall(quat, shift)));
        EXPECT_EQ(viewStabilises(), step.on);
        EXPECT_EQ(page->dirMode, step.dir);
        EXPECT_EQ(page->view_output->currentMode().dir, step.dir);
        EXPECT_EQ(page->view_output->currentMode().unfold, 13);
    }
}

// The overlay's button codes reach the page's own actions; the slider's code restarts colour
// matching, the playback buttons' only refresh the fade.
TEST_F(ViewerWindowAnswersTest, OverlayCodesReachThePagesActions) {
    window.show();
    open("dual.mp4");
    std::vector<std::string> posts;
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<platform::NotificationCenter::Token> tokens;
    for (std::string_view name : {kit::MSG_MyBackFromSingle, kit::MSG_MyViewerDeleteCurrent}) {
        tokens.push_back(center.addObserver(
            name, page, [&](const platform::Notification& n) { posts.emplace_back(n.name); }));
    }
    const auto menu = [&] {
        // A closed balloon may still hold its last mode, so -1 is given for closed whatever the
        // mode says.
        return page->balloon()->isVisible() ? page->balloon()->getBalloonMode() : -1;
    };
    // The defaults describe a code that changes nothing, so each row of the table names only its
    // own effect and the rest is checked to be absent.
    struct Seen {
        int menu = -1;
        bool control = false;
        bool effect = false;
        bool lens = false;
        std::vector<std::string> posts{};
        bool colourMatchingRestarted = false;
    };
    // Stopped playback puts the view's colour matching in its movie mode (a still's restarts on
    // every frame).
    page->ViewerWindowOSDSetPlaying(page->overlay(), false);
    // Looking is not free of effects: it passes a frame to the view to see whether a restart was
    // waiting. The fields are filled in the order written, so that frame comes after the other
    // readings.
    const auto seen = [&] {
        return Seen{menu(),
                    page->controlDialog() != nullptr,
                    page->effectDialog() != nullptr,
                    page->lensCalibDialog() != nullptr,
                    posts,
                    colourMatchingRestartsWithTheNextFrame()};
    };
    using Lists = viewer::ViewerBalloonLists;
    // Going back stands last, as it clears the view that the other codes need.
    const struct {
        int code;
        Seen expected;
    } kCodes[] = {
        {viewer::kOSDCodeUnfold, {.menu = Lists::kModeProjection}},
        {viewer::kOSDCodeView, {.menu = Lists::kModeDirection}},
        {viewer::kOSDCodeControl, {.control = true}},
        {viewer::kOSDCodeWB, {.menu = Lists::kModeColour}},
        {viewer::kOSDCodeEffect, {.effect = true}},
        {viewer::kOSDCodeLens, {.lens = true}},
        {viewer::kOSDCodeDelete, {.posts = {"MyViewerDeleteCurrent"}}},
        {viewer::kOSDCodeSlider, {.colourMatchingRestarted = true}},
        {viewer::kOSDCodePlayerButton, {}},
        {viewer::kOSDCodeBackToBrowser, {.posts = {"MyBackFromSingle"}}},
    };

    for (const auto& c : kCodes) {
        SCOPED_TRACE(c.code);
        // Closes the menu and dialogs of the code before, so each code starts from a page with
        // nothing open.
        page->msgChangedTAB();
        drainMainQueue();
        // Closing may itself have asked for a restart, which must not be credited to the code
        // under test.
        takeUpPendingColourMatching();
        posts.clear();
        page->ViewerWindowOSDOnBtn(page->overlay(), c.code);
        const Seen got = seen();
        EXPECT_EQ(got.menu, c.expected.menu);
        EXPECT_EQ(got.control, c.expected.control);
        EXPECT_EQ(got.effect, c.expected.effect);
        EXPECT_EQ(got.lens, c.expected.lens);
        EXPECT_EQ(got.posts, c.expected.posts);
        EXPECT_EQ(got.colourMatchingRestarted, c.expected.colourMatchingRestarted);
    }
}

// A lens change from the dialog rebuilds the view's record only for the camera type whose record
// carries the lens preset.
TEST_F(ViewerWindowAnswersTest, LensChangeRebuildsTheRecordOnlyForCameraType3) {
    for (const auto& [name, rebuilt] : {std::pair{"dual-type3.mp4", true}, {"dual.mp4", false}}) {
        SCOPED_TRACE(name);
        open(name);
        ASSERT_EQ(page->view_output->currentMode().unfold, 13);
        // The page and its record now differ on purpose: the record shows 15 if it was rebuilt and
        // keeps 13 if not.
        page->unfoldMode = 15;  // the page's state moves on; only a rebuild shows it
        player->setLensType(2);
        page->LensCalibDialogChangePresetRadiusARadiusBStitchPos(nullptr, 2, 1.0, 1.0, 0.0);
        EXPECT_EQ(page->view_output->currentMode().unfold, rebuilt ? 15 : 13);
        if (rebuilt) {
            EXPECT_EQ(page->view_output->currentMode().lensType, 3 + 2);
        }
        // The player is shared by both files, so the preset goes back to 0 for the next one.
        player->setLensType(0);
    }
}

// A cinematic edit through the real page: the dialog's reports reach the overlay's slider,
// target mark and play panel and the view's zoom lock, in the order a session makes them.
TEST_F(ViewerWindowAnswersTest, CinematicEditReportsReachTheOverlayAndTheView) {
    window.show();
    open("dual.mp4");
    viewer::ViewerWindowOSD* osd = page->overlay();
    const auto targetShows = [&](const char* name) {
        // A bare view loads the same image in the same way, so the pixels can be compared without
        // knowing the name that the mark was given.
        kit::MyCustomView probe(nullptr);
        return osd->img_target->readImag().toImage() == probe.loadImage(name).toImage();
    };
    page->btn_cinemaedit->click();
    viewer::CinemaEditDialog* dialog = page->cinemaEditDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->panel()->isHidden());
    // The target mark appears with the dialog, before any tracking.
    EXPECT_FALSE(osd->img_target->isHidden());

    // A key point: its marker is the overlay's, on the position slider.
    dialog->onBtnAmAdd();
    const auto entries = dialog->table()->entries();
    ASSERT_EQ(entries->size(), 1u);
    QWidget* marker = (*entries)[0].slider.data();
    ASSERT_NE(marker, nullptr);
    // The marker is drawn on the overlay's slider, so it has to be a child of that slider and not
    // of the dialog.
    EXPECT_EQ(marker->parentWidget(), osd->slider_player.data());

    // Tracking: the zoom is locked and the play panel makes way; tracking starts once the
    // pause has settled.
    dialog->onBtnTtAdd();
    EXPECT_TRUE(page->view_output->zoomLock());
    EXPECT_TRUE(osd->panel_player->isHidden());
    // Tracking has not begun yet: the add button is still there, while the zoom lock and the
    // hidden play panel are already in force. After the queued steps the button is gone.
    EXPECT_FALSE(dialog->btn_am_add->isHidden());
    ASSERT_TRUE(viewertest::settle());
    EXPECT_TRUE(dialog->btn_am_add->isHidden());
    // The run's range so far shows on the slider.
    dialog->CinemaEditControllerStartEnd(nullptr, 0.02, 0.06);
    EXPECT_DOUBLE_EQ(osd->slider_player->trackingStart(), 0.02);
    EXPECT_DOUBLE_EQ(osd->slider_player->trackingEnd(), 0.06);
    ASSERT_NE(osd->slider_player->getTrackingItem(), nullptr);
    EXPECT_FALSE(osd->slider_player->getTrackingItem()->isHidden());
    // Held turns the mark red, running again green.
    dialog->onBtnTtPause();
    EXPECT_TRUE(targetShows("PT_OT_Target_Red.png"));
    dialog->onBtnTtResume();
    EXPECT_TRUE(targetShows("PT_OT_Target_Green.png"));
    // Stopping takes the range away, frees the zoom and brings the play panel back.
    dialog->onBtnTtStop();
    // The run ended green here; stopping must not leave the red of a pause behind.
    EXPECT_TRUE(targetShows("PT_OT_Target_Green.png"));
    EXPECT_DOUBLE_EQ(osd->slider_player->trackingStart(), 0.0);
    EXPECT_DOUBLE_EQ(osd->slider_player->trackingEnd(), 0.0);
    // The range item is kept and hidden, not deleted, so it can be asked again after the stop.
    EXPECT_TRUE(osd->slider_player->getTrackingItem()->isHidden());
    EXPECT_FALSE(page->view_output->zoomLock());
    EXPECT_FALSE(osd->panel_player->isHidden());
    ASSERT_TRUE(viewertest::settle());

    // Tracking again, then the dialog's close button: the page closes the edit.
    dialog->onBtnTtAdd();
    ASSERT_TRUE(page->view_output->zoomLock());
    // Closed in the middle of tracking: the close has to undo what the stop undid before, namely
    // the zoom lock and the hidden play panel.
    dialog->btn_close->click();
    ASSERT_TRUE(viewertest::settle());
    EXPECT_TRUE(dialog->panel()->isHidden());
    EXPECT_TRUE(osd->img_target->isHidden());
    EXPECT_FALSE(page->view_output->zoomLock());
    EXPECT_FALSE(osd->panel_player->isHidden());
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// The overlay's fade as the page applies it, on a clock the test moves.
TEST(ViewerWindowFade, FullLayoutFadesTheOverlayAndAPressBringsItBack) {
    viewertest::ManualViewTimers clock;
    QWidget window;
    // Built with the manual clock in place of the real timers, so the five seconds of hold take no
    // real time.
    auto* page = new ViewerWindow(&window, clock);
    page->setGeometry(0, 0, 800, 600);
    page->view();
    const auto effect = [&] {
        // Gives null if the overlay has no opacity effect; looked up anew on each call instead of
        // keeping a pointer.
        return qobject_cast<QGraphicsOpacityEffect*>(page->overlay()->graphicsEffect());
    };
    ASSERT_NE(effect(), nullptr);
    page->changeLayout(true);
    clock.advance(20ms);
    // Ten steps of 20 ms make a whole fade; with the step before it there is time enough from any
    // starting opacity.
    clock.advance(200ms);
    EXPECT_DOUBLE_EQ(effect()->opacity(), 1.0);
    clock.advance(viewer::ViewerOSDFade::kHold);
    clock.advance(220ms);
    EXPECT_TRUE(page->overlay()->isHidden());
    // A press in the view brings it back.
    platform::NotificationCenter::defaultCenter().post(viewer::MSG_MyMouseDown,
                                                       page->view_output.data());
    // One step from hidden: shown again at once, with the first tenth of the opacity.
    clock.advance(20ms);
    EXPECT_FALSE(page->overlay()->isHidden());
    EXPECT_NEAR(effect()->opacity(), 0.1, 1e-6);
    // While an export runs it stays.
    page->bRec = true;
    // Long enough for the rest of the fade-in, the whole hold and a fade-out, so the overlay would
    // be hidden by now if the export did not keep it.
    clock.advance(220ms + viewer::ViewerOSDFade::kHold + 220ms);
    EXPECT_FALSE(page->overlay()->isHidden());
    EXPECT_DOUBLE_EQ(effect()->opacity(), 1.0);
    page->bRec = false;
    // Leaving the full layout shows it at once.
    clock.advance(viewer::ViewerOSDFade::kHold + 220ms);
    page->changeLayout(false);
    EXPECT_FALSE(page->overlay()->isHidden());
    EXPECT_DOUBLE_EQ(effect()->opacity(), 1.0);
    // Deleted before the clock and the window, which are still in scope and which the page uses.
    delete page;
}

}  // namespace
