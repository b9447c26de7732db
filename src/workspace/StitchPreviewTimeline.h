#pragma once
// The time slider and its two labels of the preview pane and its overlay, kept in step with the
// player: current time, duration, trim range and the slider's frame step; and the player's
// answer to a moved knob or trim handle. Main thread only.

#include "kit/MySlider.h"
#include "kit/MyTextView.h"

namespace media {
class MyAVPlayer;
}

namespace workspace {

struct StitchPreviewTimeline {
    kit::MySlider* slider;
    kit::MyTextView* current;
    kit::MyTextView* duration;

    // From the player's total current time, total duration, trim range and slot 0's frame rate;
    // a duration of 0 zeroes value, range and trims; a negative or invalid one keeps the trims.
    void showPlayer(const media::MyAVPlayer& player) const;
    // The value and the current-time label only (a delivered or exported frame).
    void showCurrent(double seconds) const;
    // Back to the empty range 0 to 100 with the trims at its ends.
    void reset() const;
    // A trim handle moved (code 1): the trim range is the project's; the knob or bar (0): seek.
    void applyChange(media::MyAVPlayer& player, int code) const;
};

}  // namespace workspace
