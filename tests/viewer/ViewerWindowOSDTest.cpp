// The viewer overlay: its layout for each size and mode, the button states, and the transport
// over a real player.
#include "viewer/ViewerWindowOSD.h"

#include <gtest/gtest.h>

#include <QHash>

#include <thread>

#include "ViewerOSDTestSupport.h"
#include "kit/AppDelegateSeam.h"
#include "kit/KitImages.h"
#include "kit/SkinManifest.h"
#include "viewer/ViewerOSDLayout.h"
#include "viewer/ViewerRecController.h"

namespace {

using viewer::ViewerOSDLayout;
using viewer::ViewerWindowOSD;
using viewertest::OSDBench;
using viewertest::pumpUntil;

// Qt's isHidden tells the widget's own show and hide state, whereas isVisible also needs its
// ancestors shown, so this works in a window that was never put on screen. A null widget counts as
// not shown.
bool shows(const QWidget* w) {
    return w != nullptr && !w->isHidden();
}

// Compares the pixels of the button's picture with the named image, since the button is asked for
// no name here.
bool showsImage(const kit::MyButton* b, const char* name) {
    return b->_imgWall.toImage() == kit::KitImages::load(name).toImage();
}

TEST(ViewerOSDLayout, FramesForEachSizeAndMode) {
    const struct {
        const char* name;
        double w, h;
        bool enlarged;
        // The slider is 584 wide and centred, (790 - 584) / 2 = 103, until the width falls below
        // 744; then it is W - 160 wide and starts at 80. Its top is H - 90: 387 for a height of
        // 477, 510 for 600.
        QRectF slider;
        // Both times follow the slider: the current time starts 80 to its left (103 - 80 = 23),
        // the duration 10 before its right end (103 + 584 - 10 = 677).
        double currentX, durationX;
        // The panel keeps to the middle at W / 2 - 239 and to the bottom at H - 47. The two file
        // buttons are centred vertically at (H - 50) / 2, with next at W - 46.
        QPointF panel, prev, next;
        // Fixed distances from the right edge, 94, 144 and 167: a width of 790 gives 696, 646 and
        // 623, a width of 1000 gives 906, 856 and 833.
        double exportX, deleteX, separatorX;
        // The file name sits at W - 654, or at W - 634 when enlarged, where it also drops from 5
        // to 75. The level check box keeps its x and drops from 5 to 55.
        QPointF fileName, level;
    } kCases[] = {
        {"base size",
         790,
         477,
         false,
         {103, 387, 584, 40},
         23,
         677,
         {156, 430},
         {10, 213.5},
         {744, 213.5},
         696,
         646,
         623,
         {136, 5},
         {19, 5}},
        {"wider and taller: right-anchored and bottom rows move",
         1000,
         600,
         false,
         {208, 510, 584, 40},
         128,
         782,
         {261, 553},
         {10, 275},
         {954, 275},
         906,
         856,
         833,
         {346, 5},
         {19, 5}},
        {"narrower than 744: slider W - 160",
         700,
         477,
         false,
         {80, 387, 540, 40},
         0,
         610,
         {111, 430},
         {10, 213.5},
         {654, 213.5},
         606,
         556,
         533,
         {46, 5},
         {19, 5}},
        {"enlarged",
         790,
         477,
         true,
         {103, 387, 584, 40},
         23,
         677,
         {156, 430},
         {10, 213.5},
         {744, 213.5},
         696,
         646,
         623,
         {156, 75},
         {19, 55}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const viewer::ViewerOSDFrames f = ViewerOSDLayout::frames(c.w, c.h, c.enlarged);
        EXPECT_EQ(f.slider, c.slider);
        EXPECT_EQ(f.currentTime.x(), c.currentX);
        EXPECT_EQ(f.durationTime.x(), c.durationX);
        EXPECT_EQ(f.playPanel.topLeft(), c.panel);
        EXPECT_EQ(f.prev.topLeft(), c.prev);
        EXPECT_EQ(f.next.topLeft(), c.next);
        EXPECT_EQ(f.exportButton.x(), c.exportX);
        EXPECT_EQ(f.deleteButton.x(), c.deleteX);
        EXPECT_EQ(f.separator.x(), c.separatorX);
        EXPECT_EQ(f.fileName.topLeft(), c.fileName);
        EXPECT_EQ(f.levelCheck.topLeft(), c.level);
        EXPECT_EQ(f.background, QRectF(0, 0, c.w, c.h));
        EXPECT_EQ(f.enlarge.x(), c.w - 25);
        // The target is 64 by 64 and centred, so the base size puts it at (363, 206.5); half
        // pixels are kept in the frames.
        EXPECT_EQ(f.target.topLeft(), QPointF((c.w - 64) / 2, (c.h - 64) / 2));
    }
}

TEST(ViewerOSDLayout, EveryImageOfTheTableIsInTheSkinAtItsRowsSize) {
    QString error;
    const auto entries =
        kit::SkinManifest::read(QString(ZSS_RESOURCE_DIR) + "/images/skin-manifest.txt", &error);
    // A manifest that could not be read would make the rows below fail for the wrong reason.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QHash<QString, QSize> sizes;
    for (const auto& entry : entries) {
        sizes.insert(entry.name, QSize(entry.width, entry.height));
    }
    const auto layout =
        kit::MyLayout::createCount(viewer::tableDataViewerOSD, ViewerOSDLayout::kTableRows);
    for (int row = 0; row < layout->getItemCount(); ++row) {
        const QString name = layout->getImageNeme(row);
        // Rows without an image, such as texts, have nothing to look up in the skin.
        if (name.isEmpty()) {
            continue;
        }
        SCOPED_TRACE("row " + std::to_string(row) + ": " + name.toStdString());
        // Stops at the first missing image, as its size could not be compared anyway.
        ASSERT_TRUE(sizes.contains(name));
        EXPECT_EQ(sizes.value(name), layout->getFrameRect(row).size().toSize());
    }
    // The images the overlay swaps in by name.
    for (const char* name : {"PT_OT_Target_Red.png", "PT_PLAY_SeekBarKnob.png", "PT_TRIM_Start.png",
                             "PT_TRIM_End.png"}) {
        EXPECT_TRUE(sizes.contains(name)) << name;
    }
}

class ViewerWindowOSDTest : public ::testing::Test {
protected:
    // The clip and the still are written once for the suite, since encoding them for each test
    // would be slow; the tests only read them. 60 frames in 2 s make 30 frames a second, on which
    // the frame steps below rely.
    static void SetUpTestSuite() {
        dir_ = new platform::media::testing::ScratchDir;
        movie_ = viewertest::writeClip(*dir_, "clip.mp4", 60);  // 2 s
        still_ = viewertest::writeStill(*dir_, "still.jpg");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static platform::media::testing::ScratchDir* dir_;
    static std::string movie_;
    static std::string still_;
};
platform::media::testing::ScratchDir* ViewerWindowOSDTest::dir_ = nullptr;
std::string ViewerWindowOSDTest::movie_;
std::string ViewerWindowOSDTest::still_;

TEST_F(ViewerWindowOSDTest, ReportsTheViewersReadinessBitWhenLoaded) {
    struct Seam : kit::AppDelegateSeam {
        int bits = 0;
        int reports = 0;
        // The bits are gathered with OR, so a report of any foreign bit would spoil the equality
        // below, while repeated reports of the right one do not.
        void subviewDidLoad(int bit) override {
            bits |= bit;
            ++reports;
        }
    } seam;
    // Has to be in place before the overlay is created, because the report already comes during
    // creation.
    kit::AppDelegateSeam::Installation installed(&seam);
    QWidget window;
    ViewerWindowOSD* osd = ViewerWindowOSD::create(&window);
    EXPECT_EQ(seam.bits, kit::kSubviewLoadedViewer);
    EXPECT_GE(seam.reports, 1);
    EXPECT_EQ(osd->getID(), "ViewerWindowOSD");
}

TEST_F(ViewerWindowOSDTest, ControlsFollowTheLayoutAndTheMode) {
    OSDBench bench;
    ASSERT_TRUE(bench.openMovie(movie_));
    ViewerWindowOSD& osd = *bench.osd;
    // The same numbers as the base size row of the layout test.
    EXPECT_EQ(osd.slider_player->geometry(), QRect(103, 387, 584, 40));
    EXPECT_EQ(osd.btn_export->geometry().x(), 696);
    EXPECT_FALSE(shows(osd.btn_export));  // only in enlarged mode
    EXPECT_TRUE(osd.text_filename->text().endsWith(" Name:clip.mp4"));
    // The page sets the overlay's frame, then asks for the layout.
    osd.setGeometry(0, 0, 1000, 600);
    osd.changeLayout();
    EXPECT_EQ(osd.btn_export->geometry().x(), 906);
    EXPECT_EQ(osd.panel_player->geometry().topLeft(), QPoint(261, 553));

    // Asked for before enlarging, to show that the wish outlasts the change of mode.
    osd.setEffectBtnHidden(true);
    // The button only reports the new mode; the controls move when changeLayout is called in
    // answer.
    osd.onBtnEnlarge();
    osd.changeLayout();  // the page's answer to the enlarge report
    ASSERT_EQ(bench.reports.full, std::vector<bool>{true});
    EXPECT_TRUE(showsImage(osd.btn_enlarge, "ScreenNormal.png"));
    EXPECT_EQ(osd.text_filename->geometry().topLeft(), QPoint(1000 - 634, 75));
    EXPECT_EQ(osd.btn_level->geometry().topLeft(), QPoint(19, 55));
    for (QWidget* w :
         std::initializer_list<QWidget*>{osd.btn_backToMulti, osd.btn_del, osd.img_separator,
                                         osd.btn_export, osd.btn_unfold, osd.btn_reset}) {
        EXPECT_TRUE(shows(w)) << w->toolTip().toStdString();
    }
    EXPECT_FALSE(shows(osd.btn_effect));  // the page's wish holds in enlarged mode
    // Back to the browser first leaves enlarged mode, then reports 0.
    bench.reports.codes.clear();
    // The recorded full-layout reports show the order: true from enlarging, then false from the
    // back button, with the back code as the only code after the clear.
    osd.btn_backToMulti->click();
    EXPECT_FALSE(osd.isEnlarged());
    EXPECT_EQ(bench.reports.full, (std::vector<bool>{true, false}));
    EXPECT_EQ(bench.reports.codes, std::vector<int>{viewer::kOSDCodeBackToBrowser});

    // A still in enlarged mode: no export button.
    osd.onBtnEnlarge();
    // Opened while enlarged, so the export button has to go without a further change of mode.
    ASSERT_TRUE(bench.openStill(still_));
    EXPECT_FALSE(shows(osd.btn_export));
    EXPECT_TRUE(shows(osd.btn_del));
}

TEST_F(ViewerWindowOSDTest, ButtonStatesByCase) {
    // One column for each group of buttons that switch together: kBack stands for back, delete and
    // export, kPlay for play and enlarge, kTransport for the four winding buttons. kCount only
    // sizes the array.
    enum { kBack, kPlay, kTransport, kTrimSnap, kRec, kCount };
    const struct {
        const char* name;
        bool movie;
        bool playing;
        int status;
        bool expect[kCount];
    } kCases[] = {
        {"paused", true, false, 0, {true, true, true, true, true}},
        {"playing", true, true, 0, {false, true, true, false, false}},
        {"re-recording", true, true, 1, {false, true, false, false, true}},
        {"exporting", true, false, 2, {true, true, true, true, true}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh bench for each case, so no button state is carried over.
        OSDBench bench;
        ASSERT_TRUE(bench.openMovie(movie_));
        ViewerWindowOSD& osd = *bench.osd;
        // Set directly, so the case describes the state without starting playback. With playing
        // set, status 0 blocks recording but leaves the transport on, while status 1 does the
        // reverse.
        osd.isPlay = c.playing;
        osd.recController().setStatusRec(c.status);
        osd.setButtonEnabled(true);
        EXPECT_TRUE(shows(osd.panel_player));
        EXPECT_FALSE(shows(osd.panel_smallplayer));
        EXPECT_EQ(osd.btn_backToMulti->isEnabled(), c.expect[kBack]);
        EXPECT_EQ(osd.btn_del->isEnabled(), c.expect[kBack]);
        EXPECT_EQ(osd.btn_export->isEnabled(), c.expect[kBack]);
        EXPECT_EQ(osd.btn_play->isEnabled(), c.expect[kPlay]);
        EXPECT_EQ(osd.btn_enlarge->isEnabled(), c.expect[kPlay]);
        for (kit::MyButton* b : {osd.btn_back.data(), osd.btn_top.data(), osd.btn_end.data(),
                                 osd.btn_forward.data()}) {
            EXPECT_EQ(b->isEnabled(), c.expect[kTransport]);
        }
        EXPECT_EQ(osd.btn_trim->isEnabled(), c.expect[kTrimSnap]);
        EXPECT_EQ(osd.btn_snap->isEnabled(), c.expect[kTrimSnap]);
        EXPECT_EQ(osd.btn_rec->isEnabled(), c.expect[kRec]);
    }
    OSDBench still;
    ASSERT_TRUE(still.openStill(still_));
    EXPECT_FALSE(shows(still.osd->panel_player));
    EXPECT_FALSE(shows(still.osd->slider_player));
    EXPECT_TRUE(shows(still.osd->panel_smallplayer));
    EXPECT_TRUE(still.osd->btn_stillsnap->isEnabled());
    // For a still, disabling hides its small panel; a movie keeps its panel and disables the
    // buttons in it, as the next test shows.
    still.osd->setButtonEnabled(false);
    EXPECT_FALSE(shows(still.osd->panel_smallplayer));
}

TEST_F(ViewerWindowOSDTest, DisabledMovieKeepsThePlayPanel) {
    OSDBench bench;
    ASSERT_TRUE(bench.openMovie(movie_));
    ViewerWindowOSD& osd = *bench.osd;
    // Disabling hides the slider and both times, while the panel stays with its buttons greyed.
    osd.setButtonEnabled(false);
    EXPECT_FALSE(shows(osd.slider_player));
    EXPECT_FALSE(shows(osd.text_currentTime));
    EXPECT_FALSE(shows(osd.text_durationTime));
    EXPECT_TRUE(shows(osd.panel_player));
    EXPECT_FALSE(osd.btn_play->isEnabled());
    EXPECT_FALSE(osd.btn_rec->isEnabled());
}

TEST_F(ViewerWindowOSDTest, NeighbourBitsTargetMarkAndLevelText) {
    OSDBench bench;
    ASSERT_TRUE(bench.openMovie(movie_));
    ViewerWindowOSD& osd = *bench.osd;
    const struct {
        // Bit 1 stands for a previous file and bit 16 for a next one, so 17 enables both buttons.
        int64_t bits;
        bool prev, next;
    } kBits[] = {{17, true, true}, {0, false, false}, {1, true, false}, {16, false, true}};
    for (const auto& c : kBits) {
        SCOPED_TRACE(c.bits);
        bench.player->setNeighborFileIndex(c.bits, 0);
        // The buttons take up the new bits with the layout, so it has to follow the change.
        osd.changeLayout();
        EXPECT_EQ(osd.btn_prev->isEnabled(), c.prev);
        EXPECT_EQ(osd.btn_next->isEnabled(), c.next);
    }
    // The target mark and the record button exclude each other: showing one hides the other.
    osd.setTargetHidden(false);
    EXPECT_TRUE(shows(osd.img_target));
    EXPECT_FALSE(shows(osd.btn_rec));
    osd.setTargetHidden(true);
    EXPECT_FALSE(shows(osd.img_target));
    EXPECT_TRUE(shows(osd.btn_rec));

    // The first flag ticks the box and the last one adds the " +" to its text.
    osd.setLevelCorrectionHiddenHireso(true, false, true);
    EXPECT_TRUE(osd.text_level->text().endsWith(" +"));
    EXPECT_EQ(osd.btn_level->getBgState(), 1);
    osd.setLevelCorrectionHiddenHireso(false, false, false);
    EXPECT_FALSE(osd.text_level->text().endsWith(" +"));
}

// 3725.5 s is 3600 + 120 + 5.5, hence 01:02:05.50. 59.99 must not round up into the next minute,
// and a negative time reads as zero.
TEST(ViewerWindowOSDTime, TextTable) {
    const struct {
        double seconds;
        const char* text;
    } kCases[] = {
        {0, "00:00:00.00"}, {3725.5, "01:02:05.50"}, {59.99, "00:00:59.99"}, {-1, "00:00:00.00"}};
    for (const auto& c : kCases) {
        EXPECT_EQ(ViewerWindowOSD::timeText(c.seconds).toStdString(), c.text) << c.seconds;
    }
}

// One long session on a single player: each stage starts from the rate, time and volume that the
// one before it left, so the stages cannot be reordered.
TEST_F(ViewerWindowOSDTest, TransportOverTheRealPlayer) {
    OSDBench bench;
    ASSERT_TRUE(bench.openMovie(movie_));
    ViewerWindowOSD& osd = *bench.osd;
    media::MyAVPlayer& player = *bench.player;

    // Play at the end starts from 0. The slider reads the time once the seek has settled,
    // while the event loop goes on.
    osd.onBtnEnd();
    EXPECT_TRUE(player.isEnd(0));
    // The step that brings the slider up to date is still queued here; settle runs the event loop
    // until it is done.
    EXPECT_FALSE(viewer::ViewerSteps::shared().idle());
    ASSERT_TRUE(viewertest::settle());
    EXPECT_NEAR(osd.slider_player->doubleValue(), bench.slotTime(), 0.05);
    EXPECT_GT(osd.slider_player->doubleValue(), 0.0);
    osd.onBtnPlay();
    EXPECT_TRUE(osd.isPlaying());
    EXPECT_EQ(player.rate(0), 1.0f);
    // Far below the end reached before, so playback started over instead of staying at the last
    // frame.
    EXPECT_LT(bench.slotTime(), 0.5);
    EXPECT_TRUE(showsImage(osd.btn_play, "BT_PLAY_Pause.png"));
    EXPECT_EQ(bench.reports.playing.back(), true);

    // To start while playing (after fast forward) goes on at rate 1.
    osd.onBtnFwd();
    EXPECT_EQ(player.rate(0), 2.0f);
    osd.onBtnFwd();
    EXPECT_EQ(player.rate(0), 4.0f);
    EXPECT_EQ(player.getVolume(), 0.0f);  // winding is silent
    osd.onBtnTop();
    EXPECT_EQ(player.rate(0), 1.0f);
    EXPECT_LT(bench.slotTime(), 0.5);

    // Rewind three times while playing, from the middle.
    osd.onBtnPlay();
    // The button paused playback first, so the seek meets a standing player, and the next press
    // plays on from 1.5 s.
    player.seekToTimeTimeToleranceBeforeToleranceAfter(0, 1.5, 0, 0);
    osd.onBtnPlay();
    std::vector<float> rates;
    for (int i = 0; i < 3; ++i) {
        osd.onBtnBack();
        rates.push_back(player.rate(0));
    }
    // The rewind speed alternates between 2 and 4, so a third press returns to -2.
    EXPECT_EQ(rates, (std::vector<float>{-2.0f, -4.0f, -2.0f}));
    EXPECT_EQ(player.getVolume(), 0.0f);

    // The knob at 0 while playing backwards leaves playback paused.
    osd.slider_player->setDoubleValue(0);
    // Called as the slider itself would call it; the 0 says that the knob moved, while 1 further
    // down says that a trim mark did.
    osd.mySliderDidChangeValue(osd.slider_player, 0);
    EXPECT_EQ(player.rate(0), 0.0f);
    EXPECT_EQ(bench.reports.codes.back(), viewer::kOSDCodeSlider);
    // The rate is already 0, but the overlay still counts as playing, so this press pauses it.
    osd.onBtnPlay();  // pause
    ASSERT_FALSE(osd.isPlaying());

    // Rewind while paused steps one frame back and mutes; play brings the sound back.
    player.setVolume(1.0f);
    // Frame 10 at 30 frames a second; one step back must land on frame 9, at 0.3 s.
    player.seekToTimeTimeToleranceBeforeToleranceAfter(0, 10.0 / 30, 0, 0);
    osd.onBtnBack();
    EXPECT_NEAR(bench.slotTime(), 9.0 / 30, 1e-3);
    EXPECT_EQ(player.rate(0), 0.0f);
    EXPECT_EQ(player.getVolume(), 0.0f);
    osd.onBtnPlay();
    EXPECT_EQ(player.getVolume(), 1.0f);
    osd.onBtnPlay();
    ASSERT_FALSE(osd.isPlaying());
    player.seekToTimeTimeToleranceBeforeToleranceAfter(0, 9.0 / 30, 0, 0);

    // The trim start moved while paused: sought to and stored; the delegate hears whether the
    // range is the whole movie.
    const double duration = player.getTotalDuration();
    // The trim marks at 0.5 and 1.0 have to lie inside the movie for the reports below to mean
    // anything.
    ASSERT_GT(duration, 1.9);
    osd.slider_player->setTrimStart(0.5);
    osd.mySliderDidChangeValue(osd.slider_player, 1);
    EXPECT_EQ(player.getTrimingStart(), 0.5);
    EXPECT_NEAR(bench.slotTime(), 0.5, 1e-3);
    osd.slider_player->setTrimStart(0);
    osd.mySliderDidChangeValue(osd.slider_player, 1);
    EXPECT_EQ(player.getTrimingStart(), 0.0);
    osd.slider_player->setTrimEnd(1.0);
    osd.mySliderDidChangeValue(osd.slider_player, 1);
    EXPECT_EQ(player.getTrimingEnd(), 1.0);
    // True means that the range is shorter than the movie: start at 0.5, start back at 0, then end
    // at 1.0.
    EXPECT_EQ(bench.reports.trimMoved, (std::vector<bool>{true, false, true}));
}

TEST_F(ViewerWindowOSDTest, TimelineRefreshAndFrameTimes) {
    // No file: a duration of 0 clears the slider.
    OSDBench empty;
    // Values other than zero first, so that the zeros after the refresh prove that it cleared
    // them.
    empty.osd->slider_player->setDoubleValue(5);
    empty.osd->slider_player->setMaxValue(100);
    empty.osd->refreshInfo();
    EXPECT_EQ(empty.osd->slider_player->maxValue(), 0.0);
    EXPECT_EQ(empty.osd->slider_player->minValue(), 0.0);
    EXPECT_EQ(empty.osd->slider_player->rawValue(), 0.0);
    EXPECT_EQ(empty.osd->slider_player->trimStart(), 0.0);
    EXPECT_EQ(empty.osd->slider_player->trimEnd(), 0.0);

    // A frame without "TIME" while playing, from the display link's thread.
    OSDBench bench;
    ASSERT_TRUE(bench.openMovie(movie_));
    ViewerWindowOSD& osd = *bench.osd;
    osd.isPlay = true;
    // A text that no time can produce, so the wait below ends only when the frame has rewritten
    // it.
    osd.text_currentTime->setMyTextViewText("x");
    std::thread link([&] {
        platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerDisplay,
                                                           bench.player.get());
    });
    // The post has returned before the event loop runs again, so the new text has to reach the
    // widget through that loop.
    link.join();
    EXPECT_TRUE(pumpUntil([&] { return osd.text_currentTime->text() == "00:00:00.00"; }));
    osd.isPlay = false;
}

TEST_F(ViewerWindowOSDTest, ReversePlayShowsFallingFramesAndStopsAtTheStart) {
    OSDBench bench;
    ASSERT_TRUE(bench.openMovie(movie_));
    ViewerWindowOSD& osd = *bench.osd;
    // Guards both vectors, as frames may be posted from a thread of the player.
    std::mutex mutex;
    std::vector<double> times;
    std::vector<int> indexes;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerDisplay, nullptr, [&](const platform::Notification& n) {
            auto t = n.userInfo.get(media::key::kTime).object<platform::media::MediaTime>();
            auto b = n.userInfo.get(media::key::kPixBuff).object<platform::PixelBuffer>();
            std::lock_guard lock(mutex);
            // A frame without time or picture is noted as -1, which the checks on order and on the
            // last frame would catch.
            times.push_back(t ? t->seconds() : -1);
            indexes.push_back(b ? platform::media::testing::readIndexPattern(b) : -1);
        });
    bench.player->seekToTimeTimeToleranceBeforeToleranceAfter(0, 1.0, 0, 0);
    osd.onBtnPlay();
    {
        std::lock_guard lock(mutex);
        // Forgets the frames of forward playback, leaving only those of the rewind to be judged.
        times.clear();
        indexes.clear();
    }
    osd.onBtnBack();
    ASSERT_EQ(bench.player->rate(0), -2.0f);
    // Nobody presses pause: playback has to end by itself on reaching the start.
    EXPECT_TRUE(pumpUntil([&] { return !osd.isPlaying(); }));
    EXPECT_TRUE(showsImage(osd.btn_play, "BT_PLAY_Play.png"));
    EXPECT_EQ(bench.player->rate(0), 0.0f);
    EXPECT_EQ(bench.slotTime(), 0.0);
    // The condition is never true, so this waits the full 100 ms for late frames, which would
    // otherwise arrive after the check of the last one. The lock is taken only afterwards, so the
    // observer can still write.
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    std::lock_guard lock(mutex);
    ASSERT_GE(times.size(), 3u);
    for (size_t i = 1; i < times.size(); ++i) {
        // Equal times are allowed, since the same frame may be shown twice; a rising time is not.
        EXPECT_LE(times[i], times[i - 1]) << i;
    }
    EXPECT_GE(times.front(), 0.5);
    EXPECT_EQ(times.back(), 0.0);
    EXPECT_NE(indexes.front(), indexes.back());  // the picture changed
    // The last picture is really the clip's first frame, not just one labelled with time 0.
    EXPECT_EQ(indexes.back(), 0);
}

}  // namespace
