/*
 * Runs an entry function on a std::thread whose joinable state marks existence, so a thread that
 * has already finished still blocks a new Create until Join.
 */
#include "camera/protocol/MWThread.h"

#include <pthread.h>

#include <cstring>

#include "platform/Log.h"

void MWThread::Create(Entry entry, void* arg, const char* name) {
    if (thread_.joinable()) {
        return;
    }
    entry_ = entry;
    arg_ = arg;
    // Linux limits thread names to 15 characters plus a NUL and rejects longer ones.
    std::string label = name != nullptr ? std::string(name).substr(0, 15) : std::string();
    try {
        thread_ = std::thread([entry, arg, label] {
            if (!label.empty()) {
                pthread_setname_np(pthread_self(), label.c_str());
            }
            entry(arg);
        });
    } catch (const std::exception& e) {
        // thread_ stays empty after a failure, so exists() tells the caller.
        platform::Log::format("thread create failed: %s", e.what());
    }
}

void MWThread::Join() {
    if (!thread_.joinable()) {
        return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        // A thread cannot wait for itself; let it end on its own.
        thread_.detach();
        return;
    }
    thread_.join();
}
