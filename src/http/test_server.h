/*
 * Accepts loopback connections and gives each its own thread, so an answer held back doesn't stall
 * the others. A connection thread reads to the end of the headers, logs the text, wakes waiters
 * and then calls the test's callback. The log and the release flag share one mutex and one
 * condition variable. Destruction releases held answers before joining the threads.
 */
#pragma once
// A loopback HTTP server for tests: each connection's request is logged, then answered.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace http::test_support {

// A loopback HTTP server: each connection's request is logged, then `answer` writes the response
// (it may wait on `release` for the cancel cases) and the connection closes.
class Server {
public:
    using Answer = std::function<void(int fd, const std::string& request, Server& self)>;

    explicit Server(Answer answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The port is still 0 from `a{}`, so the kernel assigns a free one, which getsockname
        // reads back below.
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener_, 16), 0);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        accepter_ = std::thread([this] { accept_loop(); });
    }
    ~Server() {
        release();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // The accept loop appends to connections_ without a lock, so it must have ended before the
        // vector is walked.
        accepter_.join();
        for (auto& t : connections_) t.join();
    }

    int port() const { return port_; }
    std::vector<std::string> log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    // Lets answers that wait go on.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    void wait_for_release() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
    }
    bool wait_for_requests(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return log_.size() >= n; });
    }

    static void write(int fd, const std::string& text) {
        std::size_t at = 0;
        while (at < text.size()) {
            // send may take only part of the text; MSG_NOSIGNAL turns a departed client into an
            // error return instead of a SIGPIPE.
            ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
    }

private:
    void accept_loop() {
        for (;;) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            connections_.emplace_back([this, fd] {
                std::string request;
                char buf[4096];
                // A body is not waited for: only bytes that arrive along with the headers are
                // kept. If the client closes early, the partial text is still logged and answered.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    request.append(buf, static_cast<std::size_t>(n));
                }
                {
                    std::lock_guard lock(mutex_);
                    log_.push_back(request);
                    changed_.notify_all();
                }
                answer_(fd, request, *this);
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
            });
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread accepter_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    bool released_ = false;
};

// For "GET /a HTTP/1.1" the first space is at 3, so start is 4 and the length 6 - 4 = 2, giving
// "/a". With no space, npos + 1 wraps to 0 and the whole text comes back.
inline std::string path_of(const std::string& request) {
    auto start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

}  // namespace http::test_support
