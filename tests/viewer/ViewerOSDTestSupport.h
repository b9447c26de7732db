/*
 * Gives a test a working overlay to drive and a record of what it told its delegate. The test
 * writes a small clip or still into a scratch directory, passes the returned path to the bench,
 * works the overlay and compares the recorded values. A movie counts as open only once the
 * player's report has arrived, while a still is judged by the return value alone. The bench also
 * fixes the teardown order: overlay first, then the player's slot 0.
 */
#pragma once
// The viewer overlay's test bench: a real player over a generated camera clip, the overlay over
// a window of the overlay's base size, and a delegate that writes down every report.

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../platform/media/MediaTestSupport.h"
#include "ViewerTestSupport.h"
#include "fixtures/CameraClips.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/NotificationCenter.h"
#include "viewer/ViewerWindowOSD.h"
#include "viewer/ViewerWindowOSDDelegate.h"

namespace viewertest {

// Each vector keeps its own callback's arguments in call order, so repeats show up, but the order
// between different callbacks is not kept. Nothing is locked: callbacks and the test's reads must
// share a thread.
struct OSDReports : viewer::ViewerWindowOSDDelegate {
    std::vector<int> codes;
    std::vector<bool> playing, trimMoved, proc, full;
    std::vector<std::pair<bool, bool>> aspect;
    int resets = 0;
    void ViewerWindowOSDOnBtn(viewer::ViewerWindowOSD*, int code) override {
        codes.push_back(code);
    }
    void ViewerWindowOSDSetPlaying(viewer::ViewerWindowOSD*, bool p) override {
        playing.push_back(p);
    }
    void ViewerWindowOSDSetTrimKnobMoved(viewer::ViewerWindowOSD*, bool m) override {
        trimMoved.push_back(m);
    }
    void ViewerWindowOSDSetProc(viewer::ViewerWindowOSD*, bool on) override { proc.push_back(on); }
    // Only the number of calls is kept; the flag is dropped.
    void ViewerWindowOSDResetProc(viewer::ViewerWindowOSD*, bool) override { ++resets; }
    void ViewerWindowOSDSetPlayerFull(viewer::ViewerWindowOSD*, bool f) override {
        full.push_back(f);
    }
    void ViewerWindowOSDSetRecAspectOverride(viewer::ViewerWindowOSD*, bool a, bool o) override {
        aspect.emplace_back(a, o);
    }
};

// A failed write is a non-fatal expectation, so the path is returned even then and the test runs
// on to its open call.
inline std::string writeClip(const platform::media::testing::ScratchDir& dir,
                             const std::string& name, int frames,
                             fixtures::Picture picture = fixtures::Picture::Index) {
    fixtures::ClipRecipe recipe;
    recipe.width = 128;
    recipe.height = 64;
    recipe.frames = frames;
    recipe.picture = picture;
    const std::string path = dir.file(name);
    EXPECT_TRUE(fixtures::writeCameraMovie(path, recipe).ok());
    return path;
}

inline std::string writeStill(const platform::media::testing::ScratchDir& dir,
                              const std::string& name) {
    fixtures::ClipRecipe recipe;
    recipe.width = 128;
    recipe.height = 64;
    const std::string path = dir.file(name);
    EXPECT_TRUE(fixtures::writeCameraStill(path, recipe).ok());
    return path;
}

class OSDBench {
public:
    OSDBench() : player(std::make_shared<media::MyAVPlayer>()) {
        window.resize(790, 477);
        osd = viewer::ViewerWindowOSD::create(&window);
        // The delegate is set last, so anything the overlay reports while taking the player is not
        // recorded.
        osd->setPlayer(player);
        osd->setDelegate(&reports);
    }
    ~OSDBench() {
        delete osd;  // before the player's threads go
        player->deallocPlayerModule(0);
    }
    // Opens a movie in slot 0 as the shell does and waits for the player's open report.
    bool openMovie(const std::string& path) {
        std::atomic<int> opened{0};
        // Registered before the open call, so that an early report is not missed.
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerOpen, nullptr, [&](const platform::Notification&) { ++opened; });
        if (!player->openFileIndex(path, 0)) {
            return false;
        }
        const bool ok = pumpUntil([&] { return opened.load() > 0; });
        // The condition is never true, so this waits out its 50 ms before the overlay is notified.
        pumpUntil([] { return false; }, std::chrono::milliseconds(50));  // the queued handlers
        osd->notifyOpenFile();
        osd->changeLayout();
        return ok;
    }
    // The layout is refreshed even when the open fails.
    bool openStill(const std::string& path) {
        const bool ok = player->openImageIndex(path, 0);
        osd->changeLayout();
        return ok;
    }
    double slotTime() const { return player->getCurrentTime(0).seconds(); }

    // Destroyed only after the destructor body has deleted the overlay, which was given its
    // address.
    OSDReports reports;
    std::shared_ptr<media::MyAVPlayer> player;
    QWidget window;
    viewer::ViewerWindowOSD* osd = nullptr;
};

}  // namespace viewertest
