/*
 * Runs a message loop on a thread that Start creates and Terminate joins. A posted message is
 * copied into the queue under lock_ and the wake event is set; the loop then pops until the queue
 * is empty or the run flag has dropped. Stop only asks for the end, while Terminate waits for it
 * and hands what is left to DiscardMsg. The loop reads queue_ and wake_ without the lock, so both
 * must outlive it.
 */
#include "camera/protocol/CThread.h"

#include "platform/Log.h"

CThread::CThread(const char* name) : name_(name != nullptr ? name : "") {}

CThread::~CThread() {
    Terminate();
}

void CThread::Start() {
    Terminate();
    auto queue = std::make_unique<CMsgQueue>(kQueueCapacity);
    auto wake = std::make_unique<MWEvent>();
    auto thread = std::make_unique<MWThread>();
    {
        std::lock_guard<MWMutex> lock(lock_);
        queue_ = std::move(queue);
        wake_ = std::move(wake);
        // The flag is raised here, not on the new thread: a Stop right after Start must not be
        // lost, or Terminate would wait forever.
        runFlag_ = true;
        started_ = true;
    }
    thread->Create(&CThread::ThreadProc, this, name_);
    std::lock_guard<MWMutex> lock(lock_);
    // ThreadProc stores the same id, so IsOwnThread works whichever of the two gets there first.
    threadId_ = thread->id();
    thread_ = std::move(thread);
}

void CThread::Stop() {
    {
        std::lock_guard<MWMutex> lock(lock_);
        if (!started_ || !runFlag_) {
            return;
        }
        runFlag_ = false;
    }
    // The cleared flag is what ends the loop; this message only gets it out of its wait. It is
    // posted after the lock is released because PostMsg takes the lock itself.
    PostMsg(CMsg::kQuit);
}

bool CThread::PostMsg(const CMsg* msg) {
    if (msg == nullptr) {
        return false;
    }
    // The check and the push share one hold of the lock, so Terminate cannot take the queue away
    // in between.
    std::lock_guard<MWMutex> lock(lock_);
    if (!started_ || !queue_) {
        return false;
    }
    if (!queue_->Push(std::make_unique<CMsg>(*msg))) {
        return false;
    }
    wake_->Set();
    return true;
}

bool CThread::PostMsg(int64_t id, uint64_t param1, uint64_t param2, uint64_t param3,
                      uint64_t param4) {
    if (!IsStarted()) {
        return false;
    }
    const CMsg msg(id, param1, param2, param3, param4);
    return PostMsg(&msg);
}

void CThread::Terminate() {
    std::unique_ptr<MWThread> thread;
    {
        std::lock_guard<MWMutex> lock(lock_);
        if (!started_) {
            return;
        }
    }
    if (IsOwnThread()) {
        platform::Log::format("%s: terminate from its own thread refused", name_);
        Stop();
        return;
    }
    Stop();
    {
        std::lock_guard<MWMutex> lock(lock_);
        thread = std::move(thread_);
    }
    if (thread) {
        // Joined without the lock, since the loop takes it in IsRunning and could not finish
        // otherwise. started_ is still true here, so a late post lands in the old queue and is
        // drained below.
        thread->Join();
    }
    std::unique_ptr<CMsgQueue> queue;
    {
        std::lock_guard<MWMutex> lock(lock_);
        started_ = false;
        runFlag_ = false;
        queue = std::move(queue_);
        wake_.reset();
        threadId_ = std::thread::id();
    }
    DrainUndispatched(queue.get());
}

bool CThread::IsStarted() const {
    std::lock_guard<MWMutex> lock(lock_);
    return started_;
}

bool CThread::IsRunning() const {
    std::lock_guard<MWMutex> lock(lock_);
    return runFlag_;
}

bool CThread::IsOwnThread() const {
    std::lock_guard<MWMutex> lock(lock_);
    return started_ && threadId_ == std::this_thread::get_id();
}

int CThread::ThreadProc(void* self) {
    {
        auto* thread = static_cast<CThread*>(self);
        std::lock_guard<MWMutex> lock(thread->lock_);
        thread->threadId_ = std::this_thread::get_id();
    }
    try {
        static_cast<CThread*>(self)->Run();
    } catch (const std::exception& e) {
        platform::Log::format("%s: loop ended by exception: %s", static_cast<CThread*>(self)->name_,
                              e.what());
    } catch (...) {
        platform::Log::format("%s: loop ended by exception", static_cast<CThread*>(self)->name_);
    }
    return 0;
}

void CThread::Run() {
    Initialized();
    if (!IsRunning()) {
        return;
    }
    for (;;) {
        wake_->Wait();
        bool ok = false;
        for (std::unique_ptr<CMsg> msg = queue_->Pop(&ok); ok; msg = queue_->Pop(&ok)) {
            if (msg->id != CMsg::kQuit) {
                DispatchMsg(msg.get());
            }
            // Checked after each message, so a Stop during DispatchMsg leaves the rest of the
            // queue to DrainUndispatched.
            if (!IsRunning()) {
                break;
            }
        }
        if (!IsRunning()) {
            return;
        }
    }
}

void CThread::DrainUndispatched(CMsgQueue* queue) {
    if (queue == nullptr) {
        return;
    }
    bool ok = false;
    for (std::unique_ptr<CMsg> msg = queue->Pop(&ok); ok; msg = queue->Pop(&ok)) {
        if (msg->id != CMsg::kQuit) {
            DiscardMsg(msg.get());
        }
    }
}
