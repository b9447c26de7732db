/*
 * Drives CinemaEditTableController as the model of a real QTableView, with mouse clicks, row
 * deletion and a second thread. The fixture fills three rows, a point at 1 s, a span from 2 s to 3
 * s and a point at 5 s, and its Listener records the times reported to the delegate. A click
 * passes through the view's selection to the Listener, while evaluating a time moves the selection
 * without a report. Evaluations on another thread show in the table once the main thread handles
 * events.
 */
#include "viewer/CinemaEditTableController.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

#include "CinemaPathSupport.h"
#include "ViewerTestSupport.h"

namespace viewer {
namespace {

using cinematest::addPoint;
using cinematest::addSpan;
using cinematest::samples;
using viewertest::pumpUntil;

class Listener : public CinemaEditTableControllerDelegate {
public:
    void CinemaEditTableControllerSelectItem(CinemaEditTableController*, double time) override {
        times.push_back(time);
    }
    std::vector<double> times;
};

class CinemaEditTableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.resize(300, 200);
        path->setTableview(&table);
        path->setDelegate(&listener);
        addPoint(*path, 1.0, 10.0f);
        addSpan(*path, samples(2.0, 3.0, 0.1));
        addPoint(*path, 5.0, 50.0f);
        table.show();
    }
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // table.
    void click(int row) {
        const QRect cell = table.visualRect(path->index(row, 2));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    QTableView table;
    std::shared_ptr<CinemaEditTableController> path = std::make_shared<CinemaEditTableController>();
    Listener listener;
};

TEST_F(CinemaEditTableViewTest, ShowsEachEntrysTimeAndType) {
    ASSERT_EQ(path->rowCount(), 3);
    EXPECT_EQ(path->index(1, 2).data().toString(), "00:00:02.00 - 00:00:03.00");
    EXPECT_EQ(path->index(1, 1).data().toString(), "Tracking");
    EXPECT_EQ(path->index(2, 1).data().toString(), "Point");
    EXPECT_EQ(path->index(2, 0).data().toString(), "");
    // There is no row 7; asking for it gives an invalid QVariant.
    EXPECT_FALSE(path->index(7, 2).data().isValid());
    path->setHeaderTitleTitle(2, "Time");
    path->setHeaderTitleTitle(3, "ignored");
    EXPECT_EQ(path->headerData(2, Qt::Horizontal).toString(), "Time");
    EXPECT_FALSE(path->headerData(3, Qt::Horizontal).isValid());
}

TEST_F(CinemaEditTableViewTest, OnlyAHandSelectionReachesTheDelegate) {
    click(2);
    ASSERT_EQ(listener.times.size(), 1u);
    EXPECT_DOUBLE_EQ(listener.times[0], 5.0);
    EXPECT_EQ(path->selectedRow(), 2);
    // The playhead's row is selected by the model itself.
    float x = 0.0f;
    float y = 0.0f;
    float zoom = 0.0f;
    // 2.5 s lies in the span, so row 1 is already selected when the call returns on this thread.
    // The Listener's count stays at 1, or each playback step would look like a click.
    ASSERT_TRUE(path->getItemAngleXAngleYZoom(2.5, &x, &y, &zoom));
    EXPECT_EQ(path->selectedRow(), 1);
    EXPECT_EQ(listener.times.size(), 1u);
    // Past a final key point: no row, no answer.
    EXPECT_FALSE(path->getItemAngleXAngleYZoom(9.0, &x, &y, &zoom));
    EXPECT_EQ(path->selectedRow(), -1);
    // A click must still report after the model has moved and cleared the selection itself.
    click(0);
    ASSERT_EQ(listener.times.size(), 2u);
    EXPECT_DOUBLE_EQ(listener.times[1], 1.0);
}

TEST_F(CinemaEditTableViewTest, DeleteRemovesTheSelectedRowsAndTheirMarkers) {
    QWidget slider;
    auto* marker = new QWidget(&slider);
    QPointer<QWidget> watched = marker;
    addPoint(*path, 8.0, 0.0f, 0.0f, 1.0f, marker);
    ASSERT_EQ(path->rowCount(), 4);
    path->hiddenSliderItem(true);
    // isHidden reads the marker's own flag, so it works although slider is never shown; isVisible
    // would stay false throughout.
    EXPECT_TRUE(marker->isHidden());
    path->hiddenSliderItem(false);
    EXPECT_FALSE(marker->isHidden());
    // The argument does not pick the row: without a selection even 0 removes nothing.
    path->removeItem(0);  // nothing selected
    EXPECT_EQ(path->rowCount(), 4);
    click(3);
    // Control adds row 0 to the selected row 3, which makes a selection with rows left between.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table.visualRect(path->index(0, 2)).center());
    path->removeItem(0);
    ASSERT_EQ(path->rowCount(), 2);
    // The span at 2 s and the point at 5 s remain, move up and are numbered afresh.
    EXPECT_DOUBLE_EQ((*path->entries())[0].Time, 2.0);
    EXPECT_EQ((*path->entries())[1].no, 2);
    // Deleting the marker may take a turn of the event loop, so the QPointer is polled until it is
    // null.
    EXPECT_TRUE(pumpUntil([&] { return watched.isNull(); }));
    path->allClear();
    EXPECT_EQ(path->rowCount(), 0);
    float x = 0.0f;
    // All three outputs may share one variable because only the return value matters.
    EXPECT_FALSE(path->getItemAngleXAngleYZoom(2.5, &x, &x, &x));
}

TEST_F(CinemaEditTableViewTest, EvaluationsWithinOneEntryQueueOneTableUpdate) {
    const uint64_t before = path->tableUpdates();
    std::thread exporter([&] {
        float x = 0.0f;
        // The times run from 2.0 to about 2.997, so every one falls in row 1.
        for (int i = 0; i < 300; ++i) {
            (void)path->getItemAngleXAngleYZoom(2.0 + i * (1.0 / 300.0), &x, &x, &x);
        }
    });
    exporter.join();
    // 300 evaluations raise the counter once, since the row changes only at the first. A queued
    // update for each would flood the main thread during an export.
    EXPECT_EQ(path->tableUpdates() - before, 1u);
    ASSERT_TRUE(pumpUntil([&] { return path->selectedRow() == 1; }));
    EXPECT_TRUE(listener.times.empty());
}

// The export thread evaluates while the dialog's buttons change the list.
TEST_F(CinemaEditTableViewTest, EvaluationOnTheExportThreadMeetsEditsOnTheMainThread) {
    // At least 100,000 evaluations, and they go on until the main thread's 400 edits are done.
    std::atomic<bool> editsDone{false};
    std::atomic<int> calls{0};
    std::atomic<int> answered{0};
    std::thread exporter([&] {
        float x = 0.0f;
        float y = 0.0f;
        float zoom = 0.0f;
        // Both conditions are needed: the count alone could run out while edits are still going
        // on, and the flag alone could end the loop after few calls.
        for (int i = 0; i < 100000 || !editsDone; ++i) {
            if (path->getItemAngleXAngleYZoom(static_cast<double>(i % 1000) / 100.0, &x, &y,
                                              &zoom)) {
                // Relaxed order is enough, as the totals are read after join.
                answered.fetch_add(1, std::memory_order_relaxed);
            }
            calls.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int round = 0; round < 400; ++round) {
        // Four rounds add a point, add a span, delete the first row and mostly rest; rounds 3, 43,
        // 83 and so on clear the whole list.
        switch (round % 4) {
            case 0:
                addPoint(*path, static_cast<double>(round % 10), static_cast<float>(round));
                break;
            case 1:
                addSpan(*path, samples(static_cast<double>(round % 7), round % 7 + 1.5, 0.1));
                break;
            case 2:
                table.selectRow(0);
                path->removeItem(0);
                break;
            default:
                if (round % 40 == 3) {
                    path->allClear();
                }
                break;
        }
        // Lets queued table updates run between edits, when the row they were meant for may be
        // gone.
        QCoreApplication::processEvents();
    }
    // This has to come before join, or the exporter's loop would never end.
    editsDone = true;
    exporter.join();
    QCoreApplication::processEvents();
    EXPECT_GE(calls.load(), 100000);
    // How many calls find an answer depends on how the threads interleave, so one is enough.
    EXPECT_GT(answered.load(), 0);
}

}  // namespace
}  // namespace viewer
