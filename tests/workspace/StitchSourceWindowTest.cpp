// The Stitch page's source pane: geometry, the centred crop, Audio Sync over a real player and
// the coalescing of frames posted from another thread.

#include "workspace/StitchSourceWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "../kit/KitTestSupport.h"
#include "../platform/media/MediaTestSupport.h"
#include "fixtures/CameraClips.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "workspace/StitchSourceLayout.h"

namespace workspace {
namespace {

const QSizeF kMinimum(StitchSourceWindow::kMinWidth, StitchSourceWindow::kMinHeight);

// Posts a frame in the player's message format but without a sender, so tests can drive the pane
// without decoding a movie. It runs on the caller's thread, which lets a test act as the delivery
// thread.
void postFrame(int slot, const platform::PixelBufferRef& image) {
    platform::NotificationCenter::defaultCenter().post(
        media::MSG_MyAVPlayerImage, nullptr,
        platform::Dictionary{{media::key::kNo, slot},
                             {media::key::kImage, platform::Value::fromObject(image)}});
}

platform::PixelBufferRef solidBuffer(int width, int height, uint32_t bgra) {
    auto buffer = platform::PixelBuffer::create(width, height);
    // The pixels are written only while this lock is held; it is released when the function
    // returns.
    platform::PixelBuffer::ScopedLock lock(buffer);
    for (int y = 0; y < height; ++y) {
        // Each row's address is asked for separately, because rows may be padded beyond width * 4
        // bytes. A pixel is written as one 32-bit value with alpha in the top byte, so 0xFFFF0000
        // is opaque red.
        auto* row = reinterpret_cast<uint32_t*>(lock.row(y));
        std::fill(row, row + width, bgra);
    }
    return buffer;
}

TEST(StitchSourceLayout, PlacesThumbnailsTextsAndButtonForThePaneSize) {
    // The side is the smaller of two limits. At 200 x 600 the width decides: 200 - 2 * 20 = 160.
    // At 400 high the height allows only 134, although widths of 300 and 180 would give 260 and
    // 140. The audio button is centred, (200 - 162) / 2 = 19, and sits at y0 + 2 * side + 72, here
    // 94 + 320 + 72 = 486. The split limit is half the height less 26.
    const struct {
        QSizeF pane;
        double side;
        double y0;
        QPointF audio;
        double maxSplit;
    } kCases[] = {
        {QSizeF(200, 600), 160, 94, QPointF(19, 486), 274},
        {QSizeF(300, 400), 134, 20, QPointF(69, 360), 174},
        {QSizeF(180, 400), 134, 20, QPointF(9, 360), 174},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pane.width() << "x" << c.pane.height());
        const auto f = stitchSourceFrames(c.pane, kMinimum);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->src1, QRectF(20, c.y0, c.side, c.side));
        EXPECT_EQ(f->text1, QRectF(20, c.y0 + c.side + 8, c.side, 20));
        EXPECT_EQ(f->src2, QRectF(20, c.y0 + c.side + 36, c.side, c.side));
        EXPECT_EQ(f->text2, QRectF(20, c.y0 + 2 * c.side + 44, c.side, 20));
        EXPECT_EQ(f->audio.topLeft(), c.audio);
        EXPECT_EQ(f->title, QRectF(0, 0, c.pane.width(), 20));
        EXPECT_DOUBLE_EQ(stitchSourceMaxSplit(c.pane.height()), c.maxSplit);
    }
    // One pixel too few in either direction gives no layout at all, while a width of 180 still
    // passes above.
    EXPECT_FALSE(stitchSourceFrames(QSizeF(179, 600), kMinimum).has_value());
    EXPECT_FALSE(
        stitchSourceFrames(QSizeF(300, StitchSourceWindow::kMinHeight - 1), kMinimum).has_value());
}

class StitchSourceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane_ = StitchSourceWindow::create(&host_);
        host_.resize(400, 800);
        // The host has to be shown, because isVisible on a child is true only when its ancestors
        // are visible too.
        host_.show();
        kittest::pump();
    }

    QWidget host_;
    StitchSourceWindow* pane_ = nullptr;
};

TEST_F(StitchSourceWindowTest, LaysOutOnALaterPassAndBelowTheMinimumMovesOnlyTheBackground) {
    pane_->resize(200, 600);
    // Only requests a layout, so the button must still be in its old place on the next line; the
    // pump then runs the pass. layoutNow further down applies it at once.
    pane_->changeLayout();
    EXPECT_NE(pane_->audioButton()->geometry().topLeft(), QPoint(19, 486));
    kittest::pump();
    EXPECT_EQ(pane_->audioButton()->geometry(), QRect(19, 486, 162, 36));
    EXPECT_EQ(pane_->thumbnail(0)->geometry(), QRect(20, 94, 160, 160));
    EXPECT_EQ(pane_->getMaxSplit(), 274);
    // Below the minimum there are no frames to apply, so the button keeps its rectangle from the
    // 200 x 600 pass and only the background follows the pane.
    pane_->resize(150, 300);
    pane_->layoutNow();
    EXPECT_EQ(pane_->background()->geometry(), QRect(0, 0, 150, 300));
    EXPECT_EQ(pane_->audioButton()->geometry(), QRect(19, 486, 162, 36));
    EXPECT_EQ(pane_->getViewID(pane_->thumbnail(0)), 0);
    EXPECT_EQ(pane_->getViewID(pane_->thumbnail(1)), 1);
    // -1 marks a widget that is not one of the two thumbnails.
    EXPECT_EQ(pane_->getViewID(pane_->title()), -1);
}

TEST_F(StitchSourceWindowTest, AWideFrameShowsItsMiddleHalf) {
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y) {
        // Green fills columns 50 to 149, exactly the centred 100 x 100 square of the 200 x 100
        // picture. The corners are sampled below because a crop that was off, or a squeezed full
        // frame, would show red there first.
        for (int x = 50; x < 150; ++x) {
            wide.setPixelColor(x, y, Qt::green);
        }
    }
    const QImage square = StitchSourceWindow::resizeImageSize(wide, QSize(40, 40));
    ASSERT_EQ(square.size(), QSize(40, 40));
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 39), QPoint(0, 39), QPoint(20, 20)}) {
        EXPECT_EQ(square.pixelColor(p), QColor(Qt::green)) << p.x() << "," << p.y();
    }
}

TEST_F(StitchSourceWindowTest, AFloodOfFramesFromAnotherThreadLeavesOneUpdatePerSlot) {
    pane_->resize(200, 600);
    pane_->layoutNow();
    const auto red = solidBuffer(64, 32, 0xFFFF0000u);
    const auto blue = solidBuffer(64, 32, 0xFF0000FFu);
    // The main thread is busy (it runs no events) while the delivery thread posts.
    std::thread delivery([&] {
        for (int i = 0; i < 500; ++i) {
            // Only the very last frame of slot 0 is blue, so the final colour tells whether the
            // newest or an older frame was kept.
            postFrame(0, i == 499 ? blue : red);
            postFrame(1, red);
        }
    });
    // After the join all 1000 posts have been made, while no event has run on the main thread. The
    // zero that follows shows that posting alone updates no thumbnail.
    delivery.join();
    EXPECT_EQ(pane_->thumbnailUpdates(), 0);
    kittest::pump();
    // The 1000 posts fold into one update for each of the two slots.
    EXPECT_EQ(pane_->thumbnailUpdates(), 2);
    // The newest frame wins.
    const QImage shown = pane_->thumbnail(0)->readImag().toImage();
    ASSERT_FALSE(shown.isNull());
    // The 64 x 32 frame has been cropped to a square and scaled to the thumbnail's fixed image
    // size, which does not depend on the widget's size.
    EXPECT_EQ(shown.size(), QSize(640, 640));
    EXPECT_EQ(shown.pixelColor(320, 320), QColor(Qt::blue));
}

class StitchSourceWithPlayerTest : public StitchSourceWindowTest {
protected:
    std::string clip(const std::string& name, int width, int height, bool audio,
                     int cameraType = 1) {
        const std::string path = dir_.file(name);
        fixtures::ClipRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.frames = 15;
        recipe.audio = audio;
        recipe.cameraType = cameraType;
        // A non-fatal check, because the fatal kind cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(fixtures::writeCameraMovie(path, recipe).ok());
        return path;
    }
    // Closes both slots while the pane and the counter still exist, so the player does not have to
    // be shut down in the middle of destroying the fixture's members.
    void TearDown() override {
        player_->deallocPlayerModule(0);
        player_->deallocPlayerModule(1);
    }

    platform::media::testing::ScratchDir dir_;
    // Atomic because the player posts its openings from its own queue while the test thread reads
    // the count.
    std::atomic<int> opens_{0};
    // Declared after opens_, so it is destroyed before the counter its handler increments.
    platform::NotificationCenter::Token openToken_;
    std::shared_ptr<media::MyAVPlayer> player_ = std::make_shared<media::MyAVPlayer>();
};

TEST_F(StitchSourceWithPlayerTest, AudioSyncOnlyWhenBothSlotsHaveSound) {
    // Has to come before the counting observer is registered, as the order of registration is what
    // the count relies on.
    pane_->setPlayer(player_);
    // Counted after the pane's own observer, so a counted post has reached the pane.
    openToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerOpen, nullptr, [this](const platform::Notification&) { ++opens_; });
    // The last row follows one where the button was offered, so it also shows that the button is
    // withdrawn again once a slot loses its sound.
    const struct {
        bool audio0;
        bool audio1;
        bool offered;
    } kCases[] = {{true, false, false}, {true, true, true}, {false, true, false}};
    int round = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.audio0 << c.audio1);
        ++round;
        const std::string a = clip("a" + std::to_string(round) + ".mp4", 256, 256, c.audio0);
        const std::string b = clip("b" + std::to_string(round) + ".mp4", 256, 256, c.audio1);
        ASSERT_TRUE(player_->openFileIndex(a, 0));
        ASSERT_TRUE(player_->openFileIndex(b, 1));
        // The player tells of each opening from its queue; the pane then shows or hides.
        ASSERT_TRUE(kittest::waitUntil([&] { return opens_ >= 2 * round; }, 5000));
        kittest::pump();
        EXPECT_EQ(pane_->audioButton()->isEnabled(), c.offered);
        EXPECT_EQ(pane_->audioButton()->isVisible(), c.offered);
        EXPECT_EQ(pane_->fileName(1)->text(), QString::fromStdString(b).section('/', -1));
    }
}

TEST_F(StitchSourceWithPlayerTest, AStitchedPanoramaInSlotZeroUpdatesNoThumbnail) {
    pane_->setPlayer(player_);
    ASSERT_TRUE(player_->openFileIndex(clip("pano.mp4", 256, 128, false, 3), 0));
    // Confirms that the player took the clip for a stitched panorama. Otherwise the zero at the
    // end could have some other cause.
    ASSERT_EQ(player_->getUnfoldMode(0), media::MyAVPlayer::kStitchedPanoramaUnfold);
    const auto frame = solidBuffer(32, 32, 0xFF00FF00u);
    std::thread delivery([&] {
        postFrame(0, frame);
        // Slot 1 gets a frame as well: a panorama in slot 0 silences both thumbnails, not just its
        // own.
        postFrame(1, frame);
    });
    delivery.join();
    kittest::pump();
    EXPECT_EQ(pane_->thumbnailUpdates(), 0);
}

}  // namespace
}  // namespace workspace
