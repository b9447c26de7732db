/*
 * Formats FFmpeg error codes and builds error statuses, writing each message to the log before
 * returning it.
 */
#include "platform/media/AvError.h"

#include <string>

extern "C" {
#include <libavutil/error.h>
}

#include "platform/Log.h"

namespace platform::media {

std::string AvError::text(int errorCode) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    // A negative result means FFmpeg has no description for the code, so the number itself is
    // reported.
    if (av_strerror(errorCode, buffer, sizeof buffer) < 0) {
        return "error " + std::to_string(errorCode);
    }
    return buffer;
}

Status AvError::status(std::string_view what, int errorCode) {
    std::string message(what);
    message += ": ";
    message += text(errorCode);
    Log::line(message);
    return Status::Error(std::move(message));
}

Status AvError::fail(std::string_view what) {
    Log::line(what);
    return Status::Error(std::string(what));
}

}  // namespace platform::media
