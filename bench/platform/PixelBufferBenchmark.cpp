// Per-frame cost of getting a frame buffer: a fresh allocation against a warm pool.

#include <benchmark/benchmark.h>

#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"

namespace {

// A decoder writes every page of the frame; fresh memory pays a page fault per page.
void touchPages(const platform::PixelBufferRef& buffer) {
    platform::PixelBuffer::ScopedLock lock(buffer);
    for (size_t offset = 0; offset < buffer->dataSize(); offset += 4096) {
        lock.data()[offset] = 1;
    }
    benchmark::ClobberMemory();
}

void BM_PixelBufferCreate(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto buffer = platform::PixelBuffer::create(width, width / 2);
        touchPages(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PixelBufferCreate)->Arg(1920)->Arg(3840);

void BM_PixelBufferPoolAcquire(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    platform::PixelBufferPool pool(width, width / 2, 4);
    for (auto _ : state) {
        auto buffer = pool.acquire();
        touchPages(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PixelBufferPoolAcquire)->Arg(1920)->Arg(3840);

// A frame notification with one observer, as the player posts sixty times a second per slot.
void BM_NotificationPost(benchmark::State& state) {
    platform::NotificationCenter center;
    int64_t received = 0;
    auto token = center.addObserver("MyAVPlayerDisplay", nullptr,
                                    [&](const platform::Notification& n) {
                                        received += n.userInfo.get("NO").toInt();
                                    });
    const platform::Dictionary info{{"NO", 1}, {"TIME", 0.5}};
    for (auto _ : state) {
        center.post("MyAVPlayerDisplay", nullptr, info);
    }
    benchmark::DoNotOptimize(received);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NotificationPost);

}  // namespace
