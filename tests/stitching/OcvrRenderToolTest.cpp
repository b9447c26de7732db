// The render tool as a host: it registers the stitching expanders itself, so a two-lens mode
// stitches instead of showing the frame as it came.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class OcvrRenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ocvr-render-tool-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

// A dual-fisheye frame with one colour per lens: red on the left (the 155-degree lens), blue on
// the right (the 235-degree lens). Stitched, the 155 lens's pole is the top row and the 235's
// the bottom row; unstitched, the left half stays red and the right half blue.
TEST_F(OcvrRenderTool, TwoLensModeGivesTheStitchedPicture) {
    cv::Mat dual(256, 512, CV_8UC3, cv::Scalar(30, 60, 210));
    dual(cv::Rect(256, 0, 256, 256)).setTo(cv::Scalar(200, 120, 40));
    const fs::path input = dir_ / "dual.png";
    const fs::path output = dir_ / "stitched.png";
    ASSERT_TRUE(cv::imwrite(input.string(), dual));
    const std::string command = std::string("'") + ZSS_BINARY_DIR +
                                "/tools/ocvr-render/ocvr-render' --input '" + input.string() +
                                "' --output '" + output.string() +
                                "' --mode 22 --camera-type 3 --size 256x128";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const cv::Mat stitched = cv::imread(output.string(), cv::IMREAD_COLOR);
    ASSERT_EQ(stitched.cols, 256);
    ASSERT_EQ(stitched.rows, 128);
    for (int x : {16, 128, 240}) {
        SCOPED_TRACE(x);
        const cv::Vec3b top = stitched.at<cv::Vec3b>(4, x);
        const cv::Vec3b bottom = stitched.at<cv::Vec3b>(123, x);
        EXPECT_GT(top[2], 150) << "the 155 lens (red) across the top row";
        EXPECT_LT(top[0], 80);
        EXPECT_GT(bottom[0], 150) << "the 235 lens (blue) across the bottom row";
        EXPECT_LT(bottom[2], 80);
    }
}

// --window draws each frame as the viewer's window does (no read-back, the drawable read on
// present): it shows what a run with a read-back shows on its screen, within two levels, for
// the sphere view looking ahead, across the seam and up, and for the flat strip, on a smooth
// picture. --window with
// --no-show is refused.
TEST_F(OcvrRenderTool, WindowShowsWhatTheReadBackRunShows) {
    // Smooth in each lens circle: the two passes' sampling positions differ by a fraction of a
    // pixel, which only sharp edges would show.
    cv::Mat dual(256, 512, CV_8UC3);
    for (int y = 0; y < dual.rows; ++y) {
        for (int x = 0; x < dual.cols; ++x) {
            const int u = x % 256;
            dual.at<cv::Vec3b>(y, x) = cv::Vec3b(
                static_cast<uint8_t>(30 + 190 * u / 256), static_cast<uint8_t>(40 + 170 * y / 256),
                static_cast<uint8_t>(x < 256 ? 200 - 120 * y / 256 : 60 + 150 * u / 256));
        }
    }
    const fs::path input = dir_ / "dual.png";
    ASSERT_TRUE(cv::imwrite(input.string(), dual));
    const std::string tool = std::string("'") + ZSS_BINARY_DIR + "/tools/ocvr-render/ocvr-render'";
    const std::string common = " --input '" + input.string() + "' --mode 22 --camera-type 3" +
                               " --size 320x180 --repeat 2";
    const char* const kViews[] = {"--effect 0 --zoom 90", "--effect 0 --zoom 90 --pan 180",
                                  "--effect 0 --zoom 120 --tilt 80", "--effect 3"};
    for (const char* view : kViews) {
        SCOPED_TRACE(view);
        const fs::path screen = dir_ / "screen.png";
        const fs::path window = dir_ / "window.png";
        const std::string readBackRun = tool + common + " " + view + " --output '" +
                                        (dir_ / "out.png").string() + "' --screen '" +
                                        screen.string() + "' >/dev/null";
        const std::string windowRun =
            tool + common + " " + view + " --window --output '" + window.string() + "' >/dev/null";
        ASSERT_EQ(std::system(readBackRun.c_str()), 0) << readBackRun;
        ASSERT_EQ(std::system(windowRun.c_str()), 0) << windowRun;
        const cv::Mat shown = cv::imread(screen.string(), cv::IMREAD_COLOR);
        const cv::Mat drawn = cv::imread(window.string(), cv::IMREAD_COLOR);
        ASSERT_EQ(drawn.cols, 320);
        ASSERT_EQ(drawn.rows, 180);
        ASSERT_EQ(shown.size(), drawn.size());
        EXPECT_LE(cv::norm(shown, drawn, cv::NORM_INF), 2);
        EXPECT_GT(cv::mean(drawn)[0], 30) << "the frame is shown";
    }
    const std::string refused = tool + common + " --window --no-show --output '" +
                                (dir_ / "none.png").string() + "' 2>/dev/null";
    EXPECT_NE(std::system(refused.c_str()), 0);
}

}  // namespace
