#pragma once
// The per-frame hook between the shared player and the bound 360 view. Every movie frame the
// player posts ("MyAVPlayerDisplay") moves to the main queue, where the frame's stabilisation
// and rolling-shutter samples and the cinematic path (or object tracking) are applied before the
// view shows it. Outside tracking one frame per slot waits at most: a newer one of that slot
// replaces it, and frames of the slot being stepped that arrive while its step runs are dropped
// (a frame of the other slot waits, so a paused pair always shows both pictures); in tracking
// every frame is queued. It also keeps the
// cinematic-edit state of the dialog and relays the tracker's reports to it.
// Thread rule: main thread, except the display observer (the player's threads) and
// setViewAngleWithCinemaEdit (any thread; the export thread asks for every exported frame).
// The player is held weakly, the view through QPointer; both are checked at each use.

#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kit/WeakDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"
#include "viewer/CinemaEditControllerDelegate.h"
#include "viewer/ObjectTrackingController.h"
#include "viewer/ObjectTrackingControllerDelegate.h"
#include "viewer/TrackingData.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class CinemaEditTableController;
class StitchView;

class CinemaEditController : public ObjectTrackingControllerDelegate {
public:
    static constexpr int kStatusOff = 0;
    static constexpr int kStatusEditing = 1;
    static constexpr int kStatusTracking = 2;

    // The one hook, over the shared tracking controller.
    static CinemaEditController& sharedCinemaEditController();

    // Observes the frames of whichever player is bound; the tracker must outlive the hook.
    explicit CinemaEditController(ObjectTrackingController& tracking);
    ~CinemaEditController() override;
    CinemaEditController(const CinemaEditController&) = delete;
    CinemaEditController& operator=(const CinemaEditController&) = delete;

    void setPlayerView(const std::shared_ptr<media::MyAVPlayer>& player, StitchView* view);
    void setIDPlayerViewTable(CinemaEditControllerDelegate* delegate,
                              const std::shared_ptr<media::MyAVPlayer>& player, StitchView* view,
                              std::shared_ptr<CinemaEditTableController> table);
    std::shared_ptr<media::MyAVPlayer> player() const;
    StitchView* view() const;
    std::shared_ptr<CinemaEditTableController> table() const;
    ObjectTrackingController& trackingController() { return tracking_; }

    void setEnableCinemaEdit(bool on);
    int statusCinemaEdit() const { return statusCinemaEdit_.load(); }
    void startTracking(int preset);
    void pauseTracking(int unused = 0);
    std::optional<std::vector<TrackingData>> stopTracking(int unused = 0);
    bool addAutoMovePointAngleYZoom(float* angleX, float* angleY, float* zoom);
    // Turns the view to the path's view at that time, when the path prescribes one.
    void setViewAngleWithCinemaEdit(double seconds);

    CinemaEditControllerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(CinemaEditControllerDelegate* delegate) { delegate_.set(delegate); }

    // Counts: frames posted by the bound player, shown by the view, handed to the tracker, and
    // dropped (released unshown).
    uint64_t framesDelivered() const { return delivered_.load(); }
    uint64_t framesShown() const { return shown_.load(); }
    uint64_t framesTracked() const { return tracked_.load(); }
    uint64_t framesDropped() const { return dropped_.load(); }
    // Called with true when a movie step begins (after the in-progress flag is set) and with
    // false when it ends: tests post frames there, the benchmark times the steps.
    void setStepObserver(std::function<void(bool begins)> observer) {
        stepObserver_ = std::move(observer);
    }

    // Tracking reports.
    void ObjectTrackingControllerLostPoint(ObjectTrackingController* sender, bool lost) override;
    void ObjectTrackingControllerFinish(ObjectTrackingController* sender, bool finished) override;
    void ObjectTrackingControllerStartEnd(ObjectTrackingController* sender, double startSeconds,
                                          double endSeconds) override;

private:
    struct Frame {
        platform::PixelBufferRef buffer;
        platform::media::MediaTime time;
        int no = 0;
    };

    void updateDisplay(const platform::Notification& n);
    void runPending();
    void stepMovie(Frame frame);
    void stepStill(Frame frame);
    // Stabilisation and rolling-shutter samples of slot 0 at the frame's index.
    void applyMotion(media::MyAVPlayer& player, StitchView& view, platform::media::MediaTime time);

    ObjectTrackingController& tracking_;
    kit::WeakDelegate<CinemaEditControllerDelegate> delegate_;  // main thread only
    std::function<void(bool)> stepObserver_;                    // main thread only

    // Guarded by mutex_: the binding, read by the display observer and the export thread.
    mutable std::mutex mutex_;
    std::weak_ptr<media::MyAVPlayer> player_;
    QPointer<StitchView> view_;
    std::shared_ptr<CinemaEditTableController> table_;
    // One waiting frame per player slot.
    static constexpr int kSlots = 2;
    std::array<Frame, kSlots> pending_;
    bool pendingQueued_ = false;

    // Any thread.
    std::atomic<const void*> boundPlayer_{nullptr};
    std::atomic<int> statusCinemaEdit_{kStatusOff};
    std::atomic<bool> inProgress_{false};
    std::atomic<int> steppingSlot_{-1};  // the slot of the running step
    std::atomic<uint64_t> delivered_{0};
    std::atomic<uint64_t> shown_{0};
    std::atomic<uint64_t> tracked_{0};
    std::atomic<uint64_t> dropped_{0};

    // Queued steps hold it weakly; they run on the main thread, where the hook dies.
    std::shared_ptr<CinemaEditController*> self_;
    // Last: the observers call into the fields above.
    platform::NotificationCenter::Token displayToken_;
    platform::NotificationCenter::Token endToken_;
};

}  // namespace viewer
