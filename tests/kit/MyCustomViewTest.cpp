/*
 * Exercises the image view, its multi-view, spinner and progress bar relatives as real widgets
 * under one plain window. Tests write banded PNGs into a temporary resource directory, load them
 * by bare file name, then compare either computed rectangles or the colour of painted pixels. An
 * image has to be written before it is loaded, and a view takes drops only after both awakeFromNib
 * and setDropEnable(true). Notification tests observe the shared default center with their own
 * view as sender and count or collect what arrives.
 */
#include "kit/MyCustomView.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/KitNotifications.h"
#include "kit/MyCustomViewP.h"
#include "kit/MyMultiView.h"
#include "kit/MyProcessView.h"
#include "platform/NotificationCenter.h"

namespace kit {
namespace {

// Members are destroyed in reverse order, so the window goes before the temporary images. Views
// built on the stack in a test body go earlier still and detach from the window, so Qt does not
// delete them a second time as its children.
class MyCustomViewTest : public ::testing::Test {
protected:
    kittest::TempResources resources;
    QWidget window;
};

// The height given to writeBands is that of one band, so big.png is 400 by 300. Centred in a 100
// by 100 view, the piece starts at ((400-100)/2, (300-100)/2) = (150, 100). Fit takes the whole
// picture and makes centring irrelevant. For small.png, 50 by 20, centring would give a negative
// origin, and the expected piece stays at (0, 0) instead.
TEST_F(MyCustomViewTest, ChoosesTheSourcePieceByFitAndCentring) {
    resources.writeBands("big.png", 400, 100, {Qt::red, Qt::green, Qt::blue});
    resources.writeBands("small.png", 50, 20, {Qt::red});
    const struct {
        const char* image;
        bool fit;
        bool centre;
        QRectF source;
    } kCases[] = {
        {"big.png", false, true, QRectF(150, 100, 100, 100)},
        {"big.png", false, false, QRectF(0, 0, 100, 100)},
        {"big.png", true, false, QRectF(0, 0, 400, 300)},
        {"big.png", true, true, QRectF(0, 0, 400, 300)},
        {"small.png", false, true, QRectF(0, 0, 100, 100)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.image);
        // A new view for each row keeps the fit and centre flags of one case out of the next.
        MyCustomView view(&window);
        view.setFrame(QRectF(0, 0, 100, 100));
        ASSERT_FALSE(view.loadImage(c.image).isNull());
        view.setFit(c.fit);
        view.setAlignCenter(c.centre);
        EXPECT_EQ(view.sourceRect(), c.source);
    }
}

TEST_F(MyCustomViewTest, DrawsImageOrBackgroundOrNothing) {
    resources.writeBands("red.png", 20, 20, {Qt::red});
    MyCustomView view(&window);
    view.setFrame(QRectF(0, 0, 20, 20));
    // Leaves unpainted pixels with alpha 0, which is how the first check tells "nothing drawn"
    // from a painted colour.
    view.setAttribute(Qt::WA_TranslucentBackground);
    // A code-made view holds a grey colour but draws nothing until asked to.
    EXPECT_EQ(kittest::pixelAt(&view, 5, 5).alpha(), 0);
    view.setBGColor(QColor(0, 0, 255));
    EXPECT_EQ(kittest::pixelAt(&view, 5, 5).rgb(), QColor(0, 0, 255).rgb());
    view.loadImage("red.png");
    EXPECT_EQ(kittest::pixelAt(&view, 5, 5).rgb(), QColor(Qt::red).rgb());
    // A failed load also drops the image shown before: the picture reads back as null and the blue
    // background comes through again, not the old red.
    EXPECT_TRUE(view.loadImage("missing.png").isNull());
    EXPECT_TRUE(view.readImag().isNull());
    EXPECT_EQ(kittest::pixelAt(&view, 5, 5).rgb(), QColor(0, 0, 255).rgb());
}

TEST_F(MyCustomViewTest, ShowsTheImagesCornerPieceUprightOrUpsideDown) {
    // Top band red, bottom band blue, each 20 high; the view shows a 20 by 20 piece.
    resources.writeBands("two.png", 20, 20, {Qt::red, Qt::blue});
    MyCustomView view(&window);
    // The picture is 40 high and the view 20, so without fit just one band is visible at a time.
    view.setFrame(QRectF(0, 0, 20, 20));
    view.loadImage("two.png");
    // The piece starts at the picture's own origin, its bottom-left corner.
    EXPECT_EQ(kittest::pixelAt(&view, 10, 10).rgb(), QColor(Qt::blue).rgb());
    // With fit, the 40 rows are squeezed into 20 and each band takes 10, so y = 2 lies well inside
    // whichever band is on top. The flip flag alone then decides the colour.
    view.setFit(true);
    view.setFlip(true);
    EXPECT_EQ(kittest::pixelAt(&view, 10, 2).rgb(), QColor(Qt::red).rgb());
    view.setFlip(false);
    EXPECT_EQ(kittest::pixelAt(&view, 10, 2).rgb(), QColor(Qt::blue).rgb()) << "upside down";
}

// Passing a shape together with false must leave eBezier at 0. The same shape is stored once the
// flag is true.
TEST_F(MyCustomViewTest, ClipFlagRemembersTheShapeOnlyWhileOn) {
    MyCustomView view(&window);
    view.setClipType(false, 1);
    EXPECT_EQ(view.eBezier, 0);
    view.setClipType(true, 1);
    EXPECT_TRUE(view.bBezier);
    EXPECT_EQ(view.eBezier, 1);
}

TEST_F(MyCustomViewTest, SavesItsImageAsJpegOrAnswersFalse) {
    resources.writeBands("red.png", 20, 20, {Qt::red});
    MyCustomView view(&window);
    const QString target = resources.path() + "/out.jpg";
    // Two failures answer false: no image loaded yet, and further down a target directory that
    // does not exist.
    EXPECT_FALSE(view.saveAsJPEGFileCompressionFactor(target, 0.8f));
    view.loadImage("red.png");
    EXPECT_TRUE(view.saveAsJPEGFileCompressionFactor(target, 0.8f));
    // Reading the file back shows that a decodable picture was written, which the return value
    // alone would not.
    EXPECT_FALSE(QImage(target).isNull());
    EXPECT_FALSE(view.saveAsJPEGFileCompressionFactor(resources.path() + "/no/dir/x.jpg", 0.8f));
}

// One row of the drop test. The files field counts local files only, since the test adds a web URL
// to each row on top of them, and posted tells whether a notification is expected.
struct DropCase {
    bool loadedFromFile;
    bool dropEnabled;
    int files;
    bool posted;
};

// Rows two and three each lack one of the two conditions, the enable flag or awakeFromNib, and
// must post nothing. The last row meets both but carries no local file, so the drag is accepted
// and still nothing is posted.
TEST_F(MyCustomViewTest, DroppedFilesArePostedOnlyByEnabledViewsFromInterfaceFiles) {
    const DropCase kCases[] = {
        {true, true, 2, true},
        {true, false, 2, false},
        {false, true, 2, false},
        {true, true, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.loadedFromFile << c.dropEnabled << c.files);
        MyCustomView view(&window);
        view.setFrame(QRectF(0, 0, 50, 50));
        if (c.loadedFromFile) {
            view.awakeFromNib();
        }
        view.setDropEnable(c.dropEnabled);
        // Declared before the token, so the list outlives the observer whose lambda writes into it
        // by reference.
        std::vector<std::string> received;
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            MSG_MyDropFile, &view, [&](const platform::Notification& note) {
                for (const auto& file : *note.userInfo.get(kKeyFiles).array()) {
                    received.push_back(file.toString());
                }
            });
        QMimeData mime;
        QList<QUrl> urls;
        for (int i = 0; i < c.files; ++i) {
            urls << QUrl::fromLocalFile(QString("/tmp/clip%1.mp4").arg(i));
        }
        // This URL is not a local file and must be missing from the posted list. In the row with
        // zero files it is all that the drag carries.
        urls << QUrl("https://example.invalid/not-a-file");
        mime.setUrls(urls);
        // The source offers both copy and link, and the view is expected to choose copy.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        // Acceptance depends on the view's state and not on the number of local files.
        EXPECT_EQ(enter.isAccepted(), c.loadedFromFile && c.dropEnabled);
        if (enter.isAccepted()) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        }
        // Sent in each row, even after a refused enter, so the refused rows also check that a drop
        // posts nothing.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        if (c.posted) {
            EXPECT_EQ(received, (std::vector<std::string>{"/tmp/clip0.mp4", "/tmp/clip1.mp4"}));
        } else {
            EXPECT_TRUE(received.empty());
        }
    }
}

// With copy not on offer the view falls back to link instead of refusing the drag.
TEST_F(MyCustomViewTest, LinkIsOfferedWhenTheSourceCannotCopy) {
    MyCustomView view(&window);
    view.awakeFromNib();
    view.setDropEnable(true);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.jpg")});
    QDragEnterEvent enter(QPoint(1, 1), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
}

TEST_F(MyCustomViewTest, MultiViewAnnouncesFrameChanges) {
    MyMultiView view(&window);
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        MSG_MyMultiSetFrame, &view, [&](const platform::Notification&) { ++posts; });
    // One setFrame call must give exactly one post and also move the widget itself.
    view.setFrame(QRectF(1, 2, 30, 40));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(view.geometry(), QRect(1, 2, 30, 40));
}

TEST_F(MyCustomViewTest, SpinnerStepsThroughItsEightFramesOnTheMainThread) {
    const std::vector<QColor> frames = {Qt::red,  Qt::green,   Qt::blue,    Qt::yellow,
                                        Qt::cyan, Qt::magenta, Qt::darkRed, Qt::darkGreen};
    // Eight bands of 10 rows make a strip 10 wide and 80 high, listed from top to bottom. The
    // spinner's frame is set to the size of one band, so it shows a single frame.
    resources.writeBands("spin.png", 10, 10, frames);
    MyProcessView spinner(&window);
    spinner.awakeFromNib();
    spinner.setFrame(QRectF(0, 0, 10, 10));
    spinner.loadImage("spin.png");
    // Frame k lies k frames above the strip's bottom edge.
    for (int k = 0; k < MyProcessView::kFrames; ++k) {
        spinner.count = k;
        // The index runs backwards because frames are listed from the top: count 0 shows
        // frames[7], dark green, and count 7 shows frames[0], red.
        EXPECT_EQ(kittest::pixelAt(&spinner, 5, 5).rgb(), frames[frames.size() - 1 - k].rgb()) << k;
    }
    // The ticking timers, read from the view rather than from the wall clock.
    const auto ticking = [&spinner] {
        int active = 0;
        for (const QTimer* t : spinner.findChildren<QTimer*>()) {
            active += t->isActive() ? 1 : 0;
        }
        return active;
    };
    // The loop above left count at 7, which would satisfy the later wait for count >= 2 before the
    // timer had ticked at all.
    spinner.count = 0;
    spinner.setProcess(true);
    spinner.setProcess(true);
    EXPECT_TRUE(spinner.isRunning());
    // Two starts still step one frame per tick: one timer, at the spinner's interval.
    EXPECT_EQ(ticking(), 1);
    for (const QTimer* t : spinner.findChildren<QTimer*>()) {
        if (t->isActive()) {
            EXPECT_EQ(t->interval(), MyProcessView::kIntervalMs);
        }
    }
    // Waits for the condition rather than for a fixed time, so a slow machine delays the test
    // without failing it.
    EXPECT_TRUE(kittest::waitUntil([&] { return spinner.count >= 2; }, 10000));
    spinner.setProcess(false);
    EXPECT_FALSE(spinner.isRunning());
    // Stopping also hides the spinner, besides ending its timer.
    EXPECT_TRUE(spinner.isHidden());
    EXPECT_EQ(ticking(), 0) << "no step after the stop";
}

// Half of 200 is 100, so x = 50 samples the filled part and x = 150 the rest.
TEST_F(MyCustomViewTest, ProgressBarFillsItsFractionOfTheWidth) {
    MyCustomViewP bar(&window);
    bar.setFrame(QRectF(0, 0, 200, 10));
    bar.setProgress(0.5);
    EXPECT_EQ(bar.filledRect(), QRectF(0, 0, 100, 10));
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 5).rgb(), QColor::fromRgbF(0.0f, 0.71f, 1.0f).rgb());
    EXPECT_NE(image.pixelColor(150, 5).rgb(), QColor::fromRgbF(0.0f, 0.71f, 1.0f).rgb());
    // The setter stores a value above 1 as given and does not clamp it.
    bar.setProgress(1.5);
    EXPECT_EQ(bar.getProgress(), 1.5);
}

}  // namespace
}  // namespace kit
