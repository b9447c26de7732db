/*
 * Records the renderer's view settings frame by frame, replays them during an export and draws the
 * export's frames into memory. recordFrame appends entries to a queue; execRecParam uses them up
 * from the front and sets the renderer, so it has to run before renderOutput or renderPlanarOutput
 * draws the same frame. setProc(true) empties the queue and rearms the replay, while
 * setProc(false) keeps the entries. Methods that take no lock themselves change the same renderer
 * and queue, so their caller must already hold it.
 */
#include "viewer/StitchViewExport.h"

#include <algorithm>

#include "platform/YuvConversion.h"

namespace viewer {

// The lock spans the whole switch, so a render running under it can't be writing into the ring or
// a scratch buffer while these are dropped.
void StitchViewExport::setRecModeDir(bool on) {
    ViewRenderer::Lock lock(renderer_);
    onRec_.store(on);
    (void)renderer_.api().enable_output(renderer_.handle(), on ? 1 : 0);
    if (!on) {
        ring_.release();
        replayScratch_ = {};
        bgraScratch_.reset();
    }
}

// ---- View path ----

void StitchViewExport::setProc(bool on) {
    ViewRenderer::Lock lock(renderer_);
    recproc_ = on;
    if (on) {
        // -1 marks a replay that has not started: execRecParam then takes the first entry without
        // comparing times.
        preExpMode_ = -1;
        recarray_.clear();
        return;
    }
    const OcvrApi& api = renderer_.api();
    ocvr_parameter_all_t record{};
    if (api.get_param_all(renderer_.handle(), &record) != 0) {
        (void)api.set_param_all(renderer_.handle(), &record);
    }
}

bool StitchViewExport::getProc() const {
    ViewRenderer::Lock lock(renderer_);
    return recproc_;
}

void StitchViewExport::resetProc() {
    ViewRenderer::Lock lock(renderer_);
    recarray_.clear();
}

size_t StitchViewExport::recordedPathLength() const {
    ViewRenderer::Lock lock(renderer_);
    return recarray_.size();
}

// On the thread that delivers the frames (the main thread).
void StitchViewExport::recordFrame(platform::media::MediaTime time, const ViewState& view) {
    // Entries are appended in call order and never sorted; the replay's search from the front
    // counts on times that don't decrease.
    const OcvrApi& api = renderer_.api();
    ocvr_handle_t* const h = renderer_.handle();
    rec_param entry;
    entry.timeSeconds = time.seconds();
    (void)api.get_param_all(h, &entry.view);
    int32_t mode = 0;
    int32_t viewMode = 0;
    (void)api.get_mode(h, &mode);
    (void)api.get_viewmode(h, &viewMode);
    entry.expandMode = mode;
    entry.effectMode = view.effectMode;
    entry.viewMode = viewMode;
    entry.cropKind = view.cropKind;
    entry.stabilizer = view.stabilizer ? 1 : 0;
    recarray_.push_back(entry);
}

void StitchViewExport::setCropRing(int expandMode, int cropKind) {
    const OcvrApi& api = renderer_.api();
    ocvr_handle_t* const h = renderer_.handle();
    // A crop applies only to expandMode 0 with kind 1 or 2; every other pair resets it, so that a
    // crop from an earlier entry doesn't linger.
    if (expandMode != 0 || (cropKind != 1 && cropKind != 2)) {
        (void)api.reset_crop(h);
    } else if (cropKind == 1) {
        (void)api.set_crop(h, 0.8f, 0.6f, 0.0f, 0.0f);
    } else {
        (void)api.set_crop(h, 0.8716f, 0.4903f, 0.0f, 0.0f);
    }
}

void StitchViewExport::applyRecParam(const rec_param& entry) {
    const OcvrApi& api = renderer_.api();
    ocvr_handle_t* const h = renderer_.handle();
    (void)api.set_mode(h, entry.expandMode, 0);
    (void)api.set_effectmode(h, entry.effectMode);
    (void)api.set_viewmode(h, entry.viewMode);
    setCropRing(entry.expandMode, entry.cropKind);
    // Remembered so that following frames with the same four values set only the view parameters.
    preExpMode_ = entry.expandMode;
    preEffectMode_ = entry.effectMode;
    preViewMode_ = entry.viewMode;
    preRing_ = entry.cropKind;
    (void)api.set_param_all(h, &entry.view);
}

bool StitchViewExport::execRecParam(platform::media::MediaTime time, bool stabilizer) {
    ViewRenderer::Lock lock(renderer_);
    const OcvrApi& api = renderer_.api();
    ocvr_handle_t* const h = renderer_.handle();
    const double s = time.seconds();
    if (recarray_.empty()) {
        return stabilizer;
    }
    // The first entry at or after the frame's time stays; earlier ones are used up, except on
    // the first replayed frame, which takes the first entry whatever its time.
    rec_param entry = recarray_.front();
    while (entry.timeSeconds < s && preExpMode_ != -1) {
        recarray_.pop_front();
        // The entry is a copy, so the last one popped is still applied here. With entries at 0.00,
        // 0.04 and 0.08, time 0.05 drops two and uses 0.08; time 0.12 empties the queue but uses
        // 0.08 once more. Later calls change nothing and return the caller's stabilizer flag.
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
        // The size is whatever the renderer's output was last set to, so it is checked before it
        // sizes the scratch buffer. The pixels drawn here are not used.
        if (ExportRing::fits(width, height)) {
            replayScratch_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            (void)api.render(h, 0, replayScratch_.data(), nullptr, nullptr, 1);
        }
        applyRecParam(entry);
    } else if (entry.expandMode == preExpMode_ && entry.effectMode == preEffectMode_ &&
               entry.viewMode == preViewMode_ && entry.cropKind == preRing_) {
        (void)api.set_param_all(h, &entry.view);
    } else if (preExpMode_ == -2) {
        // The frame after a mode change: its entry is applied whole, even if its modes differ
        // again from those of the frame before.
        applyRecParam(entry);
    } else {
        // The mode changes on this frame: it keeps the previous view, the next one applies it.
        preExpMode_ = -2;
    }
    return entry.stabilizer != 0;
}

// Judges only the entries still queued, so a replay that has begun narrows the answer. An empty
// path counts as still; one stabilised entry, the first included, makes it false. The values are
// compared exactly, with no tolerance.
bool StitchViewExport::pathHoldsStill() const {
    ViewRenderer::Lock lock(renderer_);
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

// ---- Export rendering ----

platform::PixelBufferRef StitchViewExport::passesForm(const platform::PixelBufferRef& frame) {
    if (!frame->isPlanar() || !onRec_.load()) {
        return frame;
    }
    // An export's planes take the passes as their BGRA form: the picture both paths of an
    // export draw is the one of the BGRA frame.
    if (!bgraScratch_ || bgraScratch_->width() != frame->width() ||
        bgraScratch_->height() != frame->height()) {
        // One scratch buffer serves every planar frame of the same size, so a returned picture
        // lasts only until the next conversion: upload it before passing the second input's frame.
        bgraScratch_ = platform::PixelBuffer::create(frame->width(), frame->height());
    }
    if (!bgraScratch_) {
        return nullptr;
    }
    platform::PixelBuffer::ScopedLock from(frame);
    platform::PixelBuffer::ScopedLock to(bgraScratch_);
    if (!platform::YuvConversion::toBgra(*frame, to.data(), bgraScratch_->bytesPerRow())) {
        return nullptr;
    }
    return bgraScratch_;
}

bool StitchViewExport::rendersPlanar(int effectMode) const {
    ViewRenderer::Lock lock(renderer_);
    // Stays 0 if the renderer reports no mode, which answers false.
    int32_t mode = 0;
    (void)renderer_.api().get_mode(renderer_.handle(), &mode);
    return (mode == 22 || mode == 23) && effectMode == 3;
}

// Returns the target, or a ring slot when the target is null; null means that nothing usable was
// drawn. The size limit covers ring slots only, so a caller's own target must hold width x height
// x 4 bytes: 3840 x 1920 needs 29,491,200.
uint8_t* StitchViewExport::renderOutput(int width, int height, bool preview, uint8_t* target) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // A slot holds 5760 x 2880 pixels; a larger frame (a big still size) is refused, not written.
    if (target == nullptr && !ExportRing::fits(width, height)) {
        return nullptr;
    }
    const OcvrApi& api = renderer_.api();
    (void)api.set_output(renderer_.handle(), 0, width, height);
    uint8_t* out = target != nullptr ? target : ring_.nextSlot();
    if (out == nullptr ||
        api.render(renderer_.handle(), 0, out, nullptr, nullptr, preview ? 1 : 0) == 0) {
        return nullptr;
    }
    return out;
}

bool StitchViewExport::renderPlanarOutput(int width, int height,
                                          const platform::PixelBufferRef& target) {
    const OcvrApi& api = renderer_.api();
    (void)api.set_output(renderer_.handle(), 0, width, height);
    // Keeps the target's planes locked until render_planar has returned. Only a result of exactly
    // 1 counts as success.
    platform::PixelBuffer::ScopedLock planes(target);
    return api.render_planar(renderer_.handle(), target.get()) == 1;
}

}  // namespace viewer
