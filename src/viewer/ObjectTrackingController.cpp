#include "viewer/ObjectTrackingController.h"

#include <cmath>

#include "media/MyAVPlayer.h"
#include "viewer/StitchView.h"

namespace viewer {

namespace {

struct Preset {
    int samplingWidth;
    int samplingHeight;
    int target;
    float shiftParam;
};
constexpr Preset kPresets[3] = {
    {960, 540, 15, 60.0f},
    {1280, 720, 20, 80.0f},
    {1920, 1080, 30, 120.0f},
};

}  // namespace

ObjectTrackingController& ObjectTrackingController::sharedObjectTrackingController() {
    static auto* shared = new ObjectTrackingController();  // lives for the application's life
    return *shared;
}

ObjectTrackingController::ObjectTrackingController()
    : mTracking_(std::make_unique<NEBIQ_Tracking>()) {}

ObjectTrackingController::~ObjectTrackingController() {
    if (statusObjectTrack_ == kStatusTracking) {
        if (StitchView* view = view_.data()) {
            view->setRecModeDir(false, 0, 0);
        }
    }
}

void ObjectTrackingController::setIDPlayerView(ObjectTrackingControllerDelegate* delegate,
                                               const std::weak_ptr<media::MyAVPlayer>& player,
                                               StitchView* view) {
    delegate_ = delegate;
    player_ = player;
    view_ = view;
}

void ObjectTrackingController::setParameter(int preset) {
    const Preset& p = kPresets[preset == 0 || preset == 2 ? preset : 1];
    samplingWidth_ = p.samplingWidth;
    samplingHeight_ = p.samplingHeight;
    targetWidth_ = p.target;
    targetHeight_ = p.target;
    shiftParam_ = p.shiftParam;
}

void ObjectTrackingController::startObjectTracking(int preset) {
    const std::shared_ptr<media::MyAVPlayer> player = player_.lock();
    StitchView* view = view_.data();
    if (!player || view == nullptr || player->rate(0) != 0.0f ||
        statusObjectTrack_ == kStatusTracking) {
        return;
    }
    statusObjectTrack_ = kStatusTracking;
    firstFrame_ = true;
    restartFrame_ = true;
    setParameter(preset);
    view->setRecModeDir(true, 0, 0);
    view->getViewAngleYZoom(&base_x_, &base_y_, &zoom_);
    readSamplingFocals(*view);
    if (!arrayTracking_) {
        arrayTracking_.emplace();
    }
    const double now = player->getCurrentTime(0).seconds();
    if (!arrayTracking_->empty()) {
        if (endTime_ > now) {
            arrayTracking_->clear();  // the user went back: a new run from here
            startTime_ = now;
        }
    } else {
        startTime_ = now;
    }
    addSample(now, base_x_, base_y_, false);
    (void)player->stepByCountStep(0, 1);
}

void ObjectTrackingController::pauseObjectTracking(int /*unused*/) {
    if (statusObjectTrack_ == kStatusTracking) {
        endObjectTracking();
    }
}

std::optional<ObjectTrackingController::Samples> ObjectTrackingController::stopObjectTracking(
    int /*unused*/) {
    if (statusObjectTrack_ == kStatusTracking) {
        endObjectTracking();
    }
    std::optional<Samples> samples = std::move(arrayTracking_);
    arrayTracking_.reset();
    return samples;
}

void ObjectTrackingController::endObjectTracking() {
    if (StitchView* view = view_.data()) {
        view->setRecModeDir(false, 0, 0);
    }
    statusObjectTrack_ = kStatusEnded;
}

void ObjectTrackingController::addTrackingDataToArrayTimeXYRestart(platform::media::MediaTime time,
                                                                   float x, float y, bool restart) {
    addSample(time.seconds(), x, y, restart);
}

void ObjectTrackingController::addSample(double seconds, float x, float y, bool restart) {
    if (!arrayTracking_) {
        arrayTracking_.emplace();
    }
    arrayTracking_->push_back(TrackingData{seconds, x, y, zoom_, restart});
    endTime_ = seconds;
}

bool ObjectTrackingController::renderInto(int which, const platform::PixelBufferRef& buffer,
                                          bool onScreen) {
    StitchView* view = view_.data();
    if (view == nullptr) {
        return false;
    }
    const uint8_t* recpix = view->SetPixelBuff2WidthHeightPrev(buffer, nullptr, samplingWidth_,
                                                               samplingHeight_, onScreen);
    if (recpix == nullptr) {
        return false;
    }
    mTracking_->resisterImage(which, recpix, samplingWidth_, samplingHeight_);
    return true;
}

void ObjectTrackingController::executeMakeTrackingTime(platform::PixelBufferRef buffer,
                                                       platform::media::MediaTime time) {
    ++framesReceived_;
    const std::shared_ptr<media::MyAVPlayer> player = player_.lock();
    // Outside a run the view gives no off-screen pixels: such a frame is only dropped.
    if (statusObjectTrack_ != kStatusTracking || !player || view_.isNull() || !buffer) {
        return;
    }
    if (firstFrame_) {
        mTracking_->initTracking();
        firstFrame_ = false;
    } else {
        float dx = 0.0f;
        float dy = 0.0f;
        const bool measured = renderInto(1, buffer, false) &&
                              mTracking_->setTargetRect((samplingWidth_ - targetWidth_) / 2,
                                                        (samplingHeight_ - targetHeight_) / 2,
                                                        targetWidth_, targetHeight_) &&
                              mTracking_->tracking(&dx, &dy);
        if (!measured) {
            postLostNotification();
            endObjectTracking();
            buffer.reset();
            if (StitchView* view = view_.data()) {
                view->update();
            }
            return;
        }
        ++framesMeasured_;
        base_x_ += static_cast<float>(turnForMove(dy, focalY_));
        base_y_ += static_cast<float>(turnForMove(dx, focalX_));
        view_->setViewAngleYZoom(base_x_, base_y_, zoom_);
        addSample(time.seconds(), base_x_, base_y_, restartFrame_);
        restartFrame_ = false;
    }
    // The turned frame also goes on screen, so the user watches the target being followed.
    (void)renderInto(0, buffer, true);
    buffer.reset();
    postTrackingTimeNotification();
    if (statusObjectTrack_ != kStatusTracking) {
        return;
    }
    if (player->getDuration(0) <= player->getCurrentTime(0).seconds() + kEndMarginSeconds) {
        endObjectTracking();
        postFinishNotification();
        (void)player->seekToTime(startTime_);
    } else {
        (void)player->stepByCountStep(0, 1);
    }
}

// The preset's rate (shiftParam over the sampling height, 1/9 degree) is a perspective view's only
// at one field of view (2 atan(40 pi / 180), about 70 degrees) and only when the view has the
// sampling picture's shape; tracking starts at the default field of view of 90 degrees in a view
// of its own shape, where that rate turns the view too little and the target drifts out of the
// square. So a perspective view turns by the angle its own projection gives the move: the vertical
// field of view is the zoom, and the picture is stretched to the on-screen view's aspect.
void ObjectTrackingController::readSamplingFocals(const StitchView& view) {
    focalX_ = 0.0;
    focalY_ = 0.0;
    const double halfTan = std::tan(static_cast<double>(zoom_) * M_PI / 360.0);
    if (view.effectMode() != 0 || !(halfTan > 0.0) || view.width() <= 0 || view.height() <= 0) {
        return;
    }
    const double aspect = static_cast<double>(view.width()) / view.height();
    focalY_ = samplingHeight_ / 2.0 / halfTan;
    focalX_ = samplingWidth_ / 2.0 / (aspect * halfTan);
}

double ObjectTrackingController::turnForMove(double pixels, double focal) const {
    if (focal > 0.0) {
        return std::atan(pixels / focal) * 180.0 / M_PI;
    }
    return pixels * shiftParam_ / static_cast<float>(samplingHeight_);
}

void ObjectTrackingController::postLostNotification() {
    if (delegate_ != nullptr) {
        delegate_->ObjectTrackingControllerLostPoint(this, true);
    }
}

void ObjectTrackingController::postFinishNotification() {
    if (delegate_ != nullptr) {
        delegate_->ObjectTrackingControllerFinish(this, true);
    }
}

void ObjectTrackingController::postTrackingTimeNotification() {
    if (delegate_ != nullptr) {
        delegate_->ObjectTrackingControllerStartEnd(this, startTime_, endTime_);
    }
}

}  // namespace viewer
