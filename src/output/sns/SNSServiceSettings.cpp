/*
 * Builds a snapshot of the services' settings from the user defaults and turns its retry numbers
 * into waits. Stored numbers are forced into range as they are read, so the wait functions can use
 * the fields directly. Those functions look only at the snapshot, so a changed default takes
 * effect with the next read.
 */
#include "output/sns/SNSServiceSettings.h"

#include <algorithm>

#include "platform/UserDefaults.h"

namespace {

constexpr uint64_t kResumableUnit = 256 * 1024;

// Callers pass the field's own initial value as fallback, which keeps the default times in the
// header alone. A negative stored time becomes 0.
std::chrono::milliseconds millis(const platform::UserDefaults& d, const char* key,
                                 std::chrono::milliseconds fallback) {
    return std::chrono::milliseconds(std::max<int64_t>(0, d.integerForKey(key, fallback.count())));
}

}  // namespace

SNSServiceSettings SNSServiceSettings::read(const platform::UserDefaults& d) {
    SNSServiceSettings s;
    s.ytAuthURL = d.stringForKey("SNS_YT_AuthURL", "https://accounts.google.com/o/oauth2/v2/auth");
    s.ytTokenURL = d.stringForKey("SNS_YT_TokenURL", "https://oauth2.googleapis.com/token");
    s.ytRevokeURL = d.stringForKey("SNS_YT_RevokeURL", "https://oauth2.googleapis.com/revoke");
    s.ytUploadURL =
        d.stringForKey("SNS_YT_UploadURL", "https://www.googleapis.com/upload/youtube/v3/videos");
    s.ytClientID = d.stringForKey("SNS_YT_ClientID");
    s.ytClientSecret = d.stringForKey("SNS_YT_ClientSecret");
    s.ytScope = d.stringForKey("SNS_YT_Scope", "https://www.googleapis.com/auth/youtube.upload");
    s.fbGraphURL = d.stringForKey("SNS_FB_GraphURL", "https://graph.facebook.com/v19.0");
    s.fbVideoURL = d.stringForKey("SNS_FB_VideoURL", "https://graph-video.facebook.com/v19.0");
    s.fbAppID = d.stringForKey("SNS_FB_AppID");
    s.fbClientToken = d.stringForKey("SNS_FB_ClientToken");
    s.fbScope = d.stringForKey("SNS_FB_Scope", "public_profile,publish_video");
    // Clamped as 64-bit before the narrowing cast, so a huge stored number becomes 100 instead of
    // wrapping. 0 leaves a single try.
    s.maxRetries =
        static_cast<int>(std::clamp<int64_t>(d.integerForKey("SNS_UploadRetries", 5), 0, 100));
    s.retryBase = millis(d, "SNS_RetryBaseMs", s.retryBase);
    s.retryCap = millis(d, "SNS_RetryCapMs", s.retryCap);
    s.timeScale = std::clamp(d.doubleForKey("SNS_TimeScale", 1.0), 0.0, 1000.0);
    s.signInTimeout = millis(d, "SNS_SignInTimeoutMs", s.signInTimeout);
    s.signOutTimeout = millis(d, "SNS_SignOutTimeoutMs", s.signOutTimeout);
    s.idleTimeout = millis(d, "SNS_IdleTimeoutMs", s.idleTimeout);
    const int64_t chunk =
        d.integerForKey("SNS_YT_ChunkBytes", static_cast<int64_t>(s.ytChunkBytes));
    // Negative sizes become 0 before the unsigned cast, which would otherwise make them enormous.
    // The division then rounds down: 1000000 gives 3 units, 786432 bytes; 100000 gives 0 units and
    // is raised to one, 262144.
    s.ytChunkBytes =
        std::max<uint64_t>(kResumableUnit, static_cast<uint64_t>(std::max<int64_t>(0, chunk)) /
                                               kResumableUnit * kResumableUnit);
    s.httpTrace = d.boolForKey("SNS_HTTPTrace", false);
    return s;
}

SNSServiceSettings SNSServiceSettings::standard() {
    return read(platform::UserDefaults::standard());
}

// With base 1000 and cap 32000, attempt 1 waits 1000 ms, attempt 3 waits 4000 and attempt 6
// onwards 32000. The cap comes before the scaling, so a timeScale of 2 can still double it.
std::chrono::milliseconds SNSServiceSettings::retryWait(int attempt) const {
    int64_t wait = retryBase.count();
    for (int i = 1; i < attempt && wait < retryCap.count(); ++i) {
        wait *= 2;
    }
    return scaled(std::chrono::milliseconds(std::min<int64_t>(wait, retryCap.count())));
}

std::chrono::milliseconds SNSServiceSettings::scaled(std::chrono::milliseconds wait) const {
    return std::chrono::milliseconds(
        static_cast<int64_t>(static_cast<double>(wait.count()) * timeScale));
}
