#pragma once
// Fixtures of the preview pane's tests: a pane over the logging renderer table and a shared
// player, two generated lens clips (or a stitched panorama) opened in it, and waits on the
// event loop.

#include <QTest>

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../kit/KitTestSupport.h"
#include "../media/PlayerClips.h"
#include "../viewer/RecordingRenderer.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/NotificationCenter.h"
#include "viewer/StitchView.h"
#include "workspace/StitchPreviewWindow.h"

namespace previewtest {

class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        recorder.clear();
        pane = std::make_unique<workspace::StitchPreviewWindow>(nullptr, recorder.api());
        pane->resize(595, 600);
        pane->changeLayout();
        pane->show();
        pane->setPlayer(player);
    }
    void TearDown() override { pane.reset(); }

    // Opens the files and waits until the pane has configured itself for each.
    void open(const std::string& first, const std::string& second = std::string()) {
        std::atomic<int> opens{0};
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerOpen, player.get(),
            [&](const platform::Notification&) { ++opens; });
        const int expected = second.empty() ? 1 : 2;
        ASSERT_TRUE(player->openFileIndex(first, 0));
        if (!second.empty()) {
            ASSERT_TRUE(player->openFileIndex(second, 1));
        }
        ASSERT_TRUE(kittest::waitUntil([&] { return opens >= expected; }, 10000));
        kittest::pump();
        ASSERT_TRUE(kittest::waitUntil([&] { return !pane->view_stitch->isHidden(); }, 5000));
    }
    void openTwoLenses() {
        open(playertest::cameraMovie(dir, "a.mp4", 256, 256, 2.0),
             playertest::cameraMovie(dir, "b.mp4", 256, 256, 2.0));
    }
    void openPanorama() { open(playertest::cameraMovie(dir, "pano.mp4", 256, 128, 1.0)); }

    std::string lastCall(const char* name) const {
        const auto calls = recorder.callsOf({name});
        return calls.empty() ? std::string() : calls.back();
    }
    static void click(QWidget* w) { kittest::click(w, QPointF(2, 2)); }

    viewertest::RecordingRenderer& recorder = viewertest::RecordingRenderer::shared();
    playertest::ScratchDir dir;
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    std::unique_ptr<workspace::StitchPreviewWindow> pane;
};

}  // namespace previewtest
