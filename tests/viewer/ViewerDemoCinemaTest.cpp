// The demo's cinematic side run as a person would start it, headless on the offscreen platform:
// with --cinema the cinematic-edit dialog lies beside a playing view that still shows frames, and
// --dialogs saves the dialog in its editing, tracking and held states, lists the files and logs
// what the dialog told its delegate.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

const std::string kDemo = std::string(ZSS_BINARY_DIR) + "/tools/viewerdemo/viewerdemo";

class ViewerDemoCinema : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zss-viewerdemo-cinema-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(run("--make-samples '" + dir_ + "'"), 0);
        movie_ = "'" + dir_ + "/moving-patch.mp4'";
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }
    // The exit code; what the demo printed is kept in printed_.
    int run(const std::string& arguments) {
        const std::string out = dir_ + "/stdout.txt";
        const std::string command = "QT_QPA_PLATFORM=offscreen '" + kDemo + "' " + arguments +
                                    " >'" + out + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        printed_.assign(std::istreambuf_iterator<char>(in), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // How many distinct colours a 16 x 16 grid of samples finds.
    static size_t sampledColours(const QImage& image) {
        std::set<QRgb> colours;
        for (int gy = 0; gy < 16; ++gy) {
            for (int gx = 0; gx < 16; ++gx) {
                colours.insert(image.pixel((2 * gx + 1) * image.width() / 32,
                                           (2 * gy + 1) * image.height() / 32));
            }
        }
        return colours.size();
    }

    std::string dir_;
    std::string movie_;
    std::string printed_;
};

TEST_F(ViewerDemoCinema, TheViewKeepsShowingFramesBesideTheDialog) {
    const std::string png = dir_ + "/view.png";
    ASSERT_EQ(run(movie_ + " --size 480x240 --cinema --grab '" + png + "'"), 0) << printed_;
    const QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(480, 240));
    EXPECT_GT(sampledColours(shot), 2u);
}

TEST_F(ViewerDemoCinema, TheDialogIsSavedInItsThreeStates) {
    const std::string out = dir_ + "/dialogs";
    ASSERT_EQ(run(movie_ + " --size 480x240 --cinema --dialogs '" + out + "'"), 0) << printed_;
    std::set<std::string> pictures;
    for (const char* state : {"editing", "tracking", "held"}) {
        SCOPED_TRACE(state);
        const std::string path = out + "/cinema-edit-" + state + ".png";
        EXPECT_NE(printed_.find(path + "\n"), std::string::npos) << printed_;
        EXPECT_EQ(printed_.find(path + ": not saved"), std::string::npos);
        const QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(sampledColours(image), 2u);
        pictures.insert(std::string(reinterpret_cast<const char*>(image.constBits()),
                                    static_cast<size_t>(image.sizeInBytes())));
    }
    // Each state shows other controls.
    EXPECT_EQ(pictures.size(), 3u);
    // The demo, as the dialog's delegate, heard tracking start before the tracking picture and
    // end after the held one.
    const size_t on = printed_.find("cinema: tracking on\n");
    const size_t off = printed_.find("cinema: tracking off\n");
    ASSERT_NE(on, std::string::npos) << printed_;
    ASSERT_NE(off, std::string::npos) << printed_;
    EXPECT_LT(on, printed_.find("cinema-edit-tracking.png"));
    EXPECT_GT(off, printed_.find("cinema-edit-held.png"));
}

}  // namespace
