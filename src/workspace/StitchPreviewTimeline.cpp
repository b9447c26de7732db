/*
 * Copies the player's times into a slider and two labels, and carries a moved knob or trim handle
 * back to the player. The methods work straight on the borrowed widgets and keep nothing between
 * calls, so the caller decides when a refresh runs.
 */
#include "workspace/StitchPreviewTimeline.h"

#include <cmath>

#include "kit/TimeText.h"
#include "media/MyAVPlayer.h"

namespace workspace {

void StitchPreviewTimeline::showPlayer(const media::MyAVPlayer& player) const {
    const double c = player.getTotalCurrentTime();
    const double d = player.getTotalDuration();
    const double fps = player.getFPS(0);
    // The slider's step is one frame: 25 frames per second give 1 / 25 = 0.04 s.
    slider->setScale(fps > 0 ? 1.0 / fps : 0.0);  // no snapping without a frame rate
    slider->setDoubleValue(c);
    slider->setMinValue(0);
    slider->setMaxValue(d);
    if (d > 0) {
        slider->setTrimStart(player.getTrimingStart());
        slider->setTrimEnd(player.getTrimingEnd());
    } else if (d == 0) {
        slider->setDoubleValue(0);
        slider->setMaxValue(0);
        slider->setTrimStart(0);
        slider->setTrimEnd(0);
    }
    current->setMyTextViewText(kit::TimeText::hoursMinutesSecondsHundredths(c));
    duration->setMyTextViewText(kit::TimeText::hoursMinutesSecondsHundredths(d));
    slider->setNeedsDisplay();
    current->update();
    duration->update();
}

void StitchPreviewTimeline::showCurrent(double seconds) const {
    slider->setDoubleValue(seconds);
    current->setMyTextViewText(kit::TimeText::hoursMinutesSecondsHundredths(seconds));
    slider->setNeedsDisplay();
    current->update();
}

void StitchPreviewTimeline::reset() const {
    slider->setDoubleValue(0);
    slider->setMinValue(0);
    slider->setMaxValue(100);
    slider->setTrimStart(0);
    slider->setTrimEnd(100);
    slider->setNeedsDisplay();
}

void StitchPreviewTimeline::applyChange(media::MyAVPlayer& player, int code) const {
    if (code == 1) {
        // Both ends are written, because code 1 does not tell which handle moved. A seek skips
        // setProjectEdit, since looking at another position changes nothing in the project.
        player.setTrimingStart(slider->trimStart());
        player.setTrimingEnd(slider->trimEnd());
        player.setProjectEdit();
    } else if (code == 0) {
        (void)player.seekToTime(slider->doubleValue());
    }
}

}  // namespace workspace
