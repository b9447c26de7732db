// Titles keep inside their frames: a title too wide for its label or button is drawn in a
// smaller size of its own font, one that fits; a title that fits keeps its size.

#include "kit/TitleFit.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "kit/MyButton.h"
#include "kit/MyFont.h"
#include "kit/MyTextView.h"

namespace kit {
namespace {

// Puts the same title into a label and a button of equal width and compares the font each one
// shows with the unshrunk font. Two titles are too wide for their frames and two fit.
TEST(TitleFit, WideTitlesTakeASmallerSizeOfTheSameFont) {
    const MyFont& fonts = MyFont::sharedMyFont();
    const struct {
        const char* title;
        QString font;
        double size;
        int width;
        bool shrinks;
    } kCases[] = {
        {"Equirectangular", fonts.getFontMedium(), 9, 60, true},
        {"Remove selected", fonts.getFontRegular(), 12, 80, true},
        {"Global", fonts.getFontMedium(), 9, 48, false},
        {"OK", fonts.getFontBlack(), 12, 101, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        const QFont own = MyFont::fontForName(c.font, c.size);
        QWidget host;
        MyTextView label(&host);
        label.setMyTextViewFontFontsizeColor(c.title, c.font, c.size, Qt::white);
        label.setFrame(QRectF(0, 0, c.width, 14));
        MyButton button(&host);
        button.setMyCtrlButtonStrFontFontsizeColor("", c.title, c.font, c.size, Qt::white);
        button.setFrame(QRectF(0, 0, c.width, 29));
        // Both fonts are read after setFrame, because the width to fit into is known only then.
        for (const QFont& shown : {label.shownFont(), button.titleFont()}) {
            EXPECT_EQ(shown.family(), own.family());
            EXPECT_EQ(shown.weight(), own.weight());
            EXPECT_LE(QFontMetricsF(shown).horizontalAdvance(c.title), c.width);
            // Comparing two booleans checks both directions: a wide title must come out strictly
            // smaller, and one that fits must keep its pixel size.
            EXPECT_EQ(shown.pixelSize() < own.pixelSize(), c.shrinks) << shown.pixelSize();
        }
        EXPECT_LE(label.textRect().width(), c.width);
        EXPECT_GE(label.textRect().left(), 0);
    }
}

TEST(TitleFit, ASizeIsNeverBelowTheLeast) {
    const QFont own = MyFont::fontForName(MyFont::sharedMyFont().getFontRegular(), 12);
    const QFont shown = TitleFit::fitted(own, "A title far too long for four points", 4);
    // The least size wins over the fit: four pixels cannot hold this title, so the result stops at
    // kMinPixels even though the text is still too wide.
    EXPECT_EQ(shown.pixelSize(), TitleFit::kMinPixels);
    // Empty text has no width to fit, so the font keeps its size even in a four-pixel frame.
    EXPECT_EQ(TitleFit::fitted(own, "", 4).pixelSize(), own.pixelSize());
    EXPECT_EQ(TitleFit::fitted(own, "Unlaid", 0).pixelSize(), own.pixelSize())
        << "a frame not laid out yet keeps the size";
}

}  // namespace
}  // namespace kit
