/*
 * Gives tests a local server whose traffic they can inspect. A background thread takes connections
 * one after another, reads each request up to its declared length, stores the parsed result under
 * the mutex and wakes the waiting test. Tests get copies of the list, so they can examine it while
 * more requests come in. Built with `answer` false, the listener accepts connections and holds
 * them open unread, which lets a test see how a client copes with silence. Destruction shuts the
 * listening socket to end the thread.
 */
#pragma once
// A one-purpose HTTP listener on 127.0.0.1 that records every request and answers 200.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct HttpRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
};

class HttpListener {
public:
    explicit HttpListener(bool answer = true) : answer_(answer) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free one, so tests running side by side do not collide;
        // `getsockname` below reads back the choice.
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last: the socket is already listening and `port_` is set, and members declared
        // after `thread_` are constructed before this body runs.
        thread_ = std::thread([this] { loop(); });
    }
    // Shutting the socket down makes a blocked `accept` fail, which ends `loop`. The held
    // connections are closed only after the join, because until then the thread may still add to
    // `held_`.
    ~HttpListener() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (int c : held_) ::close(c);
    }
    int port() const { return port_; }
    std::string dsn(const std::string& project = "42") const {
        return "http://0123456789abcdef0123456789abcdef@127.0.0.1:" + std::to_string(port_) + "/" + project;
    }
    // Waits until `count` requests arrived or the time is up; returns what arrived.
    std::vector<HttpRequest> wait_for(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        // On a time-out this simply goes on and returns a shorter list, so the caller has to check
        // the size before indexing.
        cv_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
        return requests_;
    }
    // Waits until `count` connections were accepted (answered or not).
    int wait_accepted(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, limit, [&] { return accepted_.load() >= count; });
        return accepted_.load();
    }
    std::vector<HttpRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void loop() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            ++accepted_;
            cv_.notify_all();
            if (!answer_) {
                // Left open on purpose: closing it would tell the client at once that no answer is
                // coming.
                held_.push_back(c);
                continue;
            }
            std::string data;
            char buf[8192];
            size_t header_end = std::string::npos;
            // Full length of the request in bytes, known once the blank line is found. With
            // headers of 100 bytes and a content length of 20, it is 100 + 4 + 20 = 124.
            size_t need = 0;
            for (;;) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                data.append(buf, static_cast<size_t>(n));
                // Searches the whole of `data` each time, since the blank line may be split
                // between two reads.
                if (header_end == std::string::npos) {
                    header_end = data.find("\r\n\r\n");
                    if (header_end != std::string::npos) {
                        need = header_end + 4 + content_length(data.substr(0, header_end));
                    }
                }
                if (header_end != std::string::npos && data.size() >= need) break;
            }
            // A client that hangs up before the blank line leaves no record; one that hangs up
            // inside the body is recorded with the part that came.
            if (header_end != std::string::npos) {
                HttpRequest req = parse(data, header_end);
                {
                    // Stored before the reply is sent, so a client that has its answer can count
                    // on the request being in the list.
                    std::lock_guard lock(mutex_);
                    requests_.push_back(std::move(req));
                }
                cv_.notify_all();
                const char* reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
                (void)!::send(c, reply, std::char_traits<char>::length(reply), MSG_NOSIGNAL);
            }
            ::close(c);
        }
    }
    static std::string lower(std::string s) {
        for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }
    static size_t content_length(const std::string& head) {
        // Lowering keeps every byte at its place, so the position found in the copy is valid in
        // `head`; 15 is the length of the searched name with its colon. Without the header the
        // body counts as empty.
        auto pos = lower(head).find("content-length:");
        if (pos == std::string::npos) return 0;
        return std::strtoul(head.c_str() + pos + 15, nullptr, 10);
    }
    static HttpRequest parse(const std::string& data, size_t header_end) {
        HttpRequest req;
        std::string head = data.substr(0, header_end);
        size_t line_end = head.find("\r\n");
        std::string first = head.substr(0, line_end);
        auto sp1 = first.find(' ');
        // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the target is the two characters
        // from 5, "/a".
        auto sp2 = first.find(' ', sp1 + 1);
        req.method = first.substr(0, sp1);
        req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            // The last header has no line break of its own, because `head` was cut just before the
            // blank line.
            if (e == std::string::npos) e = head.size();
            std::string line = head.substr(pos, e - pos);
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                req.headers[lower(line.substr(0, colon))] = value;
            }
            pos = e + 2;
        }
        req.body = data.substr(header_end + 4);
        return req;
    }

    bool answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ {false};
    std::atomic<int> accepted_ {0};
    std::thread thread_;
    std::mutex mutex_;
    // Shared by both waits, hence `notify_all`: each waiter wakes and checks its own condition.
    std::condition_variable cv_;
    std::vector<HttpRequest> requests_;
    std::vector<int> held_;
};

// The event item of an envelope body: its third line.
inline std::string envelope_event(const std::string& body) {
    // "a\nb\nc\nd" has its line breaks at 1, 3 and 5, which gives the one character from 4, "c".
    // When no break follows the third line, the rest of the body is taken.
    auto first = body.find('\n');
    auto second = body.find('\n', first + 1);
    auto third = body.find('\n', second + 1);
    return body.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
}

}  // namespace testing_support
