#pragma once
// Diagnostic lines: each goes to standard output and to the system log. There are no levels.
// Thread-safe: lines from several threads never interleave.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Log {
public:
    // Writes one line; a trailing "\r\n" or "\n" in the text is not doubled.
    static void line(std::string_view text);
    // printf-style formatting of one line.
    static void format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // Tests capture lines here; an empty function restores the normal outputs.
    using Sink = std::function<void(std::string_view)>;
    static void setSinkForTesting(Sink sink);
};

}  // namespace platform
