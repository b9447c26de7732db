#pragma once
// Catches the browser's return from a sign-in page: listens on 127.0.0.1 at a free port, waits
// for the one request to "/" that carries the answer, and shows the browser a short page.
// Other requests (an icon, say) get 404. Thread rule: one thread at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class SNSLoopbackListener {
public:
    enum class Wait { Received, TimedOut, Cancelled, Failed };

    SNSLoopbackListener() = default;
    ~SNSLoopbackListener();
    SNSLoopbackListener(const SNSLoopbackListener&) = delete;
    SNSLoopbackListener& operator=(const SNSLoopbackListener&) = delete;

    bool open();
    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>", the redirect address sent byte for byte to both endpoints.
    std::string redirectURI() const;

    // On Received, query holds the request's query string (without '?').
    Wait waitForAnswer(std::chrono::steady_clock::time_point deadline,
                       const std::function<bool()>& cancelled, std::string& query);
    // Answers the request taken by waitForAnswer and closes it.
    void reply(const std::string& text);

private:
    void closeClient();

    int listenFd_ = -1;
    int clientFd_ = -1;
    uint16_t port_ = 0;
};
