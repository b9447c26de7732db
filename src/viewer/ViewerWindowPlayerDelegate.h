#pragma once
// The viewer page's stand-in as the player's export delegate. The player holds it weakly and
// calls it on its export thread (movie frames) or the main thread (stills); it forwards to the
// page while the page lives and does nothing once the page has detached it.
// Thread rule: any thread; detach waits for a call in flight.

#include <mutex>

#include "media/MyAVPlayerDelegate.h"

namespace viewer {

class ViewerWindow;

class ViewerWindowPlayerDelegate : public media::MyAVPlayerDelegate {
public:
    explicit ViewerWindowPlayerDelegate(ViewerWindow* page) : page_(page) {}

    // The page is going: no further call reaches it.
    void detach();
    bool attached() const;

    bool myPlayerWantsPlanarRecFrames(media::MyAVPlayer& player) override;
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time1,
                                              const platform::PixelBufferRef& buf1,
                                              platform::media::MediaTime time2,
                                              const platform::PixelBufferRef& buf2,
                                              const media::MyAVPlayerAudioRef& audio) override;
    void myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player,
                                     const platform::PixelBufferRef& buf1,
                                     const platform::PixelBufferRef& buf2) override;

private:
    mutable std::mutex mutex_;
    ViewerWindow* page_;
};

}  // namespace viewer
