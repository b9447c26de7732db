#pragma once
// The export ring of a view: twelve slots, each holding one 32-bit BGRA frame of up to
// 5760 x 2880 pixels, into which export frames are rendered and whose bytes the player wraps
// without copying. A slot stays valid until eleven further ring renders have happened. The
// storage is reserved when the view is made but not touched (anonymous mapping), so pages cost
// memory only once an export writes them, and it is handed back to the system after each export;
// the slot addresses never change. A guard page follows the last slot.
// Thread rule: nextSlot() is thread-safe (one slot counter for every ring of the process); the
// rest belongs to the view's lock.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace viewer {

class ExportRing {
public:
    static constexpr int kSlots = 12;
    static constexpr size_t kSlotBytes = 66355200;  // 5760 x 2880 x 4

    ExportRing();
    ~ExportRing();
    ExportRing(const ExportRing&) = delete;
    ExportRing& operator=(const ExportRing&) = delete;

    // True when a frame of that size fits a slot.
    static bool fits(int width, int height);
    // The slot named by the shared counter, which advances by one (11 goes back to 0); null when
    // the storage could not be reserved.
    uint8_t* nextSlot();
    uint8_t* slot(int index) const;
    // Gives the written pages back to the system; the slots read as zero afterwards.
    void release();

private:
    static std::atomic<uint64_t> counter_;
    uint8_t* base_ = nullptr;
    size_t mappedBytes_ = 0;
};

}  // namespace viewer
