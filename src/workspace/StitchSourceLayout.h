#pragma once
// The source pane's geometry in doubles (origin at the pane's top-left corner, y downward). Pure
// functions; widgets round the frames once when placing.

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace workspace {

struct StitchSourceFrames {
    QRectF title;
    QRectF src1;
    QRectF text1;
    QRectF src2;
    QRectF text2;
    QRectF audio;
};

// Nothing when the pane is smaller than its minimum size (then only the background follows).
std::optional<StitchSourceFrames> stitchSourceFrames(const QSizeF& pane, const QSizeF& minSize);
// The widest the pane may be for a height: both thumbnails and their texts still fit.
double stitchSourceMaxSplit(double height);

}  // namespace workspace
