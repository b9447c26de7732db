/*
 * Runs a GET by driving a curl multi handle in a loop, so that the calling thread can check for
 * cancellation and idle time between steps. perform() makes one Transfer and a new pair of handles
 * for each hop; onHeader and onBody fill the Transfer, call the caller's handlers and stop the
 * transfer by returning 0. When the loop ends, perform() reads the flags in a fixed order and
 * either fails, follows a redirect through redirectTarget, or completes. fetch() is perform() with
 * a handler that collects the body in memory.
 */
#include "camera/files/QFHTTPClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace {

struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using EasyHandle = std::unique_ptr<CURL, EasyFree>;

struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiFree>;

// Keeps the easy handle attached to the multi handle for exactly as long as this lives.
class Attachment {
public:
    // The easy and multi handles are borrowed, so both must outlive this object; perform()
    // declares it after them, which makes it the first to be destroyed.
    Attachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        ok_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    }
    ~Attachment() {
        // A handle that was never added must not be removed.
        if (ok_) {
            curl_multi_remove_handle(multi_, easy_);
        }
    }
    // A copy would remove the same easy handle a second time.
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    bool ok() const { return ok_; }

private:
    CURLM* multi_;
    CURL* easy_;
    bool ok_ = false;
};

// Several threads may enter perform() together, so call_once makes the later ones wait until the
// global set-up has finished.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Counts redirects followed, not requests: the loop in perform() runs for hops 0 to 5, so up to
// six requests are sent.
constexpr int kMaxRedirects = 5;
// The longest wait between two checks for cancellation and idle time while the network is silent.
constexpr std::chrono::milliseconds kPollStep{20};

using Clock = std::chrono::steady_clock;

// State of one transfer (one hop of a redirect chain), touched only by curl's callbacks, which run
// on the thread of perform().
struct Transfer {
    // Both pointers refer to the arguments of perform(), which outlive the transfer.
    const QFHTTPClient::Options* options = nullptr;
    const QFHTTPClient::Handlers* handlers = nullptr;
    // Renewed by each header line and body chunk; perform() measures the idle time-out from it.
    Clock::time_point lastActivity;
    long status = 0;
    int64_t expectedLength = -1;
    std::string location;
    // Set when the head is a 3xx with a Location; the response handler is then not called and
    // onBody discards the body.
    bool redirecting = false;
    // Makes sure the response handler is asked at most once per transfer.
    bool headDone = false;
    // Set when either handler, response or data, answers false.
    bool dataRefused = false;
    bool tooLarge = false;
    uint64_t received = 0;
};

// Only the text is lower-cased, so the prefix must be passed in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    return QFURL::lowercased(text.substr(0, prefix.size())) == prefix;
}

// Removing the line end as well turns the blank line that closes a head into an empty text, which
// is how onHeader recognises it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Curl calls this once per header line, and the line is not null-terminated, hence the
// string_view. Returning anything but the full length makes curl abort the transfer.
size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view line(buffer, length);
    t->lastActivity = Clock::now();
    if (line.starts_with("HTTP/")) {
        // A new response head (an interim 1xx answer may come first).
        t->status = 0;
        // Length and location belong to one head only, so values from an interim answer must not
        // leak into the final one.
        t->expectedLength = -1;
        t->location.clear();
        size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            long status = 0;
            // "HTTP/1.1 200 OK" has its first space at index 8, and the digits after it build 2,
            // 20, 200. The stop above 999 keeps a long run of digits from overflowing.
            for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
                status = status * 10 + (line[i] - '0');
                if (status > 999) {
                    break;
                }
            }
            t->status = status;
        }
    } else if (startsWithNoCase(line, "content-length:")) {
        std::string_view value = trimmed(line.substr(15));
        int64_t n = 0;
        bool valid = !value.empty();
        for (char c : value) {
            // The limit is tested before multiplying, so n * 10 + 9 still fits into 64 bits. A bad
            // or oversized number counts as no length at all (-1) and does not fail the request.
            if (c < '0' || c > '9' || n > (INT64_MAX - 9) / 10) {
                valid = false;
                break;
            }
            n = n * 10 + (c - '0');
        }
        t->expectedLength = valid ? n : -1;
    } else if (startsWithNoCase(line, "location:")) {
        // Copied because the line points into curl's buffer, which is valid only during this call.
        t->location = std::string(trimmed(line.substr(9)));
    } else if (trimmed(line).empty() && t->status >= 200) {
        // A 3xx without a Location, such as 304, falls through and is treated as a final answer.
        if (t->status >= 300 && t->status < 400 && !t->location.empty()) {
            t->redirecting = true;
        } else if (!t->headDone) {
            t->headDone = true;
            // Refuses an announced oversize before any body is stored; onBody still counts,
            // because the length may be absent.
            if (t->options->maxBodyBytes != 0 && t->expectedLength > 0 &&
                static_cast<uint64_t>(t->expectedLength) > t->options->maxBodyBytes) {
                t->tooLarge = true;
                return 0;
            }
            if (t->handlers->response && !t->handlers->response(t->status, t->expectedLength)) {
                t->dataRefused = true;
                return 0;
            }
        }
    }
    return length;
}

size_t onBody(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->lastActivity = Clock::now();
    // Claiming the whole chunk as consumed keeps curl going, while the redirect's own body reaches
    // neither the data handler nor the byte count.
    if (t->redirecting) {
        return length;
    }
    if (!t->headDone) {
        // A body without a final head line (HTTP/0.9-like); treat it as the head's end.
        t->headDone = true;
        if (t->handlers->response && !t->handlers->response(t->status, t->expectedLength)) {
            t->dataRefused = true;
            return 0;
        }
    }
    // Tested before the chunk is handed on, so the data handler never gets more than maxBodyBytes.
    // With a cap of 1000 and 900 received, a chunk of 100 passes and one of 101 fails.
    if (t->options->maxBodyBytes != 0 && t->received + length > t->options->maxBodyBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->received += length;
    if (t->handlers->data && !t->handlers->data(reinterpret_cast<const uint8_t*>(buffer), length)) {
        t->dataRefused = true;
        return 0;
    }
    return length;
}

// Resolves a Location header against the URL that answered it; only the same origin is allowed.
std::optional<QFURL> redirectTarget(const QFURL& from, const std::string& location) {
    std::optional<QFURL> target;
    // A location starting with "//" names a host of its own, so it must not be appended to the old
    // origin.
    if (location.starts_with("/") && !location.starts_with("//")) {
        target = QFURL::parse(from.scheme() + "://" + (from.host().find(':') != std::string::npos
                                                           ? "[" + from.host() + "]"
                                                           : from.host()) +
                              (from.port() != 0 ? ":" + std::to_string(from.port()) : "") +
                              location);
    } else {
        target = QFURL::parse(location);
    }
    if (!target || !target->sameOrigin(from)) {
        return std::nullopt;
    }
    // Reached only after the origin check, so the credentials stay with the host they were meant
    // for; a target that brings its own keeps them.
    if (target->secretQuery().empty()) {
        target->setSecretQuery(from.secretQuery());
    }
    return target;
}

}  // namespace

QFHTTPClient::Result QFHTTPClient::perform(const QFURL& startURL, const Options& options,
                                           const Handlers& handlers) {
    initCurlOnce();
    // The outcome starts as Failed, so each early return below only has to set the error text.
    Result result;
    if (startURL.isFile()) {
        result.error = "not an HTTP URL";
        return result;
    }
    QFURL url = startURL;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        EasyHandle easy(curl_easy_init());
        MultiHandle multi(curl_multi_init());
        if (!easy || !multi) {
            result.error = "could not create an HTTP request";
            return result;
        }
        Transfer t;
        t.options = &options;
        t.handlers = &handlers;
        const std::string request = url.requestString();
        CURL* e = easy.get();
        curl_easy_setopt(e, CURLOPT_URL, request.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Curl must not follow redirects itself, because then redirectTarget could not check the
        // origin of each hop.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        // Keeps curl from using signals for its time-outs, which would be unsafe with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options.idleTimeout.count()));
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

        Attachment attachment(multi.get(), e);
        if (!attachment.ok()) {
            result.error = "could not start an HTTP request";
            return result;
        }
        // Restarts the idle clock for each hop; without it the first check would compare against
        // an unset time.
        t.lastActivity = Clock::now();
        bool cancelled = false;
        bool timedOut = false;
        int running = 1;
        while (running != 0) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                break;
            }
            // Tested before cancellation and time-out, so a transfer that has just finished is not
            // reported as either.
            if (running == 0) {
                break;
            }
            if (handlers.cancelled && handlers.cancelled()) {
                cancelled = true;
                break;
            }
            if (Clock::now() - t.lastActivity > options.idleTimeout) {
                timedOut = true;
                break;
            }
            // Returns early when a socket becomes ready, so the short step does not slow down a
            // busy transfer.
            curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(kPollStep.count()), nullptr);
        }

        // Copied before any of the checks, so a failed or cancelled result also reports how far
        // the last hop got.
        result.status = t.status;
        result.expectedLength = t.expectedLength;
        result.receivedBytes = t.received;
        if (cancelled) {
            result.outcome = Outcome::Cancelled;
            result.error = "cancelled";
            return result;
        }
        if (timedOut) {
            result.error = "timed out after " + std::to_string(options.idleTimeout.count()) +
                           " ms without data";
            return result;
        }
        CURLcode code = CURLE_OK;
        int left = 0;
        // The transfer's own result arrives only as a message; curl_multi_perform reports just the
        // state of the multi handle.
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
            }
        }
        // These two flags come before the curl code, because a callback that returned 0 also shows
        // up there as a plain write error, which would hide the real reason.
        if (t.tooLarge) {
            result.error = "answer larger than " + std::to_string(options.maxBodyBytes) + " bytes";
            return result;
        }
        if (t.dataRefused) {
            result.error = "the body could not be stored";
            return result;
        }
        if (code != CURLE_OK) {
            result.error = curl_easy_strerror(code);
            return result;
        }
        if (t.redirecting) {
            std::optional<QFURL> next = redirectTarget(url, t.location);
            if (!next) {
                result.error = "redirect to another host refused";
                return result;
            }
            // The next round builds new handles and a new Transfer, so no flag or count of this
            // hop carries over.
            url = *next;
            continue;
        }
        if (t.status == 0) {
            result.error = "no HTTP answer";
            return result;
        }
        // If the end of the head was never seen, the response handler is asked now, so that no
        // request completes without its consent.
        if (!t.headDone && handlers.response && !handlers.response(t.status, t.expectedLength)) {
            result.error = "the answer could not be stored";
            return result;
        }
        result.outcome = Outcome::Completed;
        return result;
    }
    result.error = "too many redirects";
    return result;
}

std::optional<std::vector<uint8_t>> QFHTTPClient::fetch(const QFURL& url, const Options& options,
                                                        std::string* error) {
    std::vector<uint8_t> body;
    Handlers handlers;
    // Capturing the body by reference works because perform() returns only after the last
    // callback.
    handlers.data = [&body](const uint8_t* data, size_t size) {
        body.insert(body.end(), data, data + size);
        return true;
    };
    Result result = perform(url, options, handlers);
    if (!result.ok()) {
        // A completed request with status 404 has no error text, so the message becomes "HTTP
        // status 404"; the body received with it is dropped.
        if (error != nullptr) {
            *error = result.error.empty() ? "HTTP status " + std::to_string(result.status)
                                          : result.error;
        }
        return std::nullopt;
    }
    return body;
}
