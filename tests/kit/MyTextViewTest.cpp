/*
 * Exercises the kit's small widgets: text label, slider, split view and text field. Each test
 * builds its widget under a plain parent, sets it up through its setters, then compares the
 * computed geometry, colours or state with expected values. Where painting itself could fail,
 * grab() or a pixel read forces a paint without putting the window on screen. Expected text
 * positions are derived from the measured text, since glyph sizes depend on the fonts available.
 */
#include "kit/MyTextView.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/MyCustomSliderCell.h"
#include "kit/MySplitView.h"
#include "kit/MyTextField.h"

namespace kit {
namespace {

TEST(MyTextView, PlacesTheTextBoxByAlignmentCode) {
    QWidget window;
    MyTextView label(&window);
    label.setFrame(QRectF(0, 0, 200, 30));
    label.setMyTextViewFontFontsizeColor("Export", "NotoSansCJKtc-Regular", 14, Qt::white);
    const double tw = label.setMyTextViewText("Export");
    ASSERT_GT(tw, 10);
    // Code 0 places the box at the left, 1 in the centre and 2 at the right; other codes, here 7
    // and -1, fall back to the left. For a text 50 wide in the 200 wide frame, x would be 0, 75
    // and 150.
    const struct {
        int code;
        double x;
    } kCases[] = {{0, 0}, {1, (200 - tw) / 2}, {2, 200 - tw}, {7, 0}, {-1, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        label.setAlim(c.code);
        EXPECT_DOUBLE_EQ(label.textRect().x(), c.x);
        EXPECT_DOUBLE_EQ(label.textRect().width(), tw);
    }
}

TEST(MyTextView, RaisesTheCentredTextBoxByTwoPoints) {
    QWidget window;
    MyTextView label(&window);
    label.setFrame(QRectF(0, 0, 100, 30));
    label.setMyTextViewFontFontsizeColor("Ag", "NotoSansCJKtc-Regular", 12, Qt::white);
    const double th = QFontMetricsF(label.font()).height();
    // Measured from the frame's bottom, the box is centred and then raised by 4 / 2 = 2. With a
    // text height of 16 the bottom is at (30 - 16 + 4) / 2 = 9, so the top is at 30 - 9 - 16 = 5,
    // the same as (30 - 16) / 2 - 2 below.
    EXPECT_DOUBLE_EQ(label.textBottomFromBottom(), (30 - th + 4) / 2);
    // In Qt's coordinates the box's top lies 2 points above the centred position.
    EXPECT_DOUBLE_EQ(label.textRect().y(), (30 - th) / 2 - 2);
}

TEST(MyTextView, EmptyTextMeasuresZeroAndDrawsNothing) {
    QWidget window;
    MyTextView label(&window);
    label.setFrame(QRectF(0, 0, 50, 20));
    // Without this the grabbed image would have an opaque background, and alpha could not tell
    // whether anything was drawn.
    label.setAttribute(Qt::WA_TranslucentBackground);
    label.setMyTextViewFontFontsizeColor("x", "NotoSansCJKtc-Regular", 12, Qt::white);
    // Replaces the "x" set just before, so a width kept from the earlier text would show up here.
    EXPECT_EQ(label.setMyTextViewText(QString()), 0.0);
    EXPECT_EQ(kittest::pixelAt(&label, 25, 10).alpha(), 0);
}

TEST(MyTextView, FringeNeedsAColourAndNoDropsIt) {
    QWidget window;
    MyTextView label(&window);
    label.setFringeCol(false, QColor(Qt::black));
    EXPECT_FALSE(label._colorFringe.has_value());
    label.setFringeCol(true, std::nullopt);
    // The flag can be on while no colour is set, so painting must not rely on the flag alone; the
    // grab at the end runs exactly that state.
    EXPECT_TRUE(label._hasFringe);
    EXPECT_FALSE(label._colorFringe.has_value());
    label.setFrame(QRectF(0, 0, 80, 30));
    label.setMyTextViewFontFontsizeColor("Fringe", "NotoSansCJKtc-Bold_Subset", 14, Qt::white);
    label.grab();  // draws the plain text without failing
}

TEST(MyTextView, UnknownFontStillDrawsText) {
    QWidget window;
    MyTextView label(&window);
    label.setFrame(QRectF(0, 0, 120, 30));
    // Qt substitutes another font when the requested one is missing, so the measured width is
    // still positive.
    label.setMyTextViewFontFontsizeColor("Text", "NoSuchFont-Regular", 14, Qt::white);
    EXPECT_GT(label.setMyTextViewText("Text"), 0);
}

TEST(MyCustomSliderCell, FilledPartFollowsTheValueAboveZero) {
    QWidget window;
    // The usable length is the width less 8: 208 gives 200 and 108 gives 100. The fill starts at
    // the left end, not at the zero position: in -100..100 the value 50 lies at 150/200 of the
    // range, so 150 is filled. Values of zero or below fill nothing, and neither does the empty
    // range 5..5.
    const struct {
        int minimum;
        int maximum;
        int value;
        int width;
        double filled;
    } kCases[] = {
        {0, 100, 0, 208, 0},       {0, 100, 50, 208, 100},  {-100, 100, -50, 208, 0},
        {-100, 100, 50, 208, 150}, {0, 100, 100, 108, 100}, {5, 5, 5, 208, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.value);
        MyCustomSliderCell slider(&window);
        slider.setGeometry(0, 0, c.width, 20);
        slider.setRange(c.minimum, c.maximum);
        slider.setValue(c.value);
        EXPECT_DOUBLE_EQ(slider.filledLength(), c.filled);
        slider.grab();  // an empty range draws without dividing by zero
    }
}

TEST(MyCustomSliderCell, DisabledSliderIsGreyWithTheLockedKnob) {
    QWidget window;
    MyCustomSliderCell slider(&window);
    slider.setColorLeftRight(QColor(Qt::darkGray), QColor(Qt::cyan));
    EXPECT_EQ(slider.trackColour(), QColor(Qt::darkGray));
    EXPECT_EQ(slider.filledColour(), QColor(Qt::cyan));
    // Disabling overrides both colours set above with the same grey, so the filled part no longer
    // stands out.
    slider.setEnabled(false);
    EXPECT_EQ(slider.trackColour(), QColor::fromRgbF(0.6f, 0.6f, 0.6f));
    EXPECT_EQ(slider.filledColour(), QColor::fromRgbF(0.6f, 0.6f, 0.6f));
    // Copies of a Qt image share their cache key, so this checks that the locked image itself is
    // used without comparing pixels.
    EXPECT_EQ(slider.knobImage().cacheKey(), slider._imageKnobLock.cacheKey());
}

TEST(MySplitView, HiddenDividerHasNoThickness) {
    QWidget window;
    MySplitView split(Qt::Horizontal, &window);
    EXPECT_EQ(split.dividerThickness(), 5);
    split.setHiddenDivider(true);
    // The reported thickness and handleWidth() must change together, and showing the divider again
    // must bring back the 5.
    EXPECT_EQ(split.dividerThickness(), 0);
    EXPECT_EQ(split.handleWidth(), 0);
    split.setHiddenDivider(false);
    EXPECT_EQ(split.dividerThickness(), 5);
}

TEST(MyTextField, EveryKeyReleaseSendsTheActionOnce) {
    QWidget window;
    MyTextField field(&window);
    int actions = 0;
    field.setKeyActionTarget(
        [&](MyTextField* sender) {
            EXPECT_EQ(sender, &field);
            ++actions;
        },
        &window);
    for (int key : {Qt::Key_A, Qt::Key_B, Qt::Key_Shift}) {
        // Both letter keys carry the text "a" and Shift carries none. The field thus ends as "aa"
        // while three actions arrive, which shows that the action follows the key release and not
        // a change of text.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Shift ? "" : "a");
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&field, &release);
    }
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(field.text(), "aa");
}

}  // namespace
}  // namespace kit
