#pragma once
// Catches the browser's return from a sign-in page: listens on 127.0.0.1 at a free port, serves
// several connections at once (browsers open spare ones and leave them idle), each with its own
// short deadline, and takes the first request to "/" that carries the answer; the browser gets a
// short page. Other requests (an icon, say) get 404. Thread rule: one thread at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SNSLoopbackListener {
public:
    enum class Wait { Received, TimedOut, Cancelled, Failed };

    // Connections served at once, and how long each may take to send its request.
    static constexpr size_t kMaxClients = 16;
    static constexpr std::chrono::milliseconds kClientDeadline{10000};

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
    struct Client {
        int fd = -1;
        std::string head;
        std::chrono::steady_clock::time_point deadline;
    };
    void closeClient(size_t i);

    int listenFd_ = -1;
    std::vector<Client> clients_;
    int answerFd_ = -1;  // the connection whose request was taken
    uint16_t port_ = 0;
};
