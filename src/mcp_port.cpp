/*
 * Finds the processes behind a listening TCP port through /proc and stops them when they are an
 * abandoned tool server. The socket tables give inodes, and the descriptor links of this user's
 * processes tell who holds them. Stopping asks the health endpoint first, then filters the holders
 * by command line, then sends SIGTERM and, if the port stays taken, SIGKILL. Nothing is cached:
 * each check of the port reads the tables again, which is how the waiting loops notice that a
 * socket has gone.
 */
#include "mcp_port.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <curl/curl.h>
#include <dirent.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mcp_port {
namespace {

constexpr std::array<std::string_view, 3> kFragments = {"plovik-sidecars mcp-http", "plovik-mcp", "packages/mcp/src/index.ts"};
constexpr std::string_view kListen = "0A";

// A file that cannot be opened gives an empty string, which callers take as no rows or no
// arguments. It reads to the end of the stream because procfs files report a size of 0.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<unsigned long> all_listening_inodes(std::uint16_t port) {
    std::set<unsigned long> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) inodes.merge(listening_inodes(read_file(table), port));
    return inodes;
}

// Serves both /proc, where the numbers are process ids, and an fd folder, where they are
// descriptors. Names that are not wholly decimal, such as "self" or "..", stop strtol early and
// are skipped.
std::vector<pid_t> numbered_entries(const char* folder) {
    std::vector<pid_t> pids;
    DIR* dir = ::opendir(folder);
    if (!dir) return pids;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        long value = std::strtol(entry->d_name, &end, 10);
        if (end && *end == '\0' && value > 0) pids.push_back(static_cast<pid_t>(value));
    }
    ::closedir(dir);
    return pids;
}

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* into) {
    auto* body = static_cast<std::string*>(into);
    // Returning less than was offered makes curl abort the transfer. The size is tested before
    // appending, so the body can pass 65536 by one chunk.
    if (body->size() > 65536) return 0;
    body->append(data, size * count);
    return size * count;
}

}  // namespace

std::set<unsigned long> listening_inodes(std::string_view table, std::uint16_t port) {
    std::set<unsigned long> inodes;
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        // The queue pair and the timer pair are each joined by a colon and read as one field,
        // which makes the inode the tenth. Rows that are too short or have no number there are
        // skipped.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) continue;
        auto colon = local.rfind(':');
        if (colon == std::string::npos || state != kListen) continue;
        // The port is the hexadecimal part after the last colon: 0100007F:1DB0 gives 1*4096 +
        // 13*256 + 11*16 + 0 = 7600.
        unsigned long local_port = std::strtoul(local.c_str() + colon + 1, nullptr, 16);
        if (local_port == port && inode != 0) inodes.insert(inode);
    }
    return inodes;
}

bool port_has_listener(std::uint16_t port) { return !all_listening_inodes(port).empty(); }

std::vector<pid_t> listening_pids(std::uint16_t port) {
    std::vector<pid_t> pids;
    const auto inodes = all_listening_inodes(port);
    if (inodes.empty()) return pids;
    const uid_t me = ::getuid();
    for (pid_t pid : numbered_entries("/proc")) {
        const std::string folder = "/proc/" + std::to_string(pid);
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || info.st_uid != me) continue;
        const std::string fds = folder + "/fd";
        bool holds = false;
        for (pid_t fd : numbered_entries(fds.c_str())) {
            char target[64];
            ssize_t length = ::readlink((fds + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
            if (length <= 0) continue;
            // readlink writes no terminator, so the call above offers one byte less than the
            // buffer holds.
            target[length] = '\0';
            unsigned long inode = 0;
            // A socket's descriptor links to text such as socket:[4242], whose number is the inode
            // listed in the tables.
            if (std::sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.contains(inode)) {
                holds = true;
                break;
            }
        }
        if (holds) pids.push_back(pid);
    }
    return pids;
}

std::string command_line(pid_t pid) {
    std::string text = read_file("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : text)
        if (c == '\0') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool is_tool_server(std::string_view line) {
    for (auto fragment : kFragments)
        if (line.find(fragment) != std::string_view::npos) return true;
    return false;
}

bool signal(pid_t pid, int number) { return pid > 0 && ::kill(pid, number) == 0; }

bool has_orphan_server(std::uint16_t port) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/health";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Proxy settings from the environment must not divert this loopback request.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 2000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const bool fetched = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    if (!fetched) return false;
    // With false as the last argument a malformed body gives a discarded value instead of an
    // exception, and is_object turns it down.
    auto answer = nlohmann::json::parse(body, nullptr, false);
    return answer.is_object() && answer.value("status", nlohmann::json()) == "no_app";
}

bool stop_orphan_mcp_server(std::uint16_t port) {
    using namespace std::chrono;
    if (!has_orphan_server(port)) return false;
    std::vector<pid_t> kept;
    for (pid_t pid : listening_pids(port))
        if (is_tool_server(command_line(pid))) kept.push_back(pid);
    // A foreign program on the port is never signalled.
    if (kept.empty()) return false;
    for (pid_t pid : kept) signal(pid, SIGTERM);
    const auto deadline = steady_clock::now() + seconds(3);
    // The port, not the processes, decides when the wait is over: up to 3 s in steps of 100 ms,
    // then up to 1 s more after SIGKILL.
    while (port_has_listener(port)) {
        if (steady_clock::now() >= deadline) {
            for (pid_t pid : kept) signal(pid, SIGKILL);
            // A killed process lets go of its socket as it exits; wait for that within a bound.
            const auto gone = steady_clock::now() + seconds(1);
            while (port_has_listener(port) && steady_clock::now() < gone) std::this_thread::sleep_for(milliseconds(20));
            break;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    return !port_has_listener(port);
}

}  // namespace mcp_port
