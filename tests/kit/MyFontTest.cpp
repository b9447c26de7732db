/*
 * Checks the path from a language list to a usable font: the languages give a region number, the
 * region gives four font names, and a name gives a face with file and family, from which a sized
 * QFont is made. The face test depends on the Noto CJK fonts being installed on the machine that
 * runs it.
 */
#include "kit/MyFont.h"

#include <QFileInfo>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace kit {
namespace {

// Only the first language counts, so {"en", "ja"} gives 0. It must be "ja" alone or with a
// hyphenated suffix, in lower case: "JA" and "jv" give 0, as does an empty list.
TEST(MyFont, FirstPreferredLanguageChoosesTheSet) {
    const struct {
        QStringList languages;
        int region;
    } kCases[] = {
        {{"ja-JP", "en"}, 1}, {{"ja"}, 1}, {{"ja-Hira"}, 1}, {{"en", "ja"}, 0},
        {{"zh-Hant-TW"}, 0},  {{}, 0},     {{"JA"}, 0},      {{"jv"}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.languages.join(",").toStdString());
        EXPECT_EQ(MyFont::regionForLanguages(c.languages), c.region);
    }
}

TEST(MyFont, NamesOfBothSets) {
    const MyFont japanese(1);
    const MyFont chinese(0);
    EXPECT_EQ(japanese.getFontRegular(), "NotoSansCJKjp-Regular_Subset");
    EXPECT_EQ(japanese.getFontMedium(), "NotoSansCJKjp-Medium_Subset");
    EXPECT_EQ(japanese.getFontBold(), "NotoSansCJKjp-Bold_Subset");
    EXPECT_EQ(japanese.getFontBlack(), "NotoSansCJKjp-Black_Subset");
    // This name has no _Subset ending, unlike the other seven, so names cannot be built from one
    // common pattern.
    EXPECT_EQ(chinese.getFontRegular(), "NotoSansCJKtc-Regular");
    EXPECT_EQ(chinese.getFontMedium(), "NotoSansCJKtc-Medium_Subset");
    EXPECT_EQ(chinese.getFontBold(), "NotoSansCJKtc-Bold_Subset");
    EXPECT_EQ(chinese.getFontBlack(), "NotoSansCJKtc-Black_Subset");
}

TEST(MyFont, EveryNameMapsToAnInstalledNotoFaceOfItsWeight) {
    for (int region : {0, 1}) {
        const MyFont fonts(region);
        const struct {
            QString name;
            bool bold;
        } kNames[] = {{fonts.getFontRegular(), false},
                      {fonts.getFontMedium(), false},
                      {fonts.getFontBold(), true},
                      {fonts.getFontBlack(), true}};
        for (const auto& n : kNames) {
            SCOPED_TRACE(n.name.toStdString());
            const auto face = MyFont::faceForName(n.name);
            // Stops here on an unknown name, since the lines below dereference the optional.
            ASSERT_TRUE(face.has_value());
            EXPECT_TRUE(QFileInfo::exists(face->file)) << face->file.toStdString();
            EXPECT_EQ(face->family, region == 1 ? "Noto Sans CJK JP" : "Noto Sans CJK TC");

            const QFont font = MyFont::fontForName(n.name, 14);
            EXPECT_EQ(font.pixelSize(), 14);
            // QFontInfo describes the font Qt really matched, not the one requested, so a silent
            // substitution would show up here.
            const QFontInfo info(font);
            EXPECT_TRUE(info.family().startsWith("Noto Sans CJK")) << info.family().toStdString();
            EXPECT_EQ(info.bold(), n.bold);
        }
    }
}

TEST(MyFont, UnknownNameStillGivesAUsableFontOfTheSize) {
    EXPECT_FALSE(MyFont::faceForName("NoSuchFont-Regular").has_value());
    // The strict lookups answer with an empty optional, while fontForName below falls back to some
    // font of the wanted size.
    EXPECT_FALSE(MyFont::fontWithNameHeight("NoSuchFont-Regular", 12).has_value());
    EXPECT_FALSE(MyFont::fontWithNameHeight("../../etc/passwd", 12).has_value());
    // 12.4 is rounded to 12 pixels. A height of 0 is raised to 1, because QFont accepts only pixel
    // sizes above zero.
    const QFont font = MyFont::fontForName("NoSuchFont-Regular", 12.4);
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(MyFont::fontForName("", 0).pixelSize(), 1);
}

}  // namespace
}  // namespace kit
