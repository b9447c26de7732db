#pragma once
// The facade's timed command sequences: commands queued by the application run one at a time,
// each through the facade's own public operation, with each command's pause before the next.
// A command's operation asks for the next one when its request has gone out.
// Thread rule: add and clear may be called from any thread (the list is under seqMutex_);
// runNext only on the facade's queue.

#include <cstdint>
#include <deque>
#include <mutex>

#include "camera/interface/WifiSeqCmd.h"

class WiFiLinkContext;

class WiFiSequenceRunner {
public:
    explicit WiFiSequenceRunner(WiFiLinkContext& context) : context_(context) {}
    WiFiSequenceRunner(const WiFiSequenceRunner&) = delete;
    WiFiSequenceRunner& operator=(const WiFiSequenceRunner&) = delete;

    void add(int64_t commandID, int64_t param1, int64_t param2, double suffixWait);
    // Runs the first command on the queue.
    void start();
    void clear();
    // On the queue: waits the last command's pause, then posts the next command, if any.
    void runNext();

private:
    WiFiLinkContext& context_;

    std::mutex seqMutex_;  // guards sequenceCmd_
    std::deque<WifiSeqCmd> sequenceCmd_;

    // ---- queue only ----
    double pendingWait_ = 0;  // seconds
};
