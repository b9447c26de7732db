// The demo's viewer page as a person runs it, on the offscreen platform: a movie and a still
// opened the way the shell opens them, the page saved with its toolbar, a movie and a still
// exported through the page's own callbacks, and an unreadable file refused.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/media/VideoFrameReader.h"

namespace {

const std::string kDemo = std::string(ZSS_BINARY_DIR) + "/tools/viewerdemo/viewerdemo";

class ViewerDemoPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/zss-viewerdemo-page-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(run("--make-samples " + dir_), 0);
    }
    static void TearDownTestSuite() {
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }
    static int run(const std::string& arguments) {
        const std::string command = "QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy '" + kDemo +
                                    "' " + arguments + " >'" + dir_ + "/log.txt' 2>&1";
        return std::system(command.c_str());
    }
    static std::string file(const std::string& name) { return dir_ + "/" + name; }
    static std::string log() {
        std::ifstream in(file("log.txt"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string dir_;
};
std::string ViewerDemoPage::dir_;

TEST_F(ViewerDemoPage, ShowsAMovieWithItsToolbarInTheProjectionChosenForIt) {
    const std::string png = file("page.png");
    ASSERT_EQ(run("'" + file("dual-fisheye.mp4") + "' --page --neighbors 17 --grab '" + png + "'"),
              0)
        << log();
    EXPECT_NE(log().find("kind 2, projection 13, direction 102"), std::string::npos) << log();
    const QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(800, 600));
    // The toolbar's background between the buttons, and a picture in the view below it.
    EXPECT_EQ(QColor(shot.pixel(300, 50)), QColor(73, 73, 73));
    EXPECT_NE(QColor(shot.pixel(400, 300)), QColor(73, 73, 73));
    EXPECT_NE(QColor(shot.pixel(400, 300)), QColor(Qt::black));
}

TEST_F(ViewerDemoPage, ExportsAMovieAndAStillThroughThePage) {
    const std::string movie = file("out.mp4");
    ASSERT_EQ(
        run("'" + file("dual-fisheye.mp4") + "' --page --export '" + movie + "' --output-size 10"),
        0)
        << log();
    platform::media::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(movie).ok());
    int frames = 0;
    while (auto frame = reader.nextFrame()) {
        EXPECT_EQ(frame->buffer->width(), 640);
        EXPECT_EQ(frame->buffer->height(), 360);
        ++frames;
    }
    EXPECT_EQ(frames, 90);

    const std::string still = file("still.jpg");
    ASSERT_EQ(run("'" + file("fisheye.jpg") + "' --page --export '" + still + "'"), 0) << log();
    const QImage written(QString::fromStdString(still));
    ASSERT_FALSE(written.isNull());
    // Magic flat's aspect in the normal layout is 16:9: the still size of that aspect.
    EXPECT_EQ(written.size(), QSize(3840, 2160));
}

TEST_F(ViewerDemoPage, RefusesAFileThePlayerCannotOpen) {
    const std::string bad = file("bad.mp4");
    std::ofstream(bad) << "not a movie";
    EXPECT_NE(run("'" + bad + "' --page"), 0);
    EXPECT_EQ(log().find("kind "), std::string::npos);
}

}  // namespace
