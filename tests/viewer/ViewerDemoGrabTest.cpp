// The demo on a real X display (Xvfb): its grab of a generated dual-fisheye movie and of a
// fisheye still shows a picture, not an empty or single-colour view; its exports through the
// view's ring, with and without a recorded path, hold every frame of the movie.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/media/VideoFrameReader.h"

namespace {

const std::string kDemo = std::string(ZSS_BINARY_DIR) + "/tools/viewerdemo/viewerdemo";

class ViewerDemoGrab : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("ZSS_XVFB_DISPLAY");
        if (display == nullptr) {
            GTEST_SKIP() << "no Xvfb display (scripts/test starts one)";
        }
        display_ = display;
        char pattern[] = "/tmp/zss-viewerdemo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(run("--make-samples " + dir_), 0);
    }
    void TearDown() override {
        if (!dir_.empty()) {
            std::error_code error;
            std::filesystem::remove_all(dir_, error);
        }
    }
    int run(const std::string& arguments) const {
        const std::string command = "QT_QPA_PLATFORM=xcb DISPLAY=" + display_ + " '" + kDemo +
                                    "' " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    std::string display_;
    std::string dir_;
};

// How many distinct colours a 16 x 16 grid of samples finds.
size_t sampledColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int gy = 0; gy < 16; ++gy) {
        for (int gx = 0; gx < 16; ++gx) {
            colours.insert(
                image.pixel((2 * gx + 1) * image.width() / 32, (2 * gy + 1) * image.height() / 32));
        }
    }
    return colours.size();
}

TEST_F(ViewerDemoGrab, GrabsOfAMovieAndAStillAreNotBlank) {
    for (const char* sample : {"dual-fisheye.mp4", "fisheye.jpg"}) {
        SCOPED_TRACE(sample);
        const std::string png = dir_ + "/" + sample + ".png";
        ASSERT_EQ(run("'" + dir_ + "/" + sample + "' --size 480x270 --grab '" + png + "'"), 0);
        const QImage shot(QString::fromStdString(png));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), QSize(480, 270));
        EXPECT_GT(sampledColours(shot), 20u);
    }
}

// The green and red of the middle pixel of every frame of a movie.
std::vector<std::pair<int, int>> middles(const std::string& path, int* width, int* height) {
    platform::media::VideoFrameReader reader;
    std::vector<std::pair<int, int>> out;
    if (!reader.open(path).ok()) {
        return out;
    }
    while (auto frame = reader.nextFrame()) {
        platform::PixelBuffer::ScopedLock lock(frame->buffer);
        *width = frame->buffer->width();
        *height = frame->buffer->height();
        const uint8_t* p = lock.row(*height / 2) + 4 * (*width / 2);
        out.emplace_back(p[1], p[2]);
    }
    return out;
}

TEST_F(ViewerDemoGrab, ExportsThroughTheRingWithAndWithoutARecordedPath) {
    const std::string movie = "'" + dir_ + "/dual-fisheye.mp4'";
    const std::string plain = dir_ + "/plain.mp4";
    const std::string replayed = dir_ + "/replayed.mp4";
    ASSERT_EQ(run(movie + " --size 320x180 --export '" + plain + "' --output-size 10"), 0);
    ASSERT_EQ(
        run(movie + " --size 320x180 --export '" + replayed + "' --output-size 10 --record-path"),
        0);
    int width = 0;
    int height = 0;
    const auto a = middles(plain, &width, &height);
    EXPECT_EQ(a.size(), 90u);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    // Nobody turned the view while the path was recorded: the replay shows the same pictures.
    const auto b = middles(replayed, &width, &height);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a[i].first, b[i].first, 12);
        EXPECT_NEAR(a[i].second, b[i].second, 12);
    }
}

}  // namespace
