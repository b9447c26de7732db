#pragma once
// Heartbeat timer of one connection: ticks while the camera is silent and reports the heartbeat
// as lost to its receiver after the configured number of silent ticks, then falls idle until it
// is restarted. Any packet header resets the count. The wait between ticks ends at once when
// the timer is stopped, so stopping and restarting never wait out a tick.
// Thread rule: a CThread; owned and started by its CPacketRX.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "camera/protocol/CProtocolTiming.h"
#include "camera/protocol/CThread.h"

class CHBTimer : public CThread {
public:
    enum Message : int64_t { kTick = 0, kReset = 1 };

    CHBTimer(CThread* receiver, const CProtocolTiming& timing);
    ~CHBTimer() override;

    // Also wakes a tick that is waiting.
    void Stop() override;

protected:
    void Initialized() override;
    void DispatchMsg(const CMsg* msg) override;

private:
    CThread* const receiver_;
    const CProtocolTiming timing_;
    std::mutex waitMutex_;  // pairs with stopped_; the run flag is the predicate
    std::condition_variable stopped_;
    // timer thread only
    int silentCount_ = 0;
};
