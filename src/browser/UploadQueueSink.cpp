/*
 * Hands controller results to the queue, directly on the main thread and through the main queue
 * otherwise.
 */
#include "browser/UploadQueueSink.h"

#include "browser/UploadQueue.h"
#include "platform/MainQueue.h"

UploadQueueSink::UploadQueueSink(UploadQueue* queue, uint64_t generation)
    : queue_(queue), generation_(generation) {}

void UploadQueueSink::relay(Kind kind, const SNSResult& result) {
    if (!platform::MainQueue::isMainThread()) {
        // Captures copies and not this, so the sink may be destroyed before the block runs; a
        // destroyed queue is skipped.
        platform::MainQueue::async([queue = queue_, generation = generation_, kind, result] {
            if (queue) {
                queue->result(generation, kind, result);
            }
        });
        return;
    }
    if (queue_) {
        queue_->result(generation_, kind, result);
    }
}
