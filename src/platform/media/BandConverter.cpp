/*
 * Converts BGRA frames of one fixed size to YUV420P with a multi-threaded swscale context. The
 * constructor sets up the context and an empty source frame, and marks the object ready only when
 * both exist; each conversion then lends the caller's pixels to that frame. Conversion uses both
 * without testing them, so the setup must have succeeded.
 */
#include "platform/media/BandConverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

// The conversion library's own slice threads cut the frame into bands and give each the rows
// around it that its filters need, so the bands join without seams.
BandConverter::BandConverter(int width, int height, int bands) : width_(width), height_(height) {
    SwsContext* c = sws_alloc_context();
    if (!c || width <= 0 || height <= 0) {
        sws_freeContext(c);
        return;
    }
    av_opt_set_int(c, "srcw", width, 0);
    av_opt_set_int(c, "srch", height, 0);
    av_opt_set_int(c, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(c, "dstw", width, 0);
    av_opt_set_int(c, "dsth", height, 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(c, "threads", std::max(1, bands), 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) {
        sws_freeContext(c);
        return;
    }
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range input (1) becomes limited-range output (0), both with BT.709 weights; 1 << 16 is
    // 1.0 in fixed point, leaving contrast and saturation unchanged.
    sws_setColorspaceDetails(c, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    sws_.reset(c);
    source_.reset(av_frame_alloc());
    ready_ = source_ != nullptr;
}

BandConverter::~BandConverter() = default;

bool BandConverter::convert(const uint8_t* bgra, size_t bytesPerRow, AVFrame* out) {
    AVFrame* src = source_.get();
    src->format = AV_PIX_FMT_BGRA;
    src->width = width_;
    src->height = height_;
    src->data[0] = const_cast<uint8_t*>(bgra);
    src->linesize[0] = static_cast<int>(bytesPerRow);
    const int ret = sws_scale_frame(sws_.get(), out, src);
    // The pixels belong to the caller, so the pointer is not kept after the call.
    src->data[0] = nullptr;
    return ret >= 0;
}

}  // namespace platform::media
