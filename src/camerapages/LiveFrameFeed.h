#pragma once
// Carries the camera's live-view frames from the link's live-view thread to the camera page.
// The link's call only checks that the bytes are one complete JPEG image, copies them into a
// reused buffer and returns; one worker decodes the newest frame into a pooled BGRA buffer
// (refusing headers larger than any live format, or of a shape no format has, before anything
// is allocated), and the main queue hands the newest decoded frame to the sink. Older frames
// waiting at either step are dropped, so a busy main thread costs frames, never memory, and the
// link thread never waits for it.
// Thread rule: offer() from any one thread at a time (the link's live-view thread); stats() from
// any thread; the sink runs on the main thread while its context object lives. Destroy on the
// main thread: the destructor stops and joins the worker, and a delivery still queued then finds
// the feed gone and does nothing.

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/JpegDecoder.h"

namespace camerapages {

class LiveFrameFeed {
public:
    using Sink = std::function<void(const platform::PixelBufferRef& frame)>;

    struct Stats {
        uint64_t offered = 0;
        uint64_t refusedBytes = 0;   // not a complete JPEG of 4 to 10,000,000 bytes
        uint64_t refusedHeader = 0;  // unreadable header, too large, or no live shape
        uint64_t decodeErrors = 0;
        uint64_t replaced = 0;  // dropped for a newer frame, before or after decoding
        uint64_t decoded = 0;
        uint64_t delivered = 0;
        uint64_t bufferAllocations = 0;  // decoded-frame buffers the pools ever made
    };

    // The sink runs only while `context` lives.
    LiveFrameFeed(QObject* context, Sink sink);
    ~LiveFrameFeed();
    LiveFrameFeed(const LiveFrameFeed&) = delete;
    LiveFrameFeed& operator=(const LiveFrameFeed&) = delete;

    // The link's frame callback: the bytes are the caller's and valid only during the call.
    void offer(const uint8_t* bytes, uint64_t size);

    Stats stats() const;

private:
    struct Shared;
    void run();
    void decodeAndPost();

    std::shared_ptr<Shared> shared_;

    // ---- offer side, guarded by offerMutex_ ----
    std::mutex offerMutex_;
    std::vector<uint8_t> offered_;  // the copy being made; keeps its capacity

    // ---- worker thread only ----
    platform::media::JpegDecoder decoder_;
    std::vector<uint8_t> working_;
    std::unique_ptr<platform::PixelBufferPool> pool_;
    uint64_t retiredAllocations_ = 0;  // allocations of pools replaced by a new size

    std::thread worker_;  // last: started once everything above exists
};

}  // namespace camerapages
