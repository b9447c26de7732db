#pragma once
// Decodes JPEG bytes into a BGRA pixel buffer with libjpeg-turbo. Given the size the picture will
// be shown at, it decodes at the smallest of the library's scale factors (down to 1/8) that still
// covers that size, so a large photo never has to be decoded whole for a thumbnail. Orientation
// tags are not applied. Corrupt data gives no image and a reason, never a crash.
// Thread rule: stateless; calls may run on any thread at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"

class QFJpegDecoder {
public:
    // Reads the picture size from the header; false when the bytes are no JPEG.
    static bool readSize(const uint8_t* data, size_t size, int* width, int* height);
    // minWidth/minHeight 0: full size.
    static platform::PixelBufferRef decode(const uint8_t* data, size_t size, int minWidth = 0,
                                           int minHeight = 0, std::string* error = nullptr);
    // Reads a whole file; files larger than 256 MiB are refused.
    static bool readFile(const std::string& path, std::vector<uint8_t>* bytes,
                         std::string* error = nullptr);
};
