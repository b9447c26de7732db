#pragma once
// A loopback HTTP/1.1 server that stands in for the camera's web server in tests: it binds port 0
// on 127.0.0.1, answers GET requests from a table of canned answers (file lists, thumbnails,
// screennails, bodies), can misbehave on purpose (no Content-Length, a stalled body, a connection
// reset mid-body, slow chunks) and records every request target in arrival order.
// Thread-safe: set answers and read the record from any thread while it serves.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FileServer {
public:
    enum class Fault {
        None,
        NoContentLength,  // no length header; the body ends when the connection closes
        Stall,            // send faultAfterBytes of the body, then hold the connection open
        Reset,            // send faultAfterBytes of the body, then reset the connection
    };

    struct Response {
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
        std::vector<std::pair<std::string, std::string>> headers;
        Fault fault = Fault::None;
        size_t faultAfterBytes = 0;
        // The body goes out in pieces of chunkBytes with chunkDelay between them (0: at once).
        size_t chunkBytes = 0;
        std::chrono::milliseconds chunkDelay{0};
    };

    FileServer();
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // False when the socket could not be bound; port() is then 0.
    bool running() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string baseURL() const;

    // Answers for a request target: an exact "path?query" match wins over a path-only match.
    // Anything else gets 404 with the body "not found".
    void setResponse(const std::string& target, Response response);
    void setBody(const std::string& target, std::string body,
                 std::string contentType = "application/octet-stream");
    // The target is answered with 404 again.
    void removeResponse(const std::string& target);

    // Request targets ("/path?query", exactly as sent) in arrival order.
    std::vector<std::string> requests() const;
    void clearRequests();
    // Waits until at least count requests have arrived; false on time-out.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    // Stops accepting, wakes stalled answers, closes every connection and joins the threads.
    void stop();

private:
    void acceptLoop();
    void serve(int fd);
    std::shared_ptr<const Response> lookup(const std::string& target) const;
    // Sleeps up to duration; false when the server is stopping.
    bool pause(std::chrono::milliseconds duration);

    int listenFd_ = -1;
    uint16_t port_ = 0;

    mutable std::mutex mutex_;  // guards everything below
    mutable std::condition_variable changed_;
    std::map<std::string, std::shared_ptr<const Response>> responses_;
    std::vector<std::string> requests_;
    std::vector<int> openFds_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;

    std::thread acceptThread_;  // last: started once the members above exist
};
