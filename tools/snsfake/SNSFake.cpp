/*
 * Plays the web side of a video sign-in and resumable upload service, and of a Graph-style photo
 * and movie service, as an HTTP server on the loopback address. An accept thread starts a worker
 * per connection; the worker parses one request, lets route() pick a handler, records the request,
 * applies the configured delays and holds, then sends the answer and closes. Handlers share codes,
 * tokens, the upload in progress, the faults and a chunk counter, guarded by one non-recursive
 * mutex, so code that holds it must not call a helper that locks it. Each flow depends on its
 * order: approval before tokens, a start request before chunks, chunks in sequence before the
 * finish.
 */
#include "snsfake/SNSFake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "output/sns/SNSUrlCoding.h"

namespace {

// Checked in serve() before the newly read block is appended, so a head may pass this by up to one
// read before the connection is dropped without an answer.
constexpr size_t kMaxHead = 64 * 1024;
// Cuts just the copy kept in the request log; the handlers still see the body in full, and the log
// keeps the declared length beside the cut text.
constexpr size_t kRecordedBody = 64 * 1024;
constexpr const char* kJSON = "application/json";

// An independent S256: OpenSSL's base64 turned into base64url, not the client's own coder.
std::string s256(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    // A SHA-256 digest is 32 bytes, which become 44 base64 characters and a terminating NUL, so
    // 128 is ample; n does not count the NUL.
    unsigned char b64[128];
    const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(length));
    std::string s(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
    for (char& c : s) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    // For 32 bytes there is one "=" of padding, so the result is 43 characters, the form in which
    // a challenge is sent.
    s.erase(std::remove(s.begin(), s.end(), '='), s.end());
    return s;
}

// send() may take just part of the data, so the loop goes on from what was taken. MSG_NOSIGNAL
// turns a write to a closed connection into an error return; without it SIGPIPE would end the
// process.
bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The client closed its end (nothing more is read on a connection that is waiting for its answer).
bool peerClosed(int fd) {
    char byte;
    // Peeking leaves any waiting byte in place, and MSG_DONTWAIT gives -1 at once when there is
    // nothing to read. Just 0, an orderly close, counts as closed; an error does not.
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void resetConnection(int fd) {
    // Lingering switched on with a timeout of zero makes the close() at the end of serve() abort
    // the connection, so the client sees a reset rather than a normal end.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    ::shutdown(fd, SHUT_RDWR);
}

// The message goes into the JSON as it is, so it must hold no quotes, backslashes or control
// characters unless they are already escaped.
std::string graphError(int code, int subcode, const std::string& message, bool transient = false) {
    return "{\"error\":{\"message\":\"" + message +
           "\",\"type\":\"OAuthException\",\"code\":" + std::to_string(code) +
           ",\"error_subcode\":" + std::to_string(subcode) +
           ",\"is_transient\":" + (transient ? "true" : "false") + "}}";
}

// Text fields and file contents of a multipart body.
struct Multipart {
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> files;
    // Holds an entry just for file parts that state a type. In all three maps a repeated part name
    // keeps the last value.
    std::map<std::string, std::string> fileTypes;
};

// Walks from delimiter to delimiter and hands out the parts only once the closing one is met. A
// body that breaks off, or a part without a head or a name, gives nullopt rather than the parts
// read so far.
std::optional<Multipart> parseMultipart(const std::string& contentType, const std::string& body) {
    const size_t b = contentType.find("boundary=");
    if (b == std::string::npos) {
        return std::nullopt;
    }
    std::string boundary = contentType.substr(b + 9);
    if (!boundary.empty() && boundary.front() == '"') {
        // A quoted boundary ends at its second quote. An unquoted one is taken to the end of the
        // header, so it has to be the last parameter there.
        boundary = boundary.substr(1, boundary.find('"', 1) - 1);
    }
    const std::string delimiter = "--" + boundary;
    Multipart out;
    size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        // Two dashes straight after the delimiter mark the end of the whole body.
        if (body.compare(pos, 2, "--") == 0) {
            return out;
        }
        pos += 2;  // CRLF
        const size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) {
            return std::nullopt;
        }
        const std::string head = body.substr(pos, headEnd - pos);
        // The CRLF before a delimiter belongs to the delimiter, not to the content, so it is part
        // of the search text. File bytes that end in a line break of their own keep it.
        const size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos) {
            return std::nullopt;
        }
        const std::string content = body.substr(headEnd + 4, next - headEnd - 4);
        // The first match wins, and "filename=" followed by a quote contains the same text, so a
        // part has to give its name before its file name.
        const size_t n = head.find("name=\"");
        if (n == std::string::npos) {
            return std::nullopt;
        }
        const std::string name = head.substr(n + 6, head.find('"', n + 6) - n - 6);
        if (head.find("filename=") != std::string::npos) {
            out.files[name] = content;
            const size_t type = head.find("Content-Type: ");
            if (type != std::string::npos) {
                // 14 is the length of "Content-Type: ". When this is the last line of the part's
                // head, find() gives npos and the length becomes so large that substr() takes the
                // rest.
                out.fileTypes[name] = head.substr(type + 14, head.find("\r\n", type) - type - 14);
            }
        } else {
            out.fields[name] = content;
        }
        // Skips the CRLF, so that pos stands on the delimiter itself, where the top of the loop
        // expects it.
        pos = next + 2;
    }
    // Reached only when the body does not contain the delimiter at all; the other ways out are
    // inside the loop.
    return std::nullopt;
}

}  // namespace

// One parsed request on its way from serve() through route() to a handler and then into the log.
struct SNSFake::Head {
    std::string method;
    std::string target;
    std::string path;
    SNSUrlCoding::Fields query;
    // serve() stores the names in lower case, so header() must be asked in lower case too. A
    // header sent twice keeps its last value.
    std::map<std::string, std::string> headers;
    uint64_t contentLength = 0;
    std::string body;  // read by route() unless a handler streams it
    bool bodyRead = false;
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> fileTypes;

    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    // A body field wins over a query parameter of the same name, so handlers need not care which
    // way the client sent it.
    std::string field(const std::string& name) const {
        auto it = fields.find(name);
        if (it != fields.end()) {
            return it->second;
        }
        return SNSUrlCoding::field(query, name);
    }
};

// The constructor is not explicit, so handlers can return a braced list such as {400, "..."} and
// get JSON as the type by default.
struct SNSFake::Answer {
    Answer(int s = 200, std::string b = {}, std::string type = kJSON,
           std::vector<std::string> h = {})
        : status(s), body(std::move(b)), contentType(std::move(type)), headers(std::move(h)) {}
    int status;
    std::string body;
    std::string contentType;
    // Full "Name: value" lines without a line end; serve() adds the CRLF to each.
    std::vector<std::string> headers;
};

// On a failure the constructor just returns: no accept thread runs and port_ is not set from the
// socket.
SNSFake::SNSFake() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, which lets the system choose a free one;
    // getsockname() then tells which, and baseURL() builds on it.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    const int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        return;
    }
    port_ = ntohs(addr.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

SNSFake::~SNSFake() {
    stop();
}

std::string SNSFake::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// The first call does the work and later ones, such as the destructor's, return at once. The
// accept thread is joined first, so that no worker or socket can be added while the rest is taken
// down.
void SNSFake::stop() {
    if (stopping_.exchange(true)) {
        return;
    }
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    {
        // Shutting the sockets down wakes workers blocked in recv(). The lock must be gone before
        // the joins below, because each worker takes it to finish and would otherwise never end.
        std::lock_guard<std::mutex> lock(mutex_);
        for (int fd : openFds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    for (std::thread& t : workers_) {
        t.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

void SNSFake::setApproval(Approval approval) {
    std::lock_guard<std::mutex> lock(mutex_);
    approval_ = approval;
}

// Also restarts the bookkeeping: chunk numbers in the faults count from this call, and faults that
// fire once can fire again.
void SNSFake::setFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
    firedFaults_.clear();
    chunkNumber_ = 0;
}

void SNSFake::addRefreshToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshTokens_.insert(token);
}

void SNSFake::addPhotoToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    photoTokens_.insert(token);
}

std::vector<SNSFake::Request> SNSFake::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void SNSFake::clearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

// Stays empty while the discardBodies fault is on, since the bytes are then counted but not
// stored; videoByteCount() still moves.
std::string SNSFake::videoBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessionData_;
}

uint64_t SNSFake::videoByteCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessionCount_;
}

std::string SNSFake::photoMovieBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return photoMovie_;
}

std::string SNSFake::photoBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return photo_;
}

std::string SNSFake::lastRefreshToken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRefresh_;
}

std::string SNSFake::lastPhotoToken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastPhotoToken_;
}

int SNSFake::abandonedHolds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return abandonedHolds_;
}

void SNSFake::acceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms limit lets the loop look at stopping_ again even when nobody connects.
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // The socket is listed and its worker started under one lock, so a quick worker cannot
        // take the socket off the list before both are done. Finished threads stay in workers_
        // until stop() joins them.
        std::lock_guard<std::mutex> lock(mutex_);
        openFds_.insert(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void SNSFake::record(const Head& head) {
    Request r;
    r.method = head.method;
    r.target = head.target;
    r.headers = head.headers;
    r.body = head.body.substr(0, kRecordedBody);
    // The declared length, not the size of the text: a streamed upload has had its body moved out
    // by resumablePut() by the time it is recorded.
    r.bodyBytes = head.contentLength;
    r.fields = head.fields;
    r.partTypes = head.fileTypes;
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(r));
}

// Handles one connection from its first byte to its close. Every way out passes the done label,
// which takes the socket off the list and closes it.
void SNSFake::serve(int fd) {
    std::string buffer;
    char chunk[16384];
    bool reset = false;
    while (!stopping_ && !reset) {
        size_t headEnd;
        // Reads until the blank line that ends the head. Whatever arrived after it stays in the
        // buffer as the start of the body. An end, an error or the shutdown from stop() leaves
        // without an answer.
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0 || buffer.size() > kMaxHead) {
                goto done;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
        {
            Head head;
            const std::string text = buffer.substr(0, headEnd);
            buffer.erase(0, headEnd + 4);
            const size_t lineEnd = text.find("\r\n");
            const std::string line = text.substr(0, lineEnd);
            // "GET /auth?state=x HTTP/1.1" gives the method GET, the target "/auth?state=x" and
            // the path "/auth". A line with fewer than two spaces closes the connection
            // unanswered.
            const size_t sp1 = line.find(' ');
            const size_t sp2 = line.find(' ', sp1 + 1);
            if (sp1 == std::string::npos || sp2 == std::string::npos) {
                break;
            }
            head.method = line.substr(0, sp1);
            head.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            const size_t q = head.target.find('?');
            head.path = head.target.substr(0, q);
            if (q != std::string::npos) {
                head.query = SNSUrlCoding::parseQuery(head.target.substr(q + 1));
            }
            // A request without headers has no line end in the text; starting at its size then
            // skips the loop.
            size_t pos = lineEnd == std::string::npos ? text.size() : lineEnd + 2;
            while (pos < text.size()) {
                size_t end = text.find("\r\n", pos);
                if (end == std::string::npos) {
                    end = text.size();
                }
                const std::string h = text.substr(pos, end - pos);
                const size_t colon = h.find(':');
                if (colon != std::string::npos) {
                    std::string name = h.substr(0, colon);
                    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
                        return static_cast<char>(std::tolower(c));
                    });
                    size_t v = colon + 1;
                    while (v < h.size() && h[v] == ' ') {
                        ++v;
                    }
                    head.headers[name] = h.substr(v);
                }
                // Passes the end of the text after the last header, which ends the loop.
                pos = end + 2;
            }
            // A missing or non-numeric length reads as 0, and the request is then treated as
            // having no body.
            head.contentLength = std::strtoull(head.header("content-length").c_str(), nullptr, 10);
            // The resumable PUT reads its own body; everything else is read here.
            const bool streamed = head.method == "PUT" && head.path == "/upload/videos";
            if (streamed) {
                // These bytes count towards the declared length; resumablePut() takes them first
                // and reads just the remainder from the socket.
                head.body = buffer;  // what already arrived
                buffer.clear();
            } else {
                while (buffer.size() < head.contentLength) {
                    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
                    if (n <= 0) {
                        goto done;
                    }
                    buffer.append(chunk, static_cast<size_t>(n));
                }
                head.body = buffer.substr(0, head.contentLength);
                buffer.erase(0, head.contentLength);
                head.bodyRead = true;
                // Tried whatever the content type is: without a "boundary=" it gives nullopt and
                // the form check follows. That check compares the start alone, so a charset after
                // the type does no harm.
                if (auto parts = parseMultipart(head.header("content-type"), head.body)) {
                    head.fields = parts->fields;
                    head.files = parts->files;
                    head.fileTypes = parts->fileTypes;
                } else if (head.header("content-type")
                               .rfind("application/x-www-form-urlencoded", 0) == 0) {
                    for (const auto& [name, value] : SNSUrlCoding::parseQuery(head.body)) {
                        head.fields[name] = value;
                    }
                }
            }
            // Must run without the mutex, which the handlers and record() lock for themselves.
            Answer answer = route(fd, head, reset);
            // Comes before the delays and holds, so a test can see a request in the log while its
            // answer is still being kept back.
            record(head);
            if (reset) {
                resetConnection(fd);
                break;
            }
            std::chrono::milliseconds slow;
            bool hold = false;
            {
                // The delays add up: with 100 ms for all answers and 200 ms for tokens, "/token"
                // waits 300 ms and the others 100 ms.
                std::lock_guard<std::mutex> lock(mutex_);
                slow = faults_.slowAnswer +
                       (head.path == "/token" ? faults_.slowTokenAnswer : std::chrono::milliseconds(0));
                // resumablePut() has already counted this chunk, so holdFromChunk 3 holds the
                // third chunk's own answer and those after it. Status queries do not move the
                // counter, but they are held too once it has got that far.
                hold = (faults_.holdFromChunk > 0 && head.method == "PUT" &&
                        head.path == "/upload/videos" && chunkNumber_ >= faults_.holdFromChunk) ||
                       (faults_.revokeSilent && head.path == "/revoke");
            }
            const auto until = std::chrono::steady_clock::now() + slow;
            // Read afresh on each turn, unlike hold and slow, so setFaults() can release token
            // answers that are already waiting.
            const auto tokenHeld = [&] {
                std::lock_guard<std::mutex> lock(mutex_);
                return faults_.holdTokenAnswers && head.path == "/token";
            };
            while (!stopping_ &&
                   (hold || tokenHeld() || std::chrono::steady_clock::now() < until)) {
                // A held answer ends when the client gives up or the server stops. Only the first
                // is counted, which shows that the client really dropped the request.
                if (hold && peerClosed(fd)) {
                    // The goto leaves this block and so releases the lock before the code at done
                    // takes it again.
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++abandonedHolds_;
                    goto done;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The length is taken from the body, so a handler that cuts its JSON short still sends
            // a well-formed HTTP answer.
            std::string reply = "HTTP/1.1 " + std::to_string(answer.status) +
                                " Fake\r\nContent-Type: " + answer.contentType +
                                "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                "\r\nConnection: close\r\n";
            for (const std::string& h : answer.headers) {
                reply += h + "\r\n";
            }
            sendAll(fd, reply + "\r\n" + answer.body);
            break;  // one exchange per connection
        }
    }
done:
    // Unlisting and closing happen under one lock, so stop() cannot shut down a descriptor number
    // that was closed and given to something else.
    std::lock_guard<std::mutex> lock(mutex_);
    openFds_.erase(fd);
    ::close(fd);
}

// Matches the method and path in turn. The socket and the reset flag go on to the resumable PUT
// alone, which reads its own body and may ask for the connection to be broken.
SNSFake::Answer SNSFake::route(int fd, Head& head, bool& reset) {
    if (head.method == "GET" && head.path == "/auth") {
        return googleAuth(head);
    }
    if (head.method == "POST" && head.path == "/token") {
        return googleToken(head);
    }
    if (head.method == "POST" && head.path == "/revoke") {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked before the token is erased, so a failed revocation leaves it working.
        if (faults_.revokeFails) {
            return {500, "{\"error\":\"internal_failure\",\"error_description\":\"Backend "
                         "Error\"}"};
        }
        const auto form = SNSUrlCoding::parseQuery(head.body);
        // erase() returns 0 for an unknown token, so revoking the same one twice gives 400 the
        // second time. Access tokens already handed out stay valid.
        if (refreshTokens_.erase(SNSUrlCoding::field(form, "token")) == 0) {
            return {400, "{\"error\":\"invalid_token\"}"};
        }
        return {200, "{}"};
    }
    if (head.method == "POST" && head.path == "/upload/videos") {
        return resumableStart(head);
    }
    if (head.method == "PUT" && head.path == "/upload/videos") {
        return resumablePut(fd, head, reset);
    }
    if (head.method == "POST" && head.path == "/graph/device/login") {
        return deviceLogin(head);
    }
    if (head.method == "GET" && head.path == "/graph/device") {
        return devicePage(head);
    }
    if (head.method == "POST" && head.path == "/graph/device/login_status") {
        return deviceStatus(head);
    }
    if (head.path.rfind("/graph/me", 0) == 0) {
        return photoGraph(head);
    }
    if (head.method == "POST" && head.path == "/video/me/videos") {
        return photoVideos(head);
    }
    if (head.method == "GET" && head.path.rfind("/graph/v-", 0) == 0) {
        return photoVideoStatus(head);
    }
    return {404, "{\"error\":{\"message\":\"not found\",\"code\":404}}"};
}

SNSFake::Answer SNSFake::googleAuth(const Head& head) {
    const std::string redirect = head.field("redirect_uri");
    const std::string state = head.field("state");
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked ahead of the approval, so a request without its challenge is refused even when the
    // user is set to be silent.
    if (head.field("code_challenge_method") != "S256" || head.field("code_challenge").empty() ||
        redirect.empty()) {
        return {400, "missing PKCE or redirect", "text/plain"};
    }
    std::string location;
    switch (approval_) {
        case Approval::Silent:
            return {200, "waiting for the user", "text/plain"};
        case Approval::Deny:
            location =
                redirect + "/?error=access_denied&state=" + SNSUrlCoding::percentEncode(state);
            break;
        // Both cases issue a code that would work; WrongState differs just in the state it sends
        // back, which the client has to notice by itself.
        case Approval::WrongState:
        case Approval::Approve: {
            const std::string code = "4/code-" + std::to_string(++serial_);
            // The challenge and the redirect address are stored as one string with a space
            // between; googleToken() builds the same string from the verifier to compare.
            codes_[code] = head.field("code_challenge") + " " + redirect;
            location =
                redirect + "/?code=" + SNSUrlCoding::percentEncode(code) + "&state=" +
                SNSUrlCoding::percentEncode(approval_ == Approval::WrongState ? "other" : state);
            break;
        }
    }
    return {302, "", "text/plain", {"Location: " + location}};
}

SNSFake::Answer SNSFake::googleToken(const Head& head) {
    const auto form = SNSUrlCoding::parseQuery(head.body);
    const std::string grant = SNSUrlCoding::field(form, "grant_type");
    std::lock_guard<std::mutex> lock(mutex_);
    if (faults_.tokenServerErrors > 0) {
        // Counts down, so a value of 2 fails two requests and lets the third through.
        --faults_.tokenServerErrors;
        return {503, "{\"error\":\"internal_failure\",\"error_description\":\"Backend Error\"}"};
    }
    // Numbered from the counter that codes and sessions share. If the code took 1, the access and
    // refresh tokens of its exchange both end in 2.
    const std::string access = "ya29.access-" + std::to_string(++serial_);
    if (grant == "authorization_code") {
        auto it = codes_.find(SNSUrlCoding::field(form, "code"));
        if (it == codes_.end()) {
            return {400, "{\"error\":\"invalid_grant\",\"error_description\":\"unknown code\"}"};
        }
        const std::string expected = it->second;
        // Erased before the verifier is checked, so a code is used up even by an exchange that
        // fails.
        codes_.erase(it);
        const std::string verifier = SNSUrlCoding::field(form, "code_verifier");
        // PKCE allows verifiers of 43 to 128 characters. The redirect address must equal the one
        // given at the approval, character for character.
        if (verifier.size() < 43 || verifier.size() > 128 ||
            expected != s256(verifier) + " " + SNSUrlCoding::field(form, "redirect_uri")) {
            return {400,
                    "{\"error\":\"invalid_grant\",\"error_description\":\"PKCE or "
                    "redirect_uri mismatch\"}"};
        }
        const std::string refresh = "1//refresh-" + std::to_string(serial_);
        refreshTokens_.insert(refresh);
        accessTokens_.insert(access);
        lastRefresh_ = refresh;
        return {200, "{\"access_token\":\"" + access +
                         "\",\"expires_in\":3599,\"refresh_token\":\"" + refresh +
                         "\",\"scope\":\"https://www.googleapis.com/auth/youtube.upload\","
                         "\"token_type\":\"Bearer\"}"};
    }
    if (grant == "refresh_token") {
        if (faults_.invalidGrant ||
            refreshTokens_.count(SNSUrlCoding::field(form, "refresh_token")) == 0) {
            return {400,
                    "{\"error\":\"invalid_grant\",\"error_description\":\"Token has been "
                    "expired or revoked.\"}"};
        }
        // With this fault the answer looks like a success, but the token is not registered, so the
        // next call that uses it gets 401.
        if (!faults_.refreshedTokensDead) {
            accessTokens_.insert(access);
        }
        return {200, "{\"access_token\":\"" + access +
                         "\",\"expires_in\":3599,\"token_type\":\"Bearer\"}"};
    }
    return {400, "{\"error\":\"unsupported_grant_type\"}"};
}

// The caller must hold the mutex, since the token set is shared. The scheme has to be written
// exactly "Bearer ", whose 7 characters are cut off to get the token.
bool SNSFake::bearerOK(const Head& head, const std::set<std::string>& tokens) const {
    const std::string auth = head.header("authorization");
    return auth.rfind("Bearer ", 0) == 0 && tokens.count(auth.substr(7)) != 0;
}

// There is one session at a time: a new start replaces the identifier and drops the bytes of the
// one before. The chunk counter goes on, so fault numbers are not counted per session.
SNSFake::Answer SNSFake::resumableStart(const Head& head) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!bearerOK(head, accessTokens_)) {
        return {401, "{\"error\":{\"code\":401,\"message\":\"Invalid Credentials\"}}"};
    }
    if (SNSUrlCoding::field(head.query, "uploadType") != "resumable" ||
        head.header("x-upload-content-length").empty()) {
        return {400, "{\"error\":{\"code\":400,\"message\":\"not a resumable start\"}}"};
    }
    sessionID_ = "session-" + std::to_string(++serial_);
    sessionTotal_ = std::strtoull(head.header("x-upload-content-length").c_str(), nullptr, 10);
    sessionData_.clear();
    sessionCount_ = 0;
    // The session has been set up by now; the client is just not told where to send its chunks.
    if (faults_.noLocation) {
        return {200, "{}"};
    }
    return {
        200,
        "{}",
        kJSON,
        {"Location: " + baseURL() + "/upload/videos?uploadType=resumable&upload_id=" + sessionID_}};
}

// Takes a chunk or a status query. The body is read to its end before a refusal is sent, and its
// bytes join the session as they come, so a refusal has to take them out again through forget(),
// while a broken connection leaves them in.
SNSFake::Answer SNSFake::resumablePut(int fd, Head& head, bool& reset) {
    const std::string range = head.header("content-range");
    uint64_t first = 0, last = 0, total = 0;
    const bool query = range.rfind("bytes */", 0) == 0;
    const bool chunk =
        !query && sscanf(range.c_str(), "bytes %lu-%lu/%lu", &first, &last, &total) == 3;
    int number = 0;
    Faults faults;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        faults = faults_;
        if (chunk) {
            // Status queries are not counted, so the numbers in the faults mean chunks. A chunk
            // sent again takes a new number.
            number = ++chunkNumber_;
        }
    }
    auto once = [&](const char* name, int n) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The test for 0 keeps a fault that is off from matching a query, whose number is 0.
        // insert() reports true just the first time a name is added, which makes the fault fire
        // once.
        return n != 0 && n == number && firedFaults_.insert(name).second;
    };
    // Read the body as it comes, keeping it only from the offset the session has reached.
    uint64_t toRead = head.contentLength;
    // A body of 200000 bytes is broken off at 100000, and what came before stays in the session
    // for the client to resume from. The test sits in the read loop, so it needs a body that did
    // not arrive whole with its head.
    const uint64_t resetAt = once("reset", faults.resetOnChunk) ? toRead / 2 : UINT64_MAX;
    std::string incoming = std::move(head.body);
    char buffer[65536];
    uint64_t received = std::min<uint64_t>(incoming.size(), toRead);
    auto keep = [&](const char* data, size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counting without storing lets a very large upload run without using memory for it.
        if (faults.discardBodies) {
            sessionCount_ += n;
        } else {
            sessionData_.append(data, n);
            sessionCount_ = sessionData_.size();
        }
    };
    // A chunk must start exactly where the session stands. With 500 bytes held, one that starts at
    // 400 is read and thrown away, and the 308 answer then gives "bytes=0-499" as the true
    // position.
    const bool accept = chunk && [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return first == sessionCount_ && total == sessionTotal_;
    }();
    if (accept) {
        keep(incoming.data(), static_cast<size_t>(received));
    }
    while (received < toRead) {
        if (received >= resetAt) {
            reset = true;
            return {};
        }
        // Limits each read to the body and to the reset point, so neither is overrun.
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>({sizeof(buffer), toRead - received, resetAt - received}));
        const ssize_t n = ::recv(fd, buffer, want, 0);
        if (n <= 0) {
            // serve() drops the returned answer when this flag is set. The bytes kept so far
            // remain, as they do for the deliberate reset.
            reset = true;
            return {};
        }
        if (accept) {
            keep(buffer, static_cast<size_t>(n));
        }
        received += static_cast<uint64_t>(n);
    }
    head.bodyRead = true;

    // Held to the end from here, so keep() and once(), which lock for themselves, must not be
    // called below; that is why the faults insert their names directly.
    std::lock_guard<std::mutex> lock(mutex_);
    if (SNSUrlCoding::field(head.query, "upload_id") != sessionID_) {
        return {404, "{\"error\":{\"code\":404,\"message\":\"no such upload\"}}"};
    }
    auto forget = [&] {
        // A refused chunk leaves the session where it was.
        if (accept && !faults.discardBodies) {
            sessionData_.resize(first);
        }
        if (accept) {
            sessionCount_ = first;
        }
    };
    // Dropping the access tokens forces the client to refresh. The chunk sent again has the next
    // number, so with 2 and 3 set, chunk 2 is refused and its second try, now number 3, is refused
    // as well.
    if (chunk && ((faults.unauthorizedOnChunk == number &&
                   firedFaults_.insert("unauthorized").second) ||
                  (faults.unauthorizedAgainOnChunk == number &&
                   firedFaults_.insert("unauthorized again").second))) {
        forget();
        accessTokens_.clear();
        return {401, "{\"error\":{\"code\":401,\"message\":\"Invalid Credentials\"}}"};
    }
    if (!bearerOK(head, accessTokens_)) {
        forget();
        return {401, "{\"error\":{\"code\":401,\"message\":\"Invalid Credentials\"}}"};
    }
    // The tokens stay valid here and status queries still pass, so refreshing does not help the
    // client.
    if (chunk && faults.unauthorizedChunksAlways) {
        forget();
        return {401, "{\"error\":{\"code\":401,\"message\":\"Invalid Credentials\"}}"};
    }
    if (chunk && faults.serverErrorOnChunk == number && firedFaults_.insert("5xx").second) {
        forget();
        return {503, "{\"error\":{\"code\":503,\"message\":\"Backend Error\"}}"};
    }
    if (chunk && faults.serverErrorAlways) {
        forget();
        // The message carries a link tag and an entity, so the client meets error text that is not
        // plain.
        return {503,
                "{\"error\":{\"code\":503,\"message\":\"Backend Error. See <a "
                "href=\\\"https://status.example/\\\">the status page</a> &amp; retry.\"}}"};
    }
    if (chunk && faults.quotaOnChunk == number) {
        forget();
        return {403,
                "{\"error\":{\"code\":403,\"message\":\"The request cannot be completed "
                "because you have exceeded your quota.\",\"errors\":[{\"reason\":"
                "\"quotaExceeded\"}]}}"};
    }
    if (accept && faults.keepLess > 0 && sessionCount_ < sessionTotal_) {
        // If a chunk took the session from 100 to 200 and keepLess is 30, 170 bytes remain. The
        // min() stops at the chunk's own start, so a keepLess of 500 leaves 100. The chunk that
        // completes the upload is spared.
        const uint64_t kept = sessionCount_ - std::min(faults.keepLess, sessionCount_ - first);
        if (!faults.discardBodies) {
            sessionData_.resize(kept);
        }
        sessionCount_ = kept;
    }
    // A status query after the last byte gets the finished video too. The total is 0 until a
    // session has started, and that must not count as complete.
    if (sessionCount_ >= sessionTotal_ && sessionTotal_ > 0) {
        // Cuts the answer to a chunk alone, so a client that asks for the status afterwards can
        // still learn the video's id.
        if (faults.truncatedFinalJSON && chunk) {
            return {200, "{\"id\":\"vid"};
        }
        return {200, "{\"id\":\"video-" + sessionID_ + "\",\"kind\":\"youtube#video\"}"};
    }
    std::vector<std::string> headers;
    if (faults.rangePastEnd) {
        headers.push_back("Range: bytes=0-" + std::to_string(sessionTotal_ + 10));
    } else if (sessionCount_ > 0) {
        // The end of the range is inclusive: 500 bytes held are reported as 0-499. With nothing
        // held there is no such header, as a range cannot express zero bytes.
        headers.push_back("Range: bytes=0-" + std::to_string(sessionCount_ - 1));
    }
    return {308, "", "text/plain", headers};
}

SNSFake::Answer SNSFake::deviceLogin(const Head& head) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (head.field("access_token").find('|') == std::string::npos) {
        return {400, graphError(190, 0, "Invalid client token")};
    }
    deviceCode_ = "device-" + std::to_string(++serial_);
    // 0 means waiting, 1 approved and 2 declined; devicePage() moves it on and deviceStatus()
    // reads it.
    deviceState_ = 0;
    return {200, "{\"code\":\"" + deviceCode_ +
                     "\",\"user_code\":\"A1B2C3\",\"verification_uri\":\"" + baseURL() +
                     "/graph/device\",\"expires_in\":420,\"interval\":1}"};
}

SNSFake::Answer SNSFake::devicePage(const Head& head) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (head.field("user_code") != "A1B2C3") {
        return {404, "unknown code", "text/plain"};
    }
    // This flow sends no state back, so WrongState counts as approval. Silent changes nothing, and
    // polling goes on answering that the user has not yet authorized.
    if (approval_ == Approval::Approve || approval_ == Approval::WrongState) {
        deviceState_ = 1;
    } else if (approval_ == Approval::Deny) {
        deviceState_ = 2;
    }
    return {200, "done", "text/plain"};
}

SNSFake::Answer SNSFake::deviceStatus(const Head& head) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (head.field("code") != deviceCode_) {
        return {400, graphError(100, 1349152, "The code has expired")};
    }
    if (deviceState_ == 0) {
        return {400, graphError(31, 1349174, "User has not yet authorized your application")};
    }
    if (deviceState_ == 2) {
        return {400, graphError(31, 1349173, "The user declined the sign-in")};
    }
    const std::string token = "EAAB-long-" + std::to_string(++serial_);
    photoTokens_.insert(token);
    lastPhotoToken_ = token;
    // The code is good for one token; polling with it again is answered as expired.
    deviceCode_.clear();
    return {200, "{\"access_token\":\"" + token + "\",\"expires_in\":5183944}"};
}

SNSFake::Answer SNSFake::photoGraph(const Head& head) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (faults_.photoTokenExpired || !bearerOK(head, photoTokens_)) {
        return {400, graphError(190, 463, "Error validating access token: Session has expired")};
    }
    if (head.method == "GET" && head.path == "/graph/me") {
        return {200, "{\"id\":\"1001\",\"name\":\"Test User\"}"};
    }
    if (head.method == "DELETE" && head.path == "/graph/me/permissions") {
        if (faults_.revokeFails) {
            return {500, graphError(2, 0, "Service temporarily unavailable")};
        }
        // bearerOK() has proved the prefix, so the token starts at character 7. Later calls with
        // it are refused.
        photoTokens_.erase(head.header("authorization").substr(7));
        return {200, "{\"success\":true}"};
    }
    if (head.method == "POST" && head.path == "/graph/me/photos") {
        auto it = head.files.find("source");
        if (it == head.files.end()) {
            return {400, graphError(324, 0, "Requires upload file")};
        }
        photo_ = it->second;
        return {200, "{\"id\":\"photo-" + std::to_string(++serial_) + "\",\"post_id\":\"1_2\"}"};
    }
    return {404, graphError(803, 0, "Unknown path")};
}

// A movie goes through start, transfer and finish requests to the same path, told apart by
// upload_phase. The server names the range it wants next, and the client has to follow it.
SNSFake::Answer SNSFake::photoVideos(const Head& head) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (faults_.photoTokenExpired || !bearerOK(head, photoTokens_)) {
        return {400, graphError(190, 463, "Error validating access token: Session has expired")};
    }
    auto offsets = [&](uint64_t start) {
        // With 250 bytes in all and chunks of 100, a start of 200 gives an end of 250. Once all
        // has arrived, both are 250, which tells the client there is nothing more to send.
        const uint64_t end = std::min(photoMovieTotal_, start + faults_.photoChunkBytes);
        return "\"start_offset\":\"" + std::to_string(start) + "\",\"end_offset\":\"" +
               std::to_string(end) + "\"";
    };
    const std::string phase = head.field("upload_phase");
    if (phase == "start") {
        photoMovieTotal_ = std::strtoull(head.field("file_size").c_str(), nullptr, 10);
        photoMovie_.clear();
        photoFinished_ = false;
        // Unlike the resumable session, each movie counts its chunks from 1 again.
        chunkNumber_ = 0;
        photoVideoID_ = "v-" + std::to_string(++serial_);
        return {200, "{\"video_id\":\"" + photoVideoID_ +
                         "\",\"upload_session_id\":\"fb-session\"," + offsets(0) + "}"};
    }
    if (head.field("upload_session_id") != "fb-session") {
        return {400, graphError(100, 0, "Invalid upload session")};
    }
    if (phase == "transfer") {
        const int number = ++chunkNumber_;
        // Shares the name "5xx" with resumablePut(), so it fires once across both services until
        // setFaults() is called. The chunk is not added, and the same offset can be sent again.
        if (faults_.serverErrorOnChunk == number && firedFaults_.insert("5xx").second) {
            return {500, graphError(6000, 0, "There was a problem uploading your video", true)};
        }
        if (faults_.quotaOnChunk == number) {
            return {400, graphError(368, 0, "The action attempted has been deemed abusive")};
        }
        auto it = head.files.find("video_file_chunk");
        const uint64_t start = std::strtoull(head.field("start_offset").c_str(), nullptr, 10);
        // The chunk must begin at the number of bytes held, so a repeated or skipped chunk is
        // refused and the movie stays as it was.
        if (it == head.files.end() || start != photoMovie_.size()) {
            return {400, graphError(6001, 0, "Chunk does not follow on")};
        }
        photoMovie_ += it->second;
        if (faults_.rangePastEnd) {
            return {200, "{\"start_offset\":\"" + std::to_string(photoMovie_.size()) +
                             "\",\"end_offset\":\"" + std::to_string(photoMovieTotal_ + 10) +
                             "\"}"};
        }
        return {200, "{" + offsets(photoMovie_.size()) + "}"};
    }
    if (phase == "finish") {
        // Set before the answer is cut short below, so after a broken finish answer the status
        // request still shows whether the movie was taken.
        photoFinished_ = photoMovie_.size() == photoMovieTotal_;
        if (faults_.truncatedFinalJSON) {
            return {200, "{\"succ"};
        }
        return {200, photoMovie_.size() == photoMovieTotal_ ? "{\"success\":true}"
                                                            : "{\"success\":false}"};
    }
    return {400, graphError(100, 0, "Invalid upload phase")};
}

SNSFake::Answer SNSFake::photoVideoStatus(const Head& head) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!bearerOK(head, photoTokens_)) {
        return {400, graphError(190, 463, "Error validating access token: Session has expired")};
    }
    if (head.path != "/graph/" + photoVideoID_ || head.field("fields") != "status") {
        return {404, graphError(803, 0, "Unknown path")};
    }
    // Bytes and finish are reported apart: a movie that has arrived in full but was not finished
    // shows a complete uploading phase with the status "upload_pending".
    const bool arrived = photoMovie_.size() == photoMovieTotal_;
    return {200, std::string("{\"id\":\"") + photoVideoID_ +
                     "\",\"status\":{\"video_status\":\"" +
                     (photoFinished_ ? "processing" : "upload_pending") +
                     "\",\"uploading_phase\":{\"status\":\"" +
                     (arrived ? "complete" : "in_progress") + "\",\"bytes_transferred\":" +
                     std::to_string(photoMovie_.size()) + "}}}"};
}
