/*
 * Thins out repeated log lines by remembering each distinct text with a count. Both line and
 * format end up in the same table lookup, and endOfRun, also run on destruction, reports what is
 * still unreported and empties the table.
 */
#include "camera/liveview/RepeatedLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/Log.h"

namespace camera {
namespace {

// 10, 100, 1000 ...
bool isPowerOfTen(uint64_t n) {
    // Turns 1 away as well, so the first repeat stays silent and the tenth is the first one
    // reported.
    if (n < 10) {
        return false;
    }
    while (n % 10 == 0) {
        n /= 10;
    }
    return n == 1;
}

void logRepeats(const std::string& text, uint64_t repeats) {
    platform::Log::format("%s (repeated %llu times)", text.c_str(),
                          static_cast<unsigned long long>(repeats));
}

}  // namespace

RepeatedLog::~RepeatedLog() {
    endOfRun();
}

RepeatedLog& RepeatedLog::passThrough() {
    static RepeatedLog log(false);
    return log;
}

void RepeatedLog::line(std::string_view text) {
    if (collapse_) {
        for (Seen& seen : seen_) {
            if (seen.text == text) {
                ++seen.repeats;
                if (isPowerOfTen(seen.repeats)) {
                    logRepeats(seen.text, seen.repeats);
                    seen.reported = seen.repeats;
                }
                return;
            }
        }
        // With 32 texts held, a further new line is logged every time it comes and never counted.
        if (seen_.size() < kMaxDistinctLines) {
            seen_.push_back({std::string(text), 0});
        }
    }
    platform::Log::line(text);
}

void RepeatedLog::format(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    line(text);
}

void RepeatedLog::endOfRun() {
    for (const Seen& seen : seen_) {
        // After 25 repeats, 10 were reported, so 25 is logged; after exactly 10, nothing is.
        if (seen.repeats > seen.reported) {
            logRepeats(seen.text, seen.repeats);
        }
    }
    seen_.clear();
}

}  // namespace camera
