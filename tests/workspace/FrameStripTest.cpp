// The exact-frame strip over real movies whose frames show their index: the frame window, the
// exactness of every picture after each kind of move, incremental loads, stopping and picks.

#include <QImage>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../kit/KitTestSupport.h"
#include "../platform/media/MediaTestSupport.h"
#include "FrameStripInput.h"
#include "platform/PixelBuffer.h"
#include "workspace/FrameWindow.h"
#include "workspace/MyFrameView.h"

namespace {

using platform::media::MediaTime;
using platform::media::testing::MovieRecipe;
using platform::media::testing::ScratchDir;
using workspace::FrameWindow;
using workspace::MyFrameCell;
using workspace::MyFrameView;

constexpr int kMovieSize = 256;  // square: the 120 x 120 pictures keep the pattern's shape

struct WindowCase {
    uint64_t columns;
    int64_t lastFrame;
    float x;
    float center;
    int64_t start;
    int64_t end;
    double offsetCells;
};

TEST(FrameWindow, CentreWindowAndScrollOffset) {
    const WindowCase cases[] = {
        {18, 1000, 100, 100, 90, 109, 1.0},     // visible 91..109
        {17, 1000, 100, 100, 90, 109, 1.5},     // visible 91.5..108.5
        {18, 1000, 3, 9, 0, 18, 0.0},           // below the lower bound: frame 0 flush left
        {18, 1000, 5000, 992, 982, 1000, 1.0},  // above the upper bound: last frame flush right
        {18, 10, 0, 9, 0, 10, 0.0},             // shorter than the strip: flush left
        {18, 0, 0, 9, 0, 0, 0.0},               // no frames: frame 0 alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, x " << c.x);
        const FrameWindow w = workspace::frameWindowFor(c.columns, c.lastFrame, c.x);
        EXPECT_FLOAT_EQ(w.centerFrame, c.center);
        EXPECT_EQ(w.startFrame, c.start);
        EXPECT_EQ(w.endFrame, c.end);
        EXPECT_DOUBLE_EQ(workspace::frameScrollOffset(w, c.columns, 30.0), c.offsetCells * 30.0);
    }
    // the last visible frame at the upper bound ends exactly at the strip's right edge
    const FrameWindow top = workspace::frameWindowFor(18, 1000, 5000);
    EXPECT_DOUBLE_EQ(workspace::frameScrollOffset(top, 18, 30.0) / 30.0 + 18,
                     double(top.endFrame - top.startFrame + 1));
}

TEST(FrameWindow, FrameCountIsExactRational) {
    // 300 frames of 1001/30000 s: a double product would give 299.99...
    EXPECT_EQ(workspace::frameCountOf({300300, 30000}, {1001, 30000}), 300);
    EXPECT_EQ(workspace::frameCountOf({10, 1}, {1001, 30000}), 299);
    EXPECT_EQ(workspace::frameCountOf({1, 30}, {1, 30}), 1);
    EXPECT_EQ(workspace::frameCountOf(MediaTime::invalid(), {1, 30}), 0);
    EXPECT_EQ(workspace::frameCountOf({10, 1}, MediaTime::invalid()), 0);
}

class FrameStrip : public ::testing::Test {
protected:
    std::string movie(const std::string& name, int frames, MediaTime frameDuration = {1000, 30000},
                      int bframes = 0, MediaTime start = MediaTime::zero(), int gop = 30) {
        MovieRecipe r;
        r.width = kMovieSize;
        r.height = kMovieSize;
        r.frames = frames;
        r.frameDuration = frameDuration;
        r.timescale = frameDuration.timescale;
        r.bframes = bframes;
        r.preset = bframes > 0 ? "veryfast" : "ultrafast";
        r.gop = gop;
        r.start = start;
        const std::string path = dir_.file(name);
        EXPECT_TRUE(platform::media::testing::writeIndexMovie(path, r).ok());
        return path;
    }

    static int indexOf(const QImage& picture) {
        if (picture.isNull()) {
            return -2;
        }
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        auto buffer = platform::PixelBuffer::create(argb.width(), argb.height());
        {
            platform::PixelBuffer::ScopedLock lock(buffer);
            for (int y = 0; y < argb.height(); ++y) {
                std::memcpy(lock.row(y), argb.constScanLine(y), size_t(argb.width()) * 4);
            }
        }
        return platform::media::testing::readIndexPattern(buffer, kMovieSize);
    }

    static bool loaded(const MyFrameView& view) { return !view.gridView()->isUpdating(); }

    // A movie whose edit list skips its first `skipped` frames (they stay in the file).
    std::string editListMovie(const std::string& name, int frames, int skipped) {
        const std::string whole = movie("whole-" + name, frames);
        const std::string path = dir_.file(name);
        const double skip = (skipped - 0.001) / 30.0;  // the keyframe before it is kept
        EXPECT_EQ(
            platform::media::testing::runTool("ffmpeg -v error -y -ss " + std::to_string(skip) +
                                              " -i " + whole + " -c copy " + path),
            0);
        return path;
    }

    // Every cell shows its own frame (counted from the first shown one) once the load has ended.
    static void expectExact(const MyFrameView& view, int firstIndex = 0) {
        ASSERT_TRUE(kittest::waitUntil([&] { return loaded(view); }, 20000));
        const auto& cells = view.gridView()->cells();
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.front()->frameNo(), view.gridView()->startFrame());
        EXPECT_EQ(cells.back()->frameNo(), view.gridView()->endFrame());
        for (size_t k = 0; k < cells.size(); ++k) {
            EXPECT_EQ(cells[k]->frameNo(), view.gridView()->startFrame() + int64_t(k));
            EXPECT_EQ(indexOf(cells[k]->image()), firstIndex + cells[k]->frameNo());
        }
    }

    ScratchDir dir_;
};

struct ClipCase {
    const char* name;
    int frames;
    MediaTime frameDuration;
    int bframes;
    MediaTime start;
    int gop;
    int skipped;  // frames an edit list skips
    int shown;    // frames the track's duration holds
};

TEST_F(FrameStrip, EveryCellShowsItsOwnFrameAfterEachMove) {
    const ClipCase clips[] = {
        {"30fps.mp4", 120, {1000, 30000}, 0, MediaTime::zero(), 30, 0, 120},
        {"2997fps.mp4", 120, {1001, 30000}, 0, MediaTime::zero(), 30, 0, 120},
        {"longgop-b.mp4", 120, {1000, 30000}, 3, MediaTime::zero(), 100, 0, 120},
        {"starts-at-1s.mp4", 120, {1000, 30000}, 0, {1, 1}, 30, 0, 120},
        // the edit's length is in the movie's milliseconds: 3.766 s, just short of 113 frames
        {"edit-list.mp4", 120, {1000, 30000}, 0, MediaTime::zero(), 30, 7, 112},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        if (c.skipped > 0 && !platform::media::testing::haveTool("ffmpeg")) {
            ADD_FAILURE() << "the ffmpeg tool makes the edit list";
            continue;
        }
        const std::string path =
            c.skipped > 0 ? editListMovie(c.name, c.frames, c.skipped)
                          : movie(c.name, c.frames, c.frameDuration, c.bframes, c.start, c.gop);
        const int shown = c.shown;
        MyFrameView view(QRect(0, 0, 540, 30));
        view.show();
        EXPECT_EQ(view.gridView()->numberOfColumns(), 18u);
        view.setFileBaseFrame(path, 0);
        EXPECT_EQ(view.gridView()->numberOfFrames(), shown - 1);
        EXPECT_EQ(view.getCenterFrame(), 9);
        expectExact(view, c.skipped);
        view.setSeek(41);
        expectExact(view, c.skipped);
        view.setSeek(42);  // one frame on
        expectExact(view, c.skipped);
        striptest::wheel(view, 3);  // three notches back
        EXPECT_EQ(view.getCenterFrame(), 39);
        expectExact(view, c.skipped);
        striptest::drag(view, -45);  // 1.5 cells to the left: later frames
        EXPECT_FLOAT_EQ(view.gridView()->getCenterFrame(), 40.5f);
        expectExact(view, c.skipped);
        view.setSeek(115);  // a slider jump to the upper bound
        expectExact(view, c.skipped);
        EXPECT_EQ(view.gridView()->endFrame(), shown - 1);
    }
}

TEST_F(FrameStrip, TinyMoviesAndStills) {
    {
        MyFrameView view(QRect(0, 0, 540, 30));
        view.setFileBaseFrame(movie("one.mp4", 1), 0);
        EXPECT_EQ(view.gridView()->numberOfFrames(), 0);
        expectExact(view);
        EXPECT_EQ(view.gridView()->cells().size(), 1u);
    }
    {
        const std::string still = dir_.file("still.txt");
        FILE* f = std::fopen(still.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a movie", f);
        std::fclose(f);
        MyFrameView view(QRect(0, 0, 540, 30));
        view.setFileBaseFrame(still, 0);
        ASSERT_TRUE(kittest::waitUntil([&] { return loaded(view); }, 5000));
        ASSERT_EQ(view.gridView()->cells().size(), 1u);
        EXPECT_TRUE(view.gridView()->cells().front()->image().isNull());  // stays dark gray
    }
}

TEST_F(FrameStrip, IncrementalLoadKeepsPicturesOfCellsThatStay) {
    MyFrameView view(QRect(0, 0, 540, 30));
    view.setFileBaseFrame(movie("inc.mp4", 90), 30);
    ASSERT_TRUE(kittest::waitUntil([&] { return loaded(view); }, 20000));
    const uint64_t before = view.gridView()->requestedPictures();
    EXPECT_EQ(before, 20u);
    const MyFrameCell* kept = view.gridView()->cells()[5];
    view.setSeek(31);
    expectExact(view);
    EXPECT_EQ(view.gridView()->requestedPictures() - before, 1u);
    EXPECT_EQ(view.gridView()->cells()[4], kept);
}

TEST_F(FrameStrip, ANewFileNeverShowsPicturesOfTheOldOne) {
    const std::string old = movie("old.mp4", 300);
    const std::string fresh = movie("new.mp4", 60);
    MyFrameView view(QRect(0, 0, 540, 30));
    for (int i = 0; i < 100; ++i) {
        view.setFileBaseFrame(old, 200);  // old pictures would read 190 and up
        for (int spin = 0; spin < i % 5; ++spin) {
            QCoreApplication::processEvents();  // let a few old pictures arrive
        }
        view.setFileBaseFrame(fresh, 0);
        for (int spin = 0; spin < 3; ++spin) {
            QCoreApplication::processEvents();
            for (const MyFrameCell* cell : view.gridView()->cells()) {
                if (!cell->image().isNull()) {
                    ASSERT_EQ(indexOf(cell->image()), cell->frameNo()) << "round " << i;
                }
            }
        }
    }
    expectExact(view);
}

TEST_F(FrameStrip, WheelDuringALoadNeverRunsTwoLoads) {
    MyFrameView view(QRect(0, 0, 540, 30));
    view.show();
    view.setFileBaseFrame(movie("wheel.mp4", 200), 100);
    for (int i = 0; i < 20; ++i) {
        striptest::wheel(view, i % 2 ? 1 : -1);
        QCoreApplication::processEvents();
    }
    expectExact(view);
    // a stopped batch ends after the frame in hand: far fewer requests than 20 full windows
    EXPECT_LT(view.gridView()->requestedPictures(), 20u * 20u);
}

class Picks : public workspace::MyFrameViewDelegate {
public:
    void frameViewDidSelectedFrame(MyFrameView*, int64_t frame) override {
        picked.push_back(frame);
    }
    void frameViewDidScrollFrame(MyFrameView*, int64_t centre) override {
        centres.push_back(centre);
    }
    std::vector<int64_t> picked;
    std::vector<int64_t> centres;
};

TEST_F(FrameStrip, ClicksPopupClicksAndTheLock) {
    MyFrameView view(QRect(0, 0, 540, 30));
    view.show();
    int warnings = 0;
    view.gridView()->setLockWarning([&] { ++warnings; });
    view.setFileBaseFrame(movie("pick.mp4", 60), 0);
    ASSERT_TRUE(kittest::waitUntil([&] { return loaded(view); }, 20000));
    MyFrameCell* cell = view.gridView()->cells()[3];

    // without a delegate: nothing, not even the warning; the popup still answers unlocked
    view.setLock(true);
    striptest::click(cell);
    EXPECT_EQ(warnings, 0);
    view.setLock(false);
    EXPECT_TRUE(view.gridView()->popupCellDidRecognizeClick(3));

    Picks picks;
    view.setDelegate(&picks);
    striptest::click(cell);
    EXPECT_EQ(picks.picked, std::vector<int64_t>{3});
    EXPECT_TRUE(view.gridView()->popupCellDidRecognizeClick(4));
    EXPECT_EQ(picks.picked, (std::vector<int64_t>{3, 4}));

    // a press released outside its cell is no click
    striptest::sendMouse(cell, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton,
                         Qt::LeftButton);
    striptest::sendMouse(cell, QEvent::MouseButtonRelease, QPoint(5 + cell->width(), 5),
                         Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(picks.picked.size(), 2u);

    view.setLock(true);
    striptest::click(cell);
    EXPECT_FALSE(view.gridView()->popupCellDidRecognizeClick(5));
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(picks.picked.size(), 2u);

    // a drag from a cell moves the strip; the cell moves with the pointer, and its release
    // there still counts as its click (movement in between does not cancel one)
    ASSERT_TRUE(kittest::waitUntil([&] { return loaded(view); }, 20000));
    view.setSeek(30);
    view.setLock(false);
    QPoint local;
    const auto* pressed = qobject_cast<MyFrameCell*>(striptest::widgetAt(view, &local));
    ASSERT_NE(pressed, nullptr);
    const int64_t pressedFrame = pressed->frameNo();
    striptest::drag(view, -60);
    EXPECT_NEAR(view.gridView()->getCenterFrame(), 32.0f, 1e-4f);
    EXPECT_EQ(picks.picked, (std::vector<int64_t>{3, 4, pressedFrame}));

    // centre reports follow moves before the pictures
    view.setSeek(30);
    ASSERT_FALSE(picks.centres.empty());
    EXPECT_EQ(picks.centres.back(), 30);
}

std::vector<int64_t> popupFrames(const kit::PopupWindow& popup) {
    std::vector<int64_t> out;
    for (int i = 0; i < kit::PopupWindow::kCells; ++i) {
        if (popup.cellNumber(i) >= 0) {
            out.push_back(popup.cellNumber(i));
        }
    }
    return out;
}

TEST_F(FrameStrip, HoverShowsTheFrameBetweenItsNeighbours) {
    MyFrameView view(QRect(0, 0, 540, 30));
    view.show();
    view.setFileBaseFrame(movie("hover.mp4", 19), 0);
    auto* grid = view.gridView();
    kit::PopupWindow* popup = grid->popup();
    // the pointer rests on a cell for the hover time
    const auto hover = [](MyFrameCell* cell) {
        kittest::sendEnter(cell, QPointF(5, 5));
        cell->elapseHoverForTesting();
    };

    ASSERT_TRUE(grid->isUpdating());
    hover(grid->cells()[5]);  // still loading: no popup
    EXPECT_TRUE(popupFrames(*popup).empty());
    kittest::sendLeave(grid->cells()[5]);
    ASSERT_TRUE(kittest::waitUntil([&] { return loaded(view); }, 20000));

    // the pointer enters the first cell: the popup waits for the hover time
    MyFrameCell* first = grid->cells().front();
    kittest::sendEnter(first, QPointF(5, 5));
    EXPECT_TRUE(first->hoverArmed());
    EXPECT_EQ(first->hoverInterval(), MyFrameCell::kHoverMs);
    EXPECT_TRUE(popupFrames(*popup).empty());
    first->elapseHoverForTesting();
    EXPECT_EQ(popupFrames(*popup), (std::vector<int64_t>{0, 1}));
    EXPECT_FALSE(popup->isFading());
    kittest::sendLeave(first);  // leaving takes it down
    EXPECT_TRUE(popup->isFading());

    // leaving before the hover time is up: no popup from that cell
    MyFrameCell* second = grid->cells()[1];
    kittest::sendEnter(second, QPointF(5, 5));
    kittest::sendLeave(second);
    EXPECT_FALSE(second->hoverArmed());
    second->elapseHoverForTesting();
    EXPECT_EQ(popupFrames(*popup), (std::vector<int64_t>{0, 1}));

    // the last frame, through its own cell
    MyFrameCell* last = grid->cells().back();
    ASSERT_EQ(last->frameNo(), 18);
    hover(last);
    EXPECT_EQ(popupFrames(*popup), (std::vector<int64_t>{17, 18}));
    kittest::sendLeave(last);
    hover(grid->cells()[7]);
    EXPECT_EQ(popupFrames(*popup), (std::vector<int64_t>{6, 7, 8}));
    kittest::sendLeave(grid->cells()[7]);

    // a neighbour without a picture: no popup
    grid->cells()[11]->clearImage();
    hover(grid->cells()[12]);
    EXPECT_EQ(popupFrames(*popup), (std::vector<int64_t>{6, 7, 8}));
}

TEST_F(FrameStrip, SelectionFollowsTheFrameIntoNewCells) {
    MyFrameView view(QRect(0, 0, 540, 30));
    view.setFileBaseFrame(movie("sel.mp4", 90), 0);
    view.setSelectedFrameIndex(50);
    EXPECT_EQ(view.gridView()->selectedCell(), nullptr);
    view.setSeek(50);
    ASSERT_NE(view.gridView()->selectedCell(), nullptr);
    EXPECT_EQ(view.gridView()->selectedCell()->frameNo(), 50);
}

}  // namespace
