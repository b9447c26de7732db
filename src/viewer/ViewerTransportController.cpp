/*
 * Drives slot 0 of the player from the overlay's buttons and slider, and carries the player's
 * notifications back to the slider and time labels. Work that touches widgets is moved to the main
 * thread first. The overlay's isPlay is the shared play state: onBtnPlay flips it, and the other
 * paths that stop playback go through that method so that the button image, the rate and the
 * delegate stay in step. Trim marks live in both the slider and the player, so code that changes
 * one copies it to the other.
 */
#include "viewer/ViewerTransportController.h"

#include <chrono>

#include "kit/KitNotifications.h"
#include "kit/MainThreadHop.h"
#include "kit/ShellNotifications.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "viewer/ViewerRecController.h"
#include "viewer/ViewerSteps.h"
#include "viewer/ViewerWindowOSD.h"

namespace viewer {

namespace {

constexpr double kNoTime = 0.0;

}  // namespace

ViewerTransportController::ViewerTransportController(ViewerWindowOSD& osd)
    : osd_(osd), frameTime_([this](double t) { showFrameTime(t); }) {}

void ViewerTransportController::observe(std::vector<platform::NotificationCenter::Token>& tokens) {
    using platform::Notification;
    platform::NotificationCenter& nc = platform::NotificationCenter::defaultCenter();
    // The callbacks reach this controller through the overlay, so the overlay is what they guard:
    // work still queued when it is destroyed finds null and does nothing.
    const QPointer<ViewerWindowOSD> self(&osd_);
    // Posted from the player's queue or threads: the work moves to the main queue.
    auto onMain = [self](auto work) {
        return [self, work](const Notification&) {
            platform::MainQueue::async([self, work] {
                if (self) {
                    work(self.data());
                }
            });
        };
    };
    tokens.push_back(
        nc.addObserver(media::MSG_MyAVPlayerOpen, nullptr,
                       onMain([](ViewerWindowOSD* o) { o->transport_->updateOpen(); })));
    tokens.push_back(
        nc.addObserver(media::MSG_MyAVPlayerUpdate, nullptr,
                       onMain([](ViewerWindowOSD* o) { o->transport_->refreshInfo(); })));
    tokens.push_back(
        nc.addObserver(media::MSG_MyAVPlayerRelease, nullptr,
                       onMain([](ViewerWindowOSD* o) { o->transport_->updateRelease(); })));
    tokens.push_back(
        nc.addObserver(media::MSG_MyAVPlayerDisplay, nullptr, [this](const Notification& n) {
            // Display-link thread: keep the time only; at most one step waits on main.
            double t = kNoTime;
            if (auto time =
                    n.userInfo.get(media::key::kTime).object<platform::media::MediaTime>()) {
                // A missing or invalid time leaves t at 0, so an undefined value does not reach
                // the slider.
                if (time->isValid()) {
                    t = time->seconds();
                }
            }
            frameTime_.offer(t);
        }));
    tokens.push_back(
        nc.addObserver(media::MSG_MyAVPlayerEnd, nullptr, [self](const Notification& n) {
            // The values are read before the hop because the notification reference is good for
            // the length of this callback. The fallback of -1 cannot equal slot 0, so playEnd
            // ignores an end that carries no slot number.
            const int slot = static_cast<int>(n.userInfo.get(media::key::kNo).toInt(-1));
            const double current = n.userInfo.get(media::key::kCurrent).toDouble();
            kit::runOnMainThread(self.data(), [slot, current](ViewerWindowOSD* o) {
                o->transport_->playEnd(slot, current);
            });
        }));
    tokens.push_back(nc.addObserver(kit::MSG_MyChangedTAB, nullptr, [self](const Notification& n) {
        const int tab = static_cast<int>(n.userInfo.get(kit::kKeyTAB).toInt());
        kit::runOnMainThread(self.data(),
                             [tab](ViewerWindowOSD* o) { o->transport_->msgChangedTAB(tab); });
    }));
}

media::MyAVPlayer* ViewerTransportController::player() const {
    return osd_.player().get();
}

double ViewerTransportController::slotTime() const {
    if (!player()) {
        return 0;
    }
    const platform::media::MediaTime t = player()->getCurrentTime(0);
    return t.isValid() ? t.seconds() : 0;
}

// A toggle that goes by isPlay and not by the player's rate. Callers that want a pause must first
// know that playback is on, or this would start it.
void ViewerTransportController::onBtnPlay() {
    osd_.reportButton(kOSDCodePlayerButton);
    if (!player()) {
        return;
    }
    if (osd_.isPlay) {
        osd_.isPlay = false;
        osd_.showButtonImage(osd_.btn_play, kOSDPlay);
        player()->setRateRate(0, 0);
    } else {
        osd_.isPlay = true;
        // Stepping and fast play mute the sound, so starting normal play has to restore it.
        player()->setVolume(1.0f);
        // From the last frame there is nothing left to play, so the movie restarts at 0.
        if (player()->isEnd(0)) {
            player()->seekToTimeTimeToleranceBeforeToleranceAfter(0, 0, 0, 0);
        }
        osd_.showButtonImage(osd_.btn_play, kOSDPause);
        player()->setRateRate(0, 1.0f);
    }
    // During a re-recording (state 1) the delegate is not told of the change and the buttons keep
    // their present state.
    if (osd_.rec_->statusRec() != 1) {
        updateButtonEnable(!osd_.isPlay);
    }
}

void ViewerTransportController::updateButtonEnable(bool) {
    // Read from the overlay, so isPlay must have its new value before this is called.
    const bool playing = osd_.isPlay;
    osd_.toDelegate(
        [&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDSetPlaying(&osd_, playing); });
    osd_.setButtonEnabled(true);
}

// At rest this moves one step back. In motion, repeated presses alternate between two speeds: from
// 1.0 the rate becomes -2, then -4, then -2 again. Pressed during fast forward, it turns straight
// to -2.
void ViewerTransportController::onBtnBack() {
    osd_.reportButton(kOSDCodePlayerButton);
    if (!player()) {
        return;
    }
    player()->setVolume(0);
    const float r = player()->rate(0);
    if (r == 0) {
        player()->stepByCountStep(0, -1);
    } else {
        player()->setRateRate(0, r == -2.0f ? -4.0f : -2.0f);
    }
}

// The mirror of onBtnBack: from 1.0 the rate goes to 2, then 4, then back to 2, and a rewind turns
// straight to 2.
void ViewerTransportController::onBtnFwd() {
    osd_.reportButton(kOSDCodePlayerButton);
    if (!player()) {
        return;
    }
    player()->setVolume(0);
    const float r = player()->rate(0);
    if (r == 0) {
        player()->stepByCountStep(0, 1);
    } else {
        player()->setRateRate(0, r == 2.0f ? 4.0f : 2.0f);
    }
}

void ViewerTransportController::onBtnTop() {
    osd_.reportButton(kOSDCodePlayerButton);
    if (!player()) {
        return;
    }
    // In motion, the player is stopped for the seek and resumes at 1.0 whatever its earlier rate,
    // so a rewind at -4 becomes normal forward play. Frame notifications then move the slider; at
    // rest it is updated explicitly.
    if (player()->rate(0) != 0) {
        player()->setRateRate(0, 0);
        player()->seekToTimeTimeToleranceBeforeToleranceAfter(0, 0, 0, 0);
        player()->setRateRate(0, 1.0f);
    } else {
        player()->seekToTimeTimeToleranceBeforeToleranceAfter(0, 0, 0, 0);
        updateSliderAfterSeek();
    }
}

void ViewerTransportController::onBtnEnd() {
    osd_.reportButton(kOSDCodePlayerButton);
    if (!player()) {
        return;
    }
    if (player()->rate(0) != 0) {
        // The toggle pauses here because a non-zero rate is taken to mean that isPlay is set.
        onBtnPlay();
    }
    player()->seekToTimeTimeToleranceBeforeToleranceAfter(0, player()->getTotalDuration(), 0, 0);
    updateSliderAfterSeek();
}

// The seek settles while the event loop turns; the slider reads the time afterwards.
void ViewerTransportController::updateSliderAfterSeek() {
    platform::MainQueueSteps& steps = ViewerSteps::of(&osd_);
    // This queues the wait and returns at once. The step after it runs later, when the overlay may
    // be gone, hence the guard.
    steps.wait(std::chrono::milliseconds(ViewerWindowOSD::kSeekWaitMs));
    steps.then([guard = QPointer<ViewerWindowOSD>(&osd_)] {
        if (guard) {
            guard->updateSlider();
        }
    });
}

// Takes the time from slot 0 and also stores it as the player's total current time, which
// refreshInfo reads back. Without a player the slider and label show 0.
void ViewerTransportController::updateSlider() {
    const double t = slotTime();
    osd_.slider_player->setDoubleValue(t);
    osd_.text_currentTime->setMyTextViewText(ViewerWindowOSD::timeText(t));
    osd_.slider_player->setNeedsDisplay();
    if (player()) {
        player()->setTotalCurrentTime(t);
    }
}

void ViewerTransportController::refreshInfo() {
    if (!player()) {
        return;
    }
    const double c = player()->getTotalCurrentTime();
    const double d = player()->getTotalDuration();
    const double s = player()->getTrimingStart();
    const double e = player()->getTrimingEnd();
    const double fps = player()->getFPS(0);
    // The scale is the length of one frame in seconds: 25 fps gives 0.04. An unknown rate of 0
    // gives 0 and avoids the division.
    osd_.slider_player->setScale(fps != 0 ? 1.0 / fps : 0.0);
    osd_.slider_player->setDoubleValue(c);
    osd_.slider_player->setMinValue(0);
    osd_.slider_player->setMaxValue(d);
    if (d > 0) {
        osd_.slider_player->setTrimStart(s);
        // A zero duration overrides the position set above and collapses the range and both marks
        // to 0.
        osd_.slider_player->setTrimEnd(e);
    } else if (d == 0) {
        osd_.slider_player->setDoubleValue(0);
        osd_.slider_player->setMinValue(0);
        osd_.slider_player->setMaxValue(0);
        osd_.slider_player->setTrimStart(0);
        osd_.slider_player->setTrimEnd(0);
    }
    osd_.text_currentTime->setMyTextViewText(ViewerWindowOSD::timeText(c));
    osd_.text_durationTime->setMyTextViewText(ViewerWindowOSD::timeText(d));
    osd_.slider_player->setNeedsDisplay();
    osd_.text_currentTime->update();
    osd_.text_durationTime->update();
}

void ViewerTransportController::showFrameTime(double t) {
    if (!player()) {
        return;
    }
    // While playing, the notified time is used directly. Otherwise t is disregarded and
    // updateSlider asks the slot for its time, so a late frame does not pull the slider to an old
    // position.
    if (osd_.isPlay) {
        osd_.text_currentTime->setMyTextViewText(ViewerWindowOSD::timeText(t));
        osd_.slider_player->setDoubleValue(t);
        osd_.slider_player->setNeedsDisplay();
        player()->setTotalCurrentTime(t);
        // The comparison is strict: with the end mark at 10.0, a frame at 10.0 passes and one at
        // 10.04 raises event 2. Further frames past the mark raise it again while isPlay stays
        // set.
        if (t > player()->getTrimingEnd()) {
            osd_.rec_->recController(2);
        }
    } else {
        updateSlider();
    }
}

void ViewerTransportController::playEnd(int slot, double current) {
    // An end may arrive after the user has paused; without the isPlay check the toggle below would
    // start playback again.
    if (slot != 0 || !osd_.isPlay) {
        return;
    }
    osd_.text_currentTime->setMyTextViewText(ViewerWindowOSD::timeText(current));
    osd_.slider_player->setDoubleValue(current);
    osd_.slider_player->setNeedsDisplay();
    // Pauses before event 3 is sent, so the record controller handles the end with isPlay already
    // false.
    onBtnPlay();
    osd_.rec_->recController(3);
}

// Restores the rate held before a slider seek unless no movie is left in that direction. With a
// duration of 20, rate 1 at value 20 stays stopped, as does rate -2 at value 0. A rate of 0 meets
// neither condition. The caller must have checked the player.
void ViewerTransportController::resumeAfterSeek(float r, double value) {
    if ((r > 0 && value < player()->getTotalDuration()) || (r < 0 && value > 0)) {
        player()->setRateRate(0, r);
    }
}

void ViewerTransportController::mySliderDidChangeValue(kit::MySlider* slider, int part) {
    if (!player() || slider != osd_.slider_player) {
        return;
    }
    // Taken before the pause below, since resumeAfterSeek needs the earlier rate.
    const float r = player()->rate(0);
    const double value = slider->doubleValue();
    if (r != 0) {
        player()->setRateRate(0, 0);
    }
    if (part == 1) {
        // The slider holds the new marks and the player the old ones, so the difference tells
        // which knob moved. If both differ, the start is handled and the end is left for a later
        // call. The seek shows the picture at the moved mark.
        if (player()->getTrimingStart() != slider->trimStart()) {
            player()->seekToTimeTimeToleranceBeforeToleranceAfter(0, slider->trimStart(), 0, 0);
            player()->setTrimingStart(slider->trimStart());
        } else if (player()->getTrimingEnd() != slider->trimEnd()) {
            player()->seekToTimeTimeToleranceBeforeToleranceAfter(0, slider->trimEnd(), 0, 0);
            player()->setTrimingEnd(slider->trimEnd());
        }
        resumeAfterSeek(r, value);
        // Must follow the setters above, because it judges by the player's marks.
        notifyTrimKnobMoved();
    } else {
        player()->seekToTimeTimeToleranceBeforeToleranceAfter(0, value, 0, 0);
        resumeAfterSeek(r, value);
        onBtnSlider();
    }
    // Rewrites the slider from the player, so a mark not yet stored in the player would jump back
    // here.
    refreshInfo();
    osd_.slider_player->setNeedsDisplay();
}

void ViewerTransportController::onBtnSlider() {
    osd_.reportButton(kOSDCodeSlider);
}

void ViewerTransportController::notifyTrimKnobMoved() {
    // True once the marks no longer span the whole movie: with a duration of 30, marks 0 and 30
    // give false, 0 and 28 give true. The player must exist.
    const bool moved = player()->getTrimingStart() != 0 ||
                       player()->getTrimingEnd() != player()->getTotalDuration();
    osd_.toDelegate(
        [&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDSetTrimKnobMoved(&osd_, moved); });
}

void ViewerTransportController::updateOpen() {
    osd_.setButtonEnabled(true);
    // A project keeps the trim end it already has; for other media the end mark moves to the full
    // duration.
    if (player() && !player()->isProject()) {
        player()->setTrimingEnd(player()->getTotalDuration());
        osd_.slider_player->setTrimEnd(player()->getTotalDuration());
        osd_.slider_player->setNeedsDisplay();
    }
    // If play was still on when the new movie opened, the toggle brings the button and rate back
    // to paused.
    if (osd_.isPlay) {
        onBtnPlay();
    }
}

// Resets both marks to span the file, using slot 0's own duration and not the total, and writes
// each to the player and the slider together.
void ViewerTransportController::notifyOpenFile() {
    if (!player()) {
        return;
    }
    player()->setTrimingStart(0);
    osd_.slider_player->setTrimStart(0);
    const double d = player()->getDuration(0);
    player()->setTrimingEnd(d);
    osd_.slider_player->setTrimEnd(d);
    osd_.slider_player->setNeedsDisplay();
}

void ViewerTransportController::updateRelease() {
    osd_.setButtonEnabled(false);
    if (player()) {
        osd_.slider_player->setDoubleValue(0);
        osd_.slider_player->setMinValue(0);
        // With no movie to measure, 0 to 100 serves as a neutral range until refreshInfo sets the
        // real duration.
        osd_.slider_player->setMaxValue(100);
        osd_.slider_player->setTrimStart(0);
        osd_.slider_player->setTrimEnd(100);
        osd_.slider_player->setNeedsDisplay();
    }
}

void ViewerTransportController::msgChangedTAB(int tab) {
    // Leaving the playback tab pauses a moving player. The rate test keeps the toggle from
    // starting one at rest.
    if (tab != kit::kTabPlayback && player() && player()->rate(0) != 0) {
        onBtnPlay();
    }
}

void ViewerTransportController::setPlayerHidden(bool hidden) {
    // Synchronous, so the wait is already queued when the caller adds its own steps; otherwise
    // those could run ahead of it.
    platform::MainQueue::sync([this, hidden] {
        if (player() && player()->rate(0) != 0) {
            onBtnPlay();
        }
        osd_.panel_player->setVisible(!hidden);
        // The pause settles before the caller's next step, which the window's steps hold back.
        ViewerSteps::of(&osd_).wait(std::chrono::milliseconds(ViewerWindowOSD::kSeekWaitMs));
    });
}

void ViewerTransportController::setSliderTrackingStartEnd(bool redraw, double start, double end) {
    osd_.slider_player->setTrackingStart(start);
    osd_.slider_player->setTrackingEnd(end);
    platform::MainQueue::sync([this, redraw, start, end] {
        if (kit::MyCustomView* band = osd_.slider_player->getTrackingItem()) {
            // Equal ends mean an empty range, so 4.0 and 4.0 hide the band while 4.0 and 6.5 show
            // it. The band may not exist, hence the null check.
            band->setVisible(start != end);
        }
        if (redraw) {
            osd_.slider_player->setNeedsDisplay();
        }
    });
}

kit::MyCustomView* ViewerTransportController::addSliderAutoMovePoint(double time) {
    return osd_.slider_player->addAutoMovePoint(time);
}

kit::MyCustomView* ViewerTransportController::addSliderTrackAreaEnd(double start, double end) {
    return osd_.slider_player->addTrackAreaEnd(start, end);
}

}  // namespace viewer
