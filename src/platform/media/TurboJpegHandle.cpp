/*
 * Frees TurboJPEG handles and buffers for their owning pointers and gives an error text even when
 * the library has none.
 */
#include "platform/media/TurboJpegHandle.h"

#include <turbojpeg.h>

namespace platform::media {

void TurboJpegFree::operator()(void* handle) const { tjDestroy(handle); }

void TurboJpegBufferFree::operator()(unsigned char* buffer) const { tjFree(buffer); }

std::string turboJpegError(void* handle) {
    const char* text = tjGetErrorStr2(handle);
    return text ? text : "unknown JPEG error";
}

}  // namespace platform::media
