#pragma once

#include <chrono>

// Instrumented builds (the sanitizer trees) run several times slower, so a wait for work done on
// other threads stretches with them, as ctest's time limits do there. The build defines
// ZSS_WAIT_SCALE for tests and tools.
namespace platform {

#ifdef ZSS_WAIT_SCALE
inline constexpr int kWaitScale = ZSS_WAIT_SCALE;
#else
inline constexpr int kWaitScale = 1;
#endif

template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> scaledWait(std::chrono::duration<Rep, Period> limit) {
    return limit * kWaitScale;
}

}  // namespace platform
