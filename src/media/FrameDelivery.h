#pragma once
// Posts one frame of a slot the way the player delivers it: "MyAVPlayerDisplay" with the frame
// and its time, then, when asked, "MyAVPlayerImage" with the frame reduced to 640 x 640 (the
// left part of the frame that has the target's shape). Once warm it allocates nothing per frame:
// the user-info records, the time objects, the preview buffers (a pool) and the column map are
// made once and reused while no observer still holds them.
// Thread rule: one thread per object (the player keeps one for its display-link thread and one
// for its callers' thread).

#include <memory>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/Value.h"
#include "platform/media/MediaTime.h"

namespace media {

class FrameDelivery {
public:
    static constexpr int kImageSide = 640;

    FrameDelivery();

    void deliver(const void* sender, int slot, const platform::PixelBufferRef& buffer,
                 platform::media::MediaTime time, bool withPreview);

    // The width of the left part of a width x height image that has the target's shape.
    static int resizeSourceWidth(int width, int height, int targetWidth, int targetHeight);
    // That part scaled into out (nearest sample; a planar image's colours into a BGRA out);
    // columns is scratch the caller may keep.
    static void resizeInto(const platform::PixelBufferRef& image,
                           const platform::PixelBufferRef& out, std::vector<int>& columns);

private:
    std::shared_ptr<platform::media::MediaTime> takeTime(platform::media::MediaTime time);
    platform::PixelBufferRef takePreview(platform::PixelFormat format);

    platform::Dictionary display_;
    platform::Dictionary image_;
    std::vector<std::shared_ptr<platform::media::MediaTime>> times_;
    std::unique_ptr<platform::PixelBufferPool> previews_;
    platform::PixelFormat previewFormat_ = platform::PixelFormat::BGRA32;
    std::vector<int> columns_;
};

}  // namespace media
