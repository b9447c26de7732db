#pragma once
// One HTTP exchange with an upload service over libcurl, on the calling thread: the body comes
// from memory, from a byte range of a file (streamed, never loaded whole) or from form parts; an
// idle time-out; no proxy and no redirects; a cancel flag polled while it runs. Error texts and
// the optional trace never carry a secret.
// Thread rule: perform() may run on several threads at once; each call owns its curl handle.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SNSFileRange {
    std::string path;
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct SNSFormPart {
    std::string name;
    std::string value;  // used when there is no file
    std::optional<SNSFileRange> file;
    std::string filename;
    std::string contentType;
};

struct SNSHttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::optional<SNSFileRange> file;  // the body, instead of body
    std::vector<SNSFormPart> form;     // a multipart body, instead of both
    std::chrono::milliseconds idleTimeout{60000};
    // When set, the exchange (and any retry of it) ends by then whatever moves.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool trace = false;
};

struct SNSHttpResponse {
    long status = 0;                                           // 0 when no answer came
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    bool cancelled = false;
    bool pastDeadline = false;   // the request's deadline ended it or its retries
    std::string transportError;  // why no answer came; never holds a secret

    std::optional<std::string> header(const std::string& lowerName) const;
    // Worth trying again: no answer (time-out, reset, refused) or a 5xx.
    bool transient() const { return !cancelled && (status == 0 || status >= 500); }
    std::string describe() const;
};

class SNSHttp {
public:
    static SNSHttpResponse perform(const SNSHttpRequest& request, const std::atomic<bool>& cancel);
};
