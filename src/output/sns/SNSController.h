#pragma once
// The one upload facade of a page: signs in with a stored account, posts movies and photos,
// signs out, and opens the account settings dialog. It drives the two service layers and relays
// each of their results to its delegate as an SNSResult. The delegate is held weakly; a
// destroyed controller cancels its requests and nothing reaches the delegate after that.
// Thread rule: main thread (the layers call back on the main queue).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "output/sns/NEBIQFBDelegate.h"
#include "output/sns/NEBIQYTDelegate.h"
#include "output/sns/SNSAccountData.h"
#include "output/sns/SNSDelegate.h"

class NEBIQFB;
class NEBIQYT;

class SNSController : public NEBIQFBDelegate,
                      public NEBIQYTDelegate,
                      public std::enable_shared_from_this<SNSController> {
public:
    using Rect = std::array<double, 4>;  // x, y, width, height in screen coordinates
    // Runs the account settings dialog modally and answers its code (1 OK, 0 cancel). The
    // dialog's own code installs it; without one the dialog cannot open and the answer is 0.
    using SettingsDialogFactory = std::function<int64_t(int64_t product, const Rect& ownerRect)>;
    static void setSettingsDialogFactory(SettingsDialogFactory factory);

    static constexpr const char* kNotLoggedIn = "did not logIn!!";

    static std::shared_ptr<SNSController> createRectUIType(std::weak_ptr<SNSDelegate> delegate,
                                                           const Rect& ownerRect, int64_t product);
    ~SNSController() override;

    SNSAccountData& getSNSAccountList() { return *account; }
    void readSNSAccountList();
    int64_t displaySNSSettings();
    bool loginSns(const std::string& nickname, int64_t service);
    bool logoutSns(const std::string& nickname, int64_t service);
    void postImageUrlTitleTypeSns(const std::string& nickname, const std::string& fileURL,
                                  const std::string& title, int64_t privacy, int64_t service);
    void postMovieUrlTitleDescriptionTypeSns(const std::string& nickname,
                                             const std::string& fileURL, const std::string& title,
                                             const std::string& description, int64_t privacy,
                                             int64_t service);
    // The post under way on that service ends with NO "cancelled".
    void cancelPost(int64_t service);

    static SNSResult convertResultFB(const NEBIQFBResult& result);
    static SNSResult convertResultYT(const NEBIQYTResult& result);
    static int32_t convertProductType(int64_t product);
    static int32_t convertProductYTType(int64_t product);
    // Unknown values become the most private setting (only me / private), logged.
    static int32_t convertPublicFB(int64_t privacy);
    static int32_t convertPublicYT(int64_t privacy);

    std::weak_ptr<SNSDelegate> delegate;
    Rect ownerRect{};
    int64_t product = 3;
    std::unique_ptr<SNSAccountData> account;

    // NEBIQFBDelegate
    void resultLogIn(const NEBIQFBResult& r) override;
    void resultLogOut(const NEBIQFBResult& r) override;
    void resultPostImage(const NEBIQFBResult& r) override;
    void resultPostMovie(const NEBIQFBResult& r) override;
    void didSendData(const NEBIQFBResult& r) override;
    void didFailWithError(const NEBIQFBResult& r) override;
    // NEBIQYTDelegate
    void resultYTLogIn(const NEBIQYTResult& r) override;
    void resultYTLogOut(const NEBIQYTResult& r) override;
    void resultYTPostMovie(const NEBIQYTResult& r) override;
    void didYTSendData(const NEBIQYTResult& r) override;

private:
    SNSController() = default;
    void initRectUIType(std::weak_ptr<SNSDelegate> d, const Rect& rect, int64_t p);
    void relay(void (SNSDelegate::*operation)(SNSController&, const SNSResult&),
               const SNSResult& result);
    struct Slot {
        std::optional<std::string> token;
        std::optional<double> expiry;
        std::optional<std::string> permissions;
    };
    Slot lookup(const std::string& nickname, int64_t service) const;
    // The video account the service revoked loses its stored token at once, so it offers
    // "Sign in" again instead of failing the same way on the next upload.
    void forgetRevokedAccount(const NEBIQYTResult& r);

    // The video account of the latest sign-in request.
    std::string ytNickname_;
    std::string ytToken_;

    std::shared_ptr<NEBIQFB> fb;
    std::shared_ptr<NEBIQYT> yt;
    // A sign-out's instance, kept until its answer arrives (fb and yt are forgotten at once).
    std::shared_ptr<NEBIQYT> pendingLogOut_;
    std::shared_ptr<NEBIQFB> pendingLogOutFB_;
};
