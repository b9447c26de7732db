#pragma once
// One queued command of the facade's sequence runner: which operation, its two arguments and
// the pause after its request before the next command goes out.
// Thread rule: not changed once queued (the runner reads its list under its own lock).

#include <cstdint>

// Command numbers of the sequence runner.
enum WifiSeqCmdID : int64_t {
    WifiSeqCmdStartLiveview = 3,
    WifiSeqCmdStopLiveview = 4,
    WifiSeqCmdSetCameraMode = 6,
    WifiSeqCmdSetCameraParam = 8,
    WifiSeqCmdStillCapture = 9,
    WifiSeqCmdStartRec = 10,
    WifiSeqCmdStopRec = 11,
    WifiSeqCmdGetFiles = 12,
};

class WifiSeqCmd {
public:
    WifiSeqCmd(int64_t commandID, int64_t param1, int64_t param2, double suffixWait)
        : commandID_(commandID), param1_(param1), param2_(param2), suffixWait_(suffixWait) {}

    int64_t commandID() const { return commandID_; }
    int64_t param1() const { return param1_; }
    int64_t param2() const { return param2_; }
    // Seconds.
    double suffixWait() const { return suffixWait_; }
    void setCommandID(int64_t v) { commandID_ = v; }
    void setParam1(int64_t v) { param1_ = v; }
    void setParam2(int64_t v) { param2_ = v; }
    void setSuffixWait(double v) { suffixWait_ = v; }

private:
    int64_t commandID_;
    int64_t param1_;
    int64_t param2_;
    double suffixWait_;
};
