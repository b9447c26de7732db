#include "viewer/StitchViewExport.h"

#include <algorithm>

#include "platform/YuvConversion.h"
#include "viewer/StitchView.h"

namespace viewer {

void StitchViewExport::setRecModeDir(bool on) {
    {
        StitchView::Lock lock(view_);
        view_.onRec_.store(on);
        (void)view_.api_.enable_output(view_.hOcvr_, on ? 1 : 0);
        if (!on) {
            ring_.release();
            replayScratch_ = {};
            bgraScratch_.reset();
        }
    }
    // The export may switch record mode from its own thread; the timer lives on the view's.
    view_.runOnViewThread([this, on] {
        if (on) {
            view_.stopRolling();
        } else {
            view_.startRolling();
        }
    });
}

// ---- View path ----

void StitchViewExport::setProc(bool on) {
    StitchView::Lock lock(view_);
    recproc_ = on;
    if (on) {
        preExpMode_ = -1;
        recarray_.clear();
        view_.runOnViewThread([this] { view_.stopRolling(); });
        return;
    }
    ocvr_parameter_all_t record{};
    if (view_.api_.get_param_all(view_.hOcvr_, &record) != 0) {
        (void)view_.api_.set_param_all(view_.hOcvr_, &record);
    }
}

bool StitchViewExport::getProc() const {
    StitchView::Lock lock(view_);
    return recproc_;
}

void StitchViewExport::resetProc() {
    StitchView::Lock lock(view_);
    recarray_.clear();
}

size_t StitchViewExport::recordedPathLength() const {
    StitchView::Lock lock(view_);
    return recarray_.size();
}

void StitchViewExport::recordFrame(platform::media::MediaTime time) {
    if (recproc_) {
        addRecParam(time);
    }
}

// Under the lock, on the thread that delivers the frames (the main thread).
void StitchViewExport::addRecParam(platform::media::MediaTime time) {
    const OcvrApi& api = view_.api_;
    ocvr_handle_t* const h = view_.hOcvr_;
    rec_param entry;
    entry.timeSeconds = time.seconds();
    // While a path is recorded the rotation advances once per recorded frame.
    (void)view_.setPTRY(view_.interaction_.rollingSpeed(), 0);
    (void)api.get_param_all(h, &entry.view);
    int32_t mode = 0;
    int32_t viewMode = 0;
    (void)api.get_mode(h, &mode);
    (void)api.get_viewmode(h, &viewMode);
    entry.expandMode = mode;
    entry.effectMode = view_.state_.effectMode;
    entry.viewMode = viewMode;
    const int tag = view_.hasCurrentMode_ ? view_.currentMode_.unfold : 0;
    entry.cropKind = tag == 1 || tag == 2 ? tag : 0;
    entry.stabilizer = view_.stabilizer_.load() ? 1 : 0;
    recarray_.push_back(entry);
}

void StitchViewExport::setCropRing(int expandMode, int cropKind) {
    const OcvrApi& api = view_.api_;
    if (expandMode != 0 || (cropKind != 1 && cropKind != 2)) {
        (void)api.reset_crop(view_.hOcvr_);
    } else if (cropKind == 1) {
        (void)api.set_crop(view_.hOcvr_, 0.8f, 0.6f, 0.0f, 0.0f);
    } else {
        (void)api.set_crop(view_.hOcvr_, 0.8716f, 0.4903f, 0.0f, 0.0f);
    }
}

void StitchViewExport::applyRecParam(const rec_param& entry) {
    const OcvrApi& api = view_.api_;
    ocvr_handle_t* const h = view_.hOcvr_;
    (void)api.set_mode(h, entry.expandMode, 0);
    (void)api.set_effectmode(h, entry.effectMode);
    (void)api.set_viewmode(h, entry.viewMode);
    setCropRing(entry.expandMode, entry.cropKind);
    preExpMode_ = entry.expandMode;
    preEffectMode_ = entry.effectMode;
    preViewMode_ = entry.viewMode;
    preRing_ = entry.cropKind;
    (void)api.set_param_all(h, &entry.view);
}

bool StitchViewExport::execRecParam(platform::media::MediaTime time) {
    StitchView::Lock lock(view_);
    const OcvrApi& api = view_.api_;
    ocvr_handle_t* const h = view_.hOcvr_;
    const double s = time.seconds();
    if (recarray_.empty()) {
        return view_.stabilizer_.load();
    }
    // The first entry at or after the frame's time stays; earlier ones are used up, except on
    // the first replayed frame, which takes the first entry whatever its time.
    rec_param entry = recarray_.front();
    while (entry.timeSeconds < s && preExpMode_ != -1) {
        recarray_.pop_front();
        if (recarray_.empty()) {
            break;
        }
        entry = recarray_.front();
    }
    if (preExpMode_ == -1) {
        preExpMode_ = -2;
        int32_t width = 0;
        int32_t height = 0;
        (void)api.get_output(h, &width, &height);
        if (ExportRing::fits(width, height)) {
            replayScratch_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            (void)api.render(h, 0, replayScratch_.data(), nullptr, nullptr, 1);
        }
        applyRecParam(entry);
    } else if (entry.expandMode == preExpMode_ && entry.effectMode == preEffectMode_ &&
               entry.viewMode == preViewMode_ && entry.cropKind == preRing_) {
        (void)api.set_param_all(h, &entry.view);
    } else if (preExpMode_ == -2) {
        applyRecParam(entry);
    } else {
        // The mode changes on this frame: it keeps the previous view, the next one applies it.
        preExpMode_ = -2;
    }
    return entry.stabilizer != 0;
}

// ---- Export rendering ----

uint8_t* StitchViewExport::render(const platform::PixelBufferRef& buff1,
                                  const platform::PixelBufferRef& buff2, int width, int height,
                                  bool preview) {
    StitchView::Lock lock(view_);
    return renderForOutput(buff1, buff2, width, height, preview, nullptr);
}

bool StitchViewExport::renderInto(const platform::PixelBufferRef& buff1,
                                  const platform::PixelBufferRef& buff2, int width, int height,
                                  uint8_t* target) {
    if (target == nullptr) {
        return false;
    }
    StitchView::Lock lock(view_);
    return renderForOutput(buff1, buff2, width, height, true, target) != nullptr;
}

bool StitchViewExport::rendersPlanar() const {
    StitchView::Lock lock(view_);
    int32_t mode = 0;
    (void)view_.api_.get_mode(view_.hOcvr_, &mode);
    return (mode == 22 || mode == 23) && view_.state_.effectMode == 3;
}

bool StitchViewExport::pathHoldsStill() const {
    StitchView::Lock lock(view_);
    if (recarray_.empty()) {
        return true;
    }
    const rec_param& first = recarray_.front();
    const auto same = [&first](const rec_param& e) {
        const ocvr_parameter_all_t& a = first.view;
        const ocvr_parameter_all_t& b = e.view;
        return e.stabilizer == 0 && e.expandMode == first.expandMode &&
               e.effectMode == first.effectMode && e.viewMode == first.viewMode &&
               e.cropKind == first.cropKind && a.pan == b.pan && a.tilt == b.tilt &&
               a.zoom == b.zoom && a.roll == b.roll && a.posx == b.posx && a.posy == b.posy;
    };
    return std::all_of(recarray_.begin(), recarray_.end(), same);
}

bool StitchViewExport::renderPlanarInto(const platform::PixelBufferRef& frame, int width,
                                        int height, const platform::PixelBufferRef& target) {
    if (!frame || !frame->isPlanar() || !target || width <= 0 || height <= 0) {
        return false;
    }
    StitchView::Lock lock(view_);
    if (!view_.onRec_.load()) {
        return false;
    }
    view_.setColorMatching();
    view_.declareInput(frame->width(), frame->height());
    view_.uploadFrame(frame, 0);
    recwidth_ = width;
    recheight_ = height;
    (void)view_.api_.set_output(view_.hOcvr_, 0, width, height);
    platform::PixelBuffer::ScopedLock planes(target);
    return view_.api_.render_planar(view_.hOcvr_, target.get()) == 1;
}

uint8_t* StitchViewExport::renderForOutput(const platform::PixelBufferRef& buff1,
                                           const platform::PixelBufferRef& buff2, int width,
                                           int height, bool preview, uint8_t* target) {
    view_.setColorMatching();
    // The pair declares its own size: the view may never have shown a frame of it.
    if (const platform::PixelBufferRef& sized = buff1 ? buff1 : buff2) {
        view_.declareInput(sized->width(), sized->height());
    }
    if (buff1 && buff1->isPlanar() && view_.onRec_.load()) {
        // An export's planes take the passes as their BGRA form: the picture both paths of an
        // export draw is the one of the BGRA frame.
        if (!bgraScratch_ || bgraScratch_->width() != buff1->width() ||
            bgraScratch_->height() != buff1->height()) {
            bgraScratch_ = platform::PixelBuffer::create(buff1->width(), buff1->height());
        }
        if (!bgraScratch_) {
            return nullptr;
        }
        {
            platform::PixelBuffer::ScopedLock from(buff1);
            platform::PixelBuffer::ScopedLock to(bgraScratch_);
            if (!platform::YuvConversion::toBgra(*buff1, to.data(), bgraScratch_->bytesPerRow())) {
                return nullptr;
            }
        }
        view_.uploadFrame(bgraScratch_, 0);
    } else if (buff1) {
        view_.uploadFrame(buff1, 0);
    }
    if (buff2) {
        view_.uploadFrame(buff2, 1);
    }
    if (!view_.onRec_.load()) {
        view_.hasImage_.store(true);
        return nullptr;
    }
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // A slot holds 5760 x 2880 pixels; a larger frame (a big still size) is refused, not written.
    if (target == nullptr && !ExportRing::fits(width, height)) {
        return nullptr;
    }
    recwidth_ = width;
    recheight_ = height;
    (void)view_.api_.set_output(view_.hOcvr_, 0, width, height);
    uint8_t* out = target != nullptr ? target : ring_.nextSlot();
    if (out == nullptr ||
        view_.api_.render(view_.hOcvr_, 0, out, nullptr, nullptr, preview ? 1 : 0) == 0) {
        return nullptr;
    }
    return out;
}

}  // namespace viewer
