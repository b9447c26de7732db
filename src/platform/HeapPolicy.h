#pragma once
// How the process's heap hands memory back. A movie's frames are several megabytes each, made
// and dropped by decoder, encoder and worker threads; with the allocator's own adaptive
// thresholds such blocks come to live in per-thread arenas, whose free tops stay resident after
// the work that made them has ended (hundreds of megabytes after an export). With fixed
// thresholds every block of a frame's size is mapped on its own and goes back when freed.
namespace platform::HeapPolicy {

// Call once at start-up, before any thread is made.
void applyForFrames();

}  // namespace platform::HeapPolicy
