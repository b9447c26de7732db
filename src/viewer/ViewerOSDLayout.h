#pragma once
// The viewer overlay's layout table and the frames of its controls for one overlay size and
// mode: a pure function, so the widget only applies what it answers. Frames are points in the
// overlay's own coordinates, origin top left. Any thread (constants and arithmetic).

#include <QRectF>

#include "kit/MyLayout.h"

namespace viewer {

extern const kit::MyLayoutItem tableDataViewerOSD[40];

// Items of the table that the overlay names.
enum ViewerOSDItem {
    kOSDBackground = 0,
    kOSDFileName = 1,
    kOSDEnlarge = 2,
    kOSDNormal = 3,
    kOSDSubView = 4,
    kOSDPrev = 5,
    kOSDNext = 6,
    kOSDCurrentTime = 7,
    kOSDSlider = 8,
    kOSDDurationTime = 9,
    kOSDPlayPanel = 10,
    kOSDPlay = 11,
    kOSDPause = 12,
    kOSDBack = 13,
    kOSDTop = 14,
    kOSDEnd = 15,
    kOSDForward = 16,
    kOSDTrim = 17,
    kOSDSnap = 18,
    kOSDStartRec = 19,
    kOSDStopRec = 20,
    kOSDBackToMulti = 21,
    kOSDUnfold = 22,
    kOSDView = 23,
    kOSDControl = 24,
    kOSDWB = 25,
    kOSDEffect = 26,
    kOSDReset = 27,
    kOSDLens = 28,
    kOSDDelete = 29,
    kOSDExport = 30,
    kOSDToast = 31,
    kOSDToastText = 32,
    kOSDToastFile = 33,
    kOSDLevelCheck = 34,
    kOSDLevelText = 35,
    kOSDSmallPanel = 36,
    kOSDStillSnap = 37,
    kOSDSeparator = 38,
    kOSDTarget = 39,
};

// The frames that change with the overlay's size and mode; the rest are table rows.
struct ViewerOSDFrames {
    QRectF background;
    QRectF fileName;
    QRectF enlarge;
    QRectF subView;
    QRectF prev;
    QRectF next;
    QRectF slider;
    QRectF currentTime;
    QRectF durationTime;
    QRectF playPanel;
    QRectF toast;
    QRectF levelCheck;
    QRectF levelText;
    QRectF smallPanel;
    QRectF separator;
    QRectF deleteButton;
    QRectF exportButton;
    QRectF target;
};

class ViewerOSDLayout {
public:
    static constexpr int kTableRows = 40;
    static constexpr double kBaseWidth = 790;
    static constexpr double kBaseHeight = 477;

    static QRectF item(int row);
    static ViewerOSDFrames frames(double width, double height, bool enlarged);
};

}  // namespace viewer
