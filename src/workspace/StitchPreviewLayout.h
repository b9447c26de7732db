#pragma once
// The preview pane's and its full-screen overlay's geometry in doubles (origin at the top-left
// corner, y downward), with their layout tables. Pure functions; widgets round each frame once
// when placing it.

#include <QRectF>
#include <QSizeF>

#include "kit/MyLayout.h"

namespace workspace {

extern const kit::MyLayoutItem tableDataStitchPreview[21];
extern const kit::MyLayoutItem tableDataStitchPreviewOSD[18];

// The controls the pane and the overlay both place.
struct StitchPreviewControlFrames {
    QRectF frontback;
    QRectF txtFrontback;
    QRectF updown;
    QRectF txtUpdown;
    QRectF reverse;
    QRectF txtReverse;
    QRectF calib;
    QRectF reset;
    QRectF play;
    QRectF slider;
    QRectF current;
    QRectF duration;
    QRectF little;
    QRectF effect;
    QRectF output;
    QRectF enlarge;
};

struct StitchPreviewFrames {
    QRectF background;
    QRectF title;
    QRectF view;  // the 360 view
    StitchPreviewControlFrames controls;
};

// The margins of the normal layout around the picture.
struct StitchPreviewMargins {
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
};

StitchPreviewMargins stitchPreviewMargins();
// The largest 16:9 picture inside the pane less its margins, centred in the whole pane.
QRectF stitchPreviewPicture(const QSizeF& pane);
// fullScreen: the picture fills the pane (the overlay then carries the controls). panorama: slot
// 0 holds a stitched panorama, so the effect button is hidden and the slider takes its room.
StitchPreviewFrames stitchPreviewFrames(const QSizeF& pane, bool fullScreen, bool panorama);
// The overlay's controls in its bounds (only used in full screen).
StitchPreviewControlFrames stitchPreviewOSDFrames(const QRectF& bounds, bool panorama);

}  // namespace workspace
