/*
 * Signs accounts in to and out of the video service and uploads movies to it. Sign-ins, sign-outs
 * and posts are queued as jobs on the instance's worker, and each job reports its outcome through
 * send, with upload adding progress callbacks before its outcome. refresh trades the refresh token
 * for the access token that bearer puts into upload requests, so an upload needs a token from the
 * caller or from an earlier sign-in on the same instance. Both tokens are shared under mutex_. The
 * latest interactive sign-in is also kept process-wide under a mutex of its own, and the two locks
 * are never held together.
 */
#include "output/sns/NEBIQYT.h"

#include <chrono>
#include <filesystem>

#include "output/sns/SNSBrowser.h"
#include "output/sns/SNSLoopbackListener.h"
#include "output/sns/SNSMediaType.h"
#include "output/sns/SNSPkce.h"
#include "output/sns/SNSReply.h"
#include "output/sns/SNSServiceSettings.h"
#include "output/sns/SNSUrlCoding.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"

using platform::Dictionary;
using platform::Value;

namespace {

// Of the latest interactive sign-in; what the account dialog stores.
struct LastSignIn {
    std::mutex mutex;
    std::string token;
    std::optional<double> expiry;
    std::string permissions;
};
// Built on the first call, which the language makes safe when several threads arrive at once. The
// fields still need the mutex.
LastSignIn& lastSignIn() {
    static LastSignIn s;
    return s;
}

// The process-wide copy goes when it holds that token.
void forgetLastSignIn(const std::string& token) {
    std::lock_guard<std::mutex> lock(lastSignIn().mutex);
    // The comparison keeps the copy when a different account has signed in interactively since.
    if (lastSignIn().token == token) {
        lastSignIn().token.clear();
        lastSignIn().expiry.reset();
        lastSignIn().permissions.clear();
    }
}

// Only 0 and 2 make a movie visible to others, so a new value has to be added here before it can
// publish anything.
const char* privacyStatus(int32_t privacy) {
    switch (privacy) {
        case 0:
            return "public";
        case 2:
            return "unlisted";
        default:
            return "private";  // unknown values publish nothing
    }
}

// Leaves the deadline unset; signOut adds one to the request it gets back.
SNSHttpRequest formPost(const std::string& url, const SNSUrlCoding::Fields& fields,
                        const SNSServiceSettings& s) {
    SNSHttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = {"Content-Type: application/x-www-form-urlencoded"};
    r.body = SNSUrlCoding::encodeForm(fields);
    r.idleTimeout = s.idleTimeout;
    r.trace = s.httpTrace;
    return r;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    // The unsigned type matters: with a signed char, UTF-8 bytes would be negative and fall into
    // the control-byte branch.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof(buf), "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

// "bytes=0-N" → N + 1; nullopt when malformed.
std::optional<uint64_t> rangeEnd(const std::string& range) {
    static constexpr std::string_view kPrefix = "bytes=0-";
    if (range.compare(0, kPrefix.size(), kPrefix) != 0) {
        return std::nullopt;
    }
    auto n = SNSReply::offset(Value(range.substr(kPrefix.size())));
    if (!n) {
        return std::nullopt;
    }
    // The header names the last byte held, counted from zero, while upload wants a count:
    // "bytes=0-99" means 100 bytes, and the next chunk starts at 100.
    return *n + 1;
}

// Turns a response that did not succeed into a result. Cancellation is tested first, so that a
// cancelled request is reported as such and not as a service error.
NEBIQYTResult failureFrom(const SNSHttpResponse& response) {
    if (response.cancelled) {
        return NEBIQYTResult::failure(SNSReply::kCancelled);
    }
    const SNSReply::ServiceError e = SNSReply::error(response);
    // A transient answer that ends a request came after its last try.
    return NEBIQYTResult::failure(response.transient() ? SNSReply::lastAnswer(response) : e.message,
                                  e.code);
}

}  // namespace

NEBIQYT::NEBIQYT(std::weak_ptr<NEBIQYTDelegate> delegate, int32_t app, std::string refreshToken)
    : delegate_(std::move(delegate)),
      app_(app),
      refreshToken_(std::move(refreshToken)),
      worker_("nebiq.yt.queue") {}

NEBIQYT::~NEBIQYT() {
    worker_.detach();
}

std::shared_ptr<NEBIQYT> NEBIQYT::LogInApp(std::weak_ptr<NEBIQYTDelegate> delegate, int32_t app) {
    std::shared_ptr<NEBIQYT> yt(new NEBIQYT(std::move(delegate), app, {}));
    // The job holds a plain pointer, so a queued job does not keep the instance alive. A shared
    // pointer here could make the job drop the last reference and run the destructor on the
    // instance's own queue, which the class forbids.
    yt->worker_.run([raw = yt.get()](Job& job) { raw->signInInteractive(job); });
    return yt;
}

std::shared_ptr<NEBIQYT> NEBIQYT::logInWithTokenDelegateApp(const std::optional<std::string>& token,
                                                            std::weak_ptr<NEBIQYTDelegate> delegate,
                                                            int32_t app) {
    // A missing token becomes an empty one, which refresh answers with a failure before it sends
    // anything.
    std::shared_ptr<NEBIQYT> yt(new NEBIQYT(std::move(delegate), app, token.value_or("")));
    yt->worker_.run([raw = yt.get()](Job& job) { raw->signInWithToken(job); });
    return yt;
}

std::shared_ptr<NEBIQYT> NEBIQYT::logOutWithTokenDelegateApp(
    const std::optional<std::string>& token, std::weak_ptr<NEBIQYTDelegate> delegate, int32_t app) {
    std::shared_ptr<NEBIQYT> yt(new NEBIQYT(std::move(delegate), app, token.value_or("")));
    yt->LogOut();
    return yt;
}

void NEBIQYT::LogOut() {
    worker_.run([this](Job& job) { signOut(job); });
}

void NEBIQYT::postMovieTitleDescriptionType(const std::string& fileURL, const std::string& title,
                                            const std::string& description, int32_t privacy) {
    // The texts are copied into the job, since the caller's references may be gone by the time the
    // queue reaches it.
    worker_.run([this, path = SNSReply::pathFromFileURL(fileURL), title, description,
                 privacy](Job& job) { upload(job, path, title, description, privacy); });
}

void NEBIQYT::cancel() {
    worker_.cancel();
}

std::string NEBIQYT::getAccessToken() {
    std::lock_guard<std::mutex> lock(lastSignIn().mutex);
    return lastSignIn().token;
}

std::optional<double> NEBIQYT::getExpirey() {
    std::lock_guard<std::mutex> lock(lastSignIn().mutex);
    return lastSignIn().expiry;
}

std::string NEBIQYT::getPermissions() {
    std::lock_guard<std::mutex> lock(lastSignIn().mutex);
    return lastSignIn().permissions;
}

// Hands one result to the delegate method that which selects. The closure carries its own weak
// reference and result and does not touch the instance.
void NEBIQYT::send(Callback which, NEBIQYTResult result) {
    worker_.deliver([delegate = delegate_, which, result = std::move(result)](const auto&) {
        // The lock keeps the delegate alive for the length of the call; a delegate that is already
        // gone drops the result silently.
        std::shared_ptr<NEBIQYTDelegate> d = delegate.lock();
        if (!d) {
            return;
        }
        switch (which) {
            case Callback::LogIn:
                d->resultYTLogIn(result);
                break;
            case Callback::LogOut:
                d->resultYTLogOut(result);
                break;
            case Callback::PostMovie:
                d->resultYTPostMovie(result);
                break;
            case Callback::SendData:
                d->didYTSendData(result);
                break;
        }
    });
}

void NEBIQYT::forget(const std::string& refreshToken) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both tokens go only while the signed-out token is still the current one, so a newer
        // sign-in on this instance survives.
        if (refreshToken_ == refreshToken) {
            refreshToken_.clear();
            accessToken_.clear();
        }
    }
    forgetLastSignIn(refreshToken);
}

// Reads the access token at the time of the call. A request that is sent again after refresh must
// call this again, or it would carry the expired token.
std::string NEBIQYT::bearer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return "Authorization: Bearer " + accessToken_;
}

// Returns nullopt when a new access token is in place and a finished failure otherwise, so callers
// test for a value to detect failure.
std::optional<NEBIQYTResult> NEBIQYT::refresh(Job& job, const SNSServiceSettings& s) {
    std::string refreshToken;
    {
        // The token is copied and the lock released before the request, so a slow answer does not
        // block other users of mutex_.
        std::lock_guard<std::mutex> lock(mutex_);
        refreshToken = refreshToken_;
    }
    if (refreshToken.empty()) {
        return NEBIQYTResult::failure("no stored sign-in for this account");
    }
    SNSUrlCoding::Fields fields = {{"grant_type", "refresh_token"},
                                   {"refresh_token", refreshToken},
                                   {"client_id", s.ytClientID}};
    // The secret is optional; without one the field is left out and not sent empty.
    if (!s.ytClientSecret.empty()) {
        fields.emplace_back("client_secret", s.ytClientSecret);
    }
    const SNSHttpResponse r = worker_.sendWithRetry(job, s, formPost(s.ytTokenURL, fields, s));
    if (r.status != 200) {
        NEBIQYTResult f = failureFrom(r);
        const auto body = SNSReply::parseJSON(r.body);
        // Only this error marks the grant as revoked. Other refusals, and bodies that do not
        // parse, leave grantRevoked false, so the caller does not drop an account over a passing
        // problem.
        if (body && (*body)["error"].toString() == "invalid_grant") {
            f = NEBIQYTResult::failure("the account must sign in again (invalid_grant)", r.status);
            f.grantRevoked = true;
            // A sign-out of this instance still tells the service, which answers it as dead.
            forgetLastSignIn(refreshToken);
        }
        return f;
    }
    const auto body = SNSReply::parseJSON(r.body);
    const std::string access = body ? (*body)["access_token"].toString() : std::string();
    // A 200 whose body is unreadable or lacks the token is still a failure, and the previous
    // access token stays in place.
    if (access.empty()) {
        return NEBIQYTResult::failure("the service's sign-in answer was malformed", r.status);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    accessToken_ = access;  // a refresh answer carries no new refresh token
    return std::nullopt;
}

// Proves a stored token by refreshing with it. The result carries no expiry, and its permissions
// are the configured scope, because nothing is read from the service's answer beyond the access
// token.
void NEBIQYT::signInWithToken(Job& job) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    if (s.ytClientID.empty()) {
        send(Callback::LogIn, NEBIQYTResult::failure(SNSReply::kNotConfigured));
        return;
    }
    if (auto failure = refresh(job, s)) {
        send(Callback::LogIn, std::move(*failure));
        return;
    }
    NEBIQYTResult result = NEBIQYTResult::success();
    // Taken only after refresh has returned, because refresh locks the same non-recursive mutex
    // and would deadlock if it were already held.
    std::lock_guard<std::mutex> lock(mutex_);
    result.token = refreshToken_;  // the token that signed in, as an interactive sign-in answers
    result.permissions = s.ytScope;
    send(Callback::LogIn, std::move(result));
}

// Runs the whole browser sign-in on the worker queue and blocks it until an answer, a time-out or
// a cancel. The listener has to be open before the address is built, since redirect_uri comes from
// it.
void NEBIQYT::signInInteractive(Job& job) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    if (s.ytClientID.empty()) {
        send(Callback::LogIn, NEBIQYTResult::failure(SNSReply::kNotConfigured));
        return;
    }
    SNSLoopbackListener listener;
    if (!listener.open()) {
        send(Callback::LogIn, NEBIQYTResult::failure("could not listen for the sign-in answer"));
        return;
    }
    // The verifier stays here and only its hash goes to the browser. The token request later sends
    // the verifier itself, which shows that the code is redeemed by whoever started the sign-in.
    const std::string verifier = SNSPkce::verifier();
    const std::string state = SNSPkce::randomToken();
    const std::string redirect = listener.redirectURI();
    // The configured address may already have a query, in which case the fields are joined with an
    // ampersand.
    const std::string url =
        s.ytAuthURL + (s.ytAuthURL.find('?') == std::string::npos ? "?" : "&") +
        SNSUrlCoding::encodeForm({{"response_type", "code"},
                                  {"client_id", s.ytClientID},
                                  {"redirect_uri", redirect},
                                  {"scope", s.ytScope},
                                  {"code_challenge", SNSPkce::challengeS256(verifier)},
                                  {"code_challenge_method", "S256"},
                                  {"state", state},
                                  {"access_type", "offline"},
                                  {"prompt", "consent"}});
    // Shared with the main-queue closure, which may still run after a time-out or cancel has ended
    // this function; a local variable would be gone by then.
    auto opened = std::make_shared<std::atomic<int>>(0);  // 0 waiting, 1 opened, 2 failed
    platform::MainQueue::async([url, opened] { *opened = SNSBrowser::open(url) ? 1 : 2; });

    std::string query;
    const auto deadline = std::chrono::steady_clock::now() + s.signInTimeout;
    // The test ends the wait early on a cancel or when the browser could not be opened, as no
    // answer can come in the second case.
    const SNSLoopbackListener::Wait wait = listener.waitForAnswer(
        deadline, [&job, opened] { return job.cancelled.load() || opened->load() == 2; }, query);
    if (wait != SNSLoopbackListener::Wait::Received) {
        // A failed browser is tested before Cancelled because it ends the wait through the same
        // test as a cancel; in the other order the user could be told of a cancel that nobody
        // asked for.
        const char* text = wait == SNSLoopbackListener::Wait::TimedOut ? "sign-in timed out"
                           : opened->load() == 2 ? "could not open the browser"
                           : wait == SNSLoopbackListener::Wait::Cancelled
                               ? SNSReply::kCancelled
                               : "could not listen for the sign-in answer";
        send(Callback::LogIn, NEBIQYTResult::failure(text));
        return;
    }
    const SNSUrlCoding::Fields answer = SNSUrlCoding::parseQuery(query);
    NEBIQYTResult result;
    // Checked before error and code, so nothing else in an answer to some other request is acted
    // on.
    if (SNSUrlCoding::field(answer, "state") != state) {
        result = NEBIQYTResult::failure("the sign-in answer did not match this request (state)");
    } else if (const std::string error = SNSUrlCoding::field(answer, "error"); !error.empty()) {
        result = NEBIQYTResult::failure(error == "access_denied" ? "sign-in was denied"
                                                                 : "sign-in failed: " + error);
    } else if (SNSUrlCoding::field(answer, "code").empty()) {
        result = NEBIQYTResult::failure("the sign-in answer carried no code");
    } else {
        // redirect_uri has to equal the one in the browser address, and code_verifier has to match
        // the challenge sent there, or the service refuses the code.
        SNSUrlCoding::Fields fields = {{"grant_type", "authorization_code"},
                                       {"code", SNSUrlCoding::field(answer, "code")},
                                       {"client_id", s.ytClientID},
                                       {"redirect_uri", redirect},
                                       {"code_verifier", verifier}};
        if (!s.ytClientSecret.empty()) {
            fields.emplace_back("client_secret", s.ytClientSecret);
        }
        // The code is single-use: after a time-out or a reset the service may have spent it,
        // so only an explicit 5xx, which says the request was not handled, is sent again.
        const SNSHttpResponse r = worker_.sendWithRetry(
            job, s, formPost(s.ytTokenURL, fields, s),
            [](const SNSHttpResponse& answer) { return !answer.cancelled && answer.status >= 500; });
        // Only a 200 is parsed, so access and refreshToken stay empty for other answers. The
        // status branches below come before the emptiness test to give the more exact error.
        const auto body = r.status == 200 ? SNSReply::parseJSON(r.body) : std::nullopt;
        const std::string access = body ? (*body)["access_token"].toString() : std::string();
        const std::string refreshToken = body ? (*body)["refresh_token"].toString() : std::string();
        // Status 0 without a cancel means that no HTTP answer arrived. The code may be spent, so
        // the text asks for a new sign-in instead of a retry.
        if (r.status == 0 && !r.cancelled) {
            result = NEBIQYTResult::failure("the service did not answer the sign-in (" +
                                            r.describe() + "); sign in again");
        } else if (r.status != 200) {
            result = failureFrom(r);
        } else if (access.empty() || refreshToken.empty()) {
            result = NEBIQYTResult::failure("the service's sign-in answer was malformed", r.status);
        } else {
            result = NEBIQYTResult::success();
            result.token = refreshToken;
            if ((*body)["expires_in"].isNumber()) {
                // The service gives a lifetime in seconds and the result a point in time: 3600
                // received at 1000000 gives 1003600. Without a number, expiry stays unset.
                result.expiry = SNSReply::secondsSince1970() + (*body)["expires_in"].toDouble();
            }
            // Falls back to the scope that was asked for when the answer does not list one.
            result.permissions = (*body)["scope"].toString(s.ytScope);
            {
                // This block ends before the process-wide mutex is taken, which keeps the two
                // locks from nesting.
                std::lock_guard<std::mutex> lock(mutex_);
                refreshToken_ = refreshToken;
                accessToken_ = access;
            }
            std::lock_guard<std::mutex> lock(lastSignIn().mutex);
            lastSignIn().token = result.token;
            lastSignIn().expiry = result.expiry;
            lastSignIn().permissions = result.permissions;
        }
    }
    // Answers the browser once the token exchange is settled, so the page shows the real outcome
    // and not just that a code arrived.
    listener.reply(result.result ? "Signed in. You may close this window."
                                 : "Sign-in did not complete: " + result.error.value_or(""));
    send(Callback::LogIn, std::move(result));
}

// Revokes the refresh token at the service first and forgets it here afterwards. On failure the
// token stays, so the sign-out can be tried again.
void NEBIQYT::signOut(Job& job) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    std::string token;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        token = refreshToken_;
    }
    if (token.empty()) {
        send(Callback::LogOut, NEBIQYTResult::failure("no stored sign-in for this account"));
        return;
    }
    SNSHttpRequest revoke = formPost(s.ytRevokeURL, {{"token", token}}, s);
    // Counted from before the first send, so this is one limit for the sign-out and not a fresh
    // one for each try.
    revoke.deadline = std::chrono::steady_clock::now() + s.signOutTimeout;
    const SNSHttpResponse r = worker_.sendWithRetry(job, s, revoke);
    // A token the service no longer knows is signed out already.
    if (r.status != 200 && !SNSReply::deadToken(r)) {
        // A cancel takes precedence over the time-out text when both apply.
        send(Callback::LogOut, r.pastDeadline && !r.cancelled
                                   ? NEBIQYTResult::failure(
                                         SNSReply::signOutTimedOut(r, s.signOutTimeout), r.status)
                                   : failureFrom(r));
        return;
    }
    forget(token);
    send(Callback::LogOut, NEBIQYTResult::success());
}

// Works in two stages: a POST with the title, description and privacy opens an upload session,
// then PUT requests send the file to that session's address piece by piece. Each way out sends
// exactly one PostMovie result.
void NEBIQYT::upload(Job& job, const std::string& path, const std::string& title,
                     const std::string& description, int32_t privacy) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    std::error_code ec;
    // Measured once and repeated in the range headers, so the file must not change while the post
    // runs. The error code form reports a missing file without throwing.
    const uint64_t total = std::filesystem::file_size(path, ec);
    if (ec) {
        send(Callback::PostMovie, NEBIQYTResult::failure("could not read the movie file"));
        return;
    }
    const std::string mediaType = SNSMediaType::forPath(path);
    // Access tokens live about an hour, so a long upload sees several expire: a 401 to a token
    // that has served gets a new one; a 401 straight after a refresh ends the post.
    bool justRefreshed = false;
    // For the opening request only; the chunk loop handles a 401 itself because it also counts
    // tries. A value returned ends the post, nullopt means send again with the new token.
    auto unauthorized = [&](const SNSHttpResponse& r) -> std::optional<NEBIQYTResult> {
        if (justRefreshed) {
            return failureFrom(r);
        }
        justRefreshed = true;
        return refresh(job, s);
    };

    SNSHttpRequest start;
    start.method = "POST";
    start.url = s.ytUploadURL + (s.ytUploadURL.find('?') == std::string::npos ? "?" : "&") +
                "uploadType=resumable&part=snippet,status";
    start.body = "{\"snippet\":{\"title\":" + jsonString(title) +
                 ",\"description\":" + jsonString(description) +
                 "},\"status\":{\"privacyStatus\":\"" + privacyStatus(privacy) + "\"}}";
    start.idleTimeout = s.idleTimeout;
    start.trace = s.httpTrace;
    std::string session;
    for (;;) {
        // Rebuilt on each pass because bearer gives a different token after a refresh.
        start.headers = {bearer(), "Content-Type: application/json; charset=UTF-8",
                         "X-Upload-Content-Length: " + std::to_string(total),
                         "X-Upload-Content-Type: " + mediaType};
        const SNSHttpResponse r = worker_.sendWithRetry(job, s, start);
        if (r.status == 401) {
            if (auto failure = unauthorized(r)) {
                send(Callback::PostMovie, std::move(*failure));
                return;
            }
            continue;
        }
        if (r.status != 200 && r.status != 201) {
            send(Callback::PostMovie, failureFrom(r));
            return;
        }
        // The token has served, so a later 401 counts as expiry and earns a new refresh.
        justRefreshed = false;
        // The session address comes from the Location header, and all chunks and status queries go
        // there.
        session = r.header("location").value_or("");
        if (session.empty()) {
            send(Callback::PostMovie,
                 NEBIQYTResult::failure("the service gave no upload address", r.status));
            return;
        }
        break;
    }

    // Every request here either raises the count the service confirmed or spends one of the
    // tries, except the status query that follows a spent try and the query after a cut final
    // answer, which lead to one of the two. So between two rises there are at most
    // maxRetries + 1 tries, each of at most two requests, and at most one refresh.
    uint64_t offset = 0;   // where the next chunk starts: the service's count
    uint64_t reached = 0;  // the highest count the service confirmed, reported as progress
    int tries = 0;         // spent since reached last rose
    bool ask = false;      // ask the service what it holds instead of sending
    bool afterTry = false;  // that query follows a spent try
    for (;;) {
        if (job.cancelled) {
            send(Callback::PostMovie, NEBIQYTResult::failure(SNSReply::kCancelled));
            return;
        }
        SNSHttpRequest put;
        put.method = "PUT";
        put.url = session;
        put.idleTimeout = s.idleTimeout;
        put.trace = s.httpTrace;
        put.headers = {bearer()};
        // With offset at total there is nothing left to send, so the service is asked for the
        // outcome. This also covers an empty file, for which offset + length - 1 below would wrap
        // around.
        const bool query = ask || offset >= total;
        // Saved before both flags are reset, since the 308 branch still needs to know what this
        // request was.
        const bool queryAfterTry = ask && afterTry;
        if (query) {
            put.headers.push_back("Content-Range: bytes */" + std::to_string(total));
        } else {
            // The last chunk is cut to what remains. With chunks of 8 and a total of 20 the ranges
            // are 0-7, 8-15 and 16-19, each followed by /20.
            const uint64_t length = std::min<uint64_t>(s.ytChunkBytes, total - offset);
            put.headers.push_back("Content-Type: " + mediaType);
            put.headers.push_back("Content-Range: bytes " + std::to_string(offset) + "-" +
                                  std::to_string(offset + length - 1) + "/" +
                                  std::to_string(total));
            put.file = SNSFileRange{path, offset, length};
        }
        ask = false;
        afterTry = false;
        // Sent without sendWithRetry on purpose of this loop: after a broken chunk the service may
        // hold part of it, so the offset has to be asked for before anything is sent again.
        const SNSHttpResponse r = SNSHttp::perform(put, job.cancelled);
        if (r.cancelled) {
            send(Callback::PostMovie, NEBIQYTResult::failure(SNSReply::kCancelled));
            return;
        }
        if (r.status == 200 || r.status == 201) {
            const auto body = SNSReply::parseJSON(r.body);
            const bool readable = body && body->dictionary() != nullptr;
            if (!readable && !query) {
                // The final answer was cut: the status query says whether the service holds
                // the whole movie, so the user is not sent to upload it twice.
                ask = true;
                continue;
            }
            // Skipped when a 308 has already reported the full count, so the last progress
            // callback is not doubled.
            if (reached < total) {
                send(Callback::SendData, NEBIQYTResult::progress(total, total));
            }
            // 200 or 201 to the status query: the service holds all of it.
            send(Callback::PostMovie,
                 NEBIQYTResult::success(readable ? *body->dictionary() : Dictionary()));
            return;
        }
        NEBIQYTResult failure;
        bool refreshFirst = false;
        if (r.status == 308) {
            // The service's count is the truth: it may keep less than was sent.
            uint64_t next = 0;
            if (auto range = r.header("range")) {
                auto end = rangeEnd(*range);
                if (!end || *end > total) {
                    send(Callback::PostMovie,
                         NEBIQYTResult::failure("the service reported a range the file does not "
                                                "have",
                                                r.status));
                    return;
                }
                next = *end;
            }
            offset = next;
            // Only a new highest count is progress. If reached is 16 and the service now reports
            // 8, sending resumes at 8 but no callback goes out and tries is not reset, so a count
            // that swings back and forth cannot keep the loop going forever.
            if (next > reached) {
                reached = next;
                tries = 0;
                justRefreshed = false;  // the token moved data
                send(Callback::SendData, NEBIQYTResult::progress(reached, total));
                continue;
            }
            // The failed try was already counted, so its status query costs nothing more. With
            // offset at total this does not apply, as the next pass would only query again and
            // could do so without end.
            if (queryAfterTry && offset < total) {
                continue;  // where to go on after the try already spent
            }
            failure = NEBIQYTResult::failure("the service kept none of the data sent", r.status);
        } else if (r.transient()) {
            failure = failureFrom(r);
            // The fate of the chunk is unknown, so the next pass queries the service's count
            // instead of sending.
            ask = true;
        } else if (r.status == 401) {
            // A 401 with no data moved since the last refresh: the new token does not serve.
            if (justRefreshed) {
                send(Callback::PostMovie, failureFrom(r));
                return;
            }
            failure = failureFrom(r);
            refreshFirst = true;
            ask = true;
        } else {
            // 403 (quota) and every other refusal: never retried.
            send(Callback::PostMovie, failureFrom(r));
            return;
        }
        // With maxRetries at 3, three failed tries are followed by another attempt and the fourth
        // ends the post with the failure built above.
        if (++tries > s.maxRetries) {
            send(Callback::PostMovie, std::move(failure));
            return;
        }
        // Marks the coming query as the follow-up to this try. A 308 that kept nothing new leaves
        // ask false, so the next pass sends data.
        afterTry = ask;
        // A refresh takes the place of the wait, since an expired token is not cured by time.
        if (refreshFirst) {
            justRefreshed = true;
            if (auto refused = refresh(job, s)) {
                send(Callback::PostMovie, std::move(*refused));
                return;
            }
        } else if (!worker_.sleepFor(job, s.retryWait(tries))) {
            continue;  // the cancel check at the top answers
        }
    }
}
