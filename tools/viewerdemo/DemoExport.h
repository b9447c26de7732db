#pragma once
// Exports the open movie through the view's export ring: every frame is rendered at the output
// size into the next ring slot (and shown in the view) and handed to the player's encoder,
// replaying the view's recorded path when there is one.
// Thread rule: main thread; the frame step runs on the player's export thread and the end is
// reported on the main queue.

#include <functional>
#include <memory>
#include <string>

#include "media/MyAVPlayer.h"
#include "platform/NotificationCenter.h"
#include "viewer/StitchView.h"

class DemoExport {
public:
    // ok and the number of frames rendered.
    using Done = std::function<void(bool ok, int frames)>;

    DemoExport(media::MyAVPlayer& player, viewer::StitchView& view);
    // Stops an export still running and waits for it; a queued end is then dropped.
    ~DemoExport();
    DemoExport(const DemoExport&) = delete;
    DemoExport& operator=(const DemoExport&) = delete;

    // outputSize is a row of the player's movie size table. With a delegate (a page's) the
    // frames go through it instead of the demo's own step, and are not counted.
    bool start(const std::string& path, int outputSize, Done done,
               std::shared_ptr<media::MyAVPlayerDelegate> delegate = nullptr);

private:
    class FrameStep;
    void finished(bool ok);

    media::MyAVPlayer& player_;
    viewer::StitchView& view_;
    std::shared_ptr<FrameStep> step_;
    std::shared_ptr<media::MyAVPlayerDelegate> delegate_;
    Done done_;
    bool running_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the queued end
    platform::NotificationCenter::Token stopToken_;
    platform::NotificationCenter::Token failToken_;
};
