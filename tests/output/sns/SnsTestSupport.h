#pragma once
// Shared pieces of the upload tests: an in-memory credential store that can be told to fail,
// a temporary defaults file, log capture, and waiting on the main queue with a deadline.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "camera/files/LogCapture.h"
#include "output/sns/SNSCredentialStore.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/WaitScale.h"

namespace snstest {

// While failing is set, each call is refused and the entries stay as they were, so a test can
// switch the store off and on again without losing secrets.
class MemoryCredentialStore : public SNSCredentialStore {
public:
    platform::Status store(const std::string& account, const std::string& secret) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (failing) {
            return platform::Status::Error("no credential store");
        }
        entries[account] = secret;
        return platform::Status::Ok();
    }
    std::optional<std::string> lookup(const std::string& account,
                                      platform::Status* error) override {
        // An empty result has two meanings, told apart by the status: Ok means there is no such
        // entry, an error means the store could not be asked.
        std::lock_guard<std::mutex> lock(mutex);
        if (failing) {
            *error = platform::Status::Error("no credential store");
            return std::nullopt;
        }
        *error = platform::Status::Ok();
        auto it = entries.find(account);
        return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    platform::Status remove(const std::string& account) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (failing) {
            return platform::Status::Error("no credential store");
        }
        // Removing an account that has no entry also counts as success.
        entries.erase(account);
        return platform::Status::Ok();
    }

    // Guards entries and failing, since the store may be called from another thread than the
    // test's.
    std::mutex mutex;
    std::map<std::string, std::string> entries;
    bool failing = false;
};

class TempDir {
public:
    TempDir() {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/zss-sns-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error code, remove_all reports a failed deletion there and not by an exception,
        // which must not leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

inline std::vector<std::string> lines(const LogCapture& log) {
    std::vector<std::string> out;
    const std::string all = log.all();
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t end = all.find('\n', pos);
        // For the last line without a newline, end is npos and the huge count is clamped to the
        // rest of the text. "a\nb" and "a\nb\n" both give two lines.
        out.push_back(all.substr(pos, end - pos));
        pos = end == std::string::npos ? all.size() : end + 1;
    }
    return out;
}

// How many log lines hold text.
inline size_t countLines(const LogCapture& log, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : lines(log)) {
        // A line counts once, however often the text occurs in it.
        n += l.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
inline std::string readFile(const std::filesystem::path& p) {
    std::string s;
    if (FILE* f = fopen(p.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
            s.append(buf, n);
        }
        fclose(f);
    }
    return s;
}

// Runs the main queue until done() holds or the deadline passes.
inline bool runMainUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + platform::scaledWait(deadline);
    // The condition is tested before the clock, so one that already holds succeeds without running
    // the queue.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        platform::MainQueue::runFor(std::chrono::milliseconds(5));
    }
    return true;
}

// Points both upload services at the loopback fake service at base, with its test client ids,
// a fast clock and small upload chunks.
inline bool pointServicesAtFake(const std::string& base) {
    const std::pair<const char*, platform::Value> kSettings[] = {
        {"SNS_YT_AuthURL", base + "/auth"},
        {"SNS_YT_TokenURL", base + "/token"},
        {"SNS_YT_RevokeURL", base + "/revoke"},
        {"SNS_YT_UploadURL", base + "/upload/videos"},
        {"SNS_YT_ClientID", "test-client.apps"},
        {"SNS_FB_GraphURL", base + "/graph"},
        {"SNS_FB_VideoURL", base + "/video"},
        {"SNS_FB_AppID", "4242"},
        {"SNS_FB_ClientToken", "client-token-4242"},
        {"SNS_TimeScale", 0.001},
        {"SNS_IdleTimeoutMs", 5000},
        {"SNS_YT_ChunkBytes", 256 * 1024},
    };
    bool ok = true;
    for (const auto& [key, value] : kSettings) {
        // set() stands to the left of ok, so the remaining settings are still written after one
        // has failed.
        ok = platform::UserDefaults::standard().set(key, value).ok() && ok;
    }
    return ok;
}

}  // namespace snstest
