/*
 * Compresses a BGRA or packed RGB picture to JPEG bytes in memory, and can store them in a file.
 * Control runs from encodeToFile to the frame overload of encode, which locks the pixels, and on
 * to the pointer overload, which checks the arguments and makes the one TurboJPEG call. An
 * encoding failure is logged, returned as an error status and leaves the output vector empty.
 */
#include "platform/media/JpegEncoder.h"

#include <limits>

#include <turbojpeg.h>

#include "platform/AtomicFileWriter.h"
#include "platform/Log.h"

namespace platform::media {

namespace {
Status jpegFailure(const std::string& what) {
    Log::line(what);
    return Status::Error(what);
}
}  // namespace

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}
JpegEncoder::~JpegEncoder() = default;

Status JpegEncoder::encode(const uint8_t* pixels, int width, int height, size_t bytesPerRow,
                           Layout layout, int quality, Chroma chroma, std::vector<uint8_t>& out) {
    out.clear();
    // The constructor cannot report that TurboJPEG failed to start, so the null handle is caught
    // here at each call.
    if (!handle_) {
        return jpegFailure("cannot start the JPEG encoder");
    }
    const size_t pixelBytes = layout == Layout::BGRA ? 4 : 3;
    // 65500 is libjpeg's longest side. A row of 100 BGRA pixels needs a stride of at least 400
    // bytes, and the stride must fit the int that tjCompress2 takes.
    if (!pixels || width <= 0 || height <= 0 || width > 65500 || height > 65500 ||
        bytesPerRow < static_cast<size_t>(width) * pixelBytes ||
        bytesPerRow > static_cast<size_t>(std::numeric_limits<int>::max()) || quality < 1 ||
        quality > 100) {
        return jpegFailure("cannot encode a JPEG of that size or quality");
    }
    const int subsampling = chroma == Chroma::Full   ? TJSAMP_444
                            : chroma == Chroma::Half ? TJSAMP_422
                                                     : TJSAMP_420;
    // A null buffer makes TurboJPEG allocate the output itself.
    unsigned char* raw = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle_.get(), pixels, width, static_cast<int>(bytesPerRow),
                                   height, layout == Layout::BGRA ? TJPF_BGRA : TJPF_RGB, &raw,
                                   &size, subsampling, quality, TJFLAG_ACCURATEDCT);
    // Takes over raw before the result is checked, so the error return gives it up too.
    TurboJpegBuffer buffer(raw);
    if (result != 0) {
        return jpegFailure("cannot encode JPEG: " + turboJpegError(handle_.get()));
    }
    out.assign(raw, raw + size);
    return Status::Ok();
}

Status JpegEncoder::encode(const PixelBufferRef& frame, int quality, Chroma chroma,
                           std::vector<uint8_t>& out) {
    if (!frame || frame->pixelFormat() != PixelFormat::BGRA32) {
        out.clear();
        return jpegFailure("JPEG encoding needs a BGRA picture");
    }
    // Held until the inner encode has finished reading the pixels.
    PixelBuffer::ScopedLock lock(frame);
    return encode(lock.data(), frame->width(), frame->height(), frame->bytesPerRow(), Layout::BGRA,
                  quality, chroma, out);
}

Status JpegEncoder::encodeToFile(const PixelBufferRef& frame, int quality, Chroma chroma,
                                 const std::string& path) {
    std::vector<uint8_t> bytes;
    Status status = encode(frame, quality, chroma, bytes);
    if (!status) {
        return status;
    }
    return AtomicFileWriter::writeFile(path, bytes.data(), bytes.size());
}

}  // namespace platform::media
