// A 200 MB resumable upload over loopback to the fake video service, with 256 KiB and 8 MiB
// chunks. The fake runs in a child process, so the CPU time and the peak memory growth counted
// here are the uploading side's alone.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "output/sns/NEBIQYT.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "snsfake/SNSFake.h"

namespace {

// Decimal megabytes, so the per-MB figures divide by exactly 200, while the chunk sizes are
// binary: 8 MiB is 8,388,608 bytes, and 200,000,000 bytes span 23 full chunks of it plus a
// remainder.
constexpr uint64_t kMovieBytes = 200ull * 1000 * 1000;

// The fake in a child process; it lives until the pipe to it closes.
class FakeProcess {
public:
    // If a pipe or the fork fails, or the child exits before reporting, port_ stays or becomes 0
    // and running() is false.
    FakeProcess() {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // The child must drop its inherited write end of toChild, or its own copy would keep
            // the pipe open and the read loop below would never see end of file.
            close(toChild[1]);
            close(fromChild[0]);
            SNSFake fake;
            SNSFake::Faults faults;
            faults.discardBodies = true;
            fake.setFaults(faults);
            fake.addRefreshToken("1//bench");
            const uint16_t port = fake.port();
            (void)!write(fromChild[1], &port, sizeof(port));
            char c;
            while (read(toChild[0], &c, 1) > 0) {
            }
            fake.stop();
            // _exit skips the exit handlers and stdio buffers copied from the parent, which would
            // otherwise run or be flushed twice.
            _exit(0);
        }
        close(toChild[0]);
        // With the parent's copy closed, a child that dies before writing its port gives end of
        // file here instead of a read that blocks forever.
        close(fromChild[1]);
        control_ = toChild[1];
        if (read(fromChild[0], &port_, sizeof(port_)) != sizeof(port_)) {
            port_ = 0;
        }
        close(fromChild[0]);
    }
    // Closing the control pipe comes first because it is what ends the child's read loop; waiting
    // before that would hang.
    ~FakeProcess() {
        if (control_ >= 0) {
            close(control_);
        }
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool running() const { return port_ != 0; }

private:
    pid_t pid_ = -1;
    int control_ = -1;
    uint16_t port_ = 0;
};

// Sign-in and upload results both land in finish(), so only one operation may be outstanding at a
// time.
class Waiter : public NEBIQYTDelegate {
public:
    void resultYTLogIn(const NEBIQYTResult& r) override { finish(r); }
    void resultYTPostMovie(const NEBIQYTResult& r) override { finish(r); }
    void finish(const NEBIQYTResult& r) {
        ok = r.result;
        error = r.error.value_or("");
        done = true;
    }
    // Pumps the main queue until a result is in, then clears done so the same object can wait for
    // the next operation. ok and error keep the last result.
    bool wait() {
        while (!done) {
            platform::MainQueue::runFor(std::chrono::milliseconds(5));
        }
        done = false;
        return ok;
    }
    bool done = false;
    bool ok = false;
    std::string error;
};

const std::string& movieFile() {
    static const std::string path = [] {
        const std::string p = std::filesystem::temp_directory_path() / "zss-sns-bench.mp4";
        FILE* f = fopen(p.c_str(), "wb");
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) {
            // Multiplicative hash that gives varied bytes: i = 1 yields 158 and i = 2 yields 60
            // after the cast keeps the low eight bits.
            block[i] = static_cast<char>(i * 2654435761u >> 24);
        }
        for (uint64_t written = 0; written < kMovieBytes; written += block.size()) {
            // The last write is cut to fit: 190 full 1 MiB blocks make 199,229,440 bytes, leaving
            // 770,560.
            fwrite(block.data(), 1, std::min<uint64_t>(block.size(), kMovieBytes - written), f);
        }
        fclose(f);
        return p;
    }();
    return path;
}

// User plus system time of all threads in this process; RUSAGE_SELF leaves the forked child out.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A high-water mark that never falls, in KiB on Linux.
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_ResumableUpload(benchmark::State& state) {
    static const std::string config = [] {
        char pattern[] = "/tmp/zss-sns-bench-XXXXXX";
        const std::string dir = mkdtemp(pattern);
        // Has to precede the first use of UserDefaults below. The static initializer runs it once,
        // so later runs share the directory.
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        return dir;
    }();
    const std::string& movie = movieFile();
    FakeProcess fake;
    if (!fake.running()) {
        state.SkipWithError("the fake could not start");
        return;
    }
    // Set again on each run, since every FakeProcess reports its own port.
    auto& d = platform::UserDefaults::standard();
    (void)d.set("SNS_YT_TokenURL", fake.baseURL() + "/token");
    (void)d.set("SNS_YT_UploadURL", fake.baseURL() + "/upload/videos");
    (void)d.set("SNS_YT_ClientID", "bench");
    (void)d.set("SNS_YT_ChunkBytes", state.range(0));

    auto waiter = std::make_shared<Waiter>();
    auto yt = NEBIQYT::logInWithTokenDelegateApp("1//bench", waiter, 3);
    if (!waiter->wait()) {
        state.SkipWithError(("sign-in failed: " + waiter->error).c_str());
        return;
    }
    // Taken after sign-in, so growth covers the uploads only.
    const long peakBefore = peakKiB();
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        yt->postMovieTitleDescriptionType(movie, "bench", "", 1);
        if (!waiter->wait()) {
            state.SkipWithError(("upload failed: " + waiter->error).c_str());
            return;
        }
        cpu += cpuSeconds() - c0;
    }
    const double megabytes =
        static_cast<double>(kMovieBytes) / 1e6 * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(kMovieBytes) * state.iterations());
    state.counters["cpu_ms_per_MB"] = cpu * 1000 / megabytes;
    state.counters["peak_growth_MiB"] = static_cast<double>(peakKiB() - peakBefore) / 1024;
    state.counters["peak_MiB"] = static_cast<double>(peakKiB()) / 1024;
    state.counters["chunk_MiB"] = static_cast<double>(state.range(0)) / (1 << 20);
}

// The smaller chunk runs first because the peak carries over between runs; in the other order its
// growth could be hidden under the 8 MiB peak.
BENCHMARK(BM_ResumableUpload)
    ->Arg(256 * 1024)
    ->Arg(8 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
