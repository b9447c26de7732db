#pragma once
// Encodes BGRA (or packed RGB) pictures to JPEG with TurboJPEG. Quality 100 with full chroma
// is the "highest quality" the still export asks for. Files are written atomically.
// Thread rule: one thread at a time per encoder.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/Status.h"
#include "platform/media/TurboJpegHandle.h"

namespace platform::media {

class JpegEncoder {
public:
    enum class Layout { BGRA, RGB };
    enum class Chroma { Full, Half, Quarter };  // 4:4:4, 4:2:2, 4:2:0

    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // quality 1 to 100.
    Status encode(const uint8_t* pixels, int width, int height, size_t bytesPerRow, Layout layout,
                  int quality, Chroma chroma, std::vector<uint8_t>& out);
    Status encode(const PixelBufferRef& frame, int quality, Chroma chroma,
                  std::vector<uint8_t>& out);
    Status encodeToFile(const PixelBufferRef& frame, int quality, Chroma chroma,
                        const std::string& path);

private:
    TurboJpegHandle handle_;
};

}  // namespace platform::media
