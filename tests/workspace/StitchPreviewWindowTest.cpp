// The preview pane and its overlay over a real player and the real 360 view: the state after
// loading, the layout it applies, the controls driven by clicks (direction pair, rotation,
// little planet, the overlay's buttons, full screen), the configuration for two lenses and for
// a stitched panorama, play and end of a panorama, the time display and the live calibration.

#include <QSignalSpy>

#include <limits>

#include <vector>

#include "StitchPreviewSupport.h"
#include "kit/KitImages.h"
#include "kit/KitStrings.h"
#include "kit/ShellNotifications.h"
#include "kit/TimeText.h"
#include "renderer/ocvr.h"
#include "viewer/StitchView.h"
#include "workspace/StitchPreviewLayout.h"
#include "workspace/WorkspaceNotifications.h"

namespace {

using previewtest::PreviewFixture;
using workspace::StitchPreviewWindow;
using workspace::StitchPreviewWindowOSD;

// Compares cache keys, not pixels. Two Qt images share a key only while they share the same data,
// so this relies on KitImages::load handing out a shared copy for a name; a second decode of the
// same picture would compare unequal.
bool showsImage(kit::SkinnedButtonBase* button, const char* name) {
    return button->_imgWall.cacheKey() ==
           kit::KitImages::load(QString::fromLatin1(name)).cacheKey();
}

// Reads the roll back from the renderer itself, not from the call log, so it shows the state that
// took effect. The result code is dropped: if the call fails without writing, the answer is 0
// degrees.
float rollOf(viewer::StitchView* view, int lens) {
    float degrees = 0;
    (void)ocvr_get_roll(view->renderer(), &degrees, lens);
    return degrees;
}

// Stands in for the pane's owner and logs the three requests it can receive, with the control
// named as sender. Tests compare that pointer to tell the pane's own button from the overlay's.
class Buttons : public QObject, public workspace::StitchPreviewWindowDelegate {
public:
    void StitchPreviewWindowOnBtnOutput(StitchPreviewWindow*, QObject* s) override {
        calls.push_back({"output", s});
    }
    void StitchPreviewWindowOnBtnEffect(StitchPreviewWindow*, QObject* s) override {
        calls.push_back({"effect", s});
    }
    void StitchPreviewWindowOnBtnCalib(StitchPreviewWindow*, QObject* s) override {
        calls.push_back({"calib", s});
    }
    struct Call {
        std::string name;
        QObject* sender;
    };
    // Kept in order of arrival, so an index checks both which request came and when. The sender
    // pointers are borrowed and are only compared.
    std::vector<Call> calls;
};

// Records every "MSG_PlayerFull" of the pane.
class PlayerFullRequests {
public:
    // Passing the pane as the observed object keeps out requests posted for other senders. The
    // handler captures this, so the object has to stay where it was built while the registration
    // lasts.
    explicit PlayerFullRequests(const void* pane)
        : token_(platform::NotificationCenter::defaultCenter().addObserver(
              kit::MSG_PlayerFull, pane, [this](const platform::Notification& n) {
                  values.push_back(n.userInfo.get(kit::kKeyModePlayerFull).toBool());
              })) {}
    // One entry per request, true for entering full screen and false for leaving it, in the order
    // posted.
    std::vector<bool> values;

private:
    // Declared after values, so the vector exists before the observer is registered and outlives
    // the token on destruction.
    platform::NotificationCenter::Token token_;
};

// Checks the state left by SetUp alone: the pane is laid out, shown and attached to a player, but
// no file is open. Widgets are tested with isHidden, which reports their own flag and not whether
// the window is on screen.
TEST_F(PreviewFixture, LoadsWithItsButtonsOffTheViewHiddenAndTheDesignLayout) {
    auto& c = pane->controls;
    for (QWidget* b : std::initializer_list<QWidget*>{
             c.btn_frontback, c.txt_frontback, c.btn_updown, c.txt_updown, c.btn_reverse,
             c.txt_reverse, c.btn_calib, c.btn_reset, c.btn_little, c.btn_effect, c.btn_output,
             c.btn_enlarge, c.btn_play}) {
        EXPECT_FALSE(b->isEnabled()) << b->metaObject()->className();
    }
    EXPECT_TRUE(pane->view_stitch->isHidden());
    EXPECT_TRUE(c.btn_play->isHidden());
    EXPECT_FALSE(c.sld_stitch->isHidden());
    EXPECT_TRUE(pane->overlay()->isHidden());
    // One check for three flags: if any of them is set, the whole expression is true and the test
    // fails.
    EXPECT_FALSE(pane->isPlaying() || pane->isEnlarged() || pane->isFullScreen());
    EXPECT_EQ(pane->getMinSize(), QSizeF(595, 600));
    EXPECT_EQ(pane->txt_title->text(), kit::KitStrings::localized("STR_Preview_Window"));
    EXPECT_EQ(c.txt_current->text().toStdString(), "00:00:00.00");
    EXPECT_EQ(c.txt_duration->text().toStdString(), "00:00:00.00");
    // The frame is derived from the 595 x 600 pane: the width is 595 - 17 - 17 = 561, the height
    // 561 * 9 / 16 = 315.5625, and the top (600 - 315.5625) / 2 = 142.21875. The view is thus
    // centred in the full height of the pane, not between the top and bottom offsets.
    EXPECT_EQ(pane->view_stitch->maxFrame(),
              kit::MyLayout::toWidgetRect(QRectF(17, 142.21875, 561, 315.5625)));
    EXPECT_EQ(c.btn_output->geometry(), QRect(475, 556, 101, 29));
    EXPECT_EQ(c.btn_enlarge->geometry(), QRect(570, 2, 20, 20));
    double top = 0, bottom = 0, left = 0, right = 0;
    StitchPreviewWindow::calcOffset(&top, &bottom, &left, &right);
    EXPECT_EQ(top, 59);
    EXPECT_EQ(bottom, 60);
    EXPECT_EQ(left, 17);
    EXPECT_EQ(right, 17);
}

TEST_F(PreviewFixture, TwoLensesConfigureTheControlsAndResetPositionAndTrim) {
    // Set before anything is open, so the later comparison with the total duration passes only if
    // opening the clips replaces this value.
    player->setTrimingEnd(0.5);
    openTwoLenses();
    auto& c = pane->controls;
    EXPECT_EQ(pane->txt_title->text(), kit::KitStrings::localized("STR_Preview_Window"));
    EXPECT_FALSE(c.btn_calib->isHidden());
    EXPECT_TRUE(c.btn_calib->isEnabled());
    EXPECT_FALSE(c.btn_frontback->isHidden());
    EXPECT_FALSE(c.btn_effect->isHidden());
    EXPECT_TRUE(c.btn_play->isHidden());
    EXPECT_TRUE(c.sld_stitch->hasTrim());
    // State 1 is on and 0 is off. Front/back is the direction a fresh pair of lenses starts with,
    // which matches mode 19 below.
    EXPECT_EQ(c.btn_frontback->getBgState(), 1);
    EXPECT_EQ(c.btn_updown->getBgState(), 0);
    EXPECT_EQ(c.btn_output->_btnstr, kit::KitStrings::localized("STR_Export"));
    // fresh sources: from the start over the whole timeline
    EXPECT_EQ(player->getTrimingStart(), 0.0);
    EXPECT_EQ(player->getTrimingEnd(), player->getTotalDuration());
    EXPECT_EQ(lastCall("set_mode"), "set_mode 19 1");
    EXPECT_EQ(lastCall("set_camera_type"), "set_camera_type 1");
    EXPECT_EQ(lastCall("set_effectmode"), "set_effectmode 0");
    // both lenses' calibration from the player
    EXPECT_FALSE(recorder.callsOf({"set_pan"}).empty());
    // The log writes the lens first and the value second, so this is lens 1 at zoom 1. Being the
    // last zoom call, it shows that the configuration went on to the second lens.
    EXPECT_EQ(lastCall("set_zoom"), "set_zoom 1 1");
}

TEST_F(PreviewFixture, AStitchedPanoramaHidesTheStitchControlsAndUploads) {
    openPanorama();
    auto& c = pane->controls;
    EXPECT_TRUE(pane->txt_title->text().isEmpty());
    for (QWidget* w : std::initializer_list<QWidget*>{c.btn_frontback, c.txt_frontback,
                                                      c.btn_updown, c.txt_updown, c.btn_reverse,
                                                      c.txt_reverse, c.btn_calib, c.btn_effect}) {
        EXPECT_TRUE(w->isHidden());
    }
    EXPECT_FALSE(c.btn_play->isHidden());
    EXPECT_FALSE(c.sld_stitch->hasTrim());
    EXPECT_EQ(c.btn_output->_btnstr, kit::KitStrings::localized("IDS_STR_UPLOAD"));
    EXPECT_EQ(lastCall("set_mode"), "set_mode 21 1");
    // Lays the pane out again now that the panorama is loaded, because the position of the
    // duration text depends on the kind of source.
    pane->changeLayout();
    const auto frames = workspace::stitchPreviewFrames(QSizeF(595, 600), false, true);
    // Widget geometry is in whole pixels, so the fraction of the computed position is cut before
    // comparing.
    EXPECT_EQ(c.txt_duration->geometry().x(), static_cast<int>(frames.controls.duration.x()));
    // Pins the layout function's own number, 321. The check above only shows that the pane follows
    // the function and would still pass if both moved together.
    EXPECT_EQ(frames.controls.duration.x(), 213 + 108);
}

TEST_F(PreviewFixture, TheDirectionPairActsAsRadioButtonsAndItsLabelsAsTheButtons) {
    openTwoLenses();
    auto& c = pane->controls;
    // The rows run in order on one pane, so each starts from the state the row before it left.
    // That is how the "again" rows get to click a button that is already on: a plain check button
    // would flip to off there, while the pair must keep one side on.
    const struct {
        const char* name;
        QWidget* sender;
        int frontback, updown;
        uint32_t direction;
        const char* mode;
    } clicks[] = {
        {"label up/down", c.txt_updown, 0, 1, 1, "set_mode 17 1"},
        {"up/down again stays on", c.btn_updown, 0, 1, 1, "set_mode 17 1"},
        {"front/back", c.btn_frontback, 1, 0, 0, "set_mode 19 1"},
        {"front/back again re-applies 0", c.btn_frontback, 1, 0, 0, "set_mode 19 1"},
        {"label front/back", c.txt_frontback, 1, 0, 0, "set_mode 19 1"},
    };
    for (const auto& k : clicks) {
        SCOPED_TRACE(k.name);
        // Without this, the "again" rows would pass on the mode call left by the row before. With
        // an empty log, lastCall gives an empty string unless this click really applies the mode.
        recorder.clear();
        click(k.sender);
        EXPECT_EQ(c.btn_frontback->getBgState(), k.frontback);
        EXPECT_EQ(c.btn_updown->getBgState(), k.updown);
        EXPECT_EQ(player->getOutputDirection(), k.direction);
        EXPECT_EQ(lastCall("set_mode"), k.mode);
    }
}

TEST_F(PreviewFixture, RotationFlipsFromItsLabelAndTurnsBothLenses) {
    openTwoLenses();
    auto& c = pane->controls;
    // The rolls are taken after opening, since configuring the lenses has already set them. The
    // expectations are relative to these values, so they hold whatever calibration the clips
    // carry.
    const float roll0 = rollOf(pane->view_stitch, 0);
    const float roll1 = rollOf(pane->view_stitch, 1);
    click(c.txt_reverse);
    EXPECT_EQ(c.btn_reverse->getBgState(), 1);
    EXPECT_TRUE(player->getReverse());
    EXPECT_FLOAT_EQ(rollOf(pane->view_stitch, 0), roll0 + 180);
    EXPECT_FLOAT_EQ(rollOf(pane->view_stitch, 1), roll1 + 180);
    click(c.btn_reverse);  // the check button flips itself to off
    EXPECT_EQ(c.btn_reverse->getBgState(), 0);
    EXPECT_FALSE(player->getReverse());
    // Turning off must restore the starting angle. Adding another half turn would look the same on
    // screen but read as roll0 + 360 here.
    EXPECT_FLOAT_EQ(rollOf(pane->view_stitch, 0), roll0);
    // Now the mixed order: the button turns the rotation on and the label turns it off, so the two
    // must share one state and not keep separate ones.
    click(c.btn_reverse);
    EXPECT_TRUE(player->getReverse());
    click(c.txt_reverse);
    EXPECT_EQ(c.btn_reverse->getBgState(), 0);
    EXPECT_FALSE(player->getReverse());
    EXPECT_FLOAT_EQ(rollOf(pane->view_stitch, 1), roll1);
}

TEST_F(PreviewFixture, LittlePlanetReachesPlayerAndView) {
    openTwoLenses();
    // The first click turns the mode on and the second turns it off. Both the player's flag and
    // the renderer's effect mode are checked after each click, as the two have to stay in step.
    click(pane->controls.btn_little);
    EXPECT_TRUE(player->getLittlePlanet());
    EXPECT_EQ(lastCall("set_effectmode"), "set_effectmode 1");
    click(pane->controls.btn_little);
    EXPECT_FALSE(player->getLittlePlanet());
    EXPECT_EQ(lastCall("set_effectmode"), "set_effectmode 0");
}

TEST_F(PreviewFixture, ButtonsReachTheOwnerAndOnlyTheEnlargeButtonAsksForFullScreen) {
    openTwoLenses();
    Buttons owner;
    pane->setDelegate(&owner);
    auto& c = pane->controls;
    click(c.btn_output);
    click(c.btn_effect);
    click(c.btn_calib);
    ASSERT_EQ(owner.calls.size(), 3u);
    EXPECT_EQ(owner.calls[0].name, "output");
    EXPECT_EQ(owner.calls[0].sender, c.btn_output);
    EXPECT_EQ(owner.calls[1].name, "effect");
    EXPECT_EQ(owner.calls[2].name, "calib");

    PlayerFullRequests requests(pane.get());
    // The sender decides the value: the pane's own enlarge button asks for true, while any other
    // sender tried here, the title or the overlay's button, asks for false. Hence the expected
    // true, false, false.
    click(c.btn_enlarge);
    pane->onBtnFullScreen(pane->txt_title);
    click(pane->overlay()->controls.btn_enlarge);
    EXPECT_EQ(requests.values, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(pane->isFullScreen());  // it waits for its owner

    // Enlarging obeys the same sender rule: the view as sender is ignored, and only the enlarge
    // button toggles the state. The picture shows what the next click would do, so an enlarged
    // pane carries the "normal" image.
    pane->onBtnEnlarge(pane->view_stitch);
    EXPECT_FALSE(pane->isEnlarged());
    pane->onBtnEnlarge(c.btn_enlarge);
    EXPECT_TRUE(pane->isEnlarged());
    EXPECT_TRUE(showsImage(c.btn_enlarge, "ScreenNormal.png"));
    pane->onBtnEnlarge(c.btn_enlarge);
    EXPECT_FALSE(pane->isEnlarged());
    EXPECT_TRUE(showsImage(c.btn_enlarge, "ScreenEnlarge.png"));
}

TEST_F(PreviewFixture, TheOverlaysButtonsReachThePanesActions) {
    openTwoLenses();
    Buttons owner;
    pane->setDelegate(&owner);
    // The size and the full screen flag are set first and the layout applied last, since the
    // layout reads both to place the overlay over the whole pane and to hide the pane's own
    // controls.
    pane->resize(1920, 1080);
    pane->setFullscreen(true);
    pane->changeLayout();
    StitchPreviewWindowOSD* osd = pane->overlay();
    auto& o = osd->controls;
    auto& c = pane->controls;
    EXPECT_FALSE(osd->isHidden());
    EXPECT_EQ(osd->alphaValue(), 1.0);
    EXPECT_TRUE(c.btn_little->isHidden());
    EXPECT_EQ(osd->size(), QSize(1920, 1080));
    // At 1920 x 1080 the output button starts 140 pixels from the right edge and 38 from the
    // bottom; the enlarge button starts 30 from the right and 10 from the top.
    EXPECT_EQ(o.btn_output->geometry().topLeft(), QPoint(1780, 1042));
    EXPECT_EQ(o.btn_enlarge->geometry().topLeft(), QPoint(1890, 10));
    EXPECT_EQ(pane->view_stitch->geometry(), QRect(0, 0, 1920, 1080));

    // A click in the overlay has to arrive in three places: the overlay's pair, the pane's pair
    // and the player's direction. If one lagged behind, leaving full screen would show a different
    // choice from the one in use.
    click(o.txt_updown);
    EXPECT_EQ(o.btn_updown->getBgState(), 1);
    EXPECT_EQ(o.btn_frontback->getBgState(), 0);
    EXPECT_EQ(c.btn_updown->getBgState(), 1);
    EXPECT_EQ(player->getOutputDirection(), 1u);
    click(o.btn_frontback);
    EXPECT_EQ(c.btn_frontback->getBgState(), 1);
    EXPECT_EQ(player->getOutputDirection(), 0u);

    click(o.txt_reverse);  // off: sends 1
    EXPECT_EQ(c.btn_reverse->getBgState(), 1);
    EXPECT_TRUE(player->getReverse());
    click(o.txt_reverse);  // on: sends 0
    EXPECT_EQ(c.btn_reverse->getBgState(), 0);
    EXPECT_FALSE(player->getReverse());
    click(o.btn_reverse);
    EXPECT_TRUE(player->getReverse());

    click(o.btn_little);
    EXPECT_EQ(c.btn_little->getBgState(), 1);
    EXPECT_TRUE(player->getLittlePlanet());

    // The owner must not notice that the overlay was used, so the senders checked below are the
    // pane's buttons and not the ones clicked.
    click(o.btn_output);
    click(o.btn_effect);
    click(o.btn_calib);
    ASSERT_EQ(owner.calls.size(), 3u);
    EXPECT_EQ(owner.calls[0].sender, c.btn_output);  // the pane's own control
    EXPECT_EQ(owner.calls[1].sender, c.btn_effect);
    EXPECT_EQ(owner.calls[2].sender, c.btn_calib);

    // Drops the calls made while opening and clicking, so the count of 1 belongs to this reset
    // alone.
    recorder.clear();
    click(o.btn_reset);
    EXPECT_EQ(recorder.count("set_default"), 1);

    // hiding leaves no hover look behind
    o.btn_output->setBgState(3);
    osd->setHidden(true);
    EXPECT_EQ(o.btn_output->getBgState(), 0);

    // Leaving takes the same two steps as entering: the flag first, then the layout, which brings
    // the pane's own controls back.
    pane->setFullscreen(false);
    pane->changeLayout();
    EXPECT_TRUE(osd->isHidden());
    EXPECT_EQ(osd->alphaValue(), 0.0);
    EXPECT_FALSE(c.btn_little->isHidden());
}

TEST_F(PreviewFixture, PlayingAPanoramaRestartsAtTheEndAndOnlySlotZeroEndingStopsIt) {
    openPanorama();
    auto& c = pane->controls;
    // Parks the player at its end. The position may settle only after the seek call has returned,
    // hence the wait on isEnd before the click.
    ASSERT_TRUE(player->seekToTime(player->getTotalDuration()));
    ASSERT_TRUE(kittest::waitUntil([&] { return player->isEnd(0); }, 5000));
    click(c.btn_play);
    EXPECT_TRUE(pane->isPlaying());
    EXPECT_TRUE(showsImage(c.btn_play, "btn_pause.png"));
    EXPECT_NE(player->rate(0), 0.0f);
    // The clip lasts about one second and was at its end, so a time below 0.5 can only come from a
    // restart. The margin allows for playback already running.
    EXPECT_LT(player->getCurrentTime(0).seconds(), 0.5);
    // Halts the player directly, behind the pane's back, so that real playback cannot reach the
    // end and post its own message among the hand-made ones. The pane still counts as playing, as
    // isPlaying is its own state and not the player's rate.
    player->setRateRate(0, 0.0f);

    auto& center = platform::NotificationCenter::defaultCenter();
    // Slot 1 ending must leave both the state and the picture alone, even though the message
    // carries a time.
    center.post(media::MSG_MyAVPlayerEnd, player.get(),
                platform::Dictionary{{media::key::kNo, 1}, {media::key::kCurrent, 0.75}});
    kittest::pump();
    EXPECT_TRUE(pane->isPlaying());
    EXPECT_TRUE(showsImage(c.btn_play, "btn_pause.png"));
    // The 0.75 appears in the text and on the slider although the player was halted near the
    // start, so the pane takes the time from the message. 0.75 is exact in binary, which lets the
    // slider be compared without a tolerance.
    center.post(media::MSG_MyAVPlayerEnd, player.get(),
                platform::Dictionary{{media::key::kNo, 0}, {media::key::kCurrent, 0.75}});
    kittest::pump();
    EXPECT_FALSE(pane->isPlaying());
    EXPECT_TRUE(showsImage(c.btn_play, "btn_play.png"));
    EXPECT_EQ(c.txt_current->text().toStdString(), "00:00:00.75");
    EXPECT_EQ(c.sld_stitch->rawValue(), 0.75);
}

TEST_F(PreviewFixture, PlayOnATwoLensPreviewDoesNothing) {
    openTwoLenses();
    // The handler is called directly because the play button is hidden for two lenses; the guard
    // has to sit in the handler itself.
    pane->onBtnPlay(pane->controls.btn_play);
    EXPECT_FALSE(pane->isPlaying());
    EXPECT_EQ(player->rate(0), 0.0f);
}

TEST_F(PreviewFixture, TheOverlaysPlayPictureShowsTheStateTheClickProduces) {
    openPanorama();
    StitchPreviewWindowOSD* osd = pane->overlay();
    pane->setFullscreen(true);
    // Forces a known paused start, since the overlay chooses its picture from the player's rate.
    player->setRateRate(0, 0.0f);
    osd->onBtnPlay(osd->controls.btn_play);  // paused: the click starts it
    EXPECT_TRUE(showsImage(osd->controls.btn_play, "btn_pause.png"));
    // A fatal check: the second half means something only if the first call really started the
    // player.
    ASSERT_NE(player->rate(0), 0.0f);
    osd->onBtnPlay(osd->controls.btn_play);
    EXPECT_TRUE(showsImage(osd->controls.btn_play, "btn_play.png"));
    EXPECT_EQ(player->rate(0), 0.0f);
}

TEST_F(PreviewFixture, TimesFollowThePlayerAndAZeroDurationZeroesTheSlider) {
    openTwoLenses();
    auto& c = pane->controls;
    ASSERT_TRUE(player->seekToTime(1.0));
    // The message carries no times, so the pane has to ask the player for them. It is posted by
    // hand because a seek on a paused player is not relied on to send one.
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerUpdate, player.get());
    kittest::pump();
    EXPECT_EQ(c.txt_current->text().toStdString(), "00:00:01.00");
    EXPECT_EQ(c.txt_duration->text(),
              kit::TimeText::hoursMinutesSecondsHundredths(player->getTotalDuration()));
    // The slider's scale is the length of one frame, here 1/30 second. With no frame rate it has
    // to become 0, as checked further down, and not the result of a division by zero.
    EXPECT_DOUBLE_EQ(c.sld_stitch->scale(), 1.0 / 30);
    EXPECT_EQ(c.sld_stitch->maxValue(), player->getTotalDuration());
    EXPECT_EQ(c.sld_stitch->trimEnd(), player->getTrimingEnd());

    // a player with nothing open: duration 0 and no frame rate
    auto empty = std::make_shared<media::MyAVPlayer>();
    pane->setPlayer(empty);
    // A leftover trim end beyond any duration, so the zero expected below proves a reset and not
    // an untouched default.
    c.sld_stitch->setTrimEnd(50);
    // The sender is the new player. The pane reacts only if setPlayer moved its observation from
    // the old player to this one.
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerUpdate, empty.get());
    kittest::pump();
    EXPECT_EQ(c.txt_current->text().toStdString(), "00:00:00.00");
    EXPECT_EQ(c.txt_duration->text().toStdString(), "00:00:00.00");
    EXPECT_EQ(c.sld_stitch->maxValue(), 0);
    EXPECT_EQ(c.sld_stitch->rawValue(), 0);
    EXPECT_EQ(c.sld_stitch->trimStart(), 0);
    EXPECT_EQ(c.sld_stitch->trimEnd(), 0);
    EXPECT_EQ(c.sld_stitch->scale(), 0);
    // Puts the fixture's player back, so the pane does not end the test attached to the local one.
    pane->setPlayer(player);
}

TEST_F(PreviewFixture, TrimHandlesAndTheKnobChangeTheProject) {
    openTwoLenses();
    auto& c = pane->controls;
    c.sld_stitch->setTrimStart(0.5);
    c.sld_stitch->setTrimEnd(1.5);
    // The slider's setters only change the slider; this call plays the part of its notice to the
    // pane. Code 1 makes the pane copy both trim ends to the player, and code 0 below makes it
    // seek to the knob.
    pane->mySliderDidChangeValue(c.sld_stitch, 1);
    EXPECT_EQ(player->getTrimingStart(), 0.5);
    EXPECT_EQ(player->getTrimingEnd(), 1.5);
    EXPECT_TRUE(player->isProjectEdit());
    // 1.0 lies between the trim ends 0.5 and 1.5, so keeping the position inside the trim would
    // not change it.
    c.sld_stitch->setDoubleValue(1.0);
    pane->mySliderDidChangeValue(c.sld_stitch, 0);
    EXPECT_NEAR(player->getTotalCurrentTime(), 1.0, 1e-9);
}

TEST_F(PreviewFixture, LiveCalibrationSwitchesTheDisplayAndAppliesBothLenses) {
    openTwoLenses();
    // Opening has already logged pan, tilt, roll and zoom calls, which would break the exact
    // sequence compared below.
    recorder.clear();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The calibration messages are posted without a sender, so the pane has to accept them from
    // anyone.
    center.post(workspace::MSG_MyCalibStart, nullptr);
    for (int lens = 0; lens < 2; ++lens) {
        // The pan differs by lens, 0.5 and 1.5, so swapped lenses would show. The numbers are sums
        // of powers of two, so float keeps them exactly and the logged text can be compared as it
        // stands.
        center.post(workspace::MSG_MyCalibChanged, nullptr,
                    platform::Dictionary{{std::string(workspace::kKeyNo), lens},
                                         {std::string(workspace::kKeyPan), 0.5f + lens},
                                         {std::string(workspace::kKeyTilt), -0.25f},
                                         {std::string(workspace::kKeyRoll), 12.5f},
                                         {std::string(workspace::kKeyDist), 1.125f}});
    }
    center.post(workspace::MSG_MyCalibEnd, nullptr);
    kittest::pump();
    // The order matters: blending is switched at the start, then each lens gets pan, tilt, roll
    // and zoom, and the switch is undone at the end. The distance key ends up as the zoom.
    EXPECT_EQ(recorder.callsOf({"set_blend_ext", "set_pan", "set_tilt", "set_roll", "set_zoom"}),
              (std::vector<std::string>{"set_blend_ext 1", "set_pan 0 0.5", "set_tilt 0 -0.25",
                                        "set_roll 0 12.5", "set_zoom 0 1.125", "set_pan 1 1.5",
                                        "set_tilt 1 -0.25", "set_roll 1 12.5", "set_zoom 1 1.125",
                                        "set_blend_ext 0"}));
    // The roll is set as given and not added to the lens's earlier roll.
    EXPECT_FLOAT_EQ(rollOf(pane->view_stitch, 1), 12.5f);
}

TEST_F(PreviewFixture, InitColorIsNeutral) {
    openTwoLenses();
    // Moves the setting off its neutral 400 first, so the reset has something to undo.
    player->setWBSetting(402);
    pane->initColor();
    EXPECT_EQ(player->getWBSetting(), 400);
    EXPECT_EQ(lastCall("set_color"), "set_color 1 1 1");
}

}  // namespace

namespace {

TEST(StitchPreviewTimeline, TheCurrentTimeTextCutsHundredthsAndShowsBadTimesAsZero) {
    // Declared before its children on purpose: locals are destroyed in reverse order, so the
    // children detach first. Otherwise the parent would try to delete widgets that live on the
    // stack.
    QWidget parent;
    kit::MySlider slider(&parent);
    kit::MyTextView current(&parent);
    kit::MyTextView duration(&parent);
    const workspace::StitchPreviewTimeline timeline{&slider, &current, &duration};
    // Hundredths are cut, not rounded: 59.999 stays at 59.99 instead of turning into a full
    // minute. Yet 0.29, 2.3 and 1.15 must not lose a hundredth to binary error, so a bare
    // truncation of seconds * 100 is not enough. The hours are not limited to two digits: 1e10
    // seconds are 2777777 hours and 2800 seconds, or 46:40.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {3725.5, "01:02:05.50"},    {59.999, "00:00:59.99"},
        {3600, "01:00:00.00"},      {0.29, "00:00:00.29"},  // 28.999... hundredths in binary
        {2.3, "00:00:02.30"},       {1.15, "00:00:01.15"},
        {-1, "00:00:00.00"},        {std::numeric_limits<double>::quiet_NaN(), "00:00:00.00"},
        {1e12, "2777777:46:40.00"},  // clamped to 1e10 seconds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        timeline.showCurrent(c.seconds);
        EXPECT_EQ(current.text().toStdString(), c.text);
    }
}

}  // namespace
