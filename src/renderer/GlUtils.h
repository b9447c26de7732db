#pragma once
// The renderer's GL diagnostics: after a GL step worth checking, every pending GL error is logged
// as "<tag> : glError [<step>(err=<n>)]". Drawing goes on; the errors are also counted per
// thread so that a render that must succeed (a read-back) can tell its caller it did not.
// Thread rule: call with a GL context current; the count belongs to the calling thread.

#include <cstdint>

namespace renderer {

class GlUtils {
public:
    // Logs and counts every pending error; answers how many there were.
    static int checkGlError(const char* tag, const char* step);
    // A failure that is not a GL error (an incomplete framebuffer) counted the same way.
    static void noteFailure();
    static uint64_t failureCount();
};

}  // namespace renderer
