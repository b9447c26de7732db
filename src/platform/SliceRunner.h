#pragma once
// Runs one job over many slices (rows of a picture, say) on a fixed set of worker threads and the
// caller's own, and returns when every slice is done. The workers are started once and wait
// between jobs, so a per-frame job starts no thread and allocates nothing.
// Thread rule: run() from one thread at a time; the job is called from the workers and the
// caller at once, each slice exactly once.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class SliceRunner {
public:
    // threads counts the caller: 1 runs every slice on the caller's thread.
    explicit SliceRunner(int threads);
    ~SliceRunner();
    SliceRunner(const SliceRunner&) = delete;
    SliceRunner& operator=(const SliceRunner&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    // job(int slice) for every slice in [0, slices); the job is called in place, not copied.
    template <class Job>
    void run(int slices, Job& job) {
        runSlices(slices, &job,
                  [](void* context, int slice) { (*static_cast<Job*>(context))(slice); });
    }

    // The machine's cores this process may use (its affinity), at least 1.
    static int availableCores();

private:
    using Call = void (*)(void* context, int slice);
    void runSlices(int slices, void* context, Call call);
    void workerLoop();
    void takeSlices(std::unique_lock<std::mutex>& lock);

    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    void* context_ = nullptr;
    Call call_ = nullptr;
    int slices_ = 0;
    int next_ = 0;
    int finished_ = 0;
    uint64_t generation_ = 0;
    bool stopping_ = false;

    std::vector<std::thread> workers_;  // last: joined before the fields above go
};

}  // namespace platform
