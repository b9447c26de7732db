/*
 * Follows pictures from real files through a media player and the frame feed to the view. The
 * fixture gives each test a temporary folder for the clip it writes. One test plays a movie and
 * reads back what the view shows, the other opens a still and then destroys the view while the
 * feed lives on. Both attach the feed before opening the file and wait on its counters, which tell
 * frames delivered by the player from frames shown.
 */
#include "viewer/PlayerFrameFeed.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ViewerTestSupport.h"
#include "fixtures/CameraClips.h"
#include "media/MyAVPlayer.h"
#include "platform/MainQueue.h"
#include "viewer/StitchView.h"

namespace viewer {
namespace {

using viewertest::pumpUntil;
using viewertest::record;

class PlayerFrameFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zss-viewer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The overload with an error code reports a failed removal instead of throwing, so
        // cleaning up cannot end the test run.
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

// Colours that differ across the picture: something was drawn, not one fill.
bool showsAPicture(const QImage& image) {
    // Three points are enough: in a 320 x 180 image they are (80, 90), (240, 90) and (160, 45), so
    // a change along either axis is seen.
    const QColor a = image.pixelColor(image.width() / 4, image.height() / 2);
    const QColor b = image.pixelColor(3 * image.width() / 4, image.height() / 2);
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 4);
    return a != b || a != c;
}

TEST_F(PlayerFrameFeedTest, PlayingDualFisheyeMovieReachesTheScreen) {
    fixtures::ClipRecipe recipe;
    recipe.width = 512;
    recipe.height = 256;
    // Ten seconds: on a loaded machine the view may show only a few of the frames delivered,
    // and the movie must not end before five were shown.
    recipe.frames = 300;
    recipe.cameraType = 3;
    recipe.vrMode = 2;
    recipe.pose = true;
    recipe.picture = fixtures::Picture::Position;
    const std::string path = file("dual.mp4");
    ASSERT_TRUE(fixtures::writeCameraMovie(path, recipe).ok());

    StitchView view(nullptr, QRect(0, 0, 320, 180));
    media::MyAVPlayer player;
    // Declared after the player and the view, the feed is destroyed before both of them.
    PlayerFrameFeed feed(&player, &view);
    ASSERT_TRUE(player.openFileIndex(path, 0));
    ASSERT_TRUE(pumpUntil([&] { return player.getStatus(0) == 1; }));
    EXPECT_EQ(player.getVRMode(0), 2);
    UnfoldData r = record(2, 13, 102);
    r.lensType = 3;
    view.setMode(r);
    view.show();
    player.setRateRate(0, 1.0f);
    // Both counters have to reach five, because a frame the feed has handed on is not yet one the
    // view has drawn.
    ASSERT_TRUE(pumpUntil([&] { return feed.framesShown() >= 5 && view.shownFrameCount() >= 5; }));
    player.setRateRate(0, 0.0f);
    EXPECT_TRUE(view.has_image());
    EXPECT_TRUE(showsAPicture(view.grab().toImage()));
    EXPECT_GE(feed.framesDelivered(), feed.framesShown());
}

TEST_F(PlayerFrameFeedTest, AStillIsShownWhenOpenedAndAGoneViewIsSkipped) {
    fixtures::ClipRecipe recipe;
    recipe.width = 256;
    recipe.height = 256;
    recipe.picture = fixtures::Picture::Position;
    const std::string path = file("still.jpg");
    ASSERT_TRUE(fixtures::writeCameraStill(path, recipe).ok());

    media::MyAVPlayer player;
    auto view = std::make_unique<StitchView>(nullptr, QRect(0, 0, 200, 150));
    PlayerFrameFeed feed(&player, view.get());
    ASSERT_TRUE(player.openImageIndex(path, 0));
    EXPECT_EQ(player.getCameraType(0), 1);
    ASSERT_TRUE(pumpUntil([&] { return feed.framesShown() == 1; }));
    view->setMode(record(0, 1, 106));
    const QImage shot = view->grab().toImage();
    EXPECT_TRUE(showsAPicture(shot));
    // Red grows to the right and green downwards: upright and not mirrored.
    const QColor left = shot.pixelColor(shot.width() / 3, shot.height() / 2);
    const QColor right = shot.pixelColor(2 * shot.width() / 3, shot.height() / 2);
    const QColor top = shot.pixelColor(shot.width() / 2, shot.height() / 3);
    const QColor bottom = shot.pixelColor(shot.width() / 2, 2 * shot.height() / 3);
    // Only the order of the colours is compared, so scaling and lossy JPEG values do not matter.
    EXPECT_LT(left.red(), right.red());
    EXPECT_LT(top.green(), bottom.green());
    EXPECT_LT(left.blue(), 40);

    // Frames queued for a view that has gone are dropped.
    const uint64_t shown = feed.framesShown();
    // With the view gone the shown count must stand still, so the delivered count is what tells
    // that the second opening got through.
    const uint64_t delivered = feed.framesDelivered();
    view.reset();
    ASSERT_TRUE(player.openImageIndex(path, 0));
    ASSERT_TRUE(pumpUntil([&] { return feed.framesDelivered() > delivered; }));
    bool markerRan = false;  // queued after the frame's step, so it runs after it
    platform::MainQueue::async([&] { markerRan = true; });
    ASSERT_TRUE(pumpUntil([&] { return markerRan; }));
    EXPECT_EQ(feed.framesShown(), shown);
}

}  // namespace
}  // namespace viewer
