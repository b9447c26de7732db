/*
 * Runs a two-stage timer on its own thread, which sleeps on stop_ and posts to the session when a
 * wait runs out.
 */
#include "camera/protocol/CAckTimeout.h"

CAckTimeout::CAckTimeout(CThread* session, const CProtocolTiming& timing)
    : session_(session), timing_(timing) {}

CAckTimeout::~CAckTimeout() {
    Abort();
}

void CAckTimeout::Start(uint32_t command, uint64_t number) {
    Abort();
    command_ = command;
    number_ = number;
    thread_.Create(&CAckTimeout::Entry, this, "AckTimeout");
}

void CAckTimeout::Abort() {
    // Setting the event cuts either wait short; it is cleared only after the join, or the old
    // thread could miss it.
    stop_.Set();
    thread_.Join();
    stop_.Clear();
}

int CAckTimeout::Entry(void* self) {
    static_cast<CAckTimeout*>(self)->timeout();
    return 0;
}

void CAckTimeout::timeout() {
    if (stop_.Wait(timing_.ackWarningMs)) {
        return;
    }
    session_->PostMsg(kWarning, command_, number_);
    // Waits only the remainder, so both times count from Start: 3000 and 10000 leave 7000 here.
    if (stop_.Wait(timing_.ackTimeoutMs - timing_.ackWarningMs)) {
        return;
    }
    session_->PostMsg(kTimeout, command_, number_);
}
