/*
 * Live JPEG frames pass through two one-slot mailboxes in the shared state: `pending` between the
 * offering thread and the worker, and `latest` between the worker and the main queue. A newer
 * frame overwrites whatever waits in either slot, and the statistics count the loss. Copying,
 * decoding and the sink call run outside the shared mutex, which covers short swaps and counter
 * updates. The state sits behind a shared pointer so that a queued main-thread task can hold a
 * weak reference and outlast the feed.
 */
#include "camerapages/LiveFrameFeed.h"

#include "camera/interface/WiFiInterface.h"
#include "camerapages/WiFiFrameGate.h"
#include "platform/MainQueue.h"

namespace camerapages {

namespace {
// Decoded frames of one size kept for reuse: one being shown, one decoded meanwhile, one spare.
constexpr size_t kPoolIdle = 3;
}  // namespace

struct LiveFrameFeed::Shared {
    std::mutex mutex;  // guards everything below but the two main-thread fields
    std::condition_variable wake;
    bool stop = false;
    bool hasPending = false;
    std::vector<uint8_t> pending;     // the newest undecoded frame
    platform::PixelBufferRef latest;  // the newest decoded frame not yet delivered
    bool deliveryQueued = false;
    Stats stats;

    // ---- main thread only ----
    QPointer<QObject> context;
    Sink sink;
};

LiveFrameFeed::LiveFrameFeed(QObject* context, Sink sink) : shared_(std::make_shared<Shared>()) {
    shared_->context = context;
    shared_->sink = std::move(sink);
    // The thread starts after the context and sink are stored, because the worker may post a
    // delivery that reads them as soon as a frame arrives.
    worker_ = std::thread([this] { run(); });
}

LiveFrameFeed::~LiveFrameFeed() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Set under the mutex so that the worker cannot test the wait condition, miss the change
        // and then sleep through the notification. A frame still pending is dropped, since run()
        // tests `stop` first.
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    worker_.join();
}

void LiveFrameFeed::offer(const uint8_t* bytes, uint64_t size) {
    std::lock_guard<std::mutex> offerLock(offerMutex_);
    if (!WiFiInterface::isCompleteJpeg(bytes, static_cast<size_t>(size))) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        ++shared_->stats.offered;
        ++shared_->stats.refusedBytes;
        return;
    }
    // The copy is made under `offerMutex_` alone, so the worker can take the previous frame
    // meanwhile.
    offered_.assign(bytes, bytes + size);
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        ++shared_->stats.offered;
        if (shared_->hasPending) {
            ++shared_->stats.replaced;
        }
        // The replaced frame's buffer becomes the next copy's.
        shared_->pending.swap(offered_);
        shared_->hasPending = true;
    }
    shared_->wake.notify_one();
}

LiveFrameFeed::Stats LiveFrameFeed::stats() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->stats;
}

void LiveFrameFeed::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(shared_->mutex);
            shared_->wake.wait(lock, [&] { return shared_->stop || shared_->hasPending; });
            if (shared_->stop) {
                return;
            }
            // The swap hands the worker's old buffer back to `pending`, from where the next offer
            // takes it; three byte buffers circulate and keep their capacity.
            working_.swap(shared_->pending);
            shared_->hasPending = false;
        }
        decodeAndPost();
    }
}

void LiveFrameFeed::decodeAndPost() {
    platform::media::JpegInfo info;
    const bool readable = decoder_.readInfo(working_.data(), working_.size(), info).ok();
    if (!readable || !WiFiFrameGate::isLiveShape(info.width, info.height)) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        ++shared_->stats.refusedHeader;
        return;
    }
    // A pool serves one frame size. When the size changes, the old pool's count is saved first, so
    // `bufferAllocations` keeps growing: 3 buffers from the old pool and 2 from the new one give
    // 5.
    if (!pool_ || pool_->width() != info.width || pool_->height() != info.height) {
        if (pool_) {
            retiredAllocations_ += pool_->allocatedCount();
        }
        pool_ = std::make_unique<platform::PixelBufferPool>(info.width, info.height, kPoolIdle);
    }
    platform::PixelBufferRef frame = pool_->acquire();
    const bool decoded = frame && decoder_.decodeInto(working_.data(), working_.size(), frame).ok();
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stats.bufferAllocations = retiredAllocations_ + pool_->allocatedCount();
        if (!decoded) {
            ++shared_->stats.decodeErrors;
            return;
        }
        ++shared_->stats.decoded;
        if (shared_->latest) {
            ++shared_->stats.replaced;
        }
        shared_->latest = std::move(frame);
        // At most one delivery task is outstanding. If three frames are decoded while the main
        // thread is busy, the first posts the task, the next two replace `latest`, and the task
        // delivers the third.
        post = !shared_->deliveryQueued;
        shared_->deliveryQueued = true;
    }
    if (!post) {
        return;
    }
    platform::MainQueue::async([weak = std::weak_ptr<Shared>(shared_)] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) {
            return;
        }
        platform::PixelBufferRef frame;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            frame = std::move(shared->latest);
            // Cleared in the same locked step that empties `latest`, so a frame decoded afterwards
            // posts its own task and none is left waiting.
            shared->deliveryQueued = false;
            if (frame) {
                ++shared->stats.delivered;
            }
        }
        if (frame && shared->context && shared->sink) {
            shared->sink(frame);
        }
    });
}

}  // namespace camerapages
