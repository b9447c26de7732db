/*
 * Feeds small row tables to the layout and reads names, frames and margins back by item number,
 * including numbers outside the table. The rounding of fractional frames to widget rectangles is
 * tested separately, as it needs no table.
 */
#include "kit/MyLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace kit {
namespace {

// Position and height depend on the row number, so reading the wrong row gives a wrong frame: row
// 3 is (30, 61, 66, 27). Row 3 has an empty name, and row 0 is replaced by the one row with
// margins.
std::vector<MyLayoutItem> fourteenRows() {
    std::vector<MyLayoutItem> rows;
    for (int i = 0; i < 14; ++i) {
        rows.push_back(
            {i == 3 ? "" : "BT_CBOX_66x24.png", 10 * i, 20 * i + 1, 66, 24 + i, 0, 0, 0, 0});
    }
    rows[0] = {"BG_CBOX_ControlDlg.png", 0, 0, 318, 162, 1, 2, 3, 4};
    return rows;
}

TEST(MyLayout, ReadsRowsByItemNumberAndAnswersEmptyOutsideTheTable) {
    const auto rows = fourteenRows();
    const auto layout = MyLayout::createCount(rows.data(), 14);
    ASSERT_EQ(layout->getItemCount(), 14);

    const struct {
        int item;
        const char* name;
        QRectF frame;
        QRectF margin;
    } kCases[] = {
        {0, "BG_CBOX_ControlDlg.png", QRectF(0, 0, 318, 162), QRectF(1, 2, 3, 4)},
        {3, "", QRectF(30, 61, 66, 27), QRectF()},
        {13, "BT_CBOX_66x24.png", QRectF(130, 261, 66, 37), QRectF()},
        {14, "", QRectF(), QRectF()},
        {-1, "", QRectF(), QRectF()},
        {1000000, "", QRectF(), QRectF()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(layout->getImageNeme(c.item), QString(c.name));
        // Qt treats a null and an empty QString as equal, so the comparison above cannot tell them
        // apart. This check demands an empty string that is not null.
        EXPECT_FALSE(layout->getImageNeme(c.item).isNull());
        EXPECT_EQ(layout->getFrameRect(c.item), c.frame);
        EXPECT_EQ(layout->getMarginRect(c.item), c.margin);
    }
}

// A null table counts as zero rows whatever count comes with it, and a negative count is treated
// the same way.
TEST(MyLayout, NullTableOrNegativeCountHasNoRows) {
    const auto rows = fourteenRows();
    std::unique_ptr<MyLayout> layouts[] = {MyLayout::createCount(nullptr, 5),
                                           MyLayout::createCount(rows.data(), -3)};
    for (const auto& layout : layouts) {
        EXPECT_EQ(layout->getItemCount(), 0);
        EXPECT_EQ(layout->getImageNeme(0), QString(""));
        EXPECT_EQ(layout->getFrameRect(0), QRectF());
    }
}

TEST(MyLayout, NullImageNameInARowReadsAsEmpty) {
    const MyLayoutItem rows[] = {{nullptr, 1, 2, 3, 4, 0, 0, 0, 0}};
    const auto layout = MyLayout::createCount(rows, 1);
    EXPECT_EQ(layout->getImageNeme(0), QString(""));
    EXPECT_EQ(layout->getFrameRect(0), QRectF(1, 2, 3, 4));
}

// Both edges are rounded, halves away from zero, and the width is their difference. From 0.4 with
// width 10.2 the right edge is 10.6, so the result runs from 0 to 11, where rounding the width
// alone would give 10. From -2.5 to 2.5 becomes -3 to 3, width 6.
TEST(MyLayout, FractionalFramesAreRoundedOnceByTheirEdges) {
    const struct {
        QRectF frame;
        QRect expected;
    } kCases[] = {
        {QRectF(458.5, 314, 283, 172), QRect(459, 314, 283, 172)},
        {QRectF(0.4, 0.4, 10.2, 10.2), QRect(0, 0, 11, 11)},
        {QRectF(-2.5, 3, 5, 5), QRect(-3, 3, 6, 5)},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(MyLayout::toWidgetRect(c.frame), c.expected);
    }
}

}  // namespace
}  // namespace kit
