#pragma once
// Owners of TurboJPEG objects: a compressor or decompressor instance and a buffer it
// allocated. The TurboJPEG free calls of this layer appear only in TurboJpegHandle.cpp.
// TurboJPEG reports errors through its return codes (it never exits the process), which the
// users check. Kept free of <turbojpeg.h> so that the public JPEG headers do not pull it in.
// Internal to platform/media. Thread rule: one thread at a time per handle.

#include <memory>
#include <string>

namespace platform::media {

struct TurboJpegFree {
    void operator()(void* handle) const;
};
// A tjhandle.
using TurboJpegHandle = std::unique_ptr<void, TurboJpegFree>;

struct TurboJpegBufferFree {
    void operator()(unsigned char* buffer) const;
};
using TurboJpegBuffer = std::unique_ptr<unsigned char, TurboJpegBufferFree>;

// The handle's last error as text.
std::string turboJpegError(void* handle);

}  // namespace platform::media
