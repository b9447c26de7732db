#pragma once
// Watches one request at a time: after the warning time it posts 22 (command, number) to the
// session, after the time-out 21 (command, number). Each Start replaces the previous watch.
// Thread rule: Start, Abort and destruction from the session thread; its own thread only waits
// and posts.

#include <cstdint>

#include "camera/protocol/CProtocolTiming.h"
#include "camera/protocol/CThread.h"
#include "camera/protocol/MWEvent.h"
#include "camera/protocol/MWThread.h"

class CAckTimeout {
public:
    enum Message : int64_t { kTimeout = 21, kWarning = 22 };

    CAckTimeout(CThread* session, const CProtocolTiming& timing);
    ~CAckTimeout();
    CAckTimeout(const CAckTimeout&) = delete;
    CAckTimeout& operator=(const CAckTimeout&) = delete;

    void Start(uint32_t command, uint64_t number);
    // Watch numbers are shared by the session and its negotiators, so that a stale message of
    // one can never match a watch of the other.
    uint64_t NextNumber() { return ++numbers_; }
    void Abort();

private:
    static int Entry(void* self);
    void timeout();

    CThread* const session_;
    const CProtocolTiming timing_;
    MWThread thread_;
    MWEvent stop_;
    // written before the thread starts, read by it
    uint32_t command_ = 0;
    uint64_t number_ = 0;
    uint64_t numbers_ = 0;  // session thread only
};
