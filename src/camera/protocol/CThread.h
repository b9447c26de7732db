#pragma once
// Base of every message-loop thread of the camera protocol: one system thread takes messages from
// a bounded queue (20) in arrival order and hands each to DispatchMsg; id -1000 only wakes the
// loop and is never dispatched.
// Thread rule: any thread may post; Initialized, DispatchMsg and DiscardMsg run on the object's
// own thread (DiscardMsg also in Terminate); Start, Terminate and the destructor are called
// from other threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "camera/protocol/CMsg.h"
#include "camera/protocol/CMsgQueue.h"
#include "camera/protocol/MWEvent.h"
#include "camera/protocol/MWMutex.h"
#include "camera/protocol/MWThread.h"

class CThread {
public:
    static constexpr int kQueueCapacity = 20;

    explicit CThread(const char* name);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Restarts cleanly when already started: the old loop is joined and its messages dropped.
    virtual void Start();
    // Clears the run flag and wakes the loop; returns at once.
    virtual void Stop();
    // False when not started or the queue is full; the caller keeps its message.
    virtual bool PostMsg(const CMsg* msg);
    virtual bool PostMsg(int64_t id, uint64_t param1 = 0, uint64_t param2 = 0, uint64_t param3 = 0,
                         uint64_t param4 = 0);

    // Stops, joins and drops every queued message. Not from the object's own thread. Subclasses
    // call it first in their destructor, so that DiscardMsg still reaches them.
    void Terminate();

    const char* name() const { return name_; }
    bool IsStarted() const;
    // The run flag: false once Stop has been called.
    bool IsRunning() const;
    bool IsOwnThread() const;

protected:
    virtual void Initialized() {}
    virtual void DispatchMsg(const CMsg* msg) { (void)msg; }
    // A message dropped without dispatch; subclasses free what its words own.
    virtual void DiscardMsg(const CMsg* msg) { (void)msg; }
    virtual void Run();

private:
    static int ThreadProc(void* self);
    void DrainUndispatched(CMsgQueue* queue);

    const char* const name_;
    mutable MWMutex lock_;  // guards runFlag_, started_, threadId_ and posting into queue_
    bool runFlag_ = false;
    bool started_ = false;
    std::thread::id threadId_;
    // Created by Start, freed by Terminate after the join; the loop reads them without the lock.
    std::unique_ptr<CMsgQueue> queue_;
    std::unique_ptr<MWEvent> wake_;
    std::unique_ptr<MWThread> thread_;
};
