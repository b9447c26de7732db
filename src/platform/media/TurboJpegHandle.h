#pragma once
// Owners of TurboJPEG objects: a compressor or decompressor instance and a buffer it
// allocated. The TurboJPEG free calls of this layer appear only here. TurboJPEG reports errors
// through its return codes (it never exits the process), which the users check.
// Internal to platform/media. Thread rule: one thread at a time per handle.

#include <turbojpeg.h>

#include <memory>
#include <string>
#include <type_traits>

namespace platform::media {

struct TurboJpegFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<std::remove_pointer_t<tjhandle>, TurboJpegFree>;

struct TurboJpegBufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using TurboJpegBuffer = std::unique_ptr<unsigned char, TurboJpegBufferFree>;

// The handle's last error as text.
inline std::string turboJpegError(tjhandle handle) {
    const char* text = tjGetErrorStr2(handle);
    return text ? text : "unknown JPEG error";
}

}  // namespace platform::media
