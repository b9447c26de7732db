#include "renderer/GlUtils.h"

#include <GL/gl.h>

#include "platform/Log.h"

namespace renderer {

namespace {
thread_local uint64_t tFailures = 0;
// A context that is lost keeps answering errors; a bound keeps the loop finite.
constexpr int kMaxErrorsPerCheck = 64;
}  // namespace

int GlUtils::checkGlError(const char* tag, const char* step) {
    int count = 0;
    for (GLenum error = glGetError(); error != GL_NO_ERROR && count < kMaxErrorsPerCheck;
         error = glGetError()) {
        platform::Log::format("%s : glError [%s(err=%d)]", tag, step, static_cast<int>(error));
        ++count;
    }
    tFailures += static_cast<uint64_t>(count);
    return count;
}

void GlUtils::noteFailure() {
    ++tFailures;
}

uint64_t GlUtils::failureCount() {
    return tFailures;
}

}  // namespace renderer
