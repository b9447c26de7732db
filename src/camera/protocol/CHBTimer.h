#pragma once
// Heartbeat timer of one connection: ticks while the camera is silent and reports the heartbeat
// as lost to its receiver after the configured number of silent ticks, then falls idle until it
// is restarted. Any packet header resets the count.
// Thread rule: a CThread; owned and started by its CPacketRX.

#include <cstdint>

#include "camera/protocol/CProtocolTiming.h"
#include "camera/protocol/CThread.h"

class CHBTimer : public CThread {
public:
    enum Message : int64_t { kTick = 0, kReset = 1 };

    CHBTimer(CThread* receiver, const CProtocolTiming& timing);
    ~CHBTimer() override;

protected:
    void Initialized() override;
    void DispatchMsg(const CMsg* msg) override;

private:
    CThread* const receiver_;
    const CProtocolTiming timing_;
    // timer thread only
    int silentCount_ = 0;
};
