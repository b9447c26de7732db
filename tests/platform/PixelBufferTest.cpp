/*
 * Exercises pixel buffers and the pool that recycles them, through the public interface. A
 * buffer's memory can be reached only while a ScopedLock is alive, so the tests take the lock in
 * an inner scope and look at the buffer before and after it. Pool tests rely on references:
 * dropping the last PixelBufferRef hands the buffer back, and the pool's idle and allocated counts
 * show whether it was kept, reused or newly made.
 */
#include "platform/PixelBuffer.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(PixelBuffer, RowsArePaddedAndAddressValidOnlyWhileLocked) {
    auto buffer = PixelBuffer::create(33, 5);
    ASSERT_NE(buffer, nullptr);
    // A row needs 33 * 4 = 132 bytes, so the next multiple of 64 that holds it is 192; the two
    // checks together pin both the rounding and the direction.
    EXPECT_EQ(buffer->bytesPerRow() % 64, 0u);
    EXPECT_GE(buffer->bytesPerRow(), 33u * 4);
    EXPECT_EQ(buffer->pixelFormat(), PixelFormat::BGRA32);
    EXPECT_EQ(buffer->baseAddress(), nullptr);
    {
        PixelBuffer::ScopedLock lock(buffer);
        ASSERT_NE(lock.data(), nullptr);
        EXPECT_EQ(buffer->baseAddress(), lock.data());
        lock.row(4)[33 * 4 - 1] = 0xAB;  // last byte of the last row is ours
        EXPECT_EQ(reinterpret_cast<uintptr_t>(lock.data()) % 64, 0u);
    }
    EXPECT_EQ(buffer->lockCount(), 0);
}

// Odd sizes round the chroma planes up; every plane's rows are padded, the planes follow one
// another inside the one allocation without overlapping, and a pool hands planar buffers back.
TEST(PixelBuffer, PlanarBuffersKeepThreePlanesInOneAllocation) {
    // Chroma sizes are half the luma sizes rounded up: 33x5 gives (33 + 1) / 2 = 17 by (5 + 1) / 2
    // = 3, and 1x1 still keeps one chroma sample.
    const struct {
        int width;
        int height;
        int chromaWidth;
        int chromaHeight;
    } kCases[] = {{64, 32, 32, 16}, {33, 5, 17, 3}, {1, 1, 1, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        PixelBufferPool pool(c.width, c.height, 2, PixelFormat::YUV420P);
        auto buffer = pool.acquire();
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(buffer->isPlanar());
        ASSERT_EQ(buffer->planeCount(), 3);
        EXPECT_EQ(buffer->planeBaseAddress(0), nullptr) << "unlocked";
        PixelBuffer::ScopedLock lock(buffer);
        // Running end of the previous plane. It starts at the locked base, so plane 0 must begin
        // the allocation, and it then moves on by padded row bytes times rows.
        const uint8_t* end = lock.data();
        for (int plane = 0; plane < 3; ++plane) {
            SCOPED_TRACE("plane " + std::to_string(plane));
            const int w = plane == 0 ? c.width : c.chromaWidth;
            const int h = plane == 0 ? c.height : c.chromaHeight;
            EXPECT_EQ(buffer->widthOfPlane(plane), w);
            EXPECT_EQ(buffer->heightOfPlane(plane), h);
            EXPECT_EQ(buffer->bytesPerRowOfPlane(plane) % 64, 0u);
            EXPECT_GE(buffer->bytesPerRowOfPlane(plane), static_cast<size_t>(w));
            uint8_t* base = buffer->planeBaseAddress(plane);
            EXPECT_EQ(base, end) << "planes follow one another";
            end = base + buffer->bytesPerRowOfPlane(plane) * static_cast<size_t>(h);
        }
        // With all three planes walked, the end must match dataSize(), so no bytes are left over
        // after the last plane.
        EXPECT_EQ(end, lock.data() + buffer->dataSize());
        // Plane indexes outside 0 to 2 answer null or 0.
        EXPECT_EQ(buffer->planeBaseAddress(3), nullptr);
        EXPECT_EQ(buffer->widthOfPlane(-1), 0);
    }
    PixelBufferPool pool(16, 16, 2, PixelFormat::YUV420P);
    // The temporary reference dies at the end of this statement, which returns the buffer to the
    // pool. The raw pointer is only compared afterwards, never dereferenced.
    PixelBuffer* first = pool.acquire().get();
    EXPECT_EQ(pool.acquire().get(), first);
    EXPECT_EQ(pool.allocatedCount(), 1u);
}

TEST(PixelBuffer, RefusesInvalidSizes) {
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 5}, {1 << 20, 4}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        EXPECT_EQ(PixelBuffer::create(w, h), nullptr);
    }
}

TEST(PixelBufferPool, ReusesReleasedBuffersInsteadOfAllocating) {
    PixelBufferPool pool(64, 32, 4);
    std::set<PixelBuffer*> seen;
    for (int frame = 0; frame < 100; ++frame) {
        auto a = pool.acquire();
        // Taken while a is still held, so the pool can't hand out the same buffer twice; 200
        // acquisitions in all must still come from two allocations.
        auto b = pool.acquire();
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        seen.insert(a.get());
        seen.insert(b.get());
    }
    EXPECT_EQ(pool.allocatedCount(), 2u);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(pool.idleCount(), 2u);
}

TEST(PixelBufferPool, KeepsAtMostMaxIdleAndBuffersMayOutliveThePool) {
    // Declared outside the pool's scope so that it is destroyed after the pool.
    PixelBufferRef survivor;
    {
        PixelBufferPool pool(16, 16, 2);
        std::vector<PixelBufferRef> held;
        for (int i = 0; i < 5; ++i) {
            held.push_back(pool.acquire());
        }
        // Five buffers come back at once, but the pool was built with a limit of 2, so three are
        // not kept.
        held.clear();
        EXPECT_EQ(pool.idleCount(), 2u);
        survivor = pool.acquire();
    }
    PixelBuffer::ScopedLock lock(survivor);
    lock.data()[0] = 1;  // still valid after the pool is gone
    SUCCEED();
}

TEST(PixelBufferPool, ConcurrentAcquireAndReleaseStaysBounded) {
    PixelBufferPool pool(32, 32, 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                auto buffer = pool.acquire();
                // Declared after buffer, so it unlocks before the buffer's reference is dropped
                // and another thread may acquire it.
                PixelBuffer::ScopedLock lock(buffer);
                lock.data()[0] = static_cast<uint8_t>(i);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Four threads hold one buffer each at most, so the limit of 8 is never a tight fit; the count
    // is read only after every thread has joined.
    EXPECT_LE(pool.allocatedCount(), 8u);
}

}  // namespace
}  // namespace platform
