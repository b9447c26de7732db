/*
 * Turns a page's requests into calls on two service layers, fb for service 0 and yt for service 1,
 * and funnels their answers back to one delegate. loginSns looks the nickname up in the account
 * store and leaves a layer instance behind; posting and cancelling use that instance, so a post
 * without an earlier sign-in is refused. Answers come back through the result methods, which
 * convert them to SNSResult and hand them to relay. A revoked video grant is also erased from the
 * account store before the delegate hears of it.
 */
#include "output/sns/SNSController.h"

#include <mutex>

#include "output/sns/NEBIQFB.h"
#include "output/sns/NEBIQYT.h"
#include "platform/Log.h"

namespace {

// Built on first use, so a factory can be installed even while other files' static objects are
// still being constructed.
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}

SNSController::SettingsDialogFactory& factory() {
    static SNSController::SettingsDialogFactory f;
    return f;
}

}  // namespace

void SNSController::setSettingsDialogFactory(SettingsDialogFactory f) {
    std::lock_guard<std::mutex> lock(factoryMutex());
    factory() = std::move(f);
}

std::shared_ptr<SNSController> SNSController::createRectUIType(std::weak_ptr<SNSDelegate> d,
                                                               const Rect& rect, int64_t p) {
    // The private constructor rules out make_shared. Shared ownership must exist before any
    // sign-in, because the layers receive weak_from_this() as their delegate.
    std::shared_ptr<SNSController> c(new SNSController());
    c->initRectUIType(std::move(d), rect, p);
    return c;
}

void SNSController::initRectUIType(std::weak_ptr<SNSDelegate> d, const Rect& rect, int64_t p) {
    delegate = std::move(d);
    ownerRect = rect;
    product = p;
    account = std::make_unique<SNSAccountData>();
    account->readSNSAccountSettings();
}

SNSController::~SNSController() {
    // The layers' destructors cancel their requests and close their callback gates.
    fb.reset();
    yt.reset();
}

void SNSController::readSNSAccountList() {
    if (account) {
        account->readSNSAccountSettings();
    }
}

int64_t SNSController::displaySNSSettings() {
    SettingsDialogFactory f;
    {
        std::lock_guard<std::mutex> lock(factoryMutex());
        f = factory();
    }
    if (!f) {
        platform::Log::line("SNSController: the account settings dialog is not available");
        return 0;
    }
    // Called on the copy with the mutex released, since a modal dialog may stay open for long.
    // Only code 1 rereads the store; after any other code account stays as it was.
    const int64_t code = f(product, ownerRect);
    if (code == 1) {
        readSNSAccountList();
    }
    return code;
}

// Needs a non-null account; loginSns and logoutSns check that first. A field the slot lacks stays
// an empty optional and goes to the layer that way.
SNSController::Slot SNSController::lookup(const std::string& nickname, int64_t service) const {
    const int64_t slot = account->getIndexFromNickNameNickname(service, nickname);
    return Slot{account->getTokenIndex(service, slot), account->getExpiryIndex(service, slot),
                account->getPermissionsIndex(service, slot)};
}

// Answers false on every path, so the outcome has to be taken from the delegate. Service 2 matches
// neither branch and starts nothing.
bool SNSController::loginSns(const std::string& nickname, int64_t service) {
    if (!account) {
        return false;
    }
    const Slot s = lookup(nickname, service);
    if (service == 1) {
        // Remembered for forgetRevokedAccount, which must know which token the service turned
        // down. Without a stored token this is "", and a later revocation then changes nothing.
        ytNickname_ = nickname;
        ytToken_ = s.token.value_or("");
        yt = NEBIQYT::logInWithTokenDelegateApp(s.token, weak_from_this(),
                                                convertProductYTType(product));
    } else if (service == 0) {
        fb = NEBIQFB::logInWithTokenExpiryPermissionsDelegateApp(
            s.token, s.expiry, s.permissions, weak_from_this(), convertProductType(product));
    }
    return false;
}

bool SNSController::logoutSns(const std::string& nickname, int64_t service) {
    if (!account) {
        return false;
    }
    const Slot s = lookup(nickname, service);
    if (service == 1) {
        // A signed-in instance is reused; otherwise one is made from the stored token just to sign
        // out. The test on yt below keeps LogOut for the reused one.
        std::shared_ptr<NEBIQYT> instance =
            yt ? yt
               : NEBIQYT::logOutWithTokenDelegateApp(s.token, weak_from_this(),
                                                     convertProductYTType(product));
        if (yt) {
            yt->LogOut();
        }
        // Forgotten here, the instance still answers: the sign-out keeps its own reference.
        pendingLogOut_ = instance;
        yt.reset();
    } else if (service == 0) {
        std::shared_ptr<NEBIQFB> instance =
            fb ? fb
               : NEBIQFB::logOutWithTokenExpiryPermissionsDelegateApp(
                     s.token, s.expiry, s.permissions, weak_from_this(),
                     convertProductType(product));
        if (fb) {
            fb->logOut();
        }
        pendingLogOutFB_ = instance;
        fb.reset();
    }
    return false;
}

void SNSController::postImageUrlTitleTypeSns(const std::string&, const std::string& fileURL,
                                             const std::string& title, int64_t privacy,
                                             int64_t service) {
    if (!account || service == 1 || service == 2) {
        return;  // the video and photo-library services take no photos here
    }
    if (service == 0 && fb) {
        fb->postImageTitleType(fileURL, title, convertPublicFB(privacy));
        return;
    }
    // Reached by service 0 without a sign-in and by numbers outside 0 to 2. The refusal takes the
    // path of a real answer, so the delegate is called before this method returns.
    NEBIQFBResult refused;
    refused.setResult(false);
    refused.setResponce(std::nullopt);
    refused.setError(std::string(kNotLoggedIn));
    resultPostImage(refused);
}

void SNSController::postMovieUrlTitleDescriptionTypeSns(const std::string&,
                                                        const std::string& fileURL,
                                                        const std::string& title,
                                                        const std::string& description,
                                                        int64_t privacy, int64_t service) {
    if (!account || service == 2) {
        return;
    }
    if (service == 1 && yt) {
        yt->postMovieTitleDescriptionType(fileURL, title, description, convertPublicYT(privacy));
        return;
    }
    if (service == 0 && fb) {
        fb->postMovieTitleDescriptionType(fileURL, title, description, convertPublicFB(privacy));
        return;
    }
    // Here service 1 without a sign-in is refused too, whereas service 2 has already returned with
    // no answer.
    NEBIQFBResult refused;
    refused.setResult(false);
    refused.setResponce(std::nullopt);
    refused.setError(std::string(kNotLoggedIn));
    resultPostMovie(refused);
}

void SNSController::cancelPost(int64_t service) {
    if (service == 0 && fb) {
        fb->cancel();
    } else if (service == 1 && yt) {
        yt->cancel();
    }
}

SNSResult SNSController::convertResultFB(const NEBIQFBResult& r) {
    SNSResult out{r.result, r.responce, r.error};
    // Only a NO is touched: false with error "" gets the fallback text, while a success keeps its
    // error field as it came.
    if (!out.result && (!out.error || out.error->empty())) {
        out.error = "the upload service gave no reason";  // a NO always says why
    }
    return out;
}

SNSResult SNSController::convertResultYT(const NEBIQYTResult& r) {
    // The shared conversion drops grantRevoked, so callers must look at that flag on the original
    // result.
    return convertResultFB(r);
}

int32_t SNSController::convertProductType(int64_t p) {
    return p >= 0 && p <= 2 ? static_cast<int32_t>(p) : 2;
}

// Differs from convertProductType only in its fallback: product 3, the controller's initial value,
// stays 3 here but becomes 2 there.
int32_t SNSController::convertProductYTType(int64_t p) {
    return p >= 0 && p <= 2 ? static_cast<int32_t>(p) : 3;
}

int32_t SNSController::convertPublicFB(int64_t privacy) {
    if (privacy >= 0 && privacy <= 3) {
        return static_cast<int32_t>(privacy);
    }
    platform::Log::format("SNSController: unknown privacy value %lld; posting as only me",
                          static_cast<long long>(privacy));
    return 2;
}

int32_t SNSController::convertPublicYT(int64_t privacy) {
    if (privacy >= 0 && privacy <= 2) {
        return static_cast<int32_t>(privacy);
    }
    // Value 3 is known but has no counterpart of its own here, so it joins 2 without a log line.
    // Something like 7 is logged and becomes 1.
    if (privacy == 3) {
        return 2;
    }
    platform::Log::format("SNSController: unknown privacy value %lld; posting as private",
                          static_cast<long long>(privacy));
    return 1;
}

void SNSController::relay(void (SNSDelegate::*operation)(SNSController&, const SNSResult&),
                          const SNSResult& result) {
    // Keeps this controller alive through the call even if the delegate lets go of it.
    std::shared_ptr<SNSController> self = weak_from_this().lock();
    // The lock holds the delegate for the length of the call; if it is already gone, the result is
    // dropped.
    std::shared_ptr<SNSDelegate> d = delegate.lock();
    if (d) {
        (d.get()->*operation)(*this, result);
    }
}

void SNSController::resultLogIn(const NEBIQFBResult& r) {
    relay(&SNSDelegate::mySNSResultLogIn, convertResultFB(r));
}
void SNSController::resultLogOut(const NEBIQFBResult& r) {
    // Released before the relay, so that a sign-out begun inside the delegate's call keeps the new
    // reference it stores here.
    pendingLogOutFB_.reset();
    relay(&SNSDelegate::mySNSResultLogOut, convertResultFB(r));
}
void SNSController::resultPostImage(const NEBIQFBResult& r) {
    relay(&SNSDelegate::mySNSResultPostImage, convertResultFB(r));
}
void SNSController::resultPostMovie(const NEBIQFBResult& r) {
    relay(&SNSDelegate::mySNSResultPostMovie, convertResultFB(r));
}
void SNSController::didSendData(const NEBIQFBResult& r) {
    relay(&SNSDelegate::mySNSDidSendData, convertResultFB(r));
}
void SNSController::didFailWithError(const NEBIQFBResult& r) {
    NEBIQFBResult failed = r;
    // Must precede the conversion: a NO always leaves it with a non-empty error, which makes
    // reading *out.error below valid. With no response and no error, the page gets code -1 and the
    // fallback text as message.
    failed.result = false;  // an error is never a success, whatever it says
    SNSResult out = convertResultFB(failed);
    // The page shows "code" and "message": both are always there.
    platform::Dictionary d = out.responce.value_or(platform::Dictionary());
    if (!d.get("code").isNumber()) {
        d.set("code", -1);
    }
    if (d.get("message").string() == nullptr || d.get("message").string()->empty()) {
        d.set("message", *out.error);
    }
    out.responce = std::move(d);
    relay(&SNSDelegate::mySNSDidFailWithError, out);
}
void SNSController::forgetRevokedAccount(const NEBIQYTResult& r) {
    if (!r.grantRevoked || ytToken_.empty()) {
        return;
    }
    constexpr int64_t kVideoService = 1;
    // The stored store, read afresh, loses only this token: not one the account got since.
    SNSAccountData stored;
    stored.readSNSAccountSettings();
    // Both copies are checked separately. If the sign-in used token A and the store has since
    // received B, the stored slot keeps B while the copy in memory loses A. Since ytToken_ is not
    // empty here, a slot without a token never matches.
    for (SNSAccountData* copy : {&stored, account.get()}) {
        if (copy == nullptr) {
            continue;
        }
        const int64_t slot = copy->getIndexFromNickNameNickname(kVideoService, ytNickname_);
        if (copy->getTokenIndex(kVideoService, slot).value_or("") == ytToken_) {
            copy->setTokenIndexToken(kVideoService, slot, "");
            copy->setExpiryIndexExpiry(kVideoService, slot, std::nullopt);
            copy->setPermissionsIndexPermissions(kVideoService, slot, "");
        }
    }
    // Only the fresh copy is saved, so unsaved edits in account do not reach the store through
    // this path.
    if (!stored.saveSNSAccountSettings()) {
        platform::Log::line("SNSController: the revoked sign-in could not be removed from store");
    }
    // Cleared even when saving failed; a repeated revoked answer then returns at the first check
    // until the next sign-in.
    ytToken_.clear();
}

void SNSController::resultYTLogIn(const NEBIQYTResult& r) {
    // Runs before the relay, so a delegate that reads the account list in its callback finds the
    // token already gone.
    forgetRevokedAccount(r);
    relay(&SNSDelegate::mySNSResultLogIn, convertResultYT(r));
}
void SNSController::resultYTLogOut(const NEBIQYTResult& r) {
    pendingLogOut_.reset();
    relay(&SNSDelegate::mySNSResultLogOut, convertResultYT(r));
}
void SNSController::resultYTPostMovie(const NEBIQYTResult& r) {
    forgetRevokedAccount(r);
    relay(&SNSDelegate::mySNSResultPostMovie, convertResultYT(r));
}
// Relays without looking at grantRevoked; only the sign-in and movie answers act on it.
void SNSController::didYTSendData(const NEBIQYTResult& r) {
    relay(&SNSDelegate::mySNSDidSendData, convertResultYT(r));
}
