/*
 * Exercises the file list of an output dialog through a real, shown table view. The controller
 * holds the rows and is also the view's model, so the tests act on it and then read back sides
 * that must agree: the files in order, the numbers in the first column and the view's selection. A
 * row's status text decides whether its file counts as usable and in which colour it is drawn.
 * Drops are sent to the viewport as Qt drag events and are expected to be announced by a single
 * update post, however many files they bring.
 */
#include "output/QEVTableViewController.h"

#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "OutputTestSupport.h"

namespace output {
namespace {

// These files are never created; the rows built from them work on the path alone.
QUrl fileUrl(const QString& name) {
    return QUrl::fromLocalFile("/clips/" + name);
}

class QEVTableViewControllerTest : public ::testing::Test {
protected:
    QEVTableViewControllerTest() : list(&view, &view) {
        // A size and a shown view give the rows and columns real geometry, which the width and
        // drop tests measure.
        view.resize(400, 300);
        view.show();
    }

    // Adding a row also selects it, so a test that depends on the selection must call select
    // afterwards.
    void addRows(const std::vector<QString>& names) {
        for (const QString& name : names) {
            list.addItemStatus(fileUrl(name), QString());
        }
    }

    // Starts from no selection and then adds whole rows one by one, so several rows can end up
    // selected and an empty argument leaves none.
    void select(const std::vector<int>& rows) {
        view.selectionModel()->clearSelection();
        for (int row : rows) {
            view.selectionModel()->select(list.index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    std::vector<QString> fileNames() const {
        std::vector<QString> out;
        for (const auto& row : list.rows()) {
            out.push_back(row.file.fileName());
        }
        return out;
    }

    // Reads the first column through the model as the view does; the numbers must follow a row's
    // present position, not the order of adding.
    std::vector<int> numbers() const {
        std::vector<int> out;
        for (int row = 0; row < list.rowCount(); ++row) {
            out.push_back(list.data(list.index(row, 0), Qt::DisplayRole).toInt());
        }
        return out;
    }

    // Asks the view's selection model rather than the list, so a row that moved while its
    // selection stayed behind is noticed.
    std::vector<int> selectedRows() const {
        std::vector<int> out;
        for (int row = 0; row < list.rowCount(); ++row) {
            if (view.selectionModel()->isRowSelected(row, QModelIndex())) {
                out.push_back(row);
            }
        }
        return out;
    }

    // The order of these two members matters: the list is given the view's address when it is
    // constructed, and being declared last it is destroyed first, while the view still exists.
    QTableView view;
    QEVTableViewController list;
};

// Each case names the rows, the selection, one operation and the outcome. Moving up with row 2 of
// a, b, c selected gives a, c, b with row 1 selected, so the selection travels with the file. The
// first removal passes row 1 while rows 0 and 2 are selected, and row 1 is the one that stays.
TEST_F(QEVTableViewControllerTest, OperationsOrderNumberAndSelectRows) {
    const struct {
        const char* name;
        std::vector<QString> rows;
        std::vector<int> selection;
        std::function<void(QEVTableViewController&)> operation;
        std::vector<QString> expectFiles;
        std::vector<int> expectSelected;
    } kCases[] = {
        {"down on the last row does nothing",
         {"a.mp4", "b.mp4", "c.mp4"},
         {2},
         [](QEVTableViewController& l) { l.selectedDown(); },
         {"a.mp4", "b.mp4", "c.mp4"},
         {2}},
        {"up moves the last row to row 1 and keeps it selected",
         {"a.mp4", "b.mp4", "c.mp4"},
         {2},
         [](QEVTableViewController& l) { l.selectedUp(); },
         {"a.mp4", "c.mp4", "b.mp4"},
         {1}},
        {"up on the first row does nothing",
         {"a.mp4", "b.mp4", "c.mp4"},
         {0},
         [](QEVTableViewController& l) { l.selectedUp(); },
         {"a.mp4", "b.mp4", "c.mp4"},
         {0}},
        {"down moves the first row to row 1",
         {"a.mp4", "b.mp4", "c.mp4"},
         {0},
         [](QEVTableViewController& l) { l.selectedDown(); },
         {"b.mp4", "a.mp4", "c.mp4"},
         {1}},
        {"up and down without a selection do nothing",
         {"a.mp4", "b.mp4"},
         {},
         [](QEVTableViewController& l) {
             l.selectedUp();
             l.selectedDown();
         },
         {"a.mp4", "b.mp4"},
         {}},
        {"remove takes every selected row whatever row is passed",
         {"a.mp4", "b.mp4", "c.mp4"},
         {0, 2},
         [](QEVTableViewController& l) { l.removeItem(1); },
         {"b.mp4"},
         {}},
        {"remove without a selection keeps every row",
         {"a.mp4", "b.mp4"},
         {},
         [](QEVTableViewController& l) { l.removeItem(0); },
         {"a.mp4", "b.mp4"},
         {}},
        {"add appends and selects the new row alone",
         {"a.mp4", "b.mp4"},
         {0},
         [](QEVTableViewController& l) { l.addItemStatus(fileUrl("c.mp4"), QString()); },
         {"a.mp4", "b.mp4", "c.mp4"},
         {2}},
        {"clear empties the list",
         {"a.mp4", "b.mp4"},
         {1},
         [](QEVTableViewController& l) { l.allClear(); },
         {},
         {}},
        {"insert by file name does nothing",
         {"a.mp4"},
         {0},
         [](QEVTableViewController& l) { l.insertItemFilenameStatus(0, "x.mp4", QString()); },
         {"a.mp4"},
         {0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // All cases share one list, so the rows of the case before must go first.
        list.allClear();
        addRows(c.rows);
        select(c.selection);
        c.operation(list);
        EXPECT_EQ(fileNames(), c.expectFiles);
        EXPECT_EQ(selectedRows(), c.expectSelected);
        std::vector<int> expectNumbers;
        // Whatever the operation did, the numbers must run from 1 without a gap: three files left
        // means 1, 2, 3.
        for (size_t i = 0; i < c.expectFiles.size(); ++i) {
            expectNumbers.push_back(static_cast<int>(i) + 1);
        }
        EXPECT_EQ(numbers(), expectNumbers);
        // No selection is reported as -1. No case expects more than one selected row, so the last
        // expected one is the only one.
        EXPECT_EQ(list.selectedRow(), c.expectSelected.empty() ? -1 : c.expectSelected.back());
    }
}

TEST_F(QEVTableViewControllerTest, StatusRowsAreRedAndLeftOutOfTheUsableFiles) {
    // A list without rows gives no array at all rather than an empty one, so callers must test the
    // optional before using it.
    EXPECT_EQ(list.getFileURLArray(), std::nullopt);
    EXPECT_EQ(list.getFileURLFullArray(), std::nullopt);
    addRows({"a.mp4", "b.jpg", "c.mp4"});
    list.updateStatusStatus(1, "Not a movie");
    // Rows 7 and -1 do not exist in a list of three; both calls must leave the list as it is,
    // which the arrays and colours below confirm.
    list.updateStatusStatus(7, "outside the list");
    list.updateStatusStatus(-1, "outside the list");

    // Only b.jpg carries a status, so it is left out here, while the full array keeps it in its
    // place.
    EXPECT_EQ(list.getFileURLArray(), (std::vector<QUrl>{fileUrl("a.mp4"), fileUrl("c.mp4")}));
    EXPECT_EQ(list.getFileURLFullArray(),
              (std::vector<QUrl>{fileUrl("a.mp4"), fileUrl("b.jpg"), fileUrl("c.mp4")}));
    for (int column = 0; column < list.columnCount(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(list.data(list.index(0, column), Qt::ForegroundRole).value<QColor>(),
                  QColor(Qt::black));
        EXPECT_EQ(list.data(list.index(1, column), Qt::ForegroundRole).value<QColor>(),
                  QColor(Qt::red));
    }

    // Every status cleared: every file is usable again.
    list.updateStatusStatus(1, QString());
    EXPECT_EQ(list.getFileURLArray()->size(), 3u);
    list.allClear();
    EXPECT_EQ(list.getFileURLArray(), std::nullopt);
    EXPECT_EQ(list.getFileURLFullArray(), std::nullopt);
}

// Only "No" and "FileName" have a meaning of their own; any other identifier, even an unknown one,
// gives the status text.
TEST_F(QEVTableViewControllerTest, ColumnsShowNumberFileNameAndOtherwiseTheStatus) {
    addRows({"first.mp4"});
    list.updateStatusStatus(0, "Too short");
    const struct {
        const char* identifier;
        QVariant expect;
    } kCases[] = {
        {"No", 1},
        {"FileName", "first.mp4"},
        {"Status", "Too short"},
        {"SomethingElse", "Too short"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(list.objectValueForTableColumnRow(c.identifier, 0), c.expect);
    }
    // The list has a single row, so row 1 is already past the end and yields an invalid value.
    EXPECT_FALSE(list.objectValueForTableColumnRow("No", 1).isValid());
    // The view shows the same through the model.
    EXPECT_EQ(list.data(list.index(0, 1), Qt::DisplayRole), QVariant("first.mp4"));
    EXPECT_EQ(list.data(list.index(0, 2), Qt::DisplayRole), QVariant("Too short"));

    list.setHeaderTitle(1, "File");
    // The list has no column 5; the title given to column 1 must still stand after this call.
    list.setHeaderTitle(5, "no such column");
    EXPECT_EQ(list.headerData(1, Qt::Horizontal, Qt::DisplayRole), QVariant("File"));
}

// The file name gets the room an empty reason column does not need, and a reason is shown whole.
TEST_F(QEVTableViewControllerTest, FileColumnTakesTheWidthTheReasonLeaves) {
    list.setHeaderTitle(1, "File");
    list.setHeaderTitle(2, "Error");
    addRows({"R0010042_20261217_clip.MP4"});
    QHeaderView* header = view.horizontalHeader();
    const QFontMetrics metrics(view.font());
    // Measures the text the model hands to the view, in the view's own font.
    const auto textWidth = [&](int column) {
        return metrics.horizontalAdvance(
            list.data(list.index(0, column), Qt::DisplayRole).toString());
    };
    const int titleWidth = QFontMetrics(header->font()).horizontalAdvance("Error");
    const struct { const char* status; } kCases[] = {{""}, {"The camera type differs"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.status);
        list.updateStatusStatus(0, c.status);
        // Runs pending events first, so that a resize that was queued is done before the widths
        // are read.
        QApplication::processEvents();
        const int viewport = view.viewport()->width();
        // The three columns together fill the viewport exactly, leaving no gap and nothing to
        // scroll to.
        EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2),
                  viewport);
        // The reason column must fit the wider of its title and its text, with at most 40 pixels
        // to spare. With an empty status the title "Error" decides the width.
        EXPECT_GE(header->sectionSize(2), std::max(titleWidth, textWidth(2)));
        EXPECT_LE(header->sectionSize(2), std::max(titleWidth, textWidth(2)) + 40)
            << "the reason column takes more than its text";
        EXPECT_GE(header->sectionSize(1),
                  viewport - header->sectionSize(0) - header->sectionSize(2));
    }
    list.updateStatusStatus(0, "");
    QApplication::processEvents();
    // The full name is demanded only with the status empty; next to a long reason the name may
    // have to give way.
    EXPECT_GE(header->sectionSize(1), textWidth(1)) << "the file name is cut";
}

// Drags files onto the view's rows as the desktop would: enter, move, drop at one point.
bool dropOnView(QTableView& view, const QList<QUrl>& urls, QPoint at) {
    QMimeData mime;
    mime.setUrls(urls);
    // The viewport is the target because the rows' rectangles, and so the drop points, are in its
    // coordinates.
    QWidget* target = view.viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // A refused move ends the attempt as it would on a desktop, where no drop follows; the list
    // then never sees a drop event.
    if (!move.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(QEVTableViewControllerTest, DroppedLocalFilesGoAboveTheRowInTheirOrder) {
    QTemporaryDir folder;
    // Only the paths are needed; neither file is written to the folder.
    const QString first = folder.filePath("dropped-1.mp4");
    const QString second = folder.filePath("dropped-2.mp4");
    addRows({"old0.mp4", "old1.mp4", "old2.mp4"});
    outputtest::PostRecorder updates(MSG_QEVTableViewUpdate);

    const QRect row1 = view.visualRect(list.index(1, 1));
    ASSERT_TRUE(row1.isValid());
    // One pixel below the top of row 1 counts as above that row, so the files land at 1 and 2 and
    // old1.mp4 moves to 3. The web address between them is skipped without spoiling the rest of
    // the drop.
    EXPECT_TRUE(dropOnView(view,
                           {QUrl::fromLocalFile(first), QUrl("http://example.com/page.html"),
                            QUrl::fromLocalFile(second)},
                           QPoint(row1.center().x(), row1.top() + 1)));

    EXPECT_EQ(fileNames(), (std::vector<QString>{"old0.mp4", "dropped-1.mp4", "dropped-2.mp4",
                                                 "old1.mp4", "old2.mp4"}));
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list.rows()[1].file, QUrl::fromLocalFile(first));
    EXPECT_TRUE(list.rows()[1].status.isEmpty());
    EXPECT_TRUE(list.rows()[2].status.isEmpty());
    // Two files came in, but they arrived in one drop and make one post.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates.posts()[0].object, &list);
}

TEST_F(QEVTableViewControllerTest, DropsBelowEveryRowAppendAndWebLinksAloneAreRefused) {
    addRows({"old0.mp4"});
    outputtest::PostRecorder updates(MSG_QEVTableViewUpdate);
    // Five pixels above the bottom of the viewport is far below the single row, so the point hits
    // no row at all.
    const QPoint empty(20, view.viewport()->height() - 5);

    // With no local file among the addresses the drop is refused as a whole: no row is added and
    // no update is posted.
    EXPECT_FALSE(dropOnView(view, {QUrl("https://example.com/a.mp4")}, empty));
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(updates.size(), 0u);

    EXPECT_TRUE(dropOnView(view, {QUrl::fromLocalFile("/clips/new.mp4")}, empty));
    EXPECT_EQ(fileNames(), (std::vector<QString>{"old0.mp4", "new.mp4"}));
    EXPECT_EQ(updates.size(), 1u);
}

}  // namespace
}  // namespace output
