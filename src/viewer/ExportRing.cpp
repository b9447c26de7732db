/*
 * Reserves all slots and the guard page in one mapping and hands out addresses inside it by a
 * counter that all rings share. Two rings in use at once therefore draw from the same sequence,
 * and each skips the slots whose numbers went to the other.
 */
#include "viewer/ExportRing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Log.h"

namespace viewer {

std::atomic<uint64_t> ExportRing::counter_{0};

ExportRing::ExportRing() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t storage = kSlotBytes * kSlots;
    mappedBytes_ = storage + page;
    void* p =
        mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // base_ stays null here, and each method that touches the storage tests for that.
    if (p == MAP_FAILED) {
        platform::Log::format("ExportRing : cannot reserve the ring (%s)", std::strerror(errno));
        mappedBytes_ = 0;
        return;
    }
    base_ = static_cast<uint8_t*>(p);
    // A write past the last slot faults instead of reaching other memory.
    (void)mprotect(base_ + storage, page, PROT_NONE);
}

ExportRing::~ExportRing() {
    if (base_ != nullptr) {
        munmap(base_, mappedBytes_);
    }
}

// Widening before the product matters: 65536 x 65536 in 32 bits would wrap to 0 and pass.
bool ExportRing::fits(int width, int height) {
    return width > 0 && height > 0 &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u <= kSlotBytes;
}

uint8_t* ExportRing::nextSlot() {
    if (base_ == nullptr) {
        return nullptr;
    }
    return slot(static_cast<int>(counter_.fetch_add(1) % kSlots));
}

uint8_t* ExportRing::slot(int index) const {
    if (base_ == nullptr || index < 0 || index >= kSlots) {
        return nullptr;
    }
    return base_ + kSlotBytes * static_cast<size_t>(index);
}

void ExportRing::release() {
    if (base_ != nullptr) {
        (void)madvise(base_, kSlotBytes * kSlots, MADV_DONTNEED);
    }
}

}  // namespace viewer
