#pragma once
// A loopback stand-in for both upload services, for tests and benchmarks: it binds port 0 on
// 127.0.0.1 and speaks the sign-in pages and token endpoint (PKCE checked, refresh,
// invalid_grant, revocation), the video service's resumable uploads, and the photo service's
// device sign-in, photo posts and chunked movie uploads. It misbehaves on request (a 5xx, a reset
// mid-chunk, a quota 403 or a 401 on chunk n, slow or held answers, odd ranges, missing headers,
// cut JSON) and records every request.
// Thread-safe: configure it and read its record from any thread while it serves.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class SNSFake {
public:
    // What the sign-in page (or the device code page) does when the browser arrives.
    enum class Approval { Approve, Deny, WrongState, Silent };

    struct Faults {
        int serverErrorOnChunk = 0;   // a 503 for upload chunk n (1-based), once
        int resetOnChunk = 0;         // reset the connection halfway through chunk n, once
        int quotaOnChunk = 0;         // a quota 403 for chunk n
        int unauthorizedOnChunk = 0;  // a 401 for chunk n, once; the access token dies
        int unauthorizedAgainOnChunk = 0;  // the same a second time, for chunk n
        bool refreshedTokensDead = false;  // refreshes grant access tokens that never work
        bool serverErrorAlways = false;    // a 503 for every upload chunk, its message with markup
        bool revokeFails = false;          // both services' sign-outs answer 500
        bool revokeSilent = false;  // the video service's sign-out never answers (held)
        bool unauthorizedChunksAlways = false;  // a 401 for every chunk; status queries answer
        int tokenServerErrors = 0;  // a 503 for the next n token requests, codes left unused
        std::chrono::milliseconds slowAnswer{0};  // before every answer
        // Answers to video upload chunk n and later wait until the client hangs up or stop().
        int holdFromChunk = 0;
        std::chrono::milliseconds slowTokenAnswer{0};  // before answers of the token endpoint
        bool holdTokenAnswers = false;  // token answers wait until a setFaults without this
        bool rangePastEnd = false;                // a 308 whose range runs past the file
        bool noLocation = false;                  // a resumable start without Location
        bool truncatedFinalJSON = false;  // the answer to the last chunk or finish step is cut
        bool invalidGrant = false;       // every refresh answers invalid_grant
        bool photoTokenExpired = false;  // photo service: error 190 in a 400 body
        uint64_t keepLess = 0;           // keep this many bytes fewer of each chunk than were sent
        uint64_t photoChunkBytes = 1 << 20;  // the range the photo service asks for each time
        bool discardBodies = false;          // count and hash upload bytes instead of keeping them
    };

    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;                            // the first 64 KiB
        uint64_t bodyBytes = 0;
        std::map<std::string, std::string> fields;  // form and multipart text fields
        std::map<std::string, std::string> partTypes;  // multipart file parts' Content-Type
    };

    SNSFake();
    ~SNSFake();
    SNSFake(const SNSFake&) = delete;
    SNSFake& operator=(const SNSFake&) = delete;

    bool running() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    std::string baseURL() const;

    void setApproval(Approval approval);
    void setFaults(const Faults& faults);
    // Tokens that count as issued before the test (a stored account).
    void addRefreshToken(const std::string& token);
    void addPhotoToken(const std::string& token);

    std::vector<Request> requests() const;
    void clearRequests();
    // Bytes the video service holds for its latest session, and the photo service's latest
    // movie and photo.
    std::string videoBytes() const;
    uint64_t videoByteCount() const;
    std::string photoMovieBytes() const;
    std::string photoBytes() const;
    std::string lastRefreshToken() const;
    std::string lastPhotoToken() const;
    // Held answers whose client closed the connection while waiting.
    int abandonedHolds() const;

    void stop();

private:
    struct Head;
    struct Answer;
    void acceptLoop();
    void serve(int fd);
    Answer route(int fd, Head& head, bool& resetConnection);
    Answer googleAuth(const Head& head);
    Answer googleToken(const Head& head);
    Answer resumableStart(const Head& head);
    Answer resumablePut(int fd, Head& head, bool& resetConnection);
    Answer deviceLogin(const Head& head);
    Answer devicePage(const Head& head);
    Answer deviceStatus(const Head& head);
    Answer photoGraph(const Head& head);
    Answer photoVideos(const Head& head);
    Answer photoVideoStatus(const Head& head);
    bool bearerOK(const Head& head, const std::set<std::string>& tokens) const;
    void record(const Head& head);

    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;  // guards everything below
    Approval approval_ = Approval::Approve;
    Faults faults_;
    std::vector<Request> requests_;
    std::set<int> openFds_;
    // Video service state.
    std::map<std::string, std::string> codes_;  // code → "challenge redirect"
    std::set<std::string> refreshTokens_;
    std::set<std::string> accessTokens_;
    std::string lastRefresh_;
    std::string sessionID_;
    uint64_t sessionTotal_ = 0;
    std::string sessionData_;
    uint64_t sessionCount_ = 0;
    int chunkNumber_ = 0;
    std::set<std::string> firedFaults_;
    // Photo service state.
    std::string deviceCode_;
    int deviceState_ = 0;  // 0 waiting, 1 approved, 2 denied
    std::set<std::string> photoTokens_;
    std::string lastPhotoToken_;
    std::string photoMovie_;
    uint64_t photoMovieTotal_ = 0;
    std::string photoVideoID_;
    bool photoFinished_ = false;
    std::string photo_;
    uint64_t serial_ = 0;
    int abandonedHolds_ = 0;

    std::thread acceptThread_;
    std::vector<std::thread> workers_;
};
