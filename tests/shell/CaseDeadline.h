#pragma once
// A whole-program case that has not ended shortly before ctest's time-out prints the stacks of
// every thread of its process and ends it with a failure, so a hang (a deadlock, a loop that
// nothing answers) shows where it stands instead of ending silently. The waits the case is in,
// and the last ones it finished with their times, come first: a debugger may not finish
// attaching to a large process on a loaded machine. ctest hands the case's limit over in
// ZSS_CASE_TIMEOUT_S. Thread-safe: the listener's calls and the waits come from the main
// thread, the watch runs on a thread of its own made before the first case.

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

namespace shell::program {

// The whole-program waits of the running case: those it is in (nested in modal runs) and the
// last few it finished, each with where it was asked for and how long it took.
class WaitLog {
public:
    using Clock = std::chrono::steady_clock;

    // Held for the length of one wait.
    class Entry {
    public:
        Entry(const std::source_location& where, int boundMs) {
            std::lock_guard<std::mutex> lock(mutex());
            open().push_back({label(where), boundMs, Clock::now()});
            index_ = open().size() - 1;
        }
        ~Entry() {
            std::lock_guard<std::mutex> lock(mutex());
            if (index_ >= open().size()) {
                return;  // the case ended meanwhile
            }
            const Wait wait = open()[index_];
            open().resize(index_);
            finished().push_back(describe(wait, "took"));
            if (finished().size() > kFinishedKept) {
                finished().pop_front();
            }
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        size_t index_ = 0;
    };

    static void reset() {
        std::lock_guard<std::mutex> lock(mutex());
        open().clear();
        finished().clear();
        script() = {};
    }

    // The step a modal script waits for (empty: none) and the windows shown as it looked. A
    // script's steps are answered inside the modal runs of a case's actions, so a hang there is
    // in no wait of the case's own.
    static void setScriptStep(const std::string& step, const std::string& windows) {
        std::lock_guard<std::mutex> lock(mutex());
        if (script().step != step) {
            script().since = Clock::now();
        }
        script().step = step;
        script().windows = windows;
    }

    static std::string report() {
        std::lock_guard<std::mutex> lock(mutex());
        std::string text = "the last waits it finished:\n";
        for (const std::string& line : finished()) {
            text += "  " + line + "\n";
        }
        text += "the waits it is in, outermost first:\n";
        for (const Wait& wait : open()) {
            text += "  " + describe(wait, "running for") + "\n";
        }
        if (!script().step.empty()) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                                  script().since);
            text += "the modal script has waited " + std::to_string(ms.count()) +
                    " ms for: " + script().step + "\n  windows shown: " + script().windows + "\n";
        }
        return text;
    }

private:
    static constexpr size_t kFinishedKept = 8;

    struct Wait {
        std::string where;
        int boundMs;
        Clock::time_point since;
    };
    struct ScriptStep {
        std::string step;
        std::string windows;
        Clock::time_point since;
    };

    static std::string label(const std::source_location& where) {
        std::string file = where.file_name();
        if (const size_t slash = file.rfind('/'); slash != std::string::npos) {
            file = file.substr(slash + 1);
        }
        return file + ":" + std::to_string(where.line());
    }
    static std::string describe(const Wait& wait, const char* verb) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - wait.since);
        return wait.where + " " + verb + " " + std::to_string(ms.count()) + " ms of " +
               std::to_string(wait.boundMs) + " ms";
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    // ---- guarded by mutex() ----
    static std::vector<Wait>& open() {
        static std::vector<Wait> waits;
        return waits;
    }
    static std::deque<std::string>& finished() {
        static std::deque<std::string> lines;
        return lines;
    }
    static ScriptStep& script() {
        static ScriptStep step;
        return step;
    }
};

class CaseDeadline : public ::testing::EmptyTestEventListener {
public:
    using Clock = std::chrono::steady_clock;

    // The report starts this long before ctest's limit: gdb needs that long to attach to a
    // large process and print it on a loaded machine.
    static constexpr std::chrono::seconds kReportTime{25};

    // The watch for the limit in ZSS_CASE_TIMEOUT_S, or none when it is not set.
    static std::optional<std::chrono::seconds> limitFromEnvironment() {
        const char* text = std::getenv("ZSS_CASE_TIMEOUT_S");
        if (text == nullptr) {
            return std::nullopt;
        }
        const long seconds = std::strtol(text, nullptr, 10);
        if (seconds <= 2 * kReportTime.count()) {
            return std::nullopt;
        }
        return std::chrono::seconds(seconds) - kReportTime;
    }

    explicit CaseDeadline(std::chrono::seconds limit)
        : limit_(limit), watcher_([this] { watch(); }) {}
    ~CaseDeadline() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }
    CaseDeadline(const CaseDeadline&) = delete;
    CaseDeadline& operator=(const CaseDeadline&) = delete;

    void OnTestStart(const ::testing::TestInfo& info) override {
        WaitLog::reset();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            name_ = std::string(info.test_suite_name()) + "." + info.name();
            deadline_ = Clock::now() + limit_;
            ++caseNumber_;
        }
        changed_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            deadline_.reset();
        }
        changed_.notify_all();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            if (!deadline_) {
                changed_.wait(lock, [this] { return stopping_ || deadline_.has_value(); });
                continue;
            }
            const Clock::time_point deadline = *deadline_;
            const int number = caseNumber_;
            const bool moved = changed_.wait_until(
                lock, deadline, [&] { return stopping_ || !deadline_ || caseNumber_ != number; });
            if (!moved) {
                const std::string name = name_;
                lock.unlock();
                report(name);
                std::_Exit(1);
            }
        }
    }

    void report(const std::string& name) const {
        std::fprintf(stderr, "%s has run for %lld s without ending\n", name.c_str(),
                     static_cast<long long>(limit_.count()));
        std::fprintf(stderr, "%s", WaitLog::report().c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        // Where the kernel lets only a process's ancestors trace it, the debugger, a child,
        // needs this process's leave.
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        std::fprintf(stderr, "the stacks of its threads:\n");
        std::fflush(stderr);
        const std::string pid = std::to_string(getpid());
        const pid_t child = fork();
        if (child == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            execlp("timeout", "timeout", "20", "gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex",
                   "set pagination off", "-ex", "thread apply all bt", static_cast<char*>(nullptr));
            std::fprintf(stderr, "no debugger to print the stacks\n");
            std::_Exit(127);
        }
        if (child > 0) {
            int status = 0;
            waitpid(child, &status, 0);
        }
        std::fprintf(stderr, "%s: ended before ctest's time-out\n", name.c_str());
        std::fflush(stderr);
    }

    const std::chrono::seconds limit_;
    // ---- guarded by mutex_ ----
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string name_;
    std::optional<Clock::time_point> deadline_;
    int caseNumber_ = 0;
    bool stopping_ = false;
    // Last, so the fields above exist before the watch starts.
    std::thread watcher_;
};

}  // namespace shell::program
