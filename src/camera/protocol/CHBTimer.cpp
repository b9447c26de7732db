#include "camera/protocol/CHBTimer.h"

#include <chrono>
#include <thread>

CHBTimer::CHBTimer(CThread* receiver, const CProtocolTiming& timing)
    : CThread("HBTimer"), receiver_(receiver), timing_(timing) {}

CHBTimer::~CHBTimer() {
    Terminate();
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
    std::this_thread::sleep_for(std::chrono::milliseconds(timing_.heartbeatTickMs));
    if (!IsRunning()) {
        return;
    }
    if (silentCount_++ >= timing_.heartbeatSilentTicks - 1) {
        silentCount_ = 0;
        // Idle from here on: only a restart brings the next tick.
        receiver_->PostMsg(1);
        return;
    }
    PostMsg(kTick);
}
