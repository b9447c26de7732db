/*
 * Takes the frames a player posts, brings them to the main thread and gives each one its motion
 * data and view angle before it is shown or tracked. updateDisplay sorts frames into three routes:
 * stills go to stepStill, frames during tracking are queued one by one to stepMovie, and other
 * movie frames wait in pending_ until runPending steps them. The mutex covers the binding and the
 * waiting frames, while status, counters and the stepping marks are atomics. statusCinemaEdit_ is
 * read again in each step, so a change of mode also affects frames already queued.
 */
#include "viewer/CinemaEditController.h"

#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "viewer/CinemaEditTableController.h"
#include "viewer/FrameMotion.h"
#include "viewer/StitchView.h"

namespace viewer {

CinemaEditController& CinemaEditController::sharedCinemaEditController() {
    // Lives for the application's life, as the tracking controller it drives.
    static auto* shared =
        new CinemaEditController(ObjectTrackingController::sharedObjectTrackingController());
    return *shared;
}

CinemaEditController::CinemaEditController(ObjectTrackingController& tracking)
    : tracking_(tracking), self_(std::make_shared<CinemaEditController*>(this)) {
    platform::NotificationCenter& nc = platform::NotificationCenter::defaultCenter();
    // Registered for every sender, so binding another player needs no new observer; updateDisplay
    // filters by boundPlayer_. The callback holds a bare this, which is why the destructor gives
    // up the token first.
    displayToken_ = nc.addObserver(media::MSG_MyAVPlayerDisplay, nullptr,
                                   [this](const platform::Notification& n) { updateDisplay(n); });
    // The end of a movie needs nothing here; tracking finds it by the time.
    endToken_ =
        nc.addObserver(media::MSG_MyAVPlayerEnd, nullptr, [](const platform::Notification&) {});
}

CinemaEditController::~CinemaEditController() {
    displayToken_.reset();  // waits for a display call still running
    endToken_.reset();
    // The tracker may have been given another delegate since, and that one must stay.
    if (tracking_.delegate() == this) {
        tracking_.setDelegate(nullptr);
    }
}

void CinemaEditController::setPlayerView(const std::shared_ptr<media::MyAVPlayer>& player,
                                         StitchView* view) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        player_ = player;
        view_ = view;
    }
    // Stored after player_, so a frame that passes the filter finds its player already bound. The
    // address is only compared, not followed, which spares the display threads the lock. A null
    // player stops all frames at that filter.
    boundPlayer_.store(player.get());
    tracking_.setIDPlayerView(this, player, view);
}

void CinemaEditController::setIDPlayerViewTable(CinemaEditControllerDelegate* delegate,
                                                const std::shared_ptr<media::MyAVPlayer>& player,
                                                StitchView* view,
                                                std::shared_ptr<CinemaEditTableController> table) {
    // Delegate and table are set before the player, so the first frame of the new binding already
    // meets the new path.
    delegate_.set(delegate);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        table_ = std::move(table);
    }
    setPlayerView(player, view);
}

std::shared_ptr<media::MyAVPlayer> CinemaEditController::player() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Gives null once the player is gone; the returned reference keeps it alive while the caller
    // works with it.
    return player_.lock();
}

StitchView* CinemaEditController::view() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return view_.data();
}

std::shared_ptr<CinemaEditTableController> CinemaEditController::table() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return table_;
}

void CinemaEditController::setEnableCinemaEdit(bool on) {
    if (!on) {
        statusCinemaEdit_.store(kStatusOff);
        return;
    }
    // Moves only from off to editing, so enabling during tracking does not interrupt it. Disabling
    // above is unconditional.
    int off = kStatusOff;
    statusCinemaEdit_.compare_exchange_strong(off, kStatusEditing);
}

void CinemaEditController::startTracking(int preset) {
    // Set before the tracker starts, because a start/end report that arrives in another status is
    // discarded.
    statusCinemaEdit_.store(kStatusTracking);
    tracking_.startObjectTracking(preset);
}

void CinemaEditController::pauseTracking(int /*unused*/) {
    // The status stays at tracking, so frames arriving during the pause still take the tracking
    // route.
    tracking_.pauseObjectTracking(0);
}

std::optional<std::vector<TrackingData>> CinemaEditController::stopTracking(int /*unused*/) {
    // Changed before the tracker stops, so frames stepped from here on are shown and not handed to
    // it. The status ends as editing whatever it was before.
    statusCinemaEdit_.store(kStatusEditing);
    return tracking_.stopObjectTracking(0);
}

bool CinemaEditController::addAutoMovePointAngleYZoom(float* angleX, float* angleY, float* zoom) {
    StitchView* v = view();
    // Answers only while editing and with a live view; otherwise the three outputs are left
    // untouched.
    if (statusCinemaEdit_.load() != kStatusEditing || v == nullptr) {
        return false;
    }
    v->getViewAngleYZoom(angleX, angleY, zoom);
    return true;
}

void CinemaEditController::setViewAngleWithCinemaEdit(double seconds) {
    std::shared_ptr<CinemaEditTableController> path;
    StitchView* v = nullptr;
    {
        // Table and view are copied under one lock so they belong to the same binding. The calls
        // follow outside it, and the copied pointer keeps the table alive even if another is bound
        // meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        path = table_;
        v = view_.data();
    }
    float angleX = 0.0f;
    float angleY = 0.0f;
    float zoom = 0.0f;
    if (path && v != nullptr && path->getItemAngleXAngleYZoom(seconds, &angleX, &angleY, &zoom)) {
        v->setViewAngleYZoom(angleX, angleY, zoom);
    }
}

// ---- Frames ----

void CinemaEditController::updateDisplay(const platform::Notification& n) {
    // Runs on the posting thread. Frames of other players are ignored here without being counted,
    // as are those without a buffer below.
    if (n.object == nullptr || n.object != boundPlayer_.load()) {
        return;
    }
    Frame frame;
    frame.buffer = n.userInfo.get(media::key::kPixBuff).object<platform::PixelBuffer>();
    if (!frame.buffer) {
        return;
    }
    // A frame posted without a time is treated as being at time zero.
    if (auto time = n.userInfo.get(media::key::kTime).object<platform::media::MediaTime>()) {
        frame.time = *time;
    } else {
        frame.time = platform::media::MediaTime::zero();
    }
    frame.no = static_cast<int>(n.userInfo.get(media::key::kNo).toInt(0));
    delivered_.fetch_add(1);

    // Only movies come from the display link; on the main thread the slot says what it holds.
    bool movie = true;
    if (platform::MainQueue::isMainThread()) {
        const std::shared_ptr<media::MyAVPlayer> p = player();
        movie = p && p->isMovie(0);
    }
    // The queued calls capture this weak reference instead of this; once the controller is
    // destroyed, lock fails and they do nothing.
    std::weak_ptr<CinemaEditController*> weak = self_;
    if (!movie) {
        if (platform::MainQueue::isMainThread()) {
            stepStill(std::move(frame));
        } else {
            platform::MainQueue::async([weak, frame]() mutable {
                if (auto self = weak.lock()) {
                    (*self)->stepStill(std::move(frame));
                }
            });
        }
        return;
    }
    // Each frame gets its own queue entry here, since the tracker must see all of them; the slot
    // limits below do not apply.
    if (statusCinemaEdit_.load() == kStatusTracking) {
        platform::MainQueue::async([weak, frame]() mutable {
            if (auto self = weak.lock()) {
                (*self)->stepMovie(std::move(frame));
            }
        });
        return;
    }
    // The slot number indexes pending_, so only 0 and 1 may pass.
    if (frame.no < 0 || frame.no >= kSlots) {
        dropped_.fetch_add(1);
        return;
    }
    // While slot 0 is being stepped, a new frame for slot 0 is dropped but one for slot 1 goes on
    // to wait.
    if (inProgress_.load() && steppingSlot_.load() == frame.no) {
        dropped_.fetch_add(1);
        return;  // the frame's reference goes with it
    }
    bool queue = false;
    platform::PixelBufferRef replaced;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Frame& waiting = pending_[static_cast<size_t>(frame.no)];
        // The old buffer is moved out before the slot is overwritten, so that its release can
        // happen after the lock is given up.
        replaced = std::move(waiting.buffer);
        waiting = std::move(frame);
        // At most one runPending is queued at a time. If frames for slots 0, 1 and 0 arrive before
        // the main thread gets to run, the first queues the call, the third replaces the first,
        // one drop is counted and a single run steps two frames.
        queue = !pendingQueued_;
        pendingQueued_ = true;
    }
    if (replaced) {
        dropped_.fetch_add(1);
    }
    replaced.reset();  // outside the lock
    if (queue) {
        platform::MainQueue::async([weak] {
            if (auto self = weak.lock()) {
                (*self)->runPending();
            }
        });
    }
}

void CinemaEditController::runPending() {
    std::array<Frame, kSlots> frames;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the frames and clearing the flag under one lock loses nothing: a frame arriving
        // afterwards finds the flag false and queues a new run. The steps run without the lock, so
        // posting threads are not held up by them.
        frames.swap(pending_);
        pendingQueued_ = false;
    }
    for (Frame& frame : frames) {
        if (frame.buffer) {
            stepMovie(std::move(frame));
        }
    }
}

void CinemaEditController::applyMotion(media::MyAVPlayer& player, StitchView& view,
                                       platform::media::MediaTime time) {
    viewer::applyFrameMotion(player, view, time);
    const auto gyro = player.getGyroBuffer(0);
    // Without a gyro buffer, or with one that is not enabled, stabilisation is switched off for
    // this frame.
    view.setStabilizerForProc(gyro && gyro->enable());
}

void CinemaEditController::stepMovie(Frame frame) {
    // This reference keeps the player alive for the whole step. With the player or view gone, the
    // frame counts as dropped.
    const std::shared_ptr<media::MyAVPlayer> p = player();
    StitchView* v = view();
    if (!p || v == nullptr) {
        dropped_.fetch_add(1);
        return;
    }
    // The slot is stored before the flag, because updateDisplay reads the flag first; on seeing
    // true it must find the right slot. At the end they are cleared in the opposite order.
    steppingSlot_.store(frame.no);
    inProgress_.store(true);
    if (stepObserver_) {
        stepObserver_(true);
    }
    applyMotion(*p, *v, frame.time);
    // Decided by the present status, not the one at posting time: a frame queued during tracking
    // is shown normally if tracking has stopped since.
    if (statusCinemaEdit_.load() == kStatusTracking) {
        tracked_.fetch_add(1);
        tracking_.executeMakeTrackingTime(std::move(frame.buffer), frame.time);
    } else {
        // The path's angle is set before the picture is handed over, so both are in place when
        // update is called below.
        setViewAngleWithCinemaEdit(frame.time.seconds());
        v->SetPixelFrameTimeNo(frame.buffer, frame.time, frame.no);
        frame.buffer.reset();
        shown_.fetch_add(1);
    }
    // The view is fetched again because the calls above may have ended it; the QPointer then gives
    // null.
    if (StitchView* still = view()) {
        still->update();
    }
    if (stepObserver_) {
        stepObserver_(false);
    }
    // From here on updateDisplay accepts frames for this slot again.
    inProgress_.store(false);
    steppingSlot_.store(-1);
}

// Unlike stepMovie, this sets no stepping marks, ignores the tracking status and does not count a
// frame as dropped when the player or view is gone. It also resets colour matching before the new
// picture.
void CinemaEditController::stepStill(Frame frame) {
    const std::shared_ptr<media::MyAVPlayer> p = player();
    StitchView* v = view();
    if (!p || v == nullptr) {
        return;
    }
    v->resetColorMatching(true);
    applyMotion(*p, *v, frame.time);
    setViewAngleWithCinemaEdit(frame.time.seconds());
    v->SetPixelFrameTimeNo(frame.buffer, frame.time, frame.no);
    v->update();
    shown_.fetch_add(1);
}

// ---- Tracking reports ----

void CinemaEditController::ObjectTrackingControllerLostPoint(ObjectTrackingController*, bool) {
    // With no delegate set, the report ends here. The relayed flag is true whatever the tracker
    // passed, and the same holds for the finish report.
    if (CinemaEditControllerDelegate* d = delegate_.get()) {
        d->CinemaEditControllerLostPoint(this, true);
    }
}

void CinemaEditController::ObjectTrackingControllerFinish(ObjectTrackingController*, bool) {
    if (CinemaEditControllerDelegate* d = delegate_.get()) {
        d->CinemaEditControllerFinish(this, true);
    }
}

void CinemaEditController::ObjectTrackingControllerStartEnd(ObjectTrackingController*,
                                                            double startSeconds,
                                                            double endSeconds) {
    // Discards range reports that arrive after stopTracking or setEnableCinemaEdit(false) has
    // changed the status.
    if (statusCinemaEdit_.load() != kStatusTracking) {
        return;
    }
    if (CinemaEditControllerDelegate* d = delegate_.get()) {
        d->CinemaEditControllerStartEnd(this, startSeconds, endSeconds);
    }
}

}  // namespace viewer
