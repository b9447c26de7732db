// The preview pane's and its overlay's geometry: the 16:9 picture with its margins, every
// control at two pane sizes, full screen and the wider slider of a stitched panorama.

#include "workspace/StitchPreviewLayout.h"

#include <gtest/gtest.h>

namespace {

using workspace::StitchPreviewControlFrames;

// Checks the pure geometry functions of the preview pane and its overlay against worked
// coordinates, with no window involved. The pane functions take a size and first fit a 16:9
// picture between the margins; the controls above hang from the picture's top edge, and most of
// those below are tied to the pane's bottom and right edges. The overlay takes a rectangle and
// ties its controls to that alone. Both control sets share one struct, so expectControls can check
// either against a table of sixteen rows.
void expectRect(const QRectF& actual, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(actual.x(), x);
    EXPECT_DOUBLE_EQ(actual.y(), y);
    EXPECT_DOUBLE_EQ(actual.width(), w);
    EXPECT_DOUBLE_EQ(actual.height(), h);
}

TEST(StitchPreviewLayout, MarginsComeFromTheTable) {
    const workspace::StitchPreviewMargins m = workspace::stitchPreviewMargins();
    EXPECT_EQ(m.top, 59);
    EXPECT_EQ(m.bottom, 60);
    EXPECT_EQ(m.left, 17);
    EXPECT_EQ(m.right, 17);
}

TEST(StitchPreviewLayout, PictureIsTheLargest16By9InsideTheMarginsCentredInThePane) {
    // The margins take 34 from the width and 119 from the height, and the tighter side decides.
    // For the design pane 595 - 34 = 561 wide gives 561 * 9 / 16 = 315.5625 high. The picture is
    // centred in the whole pane and not between the unequal margins, so a height of 281 in 400
    // starts at 59.5 and not at 59.
    const struct {
        const char* name;
        double width, height;
        double x, y, w, h;
    } cases[] = {
        {"design pane", 595, 600, 17, 142.21875, 561, 315.5625},
        {"narrow keeps the width", 300, 600, 17, (600 - 266 * 9.0 / 16) / 2, 266, 266 * 9.0 / 16},
        {"wide keeps the height", 1280, 400, (1280 - 281 * 16.0 / 9) / 2, 59.5, 281 * 16.0 / 9,
         281},
        {"exactly 16:9", 354, 299, 17, 59.5, 320, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(workspace::stitchPreviewPicture(QSizeF(c.width, c.height)), c.x, c.y, c.w, c.h);
    }
}

struct ControlCase {
    const char* name;
    double x, y, w, h;
};

void expectControls(const StitchPreviewControlFrames& f, const ControlCase (&cases)[16]) {
    // The order here must match the rows of each table, as they are paired by index; the name in a
    // row serves only the failure message.
    const QRectF* frames[] = {&f.frontback, &f.txtFrontback, &f.updown,  &f.txtUpdown,
                              &f.reverse,   &f.txtReverse,   &f.calib,   &f.reset,
                              &f.play,      &f.slider,       &f.current, &f.duration,
                              &f.little,    &f.effect,       &f.output,  &f.enlarge};
    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(cases[i].name);
        expectRect(*frames[i], cases[i].x, cases[i].y, cases[i].w, cases[i].h);
    }
}

TEST(StitchPreviewLayout, EveryControlOfTheDesignPane) {
    // The first flag is full screen, the second a stitched panorama.
    const auto f = workspace::stitchPreviewFrames(QSizeF(595, 600), false, false);
    expectRect(f.view, 17, 142.21875, 561, 315.5625);
    expectRect(f.title, 5, 0, 585, 20);
    expectRect(f.background, 0, 0, 595, 600);
    // The common bottom edge of the upper controls, 5 above the picture. Each is placed by its own
    // height above it, so the 16 high icon and the 29 high button end on the same line.
    const double top = 142.21875 - 5;
    // The play button follows the picture, 15 below its bottom edge, while the slider follows the
    // pane: 545 + 40 = 585, 15 above the bottom. The duration ends where the slider does, 213 +
    // 100 = 41 + 272.
    const ControlCase cases[16] = {
        {"frontback", 15, top - 16, 16, 16},
        {"txt_frontback", 37, top - 16, 90, 16},
        {"updown", 141, top - 16, 16, 16},
        {"txt_updown", 162, top - 16, 90, 16},
        {"reverse", 259, top - 20, 20, 20},
        {"txt_reverse", 280, top - 20, 80, 20},
        {"calib", 369, top - 29, 101, 29},
        {"reset", 475, top - 29, 101, 29},
        {"play", 17, 142.21875 + 315.5625 + 15, 16, 18},
        {"slider", 41, 545, 272, 40},
        {"current", 41, 567, 100, 28},
        {"duration", 213, 567, 100, 28},
        {"little", 318, 544, 46, 46},
        {"effect", 367, 556, 101, 29},
        {"output", 475, 556, 101, 29},
        {"enlarge", 570, 2, 20, 20},
    };
    expectControls(f.controls, cases);
}

TEST(StitchPreviewLayout, EveryControlOfA1280By720Pane) {
    const auto f = workspace::stitchPreviewFrames(QSizeF(1280, 720), false, false);
    const double w = 601 * 16.0 / 9;  // the height limits: 1246 / 16 > 601 / 9
    expectRect(f.view, (1280 - w) / 2, 59.5, w, 601);
    const double top = 59.5 - 5;
    // Against the design pane this one is 685 wider and 120 higher. Controls on the right move by
    // that, calib from 369 to 1054, the left ones keep their x, and the slider takes up the
    // difference: 272 + 685 = 957.
    const ControlCase cases[16] = {
        {"frontback", 15, top - 16, 16, 16}, {"txt_frontback", 37, top - 16, 90, 16},
        {"updown", 141, top - 16, 16, 16},   {"txt_updown", 162, top - 16, 90, 16},
        {"reverse", 259, top - 20, 20, 20},  {"txt_reverse", 280, top - 20, 80, 20},
        {"calib", 1054, top - 29, 101, 29},  {"reset", 1160, top - 29, 101, 29},
        {"play", 17, 660.5 + 15, 16, 18},    {"slider", 41, 665, 957, 40},
        {"current", 41, 687, 100, 28},       {"duration", 898, 687, 100, 28},
        {"little", 1003, 664, 46, 46},       {"effect", 1052, 676, 101, 29},
        {"output", 1160, 676, 101, 29},      {"enlarge", 1255, 2, 20, 20},
    };
    expectControls(f.controls, cases);
}

TEST(StitchPreviewLayout, FullScreenFillsThePaneAndAPanoramaWidensTheSlider) {
    const auto normal = workspace::stitchPreviewFrames(QSizeF(1920, 1080), true, false);
    expectRect(normal.view, 0, 0, 1920, 1080);
    expectRect(normal.controls.frontback, 15, -21, 16, 16);  // above the picture, off the pane
    const auto panorama = workspace::stitchPreviewFrames(QSizeF(1920, 1080), true, true);
    // 108 is the distance between the effect and output buttons, 475 - 367 in the design pane. The
    // slider grows by it, the duration and little controls move along, and output stays.
    EXPECT_DOUBLE_EQ(panorama.controls.slider.width(), normal.controls.slider.width() + 108);
    EXPECT_DOUBLE_EQ(panorama.controls.duration.x(), normal.controls.duration.x() + 108);
    EXPECT_DOUBLE_EQ(panorama.controls.little.x(), normal.controls.little.x() + 108);
    EXPECT_EQ(panorama.controls.output, normal.controls.output);
}

TEST(StitchPreviewLayout, OverlayAt1920By1080) {
    const QRectF bounds(0, 0, 1920, 1080);
    const auto f = workspace::stitchPreviewOSDFrames(bounds, false);
    EXPECT_DOUBLE_EQ(f.slider.left(), 41);
    EXPECT_DOUBLE_EQ(f.slider.right(), 1618);
    EXPECT_DOUBLE_EQ(f.slider.top(), 1030);
    // The lower buttons end 10 above the bottom edge: 1042 + 28 = 1070.
    EXPECT_EQ(f.output.topLeft(), QPointF(1780, 1042));
    EXPECT_EQ(f.enlarge.topLeft(), QPointF(1890, 10));
    // The upper row lies inside the picture at y 10, unlike the pane's, which sits above the
    // picture. The buttons are 100x28 here, not 101x29.
    const ControlCase cases[16] = {
        {"frontback", 15, 10, 16, 16},   {"txt_frontback", 37, 10, 90, 16},
        {"updown", 141, 10, 16, 16},     {"txt_updown", 162, 10, 90, 16},
        {"reverse", 259, 10, 20, 20},    {"txt_reverse", 280, 10, 80, 20},
        {"calib", 1654, 10, 100, 28},    {"reset", 1760, 10, 100, 28},
        {"play", 17, 1040, 16, 18},      {"slider", 41, 1030, 1577, 40},
        {"current", 41, 1052, 100, 28},  {"duration", 1518, 1052, 100, 28},
        {"little", 1623, 1024, 46, 46},  {"effect", 1674, 1042, 100, 28},
        {"output", 1780, 1042, 100, 28}, {"enlarge", 1890, 10, 20, 20},
    };
    expectControls(f, cases);
    const auto panorama = workspace::stitchPreviewOSDFrames(bounds, true);
    // The overlay's buttons stand 1780 - 1674 = 106 apart, so a panorama adds 106 here and not the
    // pane's 108: 1618 + 106 = 1724.
    EXPECT_DOUBLE_EQ(panorama.slider.right(), 1724);
    EXPECT_DOUBLE_EQ(panorama.duration.x(), 1518 + 106);
    EXPECT_DOUBLE_EQ(panorama.little.x(), 1623 + 106);
}

}  // namespace
