/*
 * Carries out sign-in, sign-out, photo posts and movie uploads as jobs queued on one worker, and
 * hands each outcome to the delegate. A public call copies its arguments into a job; the job reads
 * the current settings, sends its requests and ends by calling send with the result. Requests that
 * need the user's token go through graph, which adds it, retries and turns a bad answer into a
 * failure; the device sign-in builds its own requests because no token exists yet. The token,
 * expiry and permissions are shared between the jobs and the getters, so both sides take the
 * mutex, and no job holds it during a request.
 */
#include "output/sns/NEBIQFB.h"

#include <chrono>
#include <filesystem>

#include "output/sns/SNSBrowser.h"
#include "output/sns/SNSMediaType.h"
#include "output/sns/SNSReply.h"
#include "output/sns/SNSServiceSettings.h"
#include "output/sns/SNSUrlCoding.h"
#include "platform/MainQueue.h"

using platform::Dictionary;
using platform::Value;

namespace {

// Used both when the service refuses the token and when the stored expiry has passed, so the user
// reads the same text in either case.
constexpr const char* kSignInAgain = "the sign-in has expired; sign in again";
// Device sign-in answers (error_subcode) that mean "keep polling", "poll slower", "code expired".
constexpr int64_t kPending = 1349174;
constexpr int64_t kSlowDown = 1349172;
constexpr int64_t kCodeExpired = 1349152;
// Compared with the error's code, not its subcode as the three values above are. signInWithToken
// also attaches it to an expiry it finds by itself.
constexpr int64_t kTokenInvalid = 190;

// The form field takes a small JSON object as text. Case 2, only me, has no branch of its own and
// lands in the default with the unknown values.
const char* privacyValue(int32_t privacy) {
    switch (privacy) {
        case 0:
            return "{\"value\":\"EVERYONE\"}";
        case 1:
            return "{\"value\":\"ALL_FRIENDS\"}";
        case 3:
            return "{\"value\":\"FRIENDS_OF_FRIENDS\"}";
        default:
            return "{\"value\":\"SELF\"}";  // unknown values publish nothing
    }
}

SNSFormPart field(std::string name, std::string value) {
    SNSFormPart p;
    p.name = std::move(name);
    p.value = std::move(value);
    return p;
}

// The part names a range of the file instead of holding its bytes, so a movie chunk costs no copy
// here. Only the last component of the path is sent as the file name, which keeps the user's
// folders out of the request.
SNSFormPart filePart(std::string name, const std::string& path, uint64_t offset, uint64_t length) {
    SNSFormPart p;
    p.name = std::move(name);
    p.file = SNSFileRange{path, offset, length};
    p.filename = std::filesystem::path(path).filename().string();
    p.contentType = SNSMediaType::forPath(path);
    return p;
}

// The retry rule for graph. A status of 400 or more is retried when the service's own error marks
// it as transient, even if the status alone would not say so. Cancellation is ruled out first, so
// a cancelled request is not tried again.
bool transientAnswer(const SNSHttpResponse& r) {
    return !r.cancelled && (r.transient() || (r.status >= 400 && SNSReply::error(r).transient));
}

// Picks the message in a fixed order: cancellation, then a refused token, then the rest. The exact
// kCancelled text matters, because send compares against it to decide whether the delegate hears
// of an error.
NEBIQFBResult failureFrom(const SNSHttpResponse& r) {
    if (r.cancelled) {
        return NEBIQFBResult::failure(SNSReply::kCancelled);
    }
    const SNSReply::ServiceError e = SNSReply::error(r);
    if (e.code == kTokenInvalid) {
        return NEBIQFBResult::failure(kSignInAgain, e.code);
    }
    // A transient answer that ends a request came after its last try.
    return NEBIQFBResult::failure(transientAnswer(r) ? SNSReply::lastAnswer(r) : e.message, e.code);
}

}  // namespace

// Only stores the values. The factories queue the first job after construction, when every member
// that the job uses exists.
NEBIQFB::NEBIQFB(std::weak_ptr<NEBIQFBDelegate> delegate, int32_t app, std::string token,
                 std::optional<double> expiry, std::string permissions)
    : delegate_(std::move(delegate)),
      app_(app),
      token_(std::move(token)),
      expiry_(expiry),
      permissions_(std::move(permissions)),
      worker_("nebiq.fb.queue") {}

// Queued jobs hold a plain pointer to this object. The destructor body runs before any member is
// destroyed, so the worker is detached while the token, mutex and delegate are still there.
NEBIQFB::~NEBIQFB() {
    worker_.detach();
}

// The caller has to keep the returned pointer until the outcome arrives; dropping the last one
// destroys the layer and ends its callbacks.
std::shared_ptr<NEBIQFB> NEBIQFB::logInApp(std::weak_ptr<NEBIQFBDelegate> delegate, int32_t app) {
    std::shared_ptr<NEBIQFB> fb(new NEBIQFB(std::move(delegate), app, {}, std::nullopt, {}));
    // The job takes a plain pointer on purpose: a shared one would keep the layer alive for as
    // long as the job, so the owner could not stop it by letting go, and the last release could
    // happen on the layer's own queue.
    fb->worker_.run([raw = fb.get()](Job& job) { raw->signInWithDevice(job); });
    return fb;
}

// A missing token becomes an empty string, which signInWithToken reports as no stored sign-in
// without asking the service.
std::shared_ptr<NEBIQFB> NEBIQFB::logInWithTokenExpiryPermissionsDelegateApp(
    const std::optional<std::string>& token, std::optional<double> expiry,
    const std::optional<std::string>& permissions, std::weak_ptr<NEBIQFBDelegate> delegate,
    int32_t app) {
    std::shared_ptr<NEBIQFB> fb(new NEBIQFB(std::move(delegate), app, token.value_or(""), expiry,
                                            permissions.value_or("")));
    fb->worker_.run([raw = fb.get()](Job& job) { raw->signInWithToken(job); });
    return fb;
}

std::shared_ptr<NEBIQFB> NEBIQFB::logOutWithTokenExpiryPermissionsDelegateApp(
    const std::optional<std::string>& token, std::optional<double> expiry,
    const std::optional<std::string>& permissions, std::weak_ptr<NEBIQFBDelegate> delegate,
    int32_t app) {
    std::shared_ptr<NEBIQFB> fb(new NEBIQFB(std::move(delegate), app, token.value_or(""), expiry,
                                            permissions.value_or("")));
    fb->logOut();
    return fb;
}

// Queued like every other request, so on the serial queue it runs after posts that were asked for
// earlier, and those still find the token.
void NEBIQFB::logOut() {
    worker_.run([this](Job& job) { signOut(job); });
}

void NEBIQFB::postImageTitleType(const std::string& fileURL, const std::string& title,
                                 int32_t privacy) {
    // The path is worked out on the caller's thread and the strings are copied into the job, so
    // the caller's references need not outlive this call.
    worker_.run([this, path = SNSReply::pathFromFileURL(fileURL), title, privacy](Job& job) {
        postImage(job, path, title, privacy);
    });
}

void NEBIQFB::postMovieTitleDescriptionType(const std::string& fileURL, const std::string& title,
                                            const std::string& description, int32_t privacy) {
    worker_.run([this, path = SNSReply::pathFromFileURL(fileURL), title, description,
                 privacy](Job& job) { postMovie(job, path, title, description, privacy); });
}

// A request that ends as cancelled still delivers its NO result, with the kCancelled text but
// without didFailWithError before it.
void NEBIQFB::cancel() {
    worker_.cancel();
}

// Returns a copy taken under the lock, since a sign-in or sign-out job may replace the token at
// the same moment. It is empty before a device sign-in succeeds and after a sign-out.
std::string NEBIQFB::getAccessToken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return token_;
}

std::optional<double> NEBIQFB::getExpirey() {
    std::lock_guard<std::mutex> lock(mutex_);
    return expiry_;
}

std::string NEBIQFB::getPermissions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return permissions_;
}

std::string NEBIQFB::bearer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return "Authorization: Bearer " + token_;
}

void NEBIQFB::send(Callback which, NEBIQFBResult result) {
    // The block captures the weak delegate and the result, not this, so it reads no member of a
    // layer that may be gone by the time it runs.
    worker_.deliver([delegate = delegate_, which,
                     result = std::move(result)](const SNSServiceWorker::Gate& gate) {
        // The strong pointer keeps the delegate alive across both calls below. If the delegate is
        // already gone, the result is dropped.
        std::shared_ptr<NEBIQFBDelegate> d = delegate.lock();
        if (!d) {
            return;
        }
        // A failure is told twice: first as an error, then as the request's own NO, unless the
        // owner let go of the layer in between.
        const bool failed = !result.result && which != Callback::SendData &&
                            result.error.value_or("") != SNSReply::kCancelled;
        // Progress is never announced as an error, and a cancelled request goes straight to its
        // own NO result.
        if (failed) {
            d->didFailWithError(result);
            // Held only here now: its owner let go of it inside the call, which ends the request.
            if (!gate.open() || d.use_count() == 1) {
                return;
            }
        }
        switch (which) {
            case Callback::LogIn:
                d->resultLogIn(result);
                break;
            case Callback::LogOut:
                d->resultLogOut(result);
                break;
            case Callback::PostImage:
                d->resultPostImage(result);
                break;
            case Callback::PostMovie:
                d->resultPostMovie(result);
                break;
            case Callback::SendData:
                d->didSendData(result);
                break;
        }
    });
}

// Only status 200 with a JSON object as its body counts as success; another 2xx status is a
// failure too. The failure pointer is written without a check, so it must not be null, and it is
// left alone on success.
std::optional<Dictionary> NEBIQFB::graph(Job& job, const SNSServiceSettings& s,
                                         SNSHttpRequest request, NEBIQFBResult* failure,
                                         SNSHttpResponse* answer) {
    // Added once, before the retries, so all tries of one request carry the same token.
    request.headers.push_back(bearer());
    request.idleTimeout = s.idleTimeout;
    request.trace = s.httpTrace;
    SNSHttpResponse local;
    SNSHttpResponse& r = answer != nullptr ? *answer : local;
    r = worker_.sendWithRetry(job, s, request, transientAnswer);
    if (r.status != 200) {
        *failure = failureFrom(r);
        return std::nullopt;
    }
    // A body that was cut short fails here while the answer's status stays 200. postMovie relies
    // on that pair to tell a damaged answer from a refusal.
    const auto body = SNSReply::parseJSON(r.body);
    if (!body || body->dictionary() == nullptr) {
        *failure = NEBIQFBResult::failure("the service's answer was malformed", r.status);
        return std::nullopt;
    }
    return *body->dictionary();
}

// Answers true only on clear evidence; an empty ID or a failed query gives false, and the caller
// then reports its first failure. An uploading phase of "complete" with a video status of
// "processing" gives true, while the same phase with "error" or "expired" gives false.
bool NEBIQFB::uploadComplete(Job& job, const SNSServiceSettings& s, const std::string& videoID) {
    if (videoID.empty()) {
        return false;
    }
    SNSHttpRequest ask;
    ask.url = s.fbGraphURL + "/" + SNSUrlCoding::percentEncode(videoID) + "?fields=status";
    NEBIQFBResult ignored;
    const auto answer = graph(job, s, ask, &ignored);
    if (!answer) {
        return false;
    }
    const Value& status = answer->get("status");
    const std::string video = status["video_status"].toString();
    return status["uploading_phase"]["status"].toString() == "complete" && video != "error" &&
           video != "expired";
}

void NEBIQFB::signInWithDevice(Job& job) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    if (s.fbAppID.empty() || s.fbClientToken.empty()) {
        send(Callback::LogIn, NEBIQFBResult::failure(SNSReply::kNotConfigured));
        return;
    }
    // The app's client token identifies the program; it is not an app secret.
    const std::string appToken = s.fbAppID + "|" + s.fbClientToken;
    // Not sent through graph, which would add a bearer header from a token that is still empty.
    // The app's own token travels in the form instead.
    SNSHttpRequest start;
    start.method = "POST";
    start.url = s.fbGraphURL + "/device/login";
    start.body = SNSUrlCoding::encodeForm({{"access_token", appToken}, {"scope", s.fbScope}});
    start.idleTimeout = s.idleTimeout;
    start.trace = s.httpTrace;
    const SNSHttpResponse r = worker_.sendWithRetry(job, s, start);
    const auto body = r.status == 200 ? SNSReply::parseJSON(r.body) : std::nullopt;
    const std::string code = body ? (*body)["code"].toString() : std::string();
    const std::string userCode = body ? (*body)["user_code"].toString() : std::string();
    const std::string page = body ? (*body)["verification_uri"].toString() : std::string();
    // Checked before the fields, which are also empty for any status but 200; otherwise a refusal
    // by the service would be reported as a malformed answer.
    if (r.status != 200) {
        send(Callback::LogIn, failureFrom(r));
        return;
    }
    // Past this check the body surely holds a value, because without one all three strings are
    // empty. The reads of interval and expires_in below depend on that.
    if (code.empty() || userCode.empty() || page.empty()) {
        send(Callback::LogIn, NEBIQFBResult::failure("the service's sign-in answer was malformed"));
        return;
    }
    // Keeps the service's interval between 1 and 60 seconds: 0 becomes 1000 ms and 600 becomes
    // 60000 ms, so the loop neither spins nor stalls.
    auto interval =
        std::chrono::milliseconds(std::clamp<int64_t>((*body)["interval"].toInt(5), 1, 60) * 1000);
    const auto lifetime =
        std::chrono::seconds(std::max<int64_t>(1, (*body)["expires_in"].toInt(420)));
    // The earlier of our own limit and the code's lifetime wins: with a limit of 300 seconds and a
    // lifetime of 420, polling stops after 300.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::min<std::chrono::milliseconds>(s.signInTimeout, lifetime);

    // Shared, because the main queue may run the block after this function has returned, when a
    // local variable would be gone.
    auto opened = std::make_shared<std::atomic<int>>(0);  // 0 waiting, 1 opened, 2 failed
    const std::string url = page + (page.find('?') == std::string::npos ? "?" : "&") +
                            SNSUrlCoding::encodeForm({{"user_code", userCode}});
    // The job does not wait for the browser; it starts its polling rhythm at once and looks at the
    // outcome after each sleep.
    platform::MainQueue::async([url, opened] { *opened = SNSBrowser::open(url) ? 1 : 2; });

    SNSHttpRequest poll;
    poll.method = "POST";
    poll.url = s.fbGraphURL + "/device/login_status";
    poll.body = SNSUrlCoding::encodeForm({{"access_token", appToken}, {"code", code}});
    poll.idleTimeout = s.idleTimeout;
    poll.trace = s.httpTrace;
    for (;;) {
        // Never sleeps past the deadline: with a scaled interval of 5000 ms and 2000 ms left it
        // sleeps 2000 ms, and the check below then ends the sign-in without another poll. A
        // deadline already passed gives a negative wait, which is raised to 0.
        const auto wait = std::min<std::chrono::milliseconds>(
            s.scaled(interval), std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now()));
        if (!worker_.sleepFor(job, std::max(wait, std::chrono::milliseconds(0)))) {
            send(Callback::LogIn, NEBIQFBResult::failure(SNSReply::kCancelled));
            return;
        }
        // Tested before the deadline, so a browser that did not open is given as the reason even
        // when time has run out as well.
        if (opened->load() == 2) {
            send(Callback::LogIn, NEBIQFBResult::failure("could not open the browser"));
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            send(Callback::LogIn, NEBIQFBResult::failure("sign-in timed out"));
            return;
        }
        const SNSHttpResponse answer = worker_.sendWithRetry(job, s, poll);
        // Must come before the error is read; otherwise a cancellation would end under another
        // message and send would announce it as an error.
        if (answer.cancelled) {
            send(Callback::LogIn, NEBIQFBResult::failure(SNSReply::kCancelled));
            return;
        }
        if (answer.status == 200) {
            const auto granted = SNSReply::parseJSON(answer.body);
            const std::string token = granted ? (*granted)["access_token"].toString() : "";
            if (token.empty()) {
                send(Callback::LogIn,
                     NEBIQFBResult::failure("the service's sign-in answer was malformed"));
                return;
            }
            NEBIQFBResult result = NEBIQFBResult::success();
            result.token = token;
            // Turns a lifetime into a point in time: 3600 received at second 1000 gives 4600.
            // Without a positive lifetime the expiry stays unset, and signInWithToken then skips
            // its local expiry check.
            if ((*granted)["expires_in"].toInt(0) > 0) {
                result.expiry = SNSReply::secondsSince1970() + (*granted)["expires_in"].toDouble();
            }
            result.permissions = s.fbScope;
            {
                // Stored before the result is sent, so the getters already return the new sign-in
                // when resultLogIn runs.
                std::lock_guard<std::mutex> lock(mutex_);
                token_ = result.token;
                expiry_ = result.expiry;
                permissions_ = result.permissions;
            }
            send(Callback::LogIn, std::move(result));
            return;
        }
        const SNSReply::ServiceError e = SNSReply::error(answer);
        if (e.subcode == kPending) {
            continue;
        }
        // The slower pace lasts for the rest of this sign-in: 5 seconds become 10, then 15 after a
        // second such answer. The 60-second cap is not applied again, but the deadline still
        // limits each wait.
        if (e.subcode == kSlowDown) {
            interval += std::chrono::seconds(5);
            continue;
        }
        // Any other error ends the sign-in. An expired code gets the same text as our own
        // deadline, since for the user both mean that time ran out.
        send(Callback::LogIn,
             NEBIQFBResult::failure(e.subcode == kCodeExpired ? "sign-in timed out" : e.message,
                                    e.code));
        return;
    }
}

// Checks what it can locally first, then proves the token with one small read. The token itself is
// not renewed: the stored values go back unchanged in the result.
void NEBIQFB::signInWithToken(Job& job) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    std::optional<double> expiry;
    bool haveToken = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        expiry = expiry_;
        haveToken = !token_.empty();
    }
    if (s.fbAppID.empty()) {
        send(Callback::LogIn, NEBIQFBResult::failure(SNSReply::kNotConfigured));
        return;
    }
    if (!haveToken) {
        send(Callback::LogIn, NEBIQFBResult::failure("no stored sign-in for this account"));
        return;
    }
    // An expiry equal to the current second already counts as expired. An unset expiry passes, and
    // the service decides.
    if (expiry && *expiry <= SNSReply::secondsSince1970()) {
        send(Callback::LogIn, NEBIQFBResult::failure(kSignInAgain, kTokenInvalid));
        return;
    }
    SNSHttpRequest me;
    me.url = s.fbGraphURL + "/me?fields=id,name";
    NEBIQFBResult failure;
    auto answer = graph(job, s, me, &failure);
    if (!answer) {
        send(Callback::LogIn, failure);
        return;
    }
    NEBIQFBResult result = NEBIQFBResult::success(std::move(*answer));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        result.token = token_;
        result.expiry = expiry_;
        result.permissions = permissions_;
    }
    send(Callback::LogIn, std::move(result));
}

// Forgets the token only once the service has revoked it or no longer accepts it. After any other
// failure it stays stored, so the sign-out can be tried again.
void NEBIQFB::signOut(Job& job) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    SNSHttpRequest revoke;
    revoke.method = "DELETE";
    revoke.url = s.fbGraphURL + "/me/permissions";
    // A fixed point in time set before the first try, so retries share one limit instead of each
    // starting a new one.
    revoke.deadline = std::chrono::steady_clock::now() + s.signOutTimeout;
    NEBIQFBResult failure;
    SNSHttpResponse raw;
    // The raw answer is kept because the code must tell a dead token, which counts as success,
    // from a request that timed out or was cancelled.
    auto answer = graph(job, s, revoke, &failure, &raw);
    // A token the service no longer takes is signed out already.
    const bool dead = !answer && !raw.cancelled &&
                      (SNSReply::error(raw).code == kTokenInvalid || SNSReply::deadToken(raw));
    if (!answer && !dead) {
        send(Callback::LogOut,
             raw.pastDeadline && !raw.cancelled
                 ? NEBIQFBResult::failure(SNSReply::signOutTimedOut(raw, s.signOutTimeout),
                                          raw.status)
                 : failure);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        token_.clear();
        expiry_.reset();
        permissions_.clear();
    }
    // For a dead token there is no answer to pass on, so the success carries an empty one.
    send(Callback::LogOut, NEBIQFBResult::success(std::move(answer)));
}

void NEBIQFB::postImage(Job& job, const std::string& path, const std::string& title,
                        int32_t privacy) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    std::error_code ec;
    // The overload with an error code reports a missing file through ec instead of throwing out of
    // the job.
    const uint64_t total = std::filesystem::file_size(path, ec);
    if (ec) {
        send(Callback::PostImage, NEBIQFBResult::failure("could not read the photo file"));
        return;
    }
    SNSHttpRequest post;
    post.method = "POST";
    post.url = s.fbGraphURL + "/me/photos";
    post.form = {filePart("source", path, 0, total), field("caption", title),
                 field("privacy", privacyValue(privacy))};
    NEBIQFBResult failure;
    auto answer = graph(job, s, post, &failure);
    if (!answer) {
        send(Callback::PostImage, failure);
        return;
    }
    // The photo goes in a single request, so progress is one step to the full size, sent after the
    // service has accepted it and before the final result.
    send(Callback::SendData, NEBIQFBResult::progress(total, total));
    send(Callback::PostImage, NEBIQFBResult::success(std::move(*answer)));
}

// Runs three phases: start announces the size and gets a session with a first range, transfer
// sends the ranges the service asks for, and finish publishes the movie with its texts and
// privacy. A failure in any phase ends with one PostMovie result.
void NEBIQFB::postMovie(Job& job, const std::string& path, const std::string& title,
                        const std::string& description, int32_t privacy) {
    const SNSServiceSettings s = SNSServiceSettings::standard();
    std::error_code ec;
    const uint64_t total = std::filesystem::file_size(path, ec);
    if (ec) {
        send(Callback::PostMovie, NEBIQFBResult::failure("could not read the movie file"));
        return;
    }
    const std::string url = s.fbVideoURL + "/me/videos";
    auto phase = [&](std::vector<SNSFormPart> parts) {
        SNSHttpRequest r;
        r.method = "POST";
        r.url = url;
        r.form = std::move(parts);
        return r;
    };
    NEBIQFBResult failure;
    auto started = graph(
        job, s, phase({field("upload_phase", "start"), field("file_size", std::to_string(total))}),
        &failure);
    if (!started) {
        send(Callback::PostMovie, failure);
        return;
    }
    const std::string sessionID = started->get("upload_session_id").toString();
    // Both offsets stay optional here; the check at the top of the loop rejects a missing one, for
    // this answer and for each later one.
    std::optional<uint64_t> start = SNSReply::offset(started->get("start_offset"));
    std::optional<uint64_t> end = SNSReply::offset(started->get("end_offset"));
    // Each transfer either raises the highest offset the service asked for or spends a try, so
    // the loop ends: at most maxRetries + 1 transfers between two rises.
    uint64_t reported = 0;
    uint64_t highest = start.value_or(0);
    int tries = 0;
    for (;;) {
        // The service chooses each next range; one that leaves the file is not followed.
        if (sessionID.empty() || !start || !end || *start > *end || *end > total) {
            send(Callback::PostMovie,
                 NEBIQFBResult::failure("the service's upload answer was malformed"));
            return;
        }
        // The normal end. For a file of 10 bytes the ranges might be 0 to 4, 4 to 10 and then 10
        // to 10, which stops here. An empty file stops at once and goes on to the finish.
        if (*start >= total || *start == *end) {
            break;
        }
        // The end offset is exclusive, so the range 4 to 10 sends 6 bytes from offset 4.
        auto moved =
            graph(job, s,
                  phase({field("upload_phase", "transfer"), field("upload_session_id", sessionID),
                         field("start_offset", std::to_string(*start)),
                         filePart("video_file_chunk", path, *start, *end - *start)}),
                  &failure);
        if (!moved) {
            send(Callback::PostMovie, failure);
            return;
        }
        start = SNSReply::offset(moved->get("start_offset"));
        end = SNSReply::offset(moved->get("end_offset"));
        // With maxRetries at 2, three answers in a row without a rise bring tries to 3 and end the
        // upload. A missing offset spends a try too. Going back to a lower offset is allowed, but
        // only passing the highest one resets the count.
        if (start && *start > highest) {
            highest = *start;
            tries = 0;
        } else if (++tries > s.maxRetries) {
            send(Callback::PostMovie,
                 NEBIQFBResult::failure("the service kept none of the data sent"));
            return;
        }
        // Progress shown to the user only grows and stays within the file, even when the service
        // asks for an earlier range again.
        if (start && *start > reported && *start <= total) {
            reported = *start;
            send(Callback::SendData, NEBIQFBResult::progress(reported, total));
        }
    }
    SNSHttpResponse raw;
    auto finished =
        graph(job, s,
              phase({field("upload_phase", "finish"), field("upload_session_id", sessionID),
                     field("title", title), field("description", description),
                     field("privacy", privacyValue(privacy))}),
              &failure, &raw);
    // An answer to the finish that was cut or never came: the video's own state tells whether
    // the service holds the movie, so the user is not sent to upload it twice.
    if (!finished && !raw.cancelled && (raw.status == 200 || transientAnswer(raw)) &&
        uploadComplete(job, s, started->get("video_id").toString())) {
        // Stands in for the lost answer, so the checks below handle both cases alike.
        finished = Dictionary{{"success", true}};
    }
    if (!finished) {
        send(Callback::PostMovie, failure);
        return;
    }
    // A missing success value counts as a refusal, not as an accepted movie.
    if (!finished->get("success").toBool(false)) {
        send(Callback::PostMovie, NEBIQFBResult::failure("the service did not accept the movie"));
        return;
    }
    // Sends the full size only if the loop has not reported it yet, so the delegate does not get
    // it twice.
    if (reported < total) {
        send(Callback::SendData, NEBIQFBResult::progress(total, total));
    }
    Dictionary answer = std::move(*finished);
    answer.set("video_id", started->get("video_id"));
    send(Callback::PostMovie, NEBIQFBResult::success(std::move(answer)));
}
