#pragma once
// One joinable system thread running an entry function with one untyped argument.
// One owner thread calls Create and Join; Join from the thread itself is refused.

#include <string>
#include <thread>

class MWThread {
public:
    using Entry = int (*)(void*);

    MWThread() = default;
    ~MWThread() { Join(); }
    MWThread(const MWThread&) = delete;
    MWThread& operator=(const MWThread&) = delete;

    // Does nothing when the thread already exists. The name (at most 15 characters show) helps
    // debuggers and is optional.
    void Create(Entry entry, void* arg, const char* name = nullptr);
    // Waits for the thread to end and forgets it; nothing when there is none.
    void Join();

    bool exists() const { return thread_.joinable(); }
    std::thread::id id() const { return thread_.get_id(); }

private:
    std::thread thread_;
    Entry entry_ = nullptr;
    void* arg_ = nullptr;
};
