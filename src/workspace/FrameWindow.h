#pragma once
// Frame arithmetic of an exact-frame strip: how many frames a movie has, which frames get cells
// around a requested centre, and where the visible part of the cell row starts.
// Pure functions.

#include <cstdint>

#include "platform/media/MediaTime.h"

namespace workspace {

struct FrameWindow {
    float centerFrame = 0;  // in frame units, fractional while dragging
    int64_t startFrame = 0;
    int64_t endFrame = 0;  // inclusive
};

// Whole frames of length frameDuration in duration, exactly; 0 when either is not positive.
int64_t frameCountOf(platform::media::MediaTime duration, platform::media::MediaTime frameDuration);

// The window for centre x; lastFrame is the index of the movie's last frame. The centre is kept
// in single precision so a drag by fractions of a cell scrolls smoothly.
FrameWindow frameWindowFor(uint64_t columns, int64_t lastFrame, float x);

// Horizontal offset of the visible columns inside the cell row.
double frameScrollOffset(const FrameWindow& window, uint64_t columns, double cellWidth);

}  // namespace workspace
