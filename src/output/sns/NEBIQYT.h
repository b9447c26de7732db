#pragma once
// Our layer over the video service: interactive sign-in (OAuth 2.0 for installed apps: the
// browser through SNSBrowser, the answer caught on 127.0.0.1, PKCE S256, state, offline access),
// sign-in with a stored refresh token, sign-out with revocation, and resumable movie uploads with
// retries. Every request runs on the instance's own serial queue; callbacks arrive on the main
// queue and stop for good when the instance is destroyed. The refresh token is what an account
// keeps; access tokens stay in memory.
// Thread-safe; destroy it on any thread but its own queue's.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "output/sns/NEBIQYTDelegate.h"
#include "output/sns/SNSServiceWorker.h"

struct SNSServiceSettings;

class NEBIQYT {
public:
    ~NEBIQYT();
    NEBIQYT(const NEBIQYT&) = delete;
    NEBIQYT& operator=(const NEBIQYT&) = delete;

    // Interactive sign-in; outcome resultYTLogIn with the token, expiry and permissions.
    static std::shared_ptr<NEBIQYT> LogInApp(std::weak_ptr<NEBIQYTDelegate> delegate, int32_t app);
    static std::shared_ptr<NEBIQYT> logInWithTokenDelegateApp(
        const std::optional<std::string>& token, std::weak_ptr<NEBIQYTDelegate> delegate,
        int32_t app);
    static std::shared_ptr<NEBIQYT> logOutWithTokenDelegateApp(
        const std::optional<std::string>& token, std::weak_ptr<NEBIQYTDelegate> delegate,
        int32_t app);

    void LogOut();
    // privacy: 0 public, 1 private, 2 unlisted; anything else is private.
    void postMovieTitleDescriptionType(const std::string& fileURL, const std::string& title,
                                       const std::string& description, int32_t privacy);
    // The request under way ends with NO "cancelled".
    void cancel();

    // Of the latest successful interactive sign-in in this process.
    static std::string getAccessToken();
    static std::optional<double> getExpirey();
    static std::string getPermissions();

private:
    NEBIQYT(std::weak_ptr<NEBIQYTDelegate> delegate, int32_t app, std::string refreshToken);
    using Job = SNSServiceWorker::Job;
    enum class Callback { LogIn, LogOut, PostMovie, SendData };

    void signInInteractive(Job& job);
    void signInWithToken(Job& job);
    void signOut(Job& job);
    void upload(Job& job, const std::string& path, const std::string& title,
                const std::string& description, int32_t privacy);
    // A new access token from the refresh token; NO result on failure.
    std::optional<NEBIQYTResult> refresh(Job& job, const SNSServiceSettings& settings);
    std::string bearer();
    // Drops a refresh token that was signed out, here and in the last sign-in.
    void forget(const std::string& refreshToken);
    void send(Callback which, NEBIQYTResult result);

    const std::weak_ptr<NEBIQYTDelegate> delegate_;
    const int32_t app_;
    // Guarded by mutex_.
    std::mutex mutex_;
    std::string refreshToken_;
    std::string accessToken_;

    SNSServiceWorker worker_;  // last: its queue uses everything above
};
