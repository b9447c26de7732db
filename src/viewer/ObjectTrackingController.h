#pragma once
// Object tracking: keeps whatever the user put at the centre of the 360 view at the centre while
// the movie advances one frame at a time. Each frame is rendered off screen at the preset's
// sampling size, the centre square's move since the previous frame is measured, the view turns
// by it, the turned frame is shown and its view kept as a sample; then the player steps one
// frame.
// Thread rule: main thread only. The player is held weakly and the view through QPointer; both
// are checked at each use.

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"
#include "viewer/NEBIQ_Tracking.h"
#include "viewer/ObjectTrackingControllerDelegate.h"
#include "viewer/TrackingData.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class StitchView;

class ObjectTrackingController {
public:
    using Samples = std::vector<TrackingData>;
    static constexpr int kStatusNever = 0;
    static constexpr int kStatusEnded = 1;
    static constexpr int kStatusTracking = 2;
    // How near the movie's end a run ends by itself.
    static constexpr double kEndMarginSeconds = 0.05;

    static ObjectTrackingController& sharedObjectTrackingController();

    ObjectTrackingController();
    ~ObjectTrackingController();
    ObjectTrackingController(const ObjectTrackingController&) = delete;
    ObjectTrackingController& operator=(const ObjectTrackingController&) = delete;

    // The delegate must outlive the controller or be replaced first.
    void setIDPlayerView(ObjectTrackingControllerDelegate* delegate,
                         const std::weak_ptr<media::MyAVPlayer>& player, StitchView* view);
    ObjectTrackingControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(ObjectTrackingControllerDelegate* delegate) { delegate_ = delegate; }

    void setParameter(int preset);
    void startObjectTracking(int preset);
    void pauseObjectTracking(int unused = 0);
    // The run's samples, handed over and forgotten; none when there was no run.
    std::optional<Samples> stopObjectTracking(int unused = 0);
    // One frame: takes over the buffer and drops it when done. Outside a run it is dropped.
    void executeMakeTrackingTime(platform::PixelBufferRef buffer, platform::media::MediaTime time);
    void endObjectTracking();
    void addTrackingDataToArrayTimeXYRestart(platform::media::MediaTime time, float x, float y,
                                             bool restart);

    int statusObjectTrack() const { return statusObjectTrack_; }
    int samplingWidth() const { return samplingWidth_; }
    int samplingHeight() const { return samplingHeight_; }
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    float shiftParam() const { return shiftParam_; }
    double startTime() const { return startTime_; }
    double endTime() const { return endTime_; }
    const Samples* samples() const { return arrayTracking_ ? &*arrayTracking_ : nullptr; }
    uint64_t framesReceived() const { return framesReceived_; }
    uint64_t framesMeasured() const { return framesMeasured_; }
    NEBIQ_Tracking& tracker() { return *mTracking_; }

private:
    void addSample(double seconds, float x, float y, bool restart);
    void postLostNotification();
    void postFinishNotification();
    void postTrackingTimeNotification();
    // Renders the frame off screen at the sampling size and hands its pixels to the tracker;
    // on screen too when asked.
    bool renderInto(int which, const platform::PixelBufferRef& buffer, bool onScreen);
    // The view's turn, in degrees, for the centre square's move in sampling pixels.
    double turnForMove(double pixels, double focal) const;
    void readSamplingFocals(const StitchView& view);

    int statusObjectTrack_ = kStatusNever;
    std::unique_ptr<NEBIQ_Tracking> mTracking_;
    int samplingWidth_ = 1280;
    int samplingHeight_ = 720;
    int targetWidth_ = 20;
    int targetHeight_ = 20;
    float shiftParam_ = 80.0f;
    std::optional<Samples> arrayTracking_;
    float base_x_ = 0.0f;
    float base_y_ = 0.0f;
    float zoom_ = 0.0f;
    // Focal lengths of the perspective sampling picture in pixels (0: not a perspective view,
    // the preset's fixed rate applies). Read at each start: the zoom stays locked for the run.
    double focalX_ = 0.0;
    double focalY_ = 0.0;
    double startTime_ = 0.0;
    double endTime_ = 0.0;
    bool firstFrame_ = false;
    bool restartFrame_ = false;
    uint64_t framesReceived_ = 0;
    uint64_t framesMeasured_ = 0;
    std::weak_ptr<media::MyAVPlayer> player_;
    QPointer<StitchView> view_;
    ObjectTrackingControllerDelegate* delegate_ = nullptr;
};

}  // namespace viewer
