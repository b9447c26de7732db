// tools/pagedemo as a person runs it: the frame's grab under the offscreen platform.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    return {process.exitCode(), QImage(grabPath)};
}

// Pixels of the rectangle that are near white (title text on the dark bar).
int whitePixels(const QImage& image, const QRect& rect) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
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

}  // namespace
