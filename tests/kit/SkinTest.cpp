// The program's skin: every image that a kit table or control names, and every image of the
// skin manifest, exists as a file of the manifest's size; the backgrounds give the labels that
// the pages draw on them a legible contrast.

#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/BalloonLayout.h"
#include "kit/KitImageNames.h"
#include "kit/KitImages.h"
#include "kit/KitStrings.h"
#include "kit/KitTables.h"
#include "kit/MyFont.h"
#include "kit/MyTextView.h"
#include "kit/SkinManifest.h"

namespace kit {
namespace {

std::vector<SkinManifest::Entry> manifest() {
    QString error;
    const auto entries =
        SkinManifest::read(QString(ZSS_RESOURCE_DIR) + "/images/skin-manifest.txt", &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return entries;
}

TEST(Skin, EveryImageOfTheKitTablesAndControlsIsInTheManifest) {
    QSet<QString> names;
    for (const auto& entry : manifest()) {
        names.insert(entry.name);
    }
    for (const auto& table : KitTables::all()) {
        const auto layout = MyLayout::createCount(table.table, table.count);
        for (int item = 0; item < layout->getItemCount(); ++item) {
            const QString name = layout->getImageNeme(item);
            if (!name.isEmpty()) {
                EXPECT_TRUE(names.contains(name))
                    << table.name << " row " << item << ": " << name.toStdString();
            }
        }
    }
    for (const char* name : kImagesNamedInCode) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    for (const char* name : KitTables::imagesOfOtherTables()) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
}

TEST(Skin, EveryManifestImageExistsWithItsSize) {
    const auto entries = manifest();
    EXPECT_GT(entries.size(), 150u);
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        QImageReader reader(KitImages::pathFor(entry.name));
        ASSERT_TRUE(reader.canRead());
        EXPECT_EQ(reader.size(), entry.imageSize());
    }
}

TEST(Skin, ButtonSkinsHaveFiveDistinctStrips) {
    for (const auto& entry : manifest()) {
        if (entry.kind != SkinManifest::Kind::Button) {
            continue;
        }
        SCOPED_TRACE(entry.name.toStdString());
        const QImage image(KitImages::pathFor(entry.name));
        ASSERT_EQ(image.height(), entry.height * 5);
        // A plain plate (no glyph, no label: a label's background) has no look to grey out.
        const bool plain = entry.label.isEmpty() && (entry.symbol.isEmpty() || entry.symbol == "-");
        // The normal, pressed and disabled looks differ.
        auto strip = [&](int state) {
            return image.copy(0, state * entry.height, entry.width, entry.height);
        };
        EXPECT_NE(strip(0), strip(2));
        if (!plain) {
            EXPECT_NE(strip(0), strip(4));
        }
    }
}

TEST(Skin, ManifestReaderRejectsMalformedLines) {
    const struct {
        const char* text;
        bool ok;
    } kCases[] = {
        {"# comment\nBT_A.png 10 20 button accent \"OK\"\n", true},
        {"BT_A.png 10 20 panel\n", true},
        {"BT_A.png 10 button\n", false},
        {"BT_A.png 0 20 button\n", false},
        {"BT_A.png 10 99999 button\n", false},
        {"BT_A.png 10 20 teapot\n", false},
        {"../x.png 10 20 panel\n", false},
        {"BT_A.png 10 20 button \"unterminated\n", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        QString error;
        const auto entries = SkinManifest::parse(QByteArray(c.text), &error);
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        EXPECT_EQ(entries.empty(), !c.ok);
    }
}

// Relative luminance and contrast ratio as the WCAG 2 guidelines define them.
double luminance(const QColor& c) {
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kLegible = 4.5;

// Checks every opaque pixel of the image inside the box (image coordinates) against the text
// colour and reports the first one below the legible contrast.
void expectLegible(const QImage& image, const QRectF& box, const QColor& text) {
    const QRect area = box.toAlignedRect().intersected(image.rect());
    int checked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 255) {
                continue;
            }
            ++checked;
            const double ratio = contrast(pixel, text);
            if (ratio < kLegible) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << pixel.name().toStdString()
                              << " against " << text.name().toStdString() << ": " << ratio;
                return;
            }
        }
    }
    EXPECT_GT(checked, 0) << "no opaque pixel under the text";
}

enum class Face { Regular, Medium, Bold };

QString fontName(Face face) {
    const MyFont& fonts = MyFont::sharedMyFont();
    switch (face) {
        case Face::Medium:
            return fonts.getFontMedium();
        case Face::Bold:
            return fonts.getFontBold();
        default:
            return fonts.getFontRegular();
    }
}

// Where a label's glyphs land on its background: the label's text box, as the label lays it out,
// inside the label's frame.
QRectF glyphBox(const QRectF& frame, const QString& text, Face face, double sizePt, int alim) {
    MyTextView label(nullptr);
    label.setFrame(QRectF(QPointF(0, 0), frame.size()));
    label.setAlim(alim);
    label.setMyTextViewFontFontsizeColor(text, fontName(face), sizePt, Qt::black);
    const QRectF inside = label.textRect().intersected(QRectF(QPointF(0, 0), frame.size()));
    return inside.translated(frame.topLeft());
}

QImage skinImage(const char* name) {
    QImage image(KitImages::pathFor(name));
    EXPECT_FALSE(image.isNull()) << name;
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(Skin, BackgroundsGiveTheirLabelsLegibleContrast) {
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor lightGrey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
    const QColor grey200(200, 200, 200);
    const QColor grey239(239, 239, 239);
    // The labels the dialogs put on these backgrounds: frame on the background, a text of theirs
    // (localisation keys are looked up), face, size in points, alignment code, colour.
    const struct {
        const char* image;
        QRectF frame;
        const char* text;
        Face face;
        double sizePt;
        int alim;
        QColor colour;
    } kLabels[] = {
        // Lens calibration: white title, black labels on the body, light grey on its heading bars.
        {"BG_LensCalibDlg.png", {0, 2, 318, 22}, "STR_Lens_Calib", Face::Bold, 14, 1, white},
        {"BG_LensCalibDlg.png", {25, 123, 90, 27}, "STR_Lens_A", Face::Regular, 12, 0, black},
        {"BG_LensCalibDlg.png", {25, 159, 90, 27}, "STR_Lens_B", Face::Regular, 12, 0, black},
        {"PT_CMN_TitleBar.png",
         {15, -1, 220, 22},
         "STR_Image_shooting_status",
         Face::Regular,
         12,
         0,
         lightGrey},
        // Control panel, white balance and target tracking share one background.
        {"BG_CBOX_ControlDlg.png",
         {0, 2, 318, 22},
         "STR_Control_Area",
         Face::Regular,
         12,
         1,
         white},
        {"BG_CBOX_ControlDlg.png", {15, 105, 200, 24}, "STR_Panning", Face::Regular, 12, 0, black},
        {"BG_CBOX_ControlDlg.png", {200, 121, 50, 24}, "-100%", Face::Regular, 12, 2, black},
        {"BG_CBOX_ControlDlg.png",
         {0, 0, 318, 24},
         "STR_ColorPreset_Custom",
         Face::Bold,
         14,
         1,
         white},
        {"BG_CBOX_ControlDlg.png",
         {20, 30, 60, 27},
         "STR_Effect_Green",
         Face::Regular,
         12,
         1,
         black},
        {"BG_CBOX_ControlDlg.png", {270, 80, 30, 27}, "x1.50", Face::Regular, 12, 1, black},
        {"BG_CBOX_ControlDlg.png",
         {60, 25, 100, 24},
         "Object Tracking",
         Face::Regular,
         12,
         0,
         black},
        {"BG_CBOX_ControlDlg.png", {200, 25, 100, 24}, "Auto Moving", Face::Regular, 12, 0, black},
        {"BG_CBOX_ControlDlg.png",
         {10, 25, 300, 24},
         "Please aim the Target",
         Face::Regular,
         12,
         1,
         black},
        {"BG_CBOX_ControlDlg.png", {250, 87, 60, 24}, "Quality", Face::Regular, 12, 0, black},
        {"BG_CBOX_ControlDlg.png",
         {50, 125, 200, 24},
         "00:00:00:00 - 00:00:00:00",
         Face::Regular,
         12,
         0,
         black},
        // Playback effect.
        {"BG_EFFECT_EffectDlg.png", {0, 0, 354, 22}, "STR_Effect", Face::Bold, 14, 1, white},
        {"BG_EFFECT_EffectDlg.png", {156, 36, 100, 20}, "STR_Enable", Face::Regular, 12, 0, black},
        {"BG_EFFECT_EffectDlg.png",
         {35, 195, 70, 27},
         "STR_Saturation",
         Face::Regular,
         12,
         0,
         black},
        // Stitch effect: grey headings on dark bars, black labels on the body.
        {"BG_EFFECT_EffectDlg_STITCH.png", {0, 0, 354, 26}, "STR_Effect", Face::Bold, 14, 1, white},
        {"BG_EFFECT_EffectDlg_STITCH.png",
         {35, 32, 200, 27},
         "STR_Advanced_Settings",
         Face::Regular,
         12,
         0,
         grey200},
        {"BG_EFFECT_EffectDlg_STITCH.png",
         {35, 238, 200, 27},
         "STR_Blending",
         Face::Regular,
         12,
         0,
         grey200},
        {"BG_EFFECT_EffectDlg_STITCH.png",
         {20, 78, 70, 27},
         "STR_Sharpness",
         Face::Regular,
         12,
         0,
         black},
        {"BG_EFFECT_EffectDlg_STITCH.png",
         {177, 270, 100, 20},
         "STR_Sharp",
         Face::Regular,
         12,
         0,
         black},
        {"BG_EFFECT_EffectDlg_STITCH.png",
         {20, 265, 68, 28},
         "STR_StitchPosition",
         Face::Regular,
         12,
         0,
         black},
        // Dark dialogs keep their white and light grey texts legible.
        {"BG_AutoMoveDlg_Wide.png", {10, 35, 70, 24}, "STR_Tracking", Face::Regular, 12, 1, white},
        {"Calibration_bg.png", {0, 0, 416, 30}, "STR_Calibration", Face::Bold, 14, 1, white},
        {"SNSSettings_bg.png", {29, 61, 101, 13}, "STR_SNS", Face::Regular, 12, 0, white},
        {"Warning_popup_2.png", {0, 0, 416, 30}, "STR_Warning", Face::Bold, 12, 1, grey239},
    };
    for (const auto& label : kLabels) {
        const QString text = QString(label.text).startsWith("STR_")
                                 ? KitStrings::localized(label.text)
                                 : QString(label.text);
        SCOPED_TRACE(std::string(label.image) + ": " + text.toStdString());
        expectLegible(skinImage(label.image),
                      glyphBox(label.frame, text, label.face, label.sizePt, label.alim),
                      label.colour);
    }
}

TEST(Skin, BalloonBackgroundsGiveTheirBlackTitlesLegibleContrast) {
    for (const BalloonLayout& layout : kBalloonLayouts) {
        SCOPED_TRACE(layout.bgImage);
        const QImage image = skinImage(layout.bgImage);
        for (int slot = 0; slot < layout.slotCount; ++slot) {
            SCOPED_TRACE(slot);
            // A title longer than its slot fills the slot's whole width.
            expectLegible(
                image,
                glyphBox(layout.titleRect(slot), "Equirectangular panorama", Face::Medium, 9, 1),
                Qt::black);
        }
    }
}

TEST(Skin, LightButtonsKeepBlackAndHoverWhiteTitlesLegible) {
    int lightButtons = 0;
    for (const auto& entry : manifest()) {
        if (entry.kind != SkinManifest::Kind::Button || entry.style != "light") {
            continue;
        }
        ++lightButtons;
        SCOPED_TRACE(entry.name.toStdString());
        const QImage image = skinImage(entry.name.toUtf8().constData());
        for (int state = 0; state < 5; ++state) {
            SCOPED_TRACE(state);
            // Their titles are black; those that turn white under the mouse do so in the hover
            // and pressed looks.
            const QRectF inside =
                QRectF(0, state * entry.height, entry.width, entry.height).adjusted(3, 3, -3, -3);
            expectLegible(image, inside, Qt::black);
            if (state == 2 || state == 3) {
                expectLegible(image, inside, Qt::white);
            }
        }
    }
    EXPECT_GT(lightButtons, 0);
}

}  // namespace
}  // namespace kit
