// The frame popup: cells by type, focus, fading, clicks and hiding from another thread.

#include "kit/PopupWindow.h"

#include <QPixmap>
#include <QTest>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/KitStrings.h"
#include "kit/ScreenGeometry.h"

namespace kit {
namespace {

// The same screen in Qt's top-down coordinates and in y-up coordinates. The popup takes its anchor
// in the second and places its panel in the first, so a y-up 300 lies 780 below the top.
const QRect kReferenceScreen(0, 0, 1920, 1080);
const QRectF kScreenYUp(0, 0, 1920, 1080);

std::vector<QPixmap> pixmaps(int n) {
    std::vector<QPixmap> out;
    for (int i = 0; i < n; ++i) {
        QPixmap p(120, 120);
        // The red part grows by 40 per image, so the pixmaps differ from one another; it stays
        // within 255 for up to seven images.
        p.fill(QColor(40 * i, 100, 200));
        out.push_back(p);
    }
    return out;
}

class RecordingPopupDelegate : public QObject, public PopupWindowDelegate {
public:
    bool popupCellDidRecognizeClick(int64_t frameNumber) override {
        numbers.push_back(frameNumber);
        return answer;
    }
    std::vector<int64_t> numbers;
    // What the delegate returns for a click; the popup moves the focus to the clicked cell only
    // when this is true.
    bool answer = true;
};

class PopupWindowTest : public ::testing::Test {
protected:
    void show(int64_t n, int64_t selected, int images, int type) {
        popup_.setDataScreenNumSelImagesType(QPointF(600, 300), kScreenYUp, n, selected,
                                             pixmaps(images), type, kReferenceScreen);
    }
    std::vector<bool> focus() const {
        std::vector<bool> out;
        for (int i = 0; i < PopupWindow::kCells; ++i) {
            out.push_back(popup_.cell(i)->bFocus);
        }
        return out;
    }

    QWidget owner_;
    // Declared after owner_ so that it is destroyed first, while the widget it was given still
    // exists.
    PopupWindow popup_{&owner_};
};

TEST_F(PopupWindowTest, FillsTheCellsByType) {
    const QString frame = KitStrings::localized("STR_Frame");
    // The type, not the number, decides which cell stays empty: type 0 leaves out the left one
    // even for frame 5, type 2 the right one, type 1 none. An empty cell has number -1. Images go
    // in order to the cells in use, and a cell without an image is hidden while its label stays.
    // Labels count from 1, so frame 98 reads "99".
    const struct {
        const char* name;
        int type;
        int64_t n;
        int images;
        int64_t numbers[3];
        const char* labels[3];
        bool cellShown[3];
        bool labelShown[3];
    } kCases[] = {
        {"first frame",
         0,
         0,
         2,
         {-1, 0, 1},
         {"", "1", "2"},
         {false, true, true},
         {false, true, true}},
        {"last frame",
         2,
         99,
         2,
         {98, 99, -1},
         {"99", "100", ""},
         {true, true, false},
         {true, true, false}},
        {"middle",
         1,
         10,
         3,
         {9, 10, 11},
         {"10", "11", "12"},
         {true, true, true},
         {true, true, true}},
        {"middle, images short",
         1,
         10,
         1,
         {9, 10, 11},
         {"10", "11", "12"},
         {true, false, false},
         {true, true, true}},
        {"first frame, no image",
         0,
         5,
         0,
         {-1, 5, 6},
         {"", "6", "7"},
         {false, false, false},
         {false, true, true}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // No cell has the number -5, so after filling, no cell may have the focus.
        show(c.n, -5, c.images, c.type);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(popup_.cellNumber(i), c.numbers[i]);
            // An empty expected label also goes without the localized suffix, as an unused cell
            // shows no text at all.
            const QString label = *c.labels[i] ? QString(c.labels[i]) + frame : QString();
            EXPECT_EQ(popup_.label(i)->text(), label);
            EXPECT_EQ(popup_.cell(i)->isVisible(), c.cellShown[i]);
            EXPECT_EQ(popup_.label(i)->isVisible(), c.labelShown[i]);
        }
        EXPECT_EQ(focus(), std::vector<bool>(3, false));
    }
}

TEST_F(PopupWindowTest, StandsCentredAboveTheAnchor) {
    show(10, 10, 3, 1);
    // The panel is centred on the anchor, 600 - 396 / 2 = 402, and its lower edge is 10 above it,
    // 300 + 10 = 310. In Qt's coordinates the top becomes 1080 - 310 - 144 = 626.
    EXPECT_EQ(popup_.panel()->geometry(),
              qtRectFromYUp(QRectF(402, 310, 396, 144), kReferenceScreen));
    popup_.setDataScreenNumSelImagesType(QPointF(100, 300), kScreenYUp, 10, 10, pixmaps(3), 1,
                                         kReferenceScreen);
    // Centring on x = 100 would put the left edge at 100 - 198 = -98, so the panel is held at the
    // screen's edge.
    EXPECT_EQ(popup_.panel()->geometry().x(), 0);
}

TEST_F(PopupWindowTest, FocusFollowsTheSelectedNumber) {
    show(10, 11, 3, 1);
    EXPECT_EQ(focus(), (std::vector<bool>{false, false, true}));
    popup_.changeSelectedFrame(9);
    EXPECT_EQ(focus(), (std::vector<bool>{true, false, false}));
    popup_.changeSelectedFrame(10);
    EXPECT_EQ(focus(), (std::vector<bool>{false, true, false}));
    popup_.changeSelectedFrame(500);  // shown by no cell: the right cell
    EXPECT_EQ(focus(), (std::vector<bool>{false, false, true}));
    // The cells show 9, 10 and 11, so 7 matches none either, yet here the focus goes to the left
    // cell and not to the right one as with 500 above.
    popup_.setSelectedFrame(7);
    EXPECT_EQ(focus(), (std::vector<bool>{true, false, false}));
}

TEST_F(PopupWindowTest, FadesInNineTicksAndHidesOnTheTenth) {
    show(10, 10, 3, 1);
    popup_.setPopdown();
    EXPECT_TRUE(popup_.isFading());
    // Calls the tick directly, so the count does not depend on real time. Each tick takes 0.05
    // off: nine give 1 - 0.45 = 0.55, and the tenth, reaching 0.5, hides the popup instead of
    // fading on to 0.
    for (int i = 0; i < 9; ++i) {
        popup_.checkTimer();
    }
    EXPECT_NEAR(popup_.alpha(), 0.55, 1e-6);
    EXPECT_TRUE(popup_.panel()->isVisible());
    popup_.checkTimer();
    EXPECT_FALSE(popup_.isFading());
    EXPECT_FALSE(popup_.panel()->isVisible());
    EXPECT_TRUE(popup_.backgroundView()->isHidden());
}

TEST_F(PopupWindowTest, EnteringStopsTheFadeAndLeavingRestartsIt) {
    show(10, 10, 3, 1);
    popup_.setPopdown();
    for (int i = 0; i < 5; ++i) {
        popup_.checkTimer();
    }
    // Five ticks have brought the opacity to about 0.75; entering must restore it in full and not
    // just pause the fade.
    kittest::sendEnter(popup_.backgroundView(), QPointF(50, 50));
    EXPECT_FALSE(popup_.isFading());
    EXPECT_EQ(popup_.panel()->windowOpacity(), 1.0);
    kittest::sendLeave(popup_.backgroundView());
    EXPECT_TRUE(popup_.isFading());
    popup_.checkTimer();
    // The new fade starts from 1 again, so one tick gives 0.95; resuming the old one would give
    // 0.70.
    EXPECT_NEAR(popup_.alpha(), 0.95, 1e-6);
}

TEST_F(PopupWindowTest, ClicksOnFramesReachTheDelegateOthersNot) {
    RecordingPopupDelegate delegate;
    popup_.setDelegate(&delegate);
    // Type 0 at frame 0 leaves the left cell without a frame, so the first click below lands on a
    // cell that has nothing to report.
    show(0, 0, 2, 0);
    const struct {
        const char* name;
        QPoint point;
        std::vector<int64_t> sent;
    } kCases[] = {
        {"empty left cell", QPoint(70, 70), {}}, {"between cells", QPoint(134, 70), {}},
        {"on a label", QPoint(200, 137), {}},    {"middle cell", QPoint(200, 70), {0}},
        {"right cell", QPoint(330, 70), {1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        delegate.numbers.clear();
        QTest::mouseClick(popup_.backgroundView(), Qt::LeftButton, {}, c.point);
        EXPECT_EQ(delegate.numbers, c.sent);
    }
    // The last click of the table hit the right cell and the delegate accepted it, so the focus
    // has moved there.
    EXPECT_EQ(focus(), (std::vector<bool>{false, false, true}));
    // A refused click still reaches the delegate but must leave the focus on the right cell,
    // although the middle one was clicked.
    delegate.answer = false;
    QTest::mouseClick(popup_.backgroundView(), Qt::LeftButton, {}, QPoint(200, 70));
    EXPECT_EQ(focus(), (std::vector<bool>{false, false, true}));
}

TEST_F(PopupWindowTest, HidesWhenAskedFromAnotherThread) {
    show(10, 10, 3, 1);
    popup_.setPopdown();
    std::thread caller([this] { popup_.hiddenPopup(); });
    caller.join();
    // join() only shows that the call has returned. The hide itself is queued for the popup's own
    // thread, so the test has to wait for it.
    EXPECT_TRUE(kittest::waitUntil([&] { return !popup_.panel()->isVisible(); }));
    EXPECT_FALSE(popup_.isFading());
    EXPECT_EQ(popup_.alpha(), 0.0);
    EXPECT_TRUE(popup_.backgroundView()->isHidden());
}

TEST_F(PopupWindowTest, AHideQueuedForAPopupDestroyedMeanwhileIsDropped) {
    QWidget owner;
    auto* popup = new PopupWindow(&owner);
    std::thread caller([popup] { popup->hiddenPopup(); });
    // Joining before the delete ensures the other thread is no longer inside the popup; only the
    // queued hide is left to outlive it.
    caller.join();
    delete popup;
    kittest::pump();  // the queued hide finds no popup and does nothing
    SUCCEED();
}

}  // namespace
}  // namespace kit
