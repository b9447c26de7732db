#pragma once
// The log lines of one live-view client. A camera that fails the same way on every reconnect
// would repeat the same few lines for as long as it is watched: the first of each distinct line
// goes out at once, its repeats are only counted, and the count is logged as one line at every
// power of ten and when the run of failures ends (a part arrives, or the client goes).
// Thread rule: one thread at a time (the client's receiver); passThrough() is stateless and may
// be used from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace camera {

class RepeatedLog {
public:
    static constexpr size_t kMaxDistinctLines = 32;

    RepeatedLog() = default;
    ~RepeatedLog();
    RepeatedLog(const RepeatedLog&) = delete;
    RepeatedLog& operator=(const RepeatedLog&) = delete;

    // Logs every line as it comes, counting nothing.
    static RepeatedLog& passThrough();

    void line(std::string_view text);
    void format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The failures are over: every counted repeat is reported and forgotten.
    void endOfRun();

private:
    explicit RepeatedLog(bool collapse) : collapse_(collapse) {}

    struct Seen {
        std::string text;
        uint64_t repeats = 0;   // after the first
        uint64_t reported = 0;  // repeats already in the log
    };
    const bool collapse_ = true;
    std::vector<Seen> seen_;
};

}  // namespace camera
