/*
 * Writes diagnostic lines under one mutex, so a line, its newline and its system log entry come
 * out together. Formatted text is built first and then handed to the same path as plain text,
 * which trims line ends and either writes to both outputs or passes the text to a sink installed
 * by a test.
 */
#include "platform/Log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

Log::Sink& testSink() {
    static Log::Sink sink;
    return sink;
}

std::string_view trimLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

void Log::line(std::string_view text) {
    text = trimLineEnd(text);
    // The sink is copied under the lock and called after its release, so a sink that calls back
    // into Log does not deadlock on the mutex.
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        sink = testSink();
        if (!sink) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            syslog(LOG_NOTICE, "%.*s", static_cast<int>(text.size()), text.data());
            return;
        }
    }
    sink(text);
}

void Log::format(const char* fmt, ...) {
    char small[512];
    va_list args;
    va_start(args, fmt);
    // The first vsnprintf uses up args, so a second pass for long text needs its own copy.
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (needed < 0) {
        va_end(copy);
        return;
    }
    // The count leaves out the terminating null: 511 characters fit in the small buffer, 512 take
    // the second pass.
    if (static_cast<size_t>(needed) < sizeof small) {
        va_end(copy);
        line(std::string_view(small, static_cast<size_t>(needed)));
        return;
    }
    std::vector<char> big(static_cast<size_t>(needed) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    line(std::string_view(big.data(), static_cast<size_t>(needed)));
}

void Log::setSinkForTesting(Sink sink) {
    std::lock_guard<std::mutex> lock(logMutex());
    testSink() = std::move(sink);
}

}  // namespace platform
