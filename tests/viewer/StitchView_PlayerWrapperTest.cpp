/*
 * Drives the wrapper that ties a player, a stitching view and an edit hook together. The tests
 * post notifications by name and sender, then read the outcome from the view, the player and the
 * call log of a recording renderer. Some posts come from a helper thread that is joined at once.
 * Effects that are handled during the post can be checked straight away, while queued ones show
 * only after the event loop has been pumped. The fixture binds one player and one view before the
 * test body runs.
 */
#include "viewer/StitchView_PlayerWrapper.h"

#include <gtest/gtest.h>

#include <thread>

#include "CinemaTestSupport.h"
#include "RecordingRenderer.h"
#include "media/MyAVPlayerNotifications.h"
#include "output/RGBDialog.h"
#include "platform/NotificationCenter.h"
#include "viewer/CinemaEditController.h"
#include "viewer/ObjectTrackingController.h"
#include "viewer/StitchView.h"

namespace viewer {
namespace {

using platform::Dictionary;
using platform::NotificationCenter;
using viewertest::pumpUntil;
using viewertest::RecordingRenderer;

// The colour dialog's gains; a missing gain is left out.
Dictionary gains(std::optional<double> r, std::optional<double> g, std::optional<double> b) {
    Dictionary info;
    const std::pair<std::string_view, std::optional<double>> keys[] = {
        {output::key::kRed, r}, {output::key::kGreen, g}, {output::key::kBlue, b}};
    for (const auto& [key, value] : keys) {
        // An absent gain must leave no key at all; storing 0 instead would read as a real gain of
        // zero.
        if (value) {
            info.set(std::string(key), *value);
        }
    }
    return info;
}

class StitchView_PlayerWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is shared by the tests, and the members are built before SetUp runs, so
        // this drops calls from earlier tests and from building this view.
        recorder.clear();
        wrapper.setIDPlayerView(nullptr, player, view.get());
    }
    void post(std::string_view name, const void* sender, const Dictionary& info = Dictionary()) {
        NotificationCenter::defaultCenter().post(name, sender, info);
    }
    // Posts from a thread of its own, as the player's queues and the export thread do.
    void postElsewhere(std::string_view name, const void* sender,
                       const Dictionary& info = Dictionary()) {
        std::thread poster([&] { post(name, sender, info); });
        // The lambda captures the arguments by reference, so the thread has to end before they go
        // out of scope. After the join the post itself has returned, but work it queued for the
        // main thread is still waiting.
        poster.join();
    }

    // Declaration order matters: the view is built from the recorder's table, the hook from the
    // tracking controller and the wrapper from the hook. Destruction runs backwards, so the
    // wrapper goes first.
    RecordingRenderer& recorder = RecordingRenderer::shared();
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    std::unique_ptr<StitchView> view =
        std::make_unique<StitchView>(nullptr, QRect(0, 0, 160, 90), recorder.api());
    ObjectTrackingController tracking;
    CinemaEditController hook{tracking};
    StitchView_PlayerWrapper wrapper{hook};
};

TEST_F(StitchView_PlayerWrapperTest, BindsThePlayerAndViewAndHandsThemToTheHook) {
    EXPECT_EQ(wrapper.player(), player);
    EXPECT_EQ(wrapper.view(), view.get());
    EXPECT_EQ(hook.player(), player);
    EXPECT_EQ(hook.view(), view.get());
    EXPECT_EQ(tracking.delegate(), &hook);
    // The last caller's view wins.
    StitchView other(nullptr, QRect(0, 0, 64, 32), recorder.api());
    // The second view is a local and dies before the fixture's wrapper, so the wrapper also has to
    // outlive a bound view here.
    wrapper.setIDPlayerView(nullptr, player, &other);
    EXPECT_EQ(hook.view(), &other);
}

TEST_F(StitchView_PlayerWrapperTest, AFailedExportWarnsWithItsCodeAndACancelDoesNot) {
    cinematest::WarningCloser closer;
    // Both on the export thread, which must not wait for the box.
    postElsewhere(media::MSG_MyAVPlayerRecFail, player.get(),
                  Dictionary{{media::key::kErrorCode, media::MyAVPlayer::kRecCancelled}});
    // The cancel is posted first on purpose: if it raised a box as well, that message would come
    // before the one for code 5 and both checks at the end would fail.
    postElsewhere(media::MSG_MyAVPlayerRecFail, player.get(),
                  Dictionary{{media::key::kErrorCode, 5}});
    // The box belongs to the main thread, so its message arrives only while events are being
    // processed.
    ASSERT_TRUE(pumpUntil([&] { return !closer.messages.empty(); }));
    // Another player's failure is not this view's.
    media::MyAVPlayer stranger;
    post(media::MSG_MyAVPlayerRecFail, &stranger, Dictionary{{media::key::kErrorCode, 7}});
    // Gives a box wrongly queued for the stranger a chance to appear before the count is taken.
    QCoreApplication::processEvents();
    ASSERT_EQ(closer.messages.size(), 1u);
    EXPECT_EQ(closer.messages[0], "The file could not be saved.\n<#5>");
    // A code that deserves no warning gives no value, which is different from an empty text.
    EXPECT_EQ(StitchView_PlayerWrapper::recFailMessage(20), std::nullopt);
}

TEST_F(StitchView_PlayerWrapperTest, CustomColourSetsTheGainsAndTheWhiteBalance) {
    post(output::MSG_MyEffectColorChanged, nullptr, gains(1.2, 1.0, 0.9));
    // The log prints numbers in short form, so a gain of 1.0 reads as 1. No events are pumped,
    // which means the gains must reach the renderer within the post.
    EXPECT_EQ(recorder.callsOf({"set_color"}), (std::vector<std::string>{"set_color 1.2 1 0.9"}));
    EXPECT_EQ(recorder.callsOf({"set_saturation"}),
              (std::vector<std::string>{"set_saturation 0.5"}));  // the effect's, times 1.0
    // The same post also has to switch the player's white balance to the custom setting, not just
    // recolour the view.
    EXPECT_EQ(player->getWBSetting(), StitchView::kColorCustom);
}

TEST_F(StitchView_PlayerWrapperTest, ThePlayersEffectPostCarriesTheRawStitchPosition) {
    cinematest::TempFolder folder;
    const std::string clip = cinematest::movie(folder, "front.MP4");
    ASSERT_FALSE(clip.empty());
    player->setFileNameUrl(0, clip);
    player->setFileCount(1);
    // Set before the project is written, so the player and the file agree on 12.5 when the project
    // is read back.
    player->setStitchPosition(12.5);
    const std::string project = folder.file("seam.QXVR");
    ASSERT_TRUE(player->createProjectFile(project));
    ASSERT_TRUE(player->readProjectFile(project));
    ASSERT_TRUE(player->isProject());
    // Reading the project may already have reached the renderer; clearing here makes the offset
    // below attributable to setEffectParameter alone.
    recorder.clear();
    player->setEffectParameter(1);
    EXPECT_EQ(recorder.callsOf({"set_stitching_offset"}),
              (std::vector<std::string>{"set_stitching_offset 12.5"}));
    // A post without the key keeps the view's offset.
    recorder.clear();
    post(media::MSG_MyParamChanged, nullptr,
         Dictionary{{media::key::kContrastValue, 0.25}, {media::key::kBlendFlag, true}});
    EXPECT_EQ(recorder.count("set_stitching_offset"), 0);
    EXPECT_EQ(recorder.callsOf({"set_contrast", "set_blending"}),
              (std::vector<std::string>{"set_contrast 0.25", "set_blending 1"}));
}

TEST_F(StitchView_PlayerWrapperTest, ExportStartAndEndToggleRecordMode) {
    postElsewhere(media::MSG_MyAVPlayerRecReady, player.get());
    // The start is posted from another thread and checked without pumping, so record mode must be
    // switched on before the post returns.
    EXPECT_TRUE(view->getRec());  // already on when the post returns
    EXPECT_EQ(recorder.callsOf({"enable_output"}), (std::vector<std::string>{"enable_output 1"}));
    postElsewhere(media::MSG_MyAVPlayerRecFinished, nullptr);
    // The end is different: it comes with no sender and its effect is awaited through the event
    // loop.
    ASSERT_TRUE(pumpUntil([&] { return !view->getRec(); }));
    EXPECT_EQ(recorder.callsOf({"enable_output"}),
              (std::vector<std::string>{"enable_output 1", "enable_output 0"}));
}

TEST_F(StitchView_PlayerWrapperTest, OpeningAFileResetsTheViewAndStopsTheRotation) {
    cinematest::TempFolder folder;
    const std::string clip = cinematest::movie(folder, "clip.mp4");
    ASSERT_FALSE(clip.empty());
    // Leaves the view in a chosen mode and gives both view and player a rotation of 5, so that the
    // reset has something to undo.
    view->setMode(viewertest::record(1, 13, 102));
    view->setRolling(5);
    player->setViewRolling(5);
    recorder.clear();
    ASSERT_TRUE(player->openFileIndex(clip, 0));
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("set_default_all") > 0; }));
    // The player's rolling value and the view's running rotation are separate state, so each is
    // awaited on its own.
    ASSERT_TRUE(pumpUntil([&] { return player->getViewRolling() == 0; }));
    EXPECT_TRUE(pumpUntil([&] { return !view->rollingRunning(); }));
    // Closing the file clears the view.
    recorder.clear();
    // An empty path reports false, yet it still has to close the file and clear the image at once.
    EXPECT_FALSE(player->openFileIndex("", 0));
    EXPECT_FALSE(view->has_image());
}

TEST_F(StitchView_PlayerWrapperTest, ADestroyedViewOrPlayerIsSkipped) {
    // Only the view goes at first, so the posts up to the player's reset find a live player with
    // no view to act on.
    view.reset();
    EXPECT_EQ(wrapper.view(), nullptr);
    post(output::MSG_MyEffectColorChanged, nullptr, gains(1.1, std::nullopt, std::nullopt));
    post(media::MSG_MyParamChanged, nullptr, Dictionary{{media::key::kContrastValue, 0.3}});
    postElsewhere(media::MSG_MyAVPlayerRecReady, player.get());
    postElsewhere(media::MSG_MyAVPlayerOpen, player.get(), Dictionary{{media::key::kNo, 0}});
    post(media::MSG_MyAVPlayerRelease, player.get());
    post(media::MSG_MyAVPlayerRecFinished, nullptr);
    // Kept only as a sender value to compare; the object behind it is gone when it is posted and
    // must not be dereferenced.
    const void* gone = player.get();
    player.reset();
    EXPECT_EQ(wrapper.player(), nullptr);
    post(output::MSG_MyEffectColorChanged, nullptr, gains(1.1, std::nullopt, std::nullopt));
    post(media::MSG_MyAVPlayerRelease, gone);
    // Whatever was queued runs against nothing.
    for (int i = 0; i < 20; ++i) {
        // Repeated, because a queued handler may itself queue further work.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(recorder.count("set_color"), 0);
    EXPECT_EQ(recorder.count("enable_output"), 0);
}

}  // namespace
}  // namespace viewer
