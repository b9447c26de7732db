#pragma once
// Our layer over the photo and movie service: device sign-in (the service's documented flow for
// programs that cannot keep an app secret: the browser opens the code page through SNSBrowser and
// the layer polls), sign-in with a stored long-lived token, sign-out by revoking the app's
// permissions, photo posts and chunked movie uploads with retries. Failures arrive as
// didFailWithError and then as the request's NO result. Requests run on the instance's serial
// queue; callbacks arrive on the main queue and stop for good when the instance is destroyed.
// Thread-safe; destroy it on any thread but its own queue's.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "output/sns/NEBIQFBDelegate.h"
#include "output/sns/SNSServiceWorker.h"

struct SNSServiceSettings;

class NEBIQFB {
public:
    ~NEBIQFB();
    NEBIQFB(const NEBIQFB&) = delete;
    NEBIQFB& operator=(const NEBIQFB&) = delete;

    // Interactive sign-in; outcome resultLogIn with the token, expiry and permissions.
    static std::shared_ptr<NEBIQFB> logInApp(std::weak_ptr<NEBIQFBDelegate> delegate, int32_t app);
    static std::shared_ptr<NEBIQFB> logInWithTokenExpiryPermissionsDelegateApp(
        const std::optional<std::string>& token, std::optional<double> expiry,
        const std::optional<std::string>& permissions, std::weak_ptr<NEBIQFBDelegate> delegate,
        int32_t app);
    static std::shared_ptr<NEBIQFB> logOutWithTokenExpiryPermissionsDelegateApp(
        const std::optional<std::string>& token, std::optional<double> expiry,
        const std::optional<std::string>& permissions, std::weak_ptr<NEBIQFBDelegate> delegate,
        int32_t app);

    void logOut();
    // privacy: 0 everyone, 1 friends, 2 only me, 3 friends of friends; anything else only me.
    void postImageTitleType(const std::string& fileURL, const std::string& title, int32_t privacy);
    void postMovieTitleDescriptionType(const std::string& fileURL, const std::string& title,
                                       const std::string& description, int32_t privacy);
    void cancel();

    std::string getAccessToken();
    std::optional<double> getExpirey();
    std::string getPermissions();

private:
    NEBIQFB(std::weak_ptr<NEBIQFBDelegate> delegate, int32_t app, std::string token,
            std::optional<double> expiry, std::string permissions);
    using Job = SNSServiceWorker::Job;
    enum class Callback { LogIn, LogOut, PostImage, PostMovie, SendData };

    void signInWithDevice(Job& job);
    void signInWithToken(Job& job);
    void signOut(Job& job);
    void postImage(Job& job, const std::string& path, const std::string& title, int32_t privacy);
    void postMovie(Job& job, const std::string& path, const std::string& title,
                   const std::string& description, int32_t privacy);
    // One Graph request with the token, retried while transient; nullopt with *failure set when
    // it failed, else the answer's dictionary. The last answer goes to *answer when given.
    std::optional<platform::Dictionary> graph(Job& job, const SNSServiceSettings& s,
                                              SNSHttpRequest request, NEBIQFBResult* failure,
                                              SNSHttpResponse* answer = nullptr);
    // Whether the service's state of the video says the whole movie arrived.
    bool uploadComplete(Job& job, const SNSServiceSettings& s, const std::string& videoID);
    std::string bearer();
    void send(Callback which, NEBIQFBResult result);

    const std::weak_ptr<NEBIQFBDelegate> delegate_;
    const int32_t app_;
    // Guarded by mutex_.
    std::mutex mutex_;
    std::string token_;
    std::optional<double> expiry_;
    std::string permissions_;

    SNSServiceWorker worker_;  // last: its queue uses everything above
};
