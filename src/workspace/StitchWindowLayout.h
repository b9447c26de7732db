#pragma once
// The Stitch page's geometry in doubles (origin at the page's top-left corner, y downward): the
// two centred buttons of the empty page, the split view's divider rule, and the frames of the
// split view, its two panes and the sync pane. Pure functions; widgets round each frame once.

#include <QRectF>
#include <QSizeF>

#include "kit/MyLayout.h"

namespace workspace {

extern const kit::MyLayoutItem tableDataStitch[4];

struct StitchEmptyPageFrames {
    QRectF openFile;
    QRectF openProject;
    QRectF menu;
};

// The divider's answer to a proposed position: hidden (and 0) for a stitched panorama or the
// full-player layout, else at least 200 and at most the source pane's limit.
struct StitchDivider {
    double position = 0;
    bool hidden = false;
};

struct StitchWorkspaceFrames {
    QRectF sync;     // in the page
    QRectF split;    // in the page
    QRectF source;   // in the split view
    QRectF preview;  // in the split view
};

StitchEmptyPageFrames stitchEmptyPageFrames(const QSizeF& page);
StitchDivider stitchDivider(double proposed, bool panorama, bool fullPlayer, double maxSplit);
// page: the background's frame; syncHeight: the sync pane's current height; splitWidth: the
// split view's current width.
StitchWorkspaceFrames stitchWorkspaceFrames(const QRectF& page, double divider, double syncHeight,
                                            bool syncVisible, bool fullPlayer, double splitWidth,
                                            double dividerThickness);

}  // namespace workspace
