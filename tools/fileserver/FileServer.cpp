/*
 * Serves canned HTTP answers with one accept thread and one worker thread per connection.
 * acceptLoop hands each socket to serve, which reads one request, records its target, fetches the
 * answer through lookup and writes it with the fault it asks for. mutex_ guards the table, the
 * record, the socket list and the stop flag; changed_ wakes callers waiting for requests and
 * workers sleeping in pause. stop raises the flag, shuts the sockets down to unblock the threads,
 * and joins the accept thread before the workers, since that thread is the one that adds workers.
 */
#include "fileserver/FileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Loops because send may take part of the data. MSG_NOSIGNAL turns a vanished client into an error
// return instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileServer::FileServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return;
    }
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below reads the choice back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

FileServer::~FileServer() { stop(); }

std::string FileServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FileServer::setResponse(const std::string& target, Response response) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A worker still sending the previous answer keeps it alive through its own shared_ptr, so
    // replacing an entry does not disturb it.
    responses_[target] = std::make_shared<const Response>(std::move(response));
}

void FileServer::setBody(const std::string& target, std::string body, std::string contentType) {
    Response response;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    setResponse(target, std::move(response));
}

void FileServer::removeResponse(const std::string& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    responses_.erase(target);
}

std::vector<std::string> FileServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void FileServer::clearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

bool FileServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void FileServer::stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        // Shut down, not closed: each worker closes its own descriptor. The shutdown makes its
        // blocked recv or send return.
        for (int fd : openFds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    changed_.notify_all();
    if (listenFd_ >= 0) {
        ::shutdown(listenFd_, SHUT_RDWR);
    }
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out under the lock but joined outside it, because a worker needs mutex_ to finish.
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        worker.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

void FileServer::acceptLoop() {
    for (;;) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms limit lets the loop notice stopping_ even when nobody connects.
        int ready = ::poll(&p, 1, 50);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        if (ready <= 0) {
            continue;
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked again because stop may have run since the check above, and would have missed
        // this socket. Listing it and starting its worker under one lock closes that gap.
        if (stopping_) {
            ::close(fd);
            return;
        }
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

std::shared_ptr<const FileServer::Response> FileServer::lookup(const std::string& target) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = responses_.find(target); it != responses_.end()) {
        return it->second;
    }
    // "/list?page=2" falls back to "/list"; without a question mark the path is the whole target.
    std::string path = target.substr(0, target.find('?'));
    if (auto it = responses_.find(path); it != responses_.end()) {
        return it->second;
    }
    auto missing = std::make_shared<Response>();
    missing->status = 404;
    missing->body = "not found";
    missing->contentType = "text/plain";
    return missing;
}

bool FileServer::pause(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the predicate's value, so a full sleep gives false, inverted here to true.
    return !changed_.wait_for(lock, duration, [this] { return stopping_; });
}

void FileServer::serve(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        head.append(buffer, static_cast<size_t>(n));
    }
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t first = requestLine.find(' ');
    size_t second = requestLine.find(' ', first + 1);
    if (lineEnd != std::string::npos && first != std::string::npos &&
        second != std::string::npos) {
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, giving the six characters
        // "/a?b=1".
        std::string target = requestLine.substr(first + 1, second - first - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the answer is sent, so a client that has its answer finds the
            // request in the record.
            requests_.push_back(target);
        }
        changed_.notify_all();
        const std::shared_ptr<const Response> answer = lookup(target);
        const Response& r = *answer;

        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) +
                          "\r\nContent-Type: " + r.contentType + "\r\nConnection: close\r\n";
        if (r.fault != Fault::NoContentLength) {
            // Gives the full body size even for Stall and Reset, so the client can tell that bytes
            // are missing.
            out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        }
        for (const auto& [name, value] : r.headers) {
            out += name + ": " + value + "\r\n";
        }
        out += "\r\n";
        bool alive = sendAll(fd, out.data(), out.size());

        size_t limit = r.body.size();
        if (r.fault == Fault::Stall || r.fault == Fault::Reset) {
            limit = std::min(limit, r.faultAfterBytes);
        }
        size_t sent = 0;
        // A 10-byte body with chunkBytes 4 goes out as 4, 4 and 2, with pauses between pieces but
        // none after the last.
        const size_t step = r.chunkBytes == 0 ? limit : r.chunkBytes;
        while (alive && sent < limit) {
            size_t n = std::min(step, limit - sent);
            alive = sendAll(fd, r.body.data() + sent, n);
            sent += n;
            if (alive && sent < limit && r.chunkDelay.count() > 0) {
                alive = pause(r.chunkDelay);
            }
        }
        if (alive && r.fault == Fault::Stall) {
            // Hold the connection until the server stops or the client gives up.
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        break;
                    }
                }
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_) {
                    break;
                }
            }
        }
        if (alive && r.fault == Fault::Reset) {
            // Linger with a zero time-out makes close send a reset instead of an orderly end.
            linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Unlisted before the close, so stop cannot shut down a descriptor number the system has
        // already reused.
        openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    }
    ::close(fd);
}
