/*
 * Turns a request into one libcurl transfer and its outcome into a response. Callbacks share one
 * exchange record: the body and header callbacks fill the response, and the progress callback
 * notes movement and reads the cancel flag. A loop over curl's multi interface drives the transfer
 * and also ends it on cancellation, silence or a passed deadline. File content is pulled through
 * range readers, which must outlive the transfer. A failure drops whatever part of the answer
 * arrived and leaves status 0 with a cancel mark or an error text.
 */
#include "output/sns/SNSHttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "output/sns/SNSUrlCoding.h"
#include "platform/Log.h"

namespace {

constexpr size_t kMaxResponseBytes = 4u << 20;

struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeFree {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct FileClose {
    void operator()(FILE* f) const { fclose(f); }
};

// Several threads may get here at once; one runs curl's global setup while the others wait for it
// to finish.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Streams one byte range of a file into curl.
class RangeReader {
public:
    explicit RangeReader(const SNSFileRange& range) : range_(range) {}
    bool open() {
        file_.reset(fopen(range_.path.c_str(), "rb"));
        return file_ && rewind();
    }
    bool rewind() {
        sent_ = 0;
        return fseeko(file_.get(), static_cast<off_t>(range_.offset), SEEK_SET) == 0;
    }
    // Gives curl at most what is left of the range, so bytes after it are not sent. With length
    // 100 and 64 already sent, a 64-byte buffer gets 36 bytes, and the next call returns 0, which
    // curl takes as the end of the data.
    size_t read(char* buffer, size_t size) {
        const uint64_t left = range_.length - sent_;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, size));
        if (want == 0) {
            return 0;
        }
        const size_t got = fread(buffer, 1, want, file_.get());
        // Returning 0 here would look like a normal end although the declared length has not been
        // reached, so the transfer is aborted instead.
        if (got == 0) {
            return CURL_READFUNC_ABORT;  // the file shrank under us
        }
        sent_ += got;
        return got;
    }
    static size_t readCallback(char* buffer, size_t size, size_t count, void* self) {
        return static_cast<RangeReader*>(self)->read(buffer, size * count);
    }
    // curl calls this when it has to send the body again. Offsets count from the start of the
    // range, not of the file: with a range starting at 1000, offset 20 seeks to byte 1020. An
    // offset equal to the length leaves nothing to read.
    static int seekCallback(void* self, curl_off_t offset, int origin) {
        auto* r = static_cast<RangeReader*>(self);
        if (origin != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > r->range_.length) {
            return CURL_SEEKFUNC_CANTSEEK;
        }
        r->sent_ = static_cast<uint64_t>(offset);
        return fseeko(r->file_.get(), static_cast<off_t>(r->range_.offset + r->sent_), SEEK_SET) ==
                       0
                   ? CURL_SEEKFUNC_OK
                   : CURL_SEEKFUNC_FAIL;
    }

private:
    SNSFileRange range_;
    std::unique_ptr<FILE, FileClose> file_;
    uint64_t sent_ = 0;
};

struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Longest sleep between two looks at the cancel flag and the idle clock.
constexpr std::chrono::milliseconds kLookEvery{50};

// Shared by the callbacks of one transfer and the loop that drives it. It points to the caller's
// response and cancel flag, so both must outlive the transfer. The callbacks run inside
// curl_multi_perform on the loop's thread, so the plain fields need no lock.
struct Exchange {
    SNSHttpResponse* response = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    bool tooLong = false;
    // When a byte last moved either way (the transfer loop's thread only).
    curl_off_t moved = -1;
    std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
};

// Returning fewer bytes than were given makes curl stop with a write error. The check comes before
// the append, so the stored body stays within the limit.
size_t onBody(char* data, size_t size, size_t count, void* userdata) {
    auto* ex = static_cast<Exchange*>(userdata);
    const size_t n = size * count;
    if (ex->response->body.size() + n > kMaxResponseBytes) {
        ex->tooLong = true;
        return 0;
    }
    ex->response->body.append(data, n);
    return n;
}

// curl hands over one header line per call. Names are lowered because header() compares exactly:
// "Location: /x" is stored as "location" and "/x". A line without a colon, such as the blank one
// ending the head, is skipped but still reported as consumed, since a smaller return would end the
// transfer.
size_t onHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* ex = static_cast<Exchange*>(userdata);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    if (line.rfind("HTTP/", 0) == 0) {
        ex->response->headers.clear();  // a new response head (after 100 Continue, say)
        return n;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') {
            ++v;
        }
        ex->response->headers.emplace_back(std::move(name), line.substr(v));
    }
    return n;
}

// curl passes running totals, so a changed sum means that bytes moved. The stored sum starts at
// -1, which makes the first call count as movement. A non-zero return aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* userdata, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* ex = static_cast<Exchange*>(userdata);
    if (downloaded + uploaded != ex->moved) {
        ex->moved = downloaded + uploaded;
        ex->lastMove = std::chrono::steady_clock::now();
    }
    return ex->cancel->load() ? 1 : 0;
}

// Runs the exchange, giving up when no byte moved for the idle time. curl's own low-speed check
// averages over several seconds and so fires seconds late; this one looks every kLookEvery.
CURLcode runIdleBounded(CURL* easy, Exchange& ex, std::chrono::milliseconds idle,
                        const std::optional<std::chrono::steady_clock::time_point>& deadline,
                        bool* idleOut, bool* lateOut) {
    std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode rc = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            rc = CURLE_SEND_ERROR;
            break;
        }
        // The one transfer has ended, and its result comes from the message queue; a running count
        // of 0 alone would not tell success from failure.
        if (running == 0) {
            int left = 0;
            const CURLMsg* msg = curl_multi_info_read(multi.get(), &left);
            rc = msg != nullptr && msg->msg == CURLMSG_DONE ? msg->data.result : CURLE_RECV_ERROR;
            break;
        }
        if (ex.cancel->load()) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - ex.lastMove);
        if (quiet >= idle) {
            *idleOut = true;
            rc = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        if (deadline && now >= *deadline) {
            *lateOut = true;
            rc = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // Sleeps no longer than the idle time that is left: with 60000 ms allowed and 59980 ms
        // quiet, the wait is 20 ms, not 50. It ends earlier when a socket has work.
        const auto wait = std::min(kLookEvery, idle - quiet);
        if (curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr) !=
            CURLM_OK) {
            rc = CURLE_RECV_ERROR;
            break;
        }
    }
    // The easy handle must leave the multi handle before either is cleaned up. The queued message
    // becomes invalid here, so its result has been copied already.
    curl_multi_remove_handle(multi.get(), easy);
    return rc;
}

// Logs curl's own notes and the headers, and leaves out body and TLS data. The text passes through
// redact before it reaches the log.
int onTrace(CURL*, curl_infotype type, char* data, size_t size, void*) {
    if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
        platform::Log::line("SNSHttp: " + SNSUrlCoding::redact(std::string_view(data, size)));
    }
    return 0;
}

// Where a request goes, without its query (queries may carry codes).
std::string safeTarget(const std::string& url) {
    return SNSUrlCoding::redact(url.substr(0, url.find('?')));
}

}  // namespace

std::optional<std::string> SNSHttpResponse::header(const std::string& lowerName) const {
    // The first header of that name wins when the service sent several.
    for (const auto& [name, value] : headers) {
        if (name == lowerName) {
            return value;
        }
    }
    return std::nullopt;
}

std::string SNSHttpResponse::describe() const {
    if (cancelled) {
        return "cancelled";
    }
    if (status == 0) {
        return transportError.empty() ? std::string("no answer from the service") : transportError;
    }
    return "the service answered HTTP " + std::to_string(status);
}

SNSHttpResponse SNSHttp::perform(const SNSHttpRequest& request, const std::atomic<bool>& cancel) {
    initCurlOnce();
    SNSHttpResponse response;
    if (cancel.load()) {
        response.cancelled = true;
        return response;
    }
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy) {
        response.transportError = "could not start a network request";
        return response;
    }
    CURL* c = easy.get();
    Exchange ex{&response, &cancel};
    std::unique_ptr<curl_slist, ListFree> headers;
    for (const std::string& h : request.headers) {
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    }
    // Large bodies go out at once: no waiting for a "100 Continue" that a service may not send.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // A 3xx answer goes back to the caller as it is, with its Location value available through
    // header().
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // At least 1 ms, because curl reads a connect time-out of 0 as its built-in default, and an
    // idle time of 0 would end the exchange at the first check.
    const std::chrono::milliseconds idle =
        std::max(std::chrono::milliseconds(1), request.idleTimeout);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(idle.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
    // curl calls the progress callback only while this option is off. Without those calls lastMove
    // would not advance, and a long transfer would be ended as idle.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);
    if (request.trace) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onTrace);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }

    // The readers sit behind unique_ptr so that their addresses, which curl holds, stay fixed when
    // the vector grows. Declared before mime, they are also destroyed after it.
    std::vector<std::unique_ptr<RangeReader>> readers;
    std::unique_ptr<curl_mime, MimeFree> mime;
    if (!request.form.empty()) {
        mime.reset(curl_mime_init(c));
        for (const SNSFormPart& p : request.form) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, p.name.c_str());
            if (p.file) {
                readers.push_back(std::make_unique<RangeReader>(*p.file));
                if (!readers.back()->open()) {
                    response.transportError = "could not read the file to upload";
                    return response;
                }
                curl_mime_data_cb(part, static_cast<curl_off_t>(p.file->length),
                                  RangeReader::readCallback, RangeReader::seekCallback, nullptr,
                                  readers.back().get());
                curl_mime_filename(part, p.filename.empty() ? "upload" : p.filename.c_str());
            } else {
                curl_mime_data(part, p.value.data(), p.value.size());
            }
            if (!p.contentType.empty()) {
                curl_mime_type(part, p.contentType.c_str());
            }
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else if (request.file) {
        readers.push_back(std::make_unique<RangeReader>(*request.file));
        if (!readers.back()->open()) {
            response.transportError = "could not read the file to upload";
            return response;
        }
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, RangeReader::readCallback);
        curl_easy_setopt(c, CURLOPT_READDATA, readers.back().get());
        curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, RangeReader::seekCallback);
        curl_easy_setopt(c, CURLOPT_SEEKDATA, readers.back().get());
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(request.file->length));
    } else if (request.method != "GET") {
        // POSTFIELDS does not copy the bytes, so request.body has to stay unchanged until the
        // transfer ends. The size is given explicitly, so a body with zero bytes inside is sent
        // whole.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    if (request.method != "GET" && request.method != "POST") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    bool idleOut = false;
    bool late = false;
    const CURLcode rc = runIdleBounded(c, ex, idle, request.deadline, &idleOut, &late);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }
    // A failed exchange must not look like a partial answer, even when it broke off after a good
    // status line: the caller sees status 0 and neither headers nor body.
    response.status = 0;
    response.headers.clear();
    response.body.clear();
    // A reader that runs out of file aborts with the same curl code, so the flag decides whether
    // this was a cancellation. tooLong is asked next because curl itself would report just a write
    // error.
    if (rc == CURLE_ABORTED_BY_CALLBACK && cancel.load()) {
        response.cancelled = true;
    } else if (ex.tooLong) {
        response.transportError = "the service's answer was too long";
    } else if (late) {
        response.pastDeadline = true;
        response.transportError =
            "no answer in the time allowed (" + request.method + " " + safeTarget(request.url) + ")";
    } else if (idleOut) {
        response.transportError = "no data moved for " + std::to_string(idle.count()) +
                                  " ms (" + request.method + " " + safeTarget(request.url) + ")";
    } else {
        response.transportError = std::string(curl_easy_strerror(rc)) + " (" + request.method +
                                  " " + safeTarget(request.url) + ")";
    }
    return response;
}
