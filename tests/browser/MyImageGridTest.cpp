// The thumbnail grid over a folder of small camera files: layout by width, filters, selection by
// clicks, modifiers, keys and the rubber band, read back from the cells' marks and frames.

#include "browser/MyImageGrid.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "browser/MyImageGridNotifications.h"
#include "platform/NotificationCenter.h"

using gridtest::Host;
using gridtest::ScratchFolder;

namespace {

// Eight stills, 0 the oldest: even ones 2:1, odd ones 4:3; 5 and 7 are movies.
void fillEight(ScratchFolder& folder) {
    for (int i = 0; i < 8; ++i) {
        const bool movie = i == 5 || i == 7;
        const std::string name = "R00100" + std::to_string(10 + i) + (movie ? ".MP4" : ".JPG");
        // The ages fall from 100 to 93, so a file's number is also its position in the grid. The
        // tests below use the two interchangeably.
        folder.add(name, 64, i % 2 == 0 ? 32 : 48, movie, 100 - i);
    }
}

// A mouse event in the grid's coordinates, with the window position Qt would give it.
void sendMouse(MyImageGrid& grid, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    // Qt reports no single button for a move; the held ones are passed in buttons alone. The event
    // is delivered before this helper returns, so its effects can be checked straight away.
    QMouseEvent event(type, at, grid.mapTo(grid.window(), at), grid.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
    QApplication::sendEvent(&grid, &event);
}

// Turns the selection into positions among the shown cells, in the order the grid returns it. A
// selected cell that is not shown would come out as the number of shown cells.
std::vector<int64_t> selectedIndexes(const MyImageGrid& grid) {
    std::vector<int64_t> out;
    for (const MyImageItem* cell : grid.selectedCells()) {
        const auto& shown = grid.extractCells();
        out.push_back(std::find(shown.begin(), shown.end(), cell) - shown.begin());
    }
    return out;
}

// The click goes to the cell's own widget, not to the grid, so it passes through the cell and its
// delegate as a user's click would.
void click(MyImageGrid& grid, int64_t index, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(grid.extractCells()[static_cast<size_t>(index)], Qt::LeftButton, modifiers,
                      QPoint(20, 20));
}

class MyImageGridTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may rely on eight loaded
    // cells.
    void SetUp() override {
        fillEight(folder);
        ASSERT_TRUE(host.load(folder));
        ASSERT_EQ(host.grid->numberOfFiles(), 8);
    }
    // Declared before the host, so the grid is destroyed first and the folder it shows goes last.
    ScratchFolder folder;
    Host host;
};

}  // namespace

TEST_F(MyImageGridTest, LayoutFollowsTheWidth) {
    MyImageGrid& grid = *host.grid;
    EXPECT_EQ(grid.numberOfColumns(), 4u);
    EXPECT_EQ(grid.numberOfRows(), 2u);
    // The positions fit 5 + 145 * column and 10 + 97 * row. Cell 6 is column 2 of row 1: 5 + 290 =
    // 295 and 10 + 97 = 107.
    EXPECT_EQ(grid.extractCells()[6]->geometry(), QRect(295, 107, 140, 87));
    EXPECT_EQ(grid.height(), 2 * 87 + 3 * 10);
    // The frame is the cell's rectangle widened by 10 on each side, so the frames of neighbours
    // overlap. Positions outside 0 to 7 give an empty rectangle.
    EXPECT_EQ(grid.frameForCellAtIndex(6), QRectF(285, 97, 160, 107));
    EXPECT_EQ(grid.frameForCellAtIndex(8), QRectF());
    EXPECT_EQ(grid.frameForCellAtIndex(-1), QRectF());

    const struct {
        int width;
        uint64_t columns;
    } kWidths[] = {{154, 1}, {100, 1}, {155, 1}, {295, 2}, {600, 4}};
    // Two columns need 5 + 2 * 145 = 295, which the table meets exactly. 600 holds four, since a
    // fifth would need 730. A width too small for one column, such as 100, still gives one.
    for (const auto& w : kWidths) {
        SCOPED_TRACE(w.width);
        grid.resize(w.width, grid.height());
        grid.updateLayout();
        EXPECT_EQ(grid.numberOfColumns(), w.columns);
        // Division rounded up: eight cells make 8 rows in one column, 4 in two and 2 in four.
        EXPECT_EQ(grid.numberOfRows(), (8 + w.columns - 1) / w.columns);
    }
    // Empty: one row.
    grid.clearCells();
    grid.updateLayout();
    EXPECT_EQ(grid.numberOfRows(), 1u);
    EXPECT_EQ(grid.height(), 107);
}

TEST(MyImageGridFilter, TypeAndAspectTable) {
    const struct {
        uint64_t type;
        int width, height;
        bool aspect[4];  // filters 0 to 3
    } kFiles[] = {
        {MyFileInfo::kPhoto, 4000, 2000, {true, true, false, false}},
        {MyFileInfo::kPhoto, 3000, 3000, {true, false, true, false}},
        {MyFileInfo::kPhoto, 4000, 3000, {true, false, false, true}},
        {MyFileInfo::kPhoto, 0, 0, {true, true, true, false}},
    };
    for (const auto& f : kFiles) {
        for (int aspect = 0; aspect < 4; ++aspect) {
            SCOPED_TRACE(testing::Message() << f.width << "x" << f.height << " aspect " << aspect);
            MyFileInfo info;
            info.setFileType(f.type);
            info.setWidth(f.width);
            info.setHeight(f.height);
            // The type filter stays at 0, which lets each type through, so the aspect alone
            // decides.
            EXPECT_EQ(MyImageGrid::passesFilter(info, 0, aspect), f.aspect[aspect]);
        }
    }
    const struct {
        uint64_t type;
        bool passes[3];  // type filters 0 to 2
    } kTypes[] = {
        {MyFileInfo::kPhoto, {true, false, true}},
        {MyFileInfo::kMovie, {true, true, false}},
        {MyFileInfo::kFolder, {true, false, false}},
        {MyFileInfo::kOther, {true, false, false}},
    };
    // Type filter 1 is for movies and 2 for photos. Folders and other files pass only when the
    // filter is 0.
    for (const auto& t : kTypes) {
        for (int filter = 0; filter < 3; ++filter) {
            SCOPED_TRACE(testing::Message() << "type " << t.type << " filter " << filter);
            MyFileInfo info;
            info.setFileType(t.type);
            EXPECT_EQ(MyImageGrid::passesFilter(info, filter, 0), t.passes[filter]);
        }
    }
}

TEST_F(MyImageGridTest, FilterHidingTheCurrentCellSelectsTheFirstShown) {
    MyImageGrid& grid = *host.grid;
    EXPECT_EQ(grid.selectedFileIndex(), 0) << "the oldest file is current after the load";
    // Taken from cells(), which keeps hidden cells, so position 5 means the same cell before and
    // after the filter.
    MyImageItem* firstMovie = grid.cells()[5];
    grid.setExpect(1, 0);
    EXPECT_EQ(grid.numberOfFiles(), 2);
    EXPECT_EQ(host.recorder.counts.back(), 2u);
    // The movies are 5 and 7. Cell 0 was current and is now hidden, so the first shown cell takes
    // over, along with the marks.
    EXPECT_EQ(grid.selectedCell(), firstMovie);
    EXPECT_EQ(grid.selectedCells(), std::vector<MyImageItem*>{firstMovie});
    EXPECT_TRUE(firstMovie->isFocus());
    EXPECT_FALSE(grid.cells()[0]->isFocus());
    EXPECT_FALSE(grid.cells()[0]->isVisible());
    // The notice tells whether the current file is a still; a movie has just become current.
    EXPECT_EQ(host.recorder.stills.back(), false);
    // Nothing shown: the current cell stays.
    grid.setExpect(1, 2);
    EXPECT_EQ(grid.numberOfFiles(), 0);
    EXPECT_EQ(grid.selectedCell(), firstMovie);
}

TEST_F(MyImageGridTest, ClicksWithShiftAndControl) {
    MyImageGrid& grid = *host.grid;
    click(grid, 7);
    EXPECT_EQ(selectedIndexes(grid), std::vector<int64_t>{7});
    // The range runs from the current cell, 7, back to the clicked one. The clicked cell then
    // becomes current and is the start of the next range.
    click(grid, 3, Qt::ShiftModifier);
    EXPECT_EQ(selectedIndexes(grid), (std::vector<int64_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(grid.selectedFileIndex(), 3);
    for (int64_t i = 0; i < 8; ++i) {
        EXPECT_EQ(grid.extractCells()[static_cast<size_t>(i)]->isFocus(), i >= 3) << i;
    }
    // Shift wins over control.
    click(grid, 1, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selectedIndexes(grid), (std::vector<int64_t>{1, 2, 3}));
    // Control on the current cell drops it; the first remaining selected cell becomes current.
    click(grid, 1, Qt::ControlModifier);
    EXPECT_EQ(selectedIndexes(grid), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(grid.selectedFileIndex(), 2);
    // On a cell that is not selected, control adds it and makes it current without touching the
    // others.
    click(grid, 6, Qt::ControlModifier);
    EXPECT_EQ(selectedIndexes(grid), (std::vector<int64_t>{2, 3, 6}));
    EXPECT_EQ(grid.selectedFileIndex(), 6);
    EXPECT_EQ(grid.getSelectedFiles().size(), 3u);
    click(grid, 4);
    EXPECT_EQ(selectedIndexes(grid), std::vector<int64_t>{4});
    // Cell 4 is a photo, so the last notice says still.
    EXPECT_EQ(host.recorder.stills.back(), true);
}

TEST_F(MyImageGridTest, KeysMoveByCellAndRowAndStopAtTheEdges) {
    MyImageGrid& grid = *host.grid;
    const struct {
        int64_t from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int64_t> selected;
    } kCases[] = {
        {1, Qt::Key_Up, {}, {1}},     {1, Qt::Key_Down, {}, {5}},
        {4, Qt::Key_Left, {}, {3}},   {3, Qt::Key_Right, {}, {4}},
        {7, Qt::Key_Right, {}, {7}},  {0, Qt::Key_Left, {}, {0}},
        {6, Qt::Key_Down, {}, {6}},   {2, Qt::Key_A, {}, {2}},
        {2, Qt::Key_Escape, {}, {2}}, {2, Qt::Key_Down, Qt::ShiftModifier, {2, 3, 4, 5, 6}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << c.key);
        // A plain click clears what the previous case selected, so the cases do not depend on each
        // other.
        click(grid, c.from);
        // Cells act when a key is released, so no press is sent.
        QTest::keyRelease(grid.extractCells()[static_cast<size_t>(c.from)], c.key, c.modifiers);
        EXPECT_EQ(selectedIndexes(grid), c.selected);
    }
}

TEST_F(MyImageGridTest, RubberBandSelectsTheCellsUnderTheDrawnBand) {
    MyImageGrid& grid = *host.grid;
    std::vector<QRectF> drawn;
    int ups = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The drag notice carries the band as four numbers, x, y, width and height, in the window's
    // coordinates. The observer listens to this grid alone.
    auto dragged = center.addObserver(MSG_MyMultiMouseDragged, &grid, [&](const auto& n) {
        const platform::Value& r = *n.userInfo.find(MouseDragRectKey);
        drawn.emplace_back(r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(),
                           r.at(3).toDouble());
    });
    auto up = center.addObserver(MSG_MyMultiMouseUp, &grid, [&](const auto&) { ++ups; });

    // Gives the band an existing selection to replace: cell 0 must be gone from the result.
    click(grid, 0);
    // From the gap left of cell 1 across cells 1, 2, 5, 6 (a drag over the grid's background).
    sendMouse(grid, QEvent::MouseButtonPress, {150, 50}, Qt::LeftButton);
    // The band covers x 150 to 300 and y 50 to 120. Cells 0 and 4 end at x 145 and stay out.
    // Column 2 begins at 295 and row 1 at 107, so the band just reaches them; touching a part of a
    // cell is enough.
    sendMouse(grid, QEvent::MouseMove, {300, 120}, Qt::LeftButton);
    ASSERT_EQ(drawn.size(), 1u);
    // Brought back from the window's to the grid's coordinates, to compare it with the band that
    // does the selecting.
    const QRectF mapped(grid.mapFrom(grid.window(), drawn[0].topLeft()), drawn[0].size());
    EXPECT_EQ(mapped, grid.bandRect()) << "the drawn band is the selecting band";
    EXPECT_EQ(mapped, QRectF(150, 50, 150, 70));
    EXPECT_EQ(selectedIndexes(grid), (std::vector<int64_t>{1, 2, 5, 6}));
    EXPECT_EQ(grid.selectedFileIndex(), 6) << "the last cell met becomes current";
    sendMouse(grid, QEvent::MouseButtonRelease, {300, 120}, Qt::NoButton);
    // The release posts one notice at once and the timer posts another later, so the second can
    // only be waited for.
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(gridtest::waitFor([&] { return ups == 2; })) << "the release timer posts again";

    // A band over no cell: nothing selected, the current cell unchanged.
    const size_t stills = host.recorder.stills.size();
    sendMouse(grid, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton);
    // The band ends at y 6, above the first row, which starts at 10.
    sendMouse(grid, QEvent::MouseMove, {8, 6}, Qt::LeftButton);
    EXPECT_TRUE(grid.selectedCells().empty());
    // The selection and the current cell are separate states: emptying the first leaves the second
    // as it was, and so no still notice is due.
    EXPECT_EQ(grid.selectedFileIndex(), 6);
    EXPECT_EQ(host.recorder.stills.size(), stills) << "no still notice";
    sendMouse(grid, QEvent::MouseButtonRelease, {8, 6}, Qt::NoButton);
}

TEST_F(MyImageGridTest, DoubleClickOpensAndIndexSelectsWithoutMarks) {
    MyImageGrid& grid = *host.grid;
    std::vector<std::string> opened;
    grid.setSelectCellHandler([&](const auto& info) { opened.push_back(info->fileName()); });
    // Opening by double click also selects the cell, which the marks show.
    grid.myItemDoubleClickedItem(grid.extractCells()[3], grid.extractCells()[3]);
    EXPECT_EQ(selectedIndexes(grid), std::vector<int64_t>{3});
    // Setting the index runs the same handler as a double click but leaves the marks alone.
    // Positions 8 and -1 are out of range and change nothing, nor do they call the handler.
    grid.setSelectedFileIndex(5);
    grid.setSelectedFileIndex(8);
    grid.setSelectedFileIndex(-1);
    EXPECT_EQ(opened, (std::vector<std::string>{"R0010013.JPG", "R0010015.MP4"}));
    EXPECT_EQ(grid.selectedFileIndex(), 5);
    EXPECT_EQ(selectedIndexes(grid), std::vector<int64_t>{3}) << "the marks stay";
}
