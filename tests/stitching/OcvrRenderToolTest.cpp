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

}  // namespace
