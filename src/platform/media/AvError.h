#pragma once
// Turns an FFmpeg error code into text, and builds the Status and log line for a failed call.
// Every FFmpeg result in this layer is tested as "< 0" and reported through here.
// Thread rule: thread-safe (no shared buffer).

#include <string>
#include <string_view>

#include "platform/Status.h"

namespace platform::media {

class AvError {
public:
    // "Invalid data found when processing input" and the like, over av_strerror.
    static std::string text(int errorCode);
    // Logs "<what>: <text>" once and answers it as an error Status.
    static Status status(std::string_view what, int errorCode);
    // Logs "<what>" once and answers it as an error Status, for failures without a code.
    static Status fail(std::string_view what);
};

}  // namespace platform::media
