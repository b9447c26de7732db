/*
 * Turns JPEG bytes into BGRA buffers through one TurboJPEG handle. Every decode goes through
 * readInfo() first, which checks the handle and data and gets the size from the header; then a
 * buffer is made or the caller's is checked, and decompress() fills it. decodeFile() only loads
 * the bytes and passes them to decode().
 */
#include "platform/media/JpegDecoder.h"

#include <fstream>
#include <limits>

#include <turbojpeg.h>

#include "platform/Log.h"

namespace platform::media {

namespace {
Status jpegFailure(const std::string& what) {
    Log::line(what);
    return Status::Error(what);
}
constexpr size_t kMaxFileBytes = size_t(1) << 30;
// A header may claim any size; a picture beyond this many pixels (1 GiB of BGRA) is refused
// before anything is allocated.
constexpr int64_t kMaxPixels = int64_t(1) << 28;
}  // namespace

// Starting TurboJPEG can fail and leave the handle empty; readInfo() reports that, so the decode
// calls need no check of their own.
JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}
JpegDecoder::~JpegDecoder() = default;

Status JpegDecoder::readInfo(const uint8_t* data, size_t size, JpegInfo& info) {
    info = JpegInfo{};
    if (!handle_) {
        return jpegFailure("cannot start the JPEG decoder");
    }
    // TurboJPEG takes the size as unsigned long, which has only 32 bits on some platforms.
    if (!data || size == 0 || size > std::numeric_limits<unsigned long>::max()) {
        return jpegFailure("no JPEG data");
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle_.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0) {
        return jpegFailure("not a readable JPEG: " + turboJpegError(handle_.get()));
    }
    if (width <= 0 || height <= 0) {
        return jpegFailure("JPEG without a size");
    }
    info.width = width;
    info.height = height;
    return Status::Ok();
}

// Starts from the full size and moves to each factor that still covers the minimums and is no
// larger than the best so far. For 4000 x 3000 with minimums 1000 x 700, 1/4 gives 1000 x 750 and
// wins, as 1/8 is too small. A minimum of 0 leaves that side free, and minimums above the full
// size give the full size.
void JpegDecoder::scaledSize(int width, int height, int minWidth, int minHeight, int& outWidth,
                             int& outHeight) {
    outWidth = width;
    outHeight = height;
    if (minWidth <= 0 && minHeight <= 0) {
        return;
    }
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const int w = TJSCALED(width, factors[i]);
        const int h = TJSCALED(height, factors[i]);
        if (w >= minWidth && h >= minHeight && w <= outWidth && h <= outHeight &&
            factors[i].num <= factors[i].denom) {
            outWidth = w;
            outHeight = h;
        }
    }
}

Status JpegDecoder::decode(const uint8_t* data, size_t size, PixelBufferRef& out, int minWidth,
                           int minHeight) {
    out.reset();
    JpegInfo info;
    Status status = readInfo(data, size, info);
    if (!status) {
        return status;
    }
    int width = 0, height = 0;
    scaledSize(info.width, info.height, minWidth, minHeight, width, height);
    PixelBufferRef buffer;
    // Multiplied in 64 bits, since two int sides can overflow. The limit applies to the scaled
    // size: 20000 x 20000 is refused whole but passes at 10000 x 10000.
    if (int64_t(width) * height <= kMaxPixels) {
        buffer = PixelBuffer::create(width, height);
    }
    if (!buffer) {
        return jpegFailure("JPEG too large to decode: " + std::to_string(info.width) + " x " +
                           std::to_string(info.height));
    }
    status = decompress(data, size, buffer);
    if (!status) {
        return status;
    }
    // Handed over only after a complete decode; on failure out stays empty.
    out = std::move(buffer);
    return Status::Ok();
}

// TurboJPEG derives the scale from the buffer's width and height, so these must be the full size
// or one from scaledSize(). Passing bytesPerRow allows for padded rows.
Status JpegDecoder::decompress(const uint8_t* data, size_t size, const PixelBufferRef& buffer) {
    PixelBuffer::ScopedLock lock(buffer);
    const int flags =
        acceptWarnings_ ? TJFLAG_ACCURATEDCT : TJFLAG_STOPONWARNING | TJFLAG_ACCURATEDCT;
    // The call answers non-zero for warnings as well as errors, so with acceptWarnings_ the error
    // code has to tell them apart.
    if (tjDecompress2(handle_.get(), data, static_cast<unsigned long>(size), lock.data(),
                      buffer->width(), static_cast<int>(buffer->bytesPerRow()), buffer->height(),
                      TJPF_BGRA, flags) != 0 &&
        !(acceptWarnings_ && tjGetErrorCode(handle_.get()) == TJERR_WARNING)) {
        return jpegFailure("cannot decode JPEG: " + turboJpegError(handle_.get()));
    }
    return Status::Ok();
}

Status JpegDecoder::decodeInto(const uint8_t* data, size_t size, const PixelBufferRef& target) {
    JpegInfo info;
    Status status = readInfo(data, size, info);
    if (!status) {
        return status;
    }
    // Checked before decoding because decompress() would otherwise take a smaller buffer as a
    // request for a scaled picture.
    if (!target || target->pixelFormat() != PixelFormat::BGRA32 || target->width() != info.width ||
        target->height() != info.height) {
        return jpegFailure("JPEG of " + std::to_string(info.width) + " x " +
                           std::to_string(info.height) + " does not fit the buffer");
    }
    return decompress(data, size, target);
}

Status JpegDecoder::decodeFile(const std::string& path, PixelBufferRef& out, int minWidth,
                               int minHeight) {
    out.reset();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return jpegFailure("cannot open " + path);
    }
    const std::streamoff length = in.tellg();
    if (length <= 0 || static_cast<size_t>(length) > kMaxFileBytes) {
        return jpegFailure("not a JPEG of a usable size: " + path);
    }
    // resize() keeps the capacity, so a run of files seldom allocates again.
    fileBytes_.resize(static_cast<size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(fileBytes_.data()), length)) {
        return jpegFailure("cannot read " + path);
    }
    return decode(fileBytes_.data(), fileBytes_.size(), out, minWidth, minHeight);
}

}  // namespace platform::media
