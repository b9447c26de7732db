#pragma once
// Decodes JPEG stills to BGRA PixelBuffers with TurboJPEG, optionally at a reduced size
// (TurboJPEG's scaled decode: 1/2, 1/4, 1/8 ... of the full size, done inside the decoder and
// so much faster than decoding whole and shrinking). Damaged or truncated data is an error,
// never a partly decoded picture.
// Thread rule: one thread at a time per decoder; use one decoder per thread.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/Status.h"
#include "platform/media/TurboJpegHandle.h"

namespace platform::media {

struct JpegInfo {
    int width = 0;
    int height = 0;
};

class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    Status readInfo(const uint8_t* data, size_t size, JpegInfo& info);
    // With minWidth / minHeight above 0: the smallest scaled size that still covers both.
    Status decode(const uint8_t* data, size_t size, PixelBufferRef& out, int minWidth = 0,
                  int minHeight = 0);
    Status decodeFile(const std::string& path, PixelBufferRef& out, int minWidth = 0,
                      int minHeight = 0);
    // Full-size decode into a caller's BGRA buffer (a pooled one, say) of exactly the picture's
    // size; any other size is an error and leaves the buffer as it was.
    Status decodeInto(const uint8_t* data, size_t size, const PixelBufferRef& target);
    // Thumbnails: keep a picture whose scan the decoder only warns about (a short last scan,
    // say) instead of refusing it. Off by default: a damaged still is an error.
    void setAcceptWarnings(bool accept) { acceptWarnings_ = accept; }

    // The size decode() gives for those minimums.
    static void scaledSize(int width, int height, int minWidth, int minHeight, int& outWidth,
                           int& outHeight);

private:
    // Decodes into the whole of a BGRA buffer at its size (a TurboJPEG scaled size).
    Status decompress(const uint8_t* data, size_t size, const PixelBufferRef& buffer);

    TurboJpegHandle handle_;
    std::vector<uint8_t> fileBytes_;  // reused between decodeFile calls
    bool acceptWarnings_ = false;
};

}  // namespace platform::media
