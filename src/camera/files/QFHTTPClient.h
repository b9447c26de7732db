#pragma once
// One HTTP GET to the camera over libcurl, run on the calling thread: an idle time-out (no byte
// for that long fails the request), an optional cap on the body, a cancel check polled while it
// waits, redirects followed only within the same scheme, host and port, no proxy, and the URL's
// credentials added only to what is sent (never to what is logged).
// Thread rule: perform() may run on several threads at once; each call owns its curl handles.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "camera/files/QFURL.h"

class QFHTTPClient {
public:
    enum class Outcome { Completed, Failed, Cancelled };

    struct Options {
        std::chrono::milliseconds idleTimeout{60000};
        // 0 for no cap; a longer body fails the request.
        uint64_t maxBodyBytes = 0;
    };

    struct Handlers {
        // Once the final response's head has arrived: its status and Content-Length (-1 if none);
        // answer false to fail the request.
        std::function<bool(long status, int64_t expectedLength)> response;
        // Each body chunk; answer false to fail the request (a write error, say).
        std::function<bool(const uint8_t* data, size_t size)> data;
        // Polled while the request runs; true cancels it.
        std::function<bool()> cancelled;
    };

    struct Result {
        Outcome outcome = Outcome::Failed;
        long status = 0;
        int64_t expectedLength = -1;
        uint64_t receivedBytes = 0;
        std::string error;  // empty on success; never holds credentials

        bool ok() const { return outcome == Outcome::Completed && status >= 200 && status < 400; }
    };

    static Result perform(const QFURL& url, const Options& options, const Handlers& handlers);

    // The whole body of a successful (status below 400) answer, or nothing; the reason goes into
    // *error when given.
    static std::optional<std::vector<uint8_t>> fetch(const QFURL& url, const Options& options,
                                                     std::string* error = nullptr);
};
