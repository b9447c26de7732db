#include "camera/protocol/CHBTimer.h"

#include <chrono>

CHBTimer::CHBTimer(CThread* receiver, const CProtocolTiming& timing)
    : CThread("HBTimer"), receiver_(receiver), timing_(timing) {}

CHBTimer::~CHBTimer() {
    Terminate();
}

void CHBTimer::Stop() {
    CThread::Stop();
    // Notified under the mutex: a tick that has just seen the flag up is already waiting.
    std::lock_guard<std::mutex> lock(waitMutex_);
    stopped_.notify_all();
}

void CHBTimer::Initialized() {
    silentCount_ = 0;
    PostMsg(kTick);
}

void CHBTimer::DispatchMsg(const CMsg* msg) {
    if (msg->id == kReset) {
        silentCount_ = 0;
        return;
    }
    if (msg->id != kTick || receiver_ == nullptr) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(waitMutex_);
        const bool stopping =
            stopped_.wait_for(lock, std::chrono::milliseconds(timing_.heartbeatTickMs),
                              [this] { return !IsRunning(); });
        if (stopping) {
            return;
        }
    }
    if (silentCount_++ >= timing_.heartbeatSilentTicks - 1) {
        silentCount_ = 0;
        // Idle from here on: only a restart brings the next tick.
        receiver_->PostMsg(1);
        return;
    }
    PostMsg(kTick);
}
