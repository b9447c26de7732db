#pragma once
// The upload controller's delegate for one upload queue: it carries the queue's generation with
// every result, so that a result of an older queue is told apart, and brings results that come
// from another thread to the main queue.
// Thread rule: callbacks from any thread; the queue is touched only on the main thread.

#include <QPointer>

#include <cstdint>

#include "output/sns/SNSDelegate.h"

class UploadQueue;

class UploadQueueSink : public SNSDelegate {
public:
    enum class Kind { LogIn, Post, LogOut, SendData, Fail };

    UploadQueueSink(UploadQueue* queue, uint64_t generation);

    void mySNSResultLogIn(SNSController&, const SNSResult& r) override { relay(Kind::LogIn, r); }
    void mySNSResultPostImage(SNSController&, const SNSResult& r) override { relay(Kind::Post, r); }
    void mySNSResultPostMovie(SNSController&, const SNSResult& r) override { relay(Kind::Post, r); }
    void mySNSResultLogOut(SNSController&, const SNSResult& r) override { relay(Kind::LogOut, r); }
    void mySNSDidSendData(SNSController&, const SNSResult& r) override { relay(Kind::SendData, r); }
    void mySNSDidFailWithError(SNSController&, const SNSResult& r) override {
        relay(Kind::Fail, r);
    }

private:
    void relay(Kind kind, const SNSResult& result);

    const QPointer<UploadQueue> queue_;
    const uint64_t generation_;
};
