#include "platform/HeapPolicy.h"

#include <malloc.h>

namespace platform::HeapPolicy {

namespace {

// Blocks from this size on are mapped on their own (setting it also stops the allocator from
// raising it after each freed block).
constexpr int kMapFrom = 1 << 20;
// A free top larger than this goes back to the system.
constexpr int kTrimAbove = 4 << 20;

}  // namespace

void applyForFrames() {
    ::mallopt(M_MMAP_THRESHOLD, kMapFrom);
    ::mallopt(M_TRIM_THRESHOLD, kTrimAbove);
}

}  // namespace platform::HeapPolicy
