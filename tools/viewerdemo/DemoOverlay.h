#pragma once
// The viewer overlay over the demo's view, with the demo standing in for the viewer page: it
// answers the overlay's reports (export button, view-path recording, enlarged mode) and renders
// the player's exports and stills through the view, as the page would.
// Thread rule: main thread; the movie frame step runs on the player's export thread.

#include <memory>

#include "media/MyAVPlayer.h"
#include "platform/NotificationCenter.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerWindowOSD.h"
#include "viewer/ViewerWindowOSDDelegate.h"

class DemoOverlay : public viewer::ViewerWindowOSDDelegate {
public:
    // Made before the file opens; a movie starts playing through the overlay once it has opened.
    // full: start in the enlarged layout.
    DemoOverlay(std::shared_ptr<media::MyAVPlayer> player, viewer::StitchView& view, bool full);
    ~DemoOverlay() override;
    DemoOverlay(const DemoOverlay&) = delete;
    DemoOverlay& operator=(const DemoOverlay&) = delete;

    viewer::ViewerWindowOSD* osd() const { return osd_; }
    // Lays the overlay over the whole view.
    void layout();
    // The projection tag the view shows, for the export button.
    void setUnfold(int unfold) { unfold_ = unfold; }

    void ViewerWindowOSDOnBtn(viewer::ViewerWindowOSD* osd, int code) override;
    void ViewerWindowOSDSetProc(viewer::ViewerWindowOSD* osd, bool on) override;
    void ViewerWindowOSDResetProc(viewer::ViewerWindowOSD* osd, bool reset) override;
    void ViewerWindowOSDSetPlayerFull(viewer::ViewerWindowOSD* osd, bool full) override;

private:
    class Renderer;

    std::shared_ptr<media::MyAVPlayer> player_;
    viewer::StitchView& view_;
    int unfold_ = 0;
    bool played_ = false;
    viewer::ViewerWindowOSD* osd_ = nullptr;  // a child of the view
    std::shared_ptr<Renderer> renderer_;
    platform::NotificationCenter::Token openToken_;
    platform::NotificationCenter::Token readyToken_;
    platform::NotificationCenter::Token stopToken_;
    platform::NotificationCenter::Token failToken_;
};
