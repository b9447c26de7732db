/*
 * Hands a frame and its time to the default notification centre and, on request, posts a second
 * notification with a reduced square copy. Both go out in records whose keys the constructor
 * makes; deliver() overwrites the values in place, posts, then empties them, so the records hold
 * no frame between calls. A kept time object is reused only when its reference count shows that
 * nobody else holds it. The scaling is independent of any object and can be called on its own.
 */
#include "media/FrameDelivery.h"

#include <algorithm>
#include <cmath>

#include "media/MyAVPlayerNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/YuvConversion.h"

namespace media {

using platform::PixelBuffer;
using platform::PixelBufferRef;
using platform::Value;
using platform::media::MediaTime;

namespace {
// Times and previews an observer may still hold while the next frame goes out.
constexpr size_t kKept = 4;
}  // namespace

FrameDelivery::FrameDelivery() {
    // The keys must exist from the start, because deliver() assigns through find() without
    // checking its result.
    display_.set(key::kNo, 0);
    display_.set(key::kPixBuff, Value());
    display_.set(key::kTime, Value());
    image_.set(key::kNo, 0);
    image_.set(key::kImage, Value());
    times_.reserve(kKept);
}

std::shared_ptr<MediaTime> FrameDelivery::takeTime(MediaTime time) {
    for (const auto& t : times_) {
        // A count of 1 means only times_ still holds the object, so overwriting it cannot change a
        // time an observer has kept.
        if (t.use_count() == 1) {
            *t = time;
            return t;
        }
    }
    auto t = std::make_shared<MediaTime>(time);
    // When all four kept objects are in use, the new one is handed out but not stored, so times_
    // never grows past kKept.
    if (times_.size() < kKept) {
        times_.push_back(t);
    }
    return t;
}

PixelBufferRef FrameDelivery::takePreview(platform::PixelFormat format) {
    // One pool for the format the frames come in; a change of format starts a new one.
    if (!previews_ || previewFormat_ != format) {
        previews_ =
            std::make_unique<platform::PixelBufferPool>(kImageSide, kImageSide, kKept, format);
        previewFormat_ = format;
    }
    return previews_->acquire();
}

void FrameDelivery::deliver(const void* sender, int slot, const PixelBufferRef& buffer,
                            MediaTime time, bool withPreview) {
    platform::NotificationCenter& nc = platform::NotificationCenter::defaultCenter();
    *display_.find(key::kNo) = slot;
    *display_.find(key::kPixBuff) = Value::fromObject(buffer);
    *display_.find(key::kTime) = Value::fromObject(takeTime(time));
    nc.post(MSG_MyAVPlayerDisplay, sender, display_);
    // The frame's reference travels with the notification only.
    *display_.find(key::kPixBuff) = Value();
    *display_.find(key::kTime) = Value();
    // A missing frame is still announced by the display notification; only the preview needs
    // pixels.
    if (!withPreview || !buffer) {
        return;
    }
    // A planar frame's preview is BGRA, as the preview's observers read it.
    PixelBufferRef small =
        takePreview(buffer->isPlanar() ? platform::PixelFormat::BGRA32 : buffer->pixelFormat());
    if (!small) {
        return;
    }
    resizeInto(buffer, small, columns_);
    *image_.find(key::kNo) = slot;
    *image_.find(key::kImage) = Value::fromObject(small);
    nc.post(MSG_MyAVPlayerImage, sender, image_);
    *image_.find(key::kImage) = Value();
}

int FrameDelivery::resizeSourceWidth(int width, int height, int targetWidth, int targetHeight) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const float sx = static_cast<float>(targetWidth) / static_cast<float>(width);
    const float sy = static_cast<float>(targetHeight) / static_cast<float>(height);
    // A 2560 x 1280 frame for 640 x 640 gives sx 0.25 and sy 0.5, so the part is 640 / 0.5 = 1280
    // wide. An image narrower than the target's shape is used at its full width.
    if (sx <= sy) {
        const int w = static_cast<int>(std::floor(static_cast<double>(targetWidth) / sy));
        return std::clamp(w, 1, width);
    }
    return width;
}

void FrameDelivery::resizeInto(const PixelBufferRef& image, const PixelBufferRef& out,
                               std::vector<int>& columns) {
    const int width = out->width();
    const int height = out->height();
    const int srcW = resizeSourceWidth(image->width(), image->height(), width, height);
    const int srcH = image->height();
    PixelBuffer::ScopedLock src(image);
    PixelBuffer::ScopedLock dst(out);
    columns.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        // Samples at the centre of each output pixel: with srcW 1280 and width 640, x = 0 reads
        // column 1 and x = 639 reads column 1279. Every row shares this map.
        columns[x] = std::min(srcW - 1, static_cast<int>((x + 0.5) * srcW / width));
    }
    if (image->isPlanar()) {
        const platform::YuvConversion::Matrix matrix =
            platform::YuvConversion::toRgb(image->yuvMatrix(), image->yuvRange());
        for (int y = 0; y < height; ++y) {
            const int sy = std::min(srcH - 1, static_cast<int>((y + 0.5) * srcH / height));
            uint8_t* o = dst.row(y);
            for (int x = 0; x < width; ++x) {
                uint8_t rgb[3];
                platform::YuvConversion::pixelAt(*image, matrix, columns[x], sy, rgb);
                o[4 * x] = rgb[2];
                o[4 * x + 1] = rgb[1];
                o[4 * x + 2] = rgb[0];
                o[4 * x + 3] = 255;
            }
        }
        return;
    }
    // Pixels move as whole 32-bit values without reordering, so out must have the image's own
    // four-byte format; deliver() asks the pool for just that.
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(srcH - 1, static_cast<int>((y + 0.5) * srcH / height));
        const auto* in = reinterpret_cast<const uint32_t*>(src.row(sy));
        auto* o = reinterpret_cast<uint32_t*>(dst.row(y));
        for (int x = 0; x < width; ++x) {
            o[x] = in[columns[x]];
        }
    }
}

}  // namespace media
