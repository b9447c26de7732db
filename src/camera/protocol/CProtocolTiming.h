#pragma once
// The time limits of the camera protocol in one place. The defaults are the camera's documented
// values; tests shrink them all by one factor (scaled), which keeps their proportions.
// Value type.

struct CProtocolTiming {
    long ackWarningMs = 1000;       // a request unanswered this long is reported as still waiting
    long ackTimeoutMs = 5000;       // and given up after this long (from its start)
    long heartbeatTickMs = 1000;    // the heartbeat timer's tick
    int heartbeatSilentTicks = 15;  // silent ticks before the heartbeat counts as lost
    long connectWaitMs = 10000;     // wait for one TCP connect attempt
    int connectAttempts = 5;
    long socketTimeoutMs = 10000;  // send and receive time-out of the control socket
    long receivePollMs = 3000;     // the receiver's wait for readable data
    long discoveryWaitMs = 2000;   // wait for a discovery reply after each query
    int discoveryQueries = 5;

    // Every duration multiplied by factor (at least 1 ms each); the counts stay.
    static CProtocolTiming scaled(double factor) {
        CProtocolTiming t;
        auto scale = [factor](long ms) {
            const long v = static_cast<long>(static_cast<double>(ms) * factor);
            return v < 1 ? 1L : v;
        };
        t.ackWarningMs = scale(t.ackWarningMs);
        t.ackTimeoutMs = scale(t.ackTimeoutMs);
        t.heartbeatTickMs = scale(t.heartbeatTickMs);
        t.connectWaitMs = scale(t.connectWaitMs);
        t.socketTimeoutMs = scale(t.socketTimeoutMs);
        t.receivePollMs = scale(t.receivePollMs);
        t.discoveryWaitMs = scale(t.discoveryWaitMs);
        return t;
    }
};
