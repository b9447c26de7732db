#pragma once
// Every endpoint, client id and time limit of the two upload services, read from the user
// defaults at each request. No client id or secret is built in; without a client id a service
// is "not configured". "SNS_TimeScale" scales every wait (back-off, polling) for tests.
// Thread rule: a plain value; read() is thread-safe.

#include <chrono>
#include <cstdint>
#include <string>

namespace platform {
class UserDefaults;
}

struct SNSServiceSettings {
    // Video service (OAuth 2.0 for installed apps, resumable uploads).
    std::string ytAuthURL;
    std::string ytTokenURL;
    std::string ytRevokeURL;
    std::string ytUploadURL;
    std::string ytClientID;
    std::string ytClientSecret;  // sent only when set: installed apps need none
    std::string ytScope;
    // Photo and movie service (device sign-in, Graph requests, chunked video uploads).
    std::string fbGraphURL;
    std::string fbVideoURL;
    std::string fbAppID;
    std::string fbClientToken;
    std::string fbScope;

    int maxRetries = 5;  // per chunk
    std::chrono::milliseconds retryBase{1000};
    std::chrono::milliseconds retryCap{32000};
    double timeScale = 1.0;
    std::chrono::milliseconds signInTimeout{300000};
    std::chrono::milliseconds signOutTimeout{30000};  // a sign-out gives up after this in all
    std::chrono::milliseconds idleTimeout{60000};
    uint64_t ytChunkBytes = 8ull << 20;  // rounded down to a multiple of 256 KiB
    bool httpTrace = false;              // curl's exchange to the log, secrets redacted

    static SNSServiceSettings read(const platform::UserDefaults& defaults);
    static SNSServiceSettings standard();

    // The wait before retry number attempt (1-based): base * 2^(attempt-1), capped, scaled.
    std::chrono::milliseconds retryWait(int attempt) const;
    std::chrono::milliseconds scaled(std::chrono::milliseconds wait) const;
};
