// The demo on a real X display (Xvfb): its grab of a generated dual-fisheye movie and of a
// fisheye still shows a picture, not an empty or single-colour view.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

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

}  // namespace
