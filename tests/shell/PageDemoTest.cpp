// tools/pagedemo as a person runs it: the frame's grab under the offscreen platform.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

namespace {

struct DemoRun {
    int exitCode;
    QImage grab;
};

DemoRun runPageDemo(const QStringList& args, const QString& grabPath) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    QStringList all = args;
    all << "--grab" << grabPath;
    process.start(QString(ZSS_BINARY_DIR) + "/tools/pagedemo/pagedemo", all);
    EXPECT_TRUE(process.waitForFinished(180000)) << process.errorString().toStdString();
    return {process.exitCode(), QImage(grabPath)};
}

// Pixels of the rectangle for which the test holds.
int pixelsWhere(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& test) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            count += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// Pixels of the rectangle that are near white (title text on the dark bar).
int whitePixels(const QImage& image, const QRect& rect) {
    return pixelsWhere(image, rect,
                       [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; });
}

// Pixels of the rectangle that are a middle grey (the clips' pictures).
int greyPixels(const QImage& image, const QRect& rect) {
    return pixelsWhere(image, rect, [](QColor c) {
        return c.red() > 100 && c.red() < 180 && std::abs(c.red() - c.blue()) < 12;
    });
}

// Pixels of the rectangle that differ between two pictures of the same size.
int changedPixels(const QImage& a, const QImage& b, const QRect& rect) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST(PageDemo, GrabsTheFrameWithItsTitleAndTheChosenPage) {
    QTemporaryDir dir;
    const DemoRun browser = runPageDemo({}, dir.path() + "/browser.png");
    ASSERT_EQ(browser.exitCode, 0);
    ASSERT_EQ(browser.grab.size(), QSize(800, 600));
    const QRect title(32, 0, 350, 32);
    EXPECT_GT(whitePixels(browser.grab, title), 50) << "the title text is drawn";
    EXPECT_EQ(whitePixels(browser.grab, QRect(0, 0, 2, 32)), 0) << "on the dark bar";

    const DemoRun viewer = runPageDemo({"--page", "ViewerWindow"}, dir.path() + "/viewer.png");
    ASSERT_EQ(viewer.exitCode, 0);
    const QPoint content(10, 300);
    EXPECT_NE(viewer.grab.pixelColor(content), browser.grab.pixelColor(content))
        << "another page is in front";
    EXPECT_EQ(viewer.grab.pixelColor(5, 5), browser.grab.pixelColor(5, 5)) << "the same frame";

    const DemoRun unknown = runPageDemo({"--page", "NoSuchWindow"}, dir.path() + "/none.png");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.grab.isNull());
}

TEST(PageDemo, ShowsTheStitchPageEmptyWithTwoClipsAndAfterAPick) {
    QTemporaryDir dir;
    const DemoRun browser = runPageDemo({}, dir.path() + "/browser.png");
    const DemoRun empty = runPageDemo({"--state", "empty"}, dir.path() + "/empty.png");
    const DemoRun workspace = runPageDemo({"--state", "workspace"}, dir.path() + "/workspace.png");
    const DemoRun sync =
        runPageDemo({"--page", "StitchWindow", "--state", "sync"}, dir.path() + "/sync.png");
    for (const DemoRun* run : {&browser, &empty, &workspace, &sync}) {
        ASSERT_EQ(run->exitCode, 0);
        ASSERT_EQ(run->grab.size(), QSize(800, 600));
    }
    // The Stitch tab is the selected one: its underline has the colour of the first tab's.
    const QPoint firstTab(112, 57);
    const QPoint stitchTab(528, 57);
    for (const DemoRun* run : {&empty, &workspace, &sync}) {
        EXPECT_EQ(run->grab.pixel(stitchTab), browser.grab.pixel(firstTab));
        EXPECT_EQ(run->grab.pixel(firstTab), browser.grab.pixel(stitchTab));
    }

    // Empty: the page's two large buttons with their titles. With two clips: the sources, the
    // preview and both sync strips show the clips' pictures, which the empty page has nowhere.
    EXPECT_GT(whitePixels(empty.grab, QRect(233, 312, 334, 36)), 100) << "the buttons' titles";
    const QRect sources(20, 110, 134, 320);
    const QRect preview(255, 150, 457, 150);
    const QRect strip1(238, 495, 540, 30);
    const QRect strip2(238, 558, 540, 30);
    for (const QRect& part : {sources, preview, strip1, strip2}) {
        SCOPED_TRACE(testing::Message() << part.x() << "," << part.y());
        const int area = part.width() * part.height();
        EXPECT_EQ(greyPixels(empty.grab, part), 0);
        EXPECT_GT(greyPixels(workspace.grab, part), area / 4);
    }

    // The pick changes the second clip's row (selection, start frame and time) and its source
    // thumbnail, which shows the picked frame's index; nothing of the first clip.
    const QRect labels2(12, 535, 174, 52);
    const QRect labels1(12, 474, 174, 52);
    const QRect source1(20, 110, 134, 165);
    const QRect source2(20, 275, 134, 155);
    EXPECT_GT(changedPixels(workspace.grab, sync.grab, strip2), 100);
    EXPECT_GT(changedPixels(workspace.grab, sync.grab, labels2), 20);
    EXPECT_GT(changedPixels(workspace.grab, sync.grab, source2), 10);
    EXPECT_EQ(changedPixels(workspace.grab, sync.grab, strip1), 0);
    EXPECT_EQ(changedPixels(workspace.grab, sync.grab, labels1), 0);
    EXPECT_EQ(changedPixels(workspace.grab, sync.grab, source1), 0);
}

TEST(PageDemo, RefusesAStateOfAnotherPageOrAnUnknownState) {
    QTemporaryDir dir;
    const struct {
        QStringList args;
    } kCases[] = {{{"--state", "full"}}, {{"--page", "ViewerWindow", "--state", "empty"}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const DemoRun run = runPageDemo(c.args, dir.path() + "/refused.png");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.grab.isNull());
    }
}

}  // namespace
