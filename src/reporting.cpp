/*
 * Sends error reports and crash reports to a Sentry-style envelope endpoint. An error report is
 * captured on the caller's thread, queued, and turned into JSON and posted by one worker thread. A
 * crash cannot use that path: its handler writes a small text file, and the next start reads such
 * files, queues them as fatal events and deletes each one once the server has accepted it.
 * init_with starts the worker and publishes the client that report() looks up; destroying the
 * Reporting object flushes for a limited time and joins the worker.
 */
#include "reporting.h"

#include <curl/curl.h>
#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#ifndef PLOVIK_SENTRY_DSN
#define PLOVIK_SENTRY_DSN ""
#endif

namespace fs = std::filesystem;

namespace reporting {
namespace {

constexpr const char* kAppVersion = "0.0.1-122";
// Reports that arrive while this many are waiting are dropped, which bounds memory when the
// network is slow or gone.
constexpr size_t kQueueLimit = 64;
constexpr auto kFlushTimeout = std::chrono::seconds(2);

// Turns 16 random bytes into 32 lowercase hex digits. If the random source fails, the 8-byte clock
// value is copied into both halves, so the id still has its full length.
std::string hex_id() {
    unsigned char bytes[16];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        auto t = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(bytes, &t, sizeof t);
        std::memcpy(bytes + 8, &t, sizeof t);
    }
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // High half first: the byte 0xAF gives "af".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string rfc3339_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string demangle(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter. A name that is
    // not a mangled C++ name, such as that of a C function, fails here and is returned unchanged.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::string hex_addr(uintptr_t a) {
    std::ostringstream s;
    s << "0x" << std::hex << a;
    return s.str();
}

// What the caller's thread records of a report; the rest is built on the client's thread.
struct Captured {
    std::string context, message, level, event_id, timestamp;
    // Innermost call first, as backtrace delivers them; frames_of reverses the order.
    std::vector<void*> addrs;
    long thread_id = 0;
};

Captured capture(std::string_view context, std::string_view message, std::string_view level, int skip) {
    Captured c{std::string(context), std::string(message), std::string(level), hex_id(), rfc3339_now(), {}, 0};
    void* addrs[64];
    int n = ::backtrace(addrs, 64);
    // Leaves out the innermost frames; callers here pass 1 so that the stack does not begin with
    // capture itself.
    for (int i = skip; i < n; ++i) c.addrs.push_back(addrs[i]);
    c.thread_id = static_cast<long>(::syscall(SYS_gettid));
    return c;
}

// Frames oldest first, as the service expects.
nlohmann::json frames_of(const std::vector<void*>& addrs) {
    nlohmann::json frames = nlohmann::json::array();
    // The signed index lets the loop stop below zero; an empty list starts at -1 and gives an
    // empty array.
    for (int i = static_cast<int>(addrs.size()) - 1; i >= 0; --i) {
        nlohmann::json frame = {{"instruction_addr", hex_addr(reinterpret_cast<uintptr_t>(addrs[i]))}};
        Dl_info info {};
        // An address that belongs to no loaded image keeps only its instruction address.
        if (::dladdr(addrs[i], &info)) {
            if (info.dli_fname) frame["package"] = info.dli_fname;
            if (info.dli_sname) frame["function"] = demangle(info.dli_sname);
            if (info.dli_saddr) frame["symbol_addr"] = hex_addr(reinterpret_cast<uintptr_t>(info.dli_saddr));
            if (info.dli_fbase) frame["image_addr"] = hex_addr(reinterpret_cast<uintptr_t>(info.dli_fbase));
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

nlohmann::json read_loaded_images() {
    nlohmann::json images = nlohmann::json::array();
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) -> int {
            auto& list = *static_cast<nlohmann::json*>(data);
            // The size is the highest end of any loadable segment. Segments at 0x0 with length
            // 0x1000 and at 0x2000 with length 0x500 give 0x2500, gaps included.
            uintptr_t size = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    size = std::max<uintptr_t>(size, info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz);
            std::string file = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "";
            // The main program is listed with an empty name, so its path is taken from the /proc
            // link instead.
            if (file.empty()) {
                std::error_code ec;
                file = fs::read_symlink("/proc/self/exe", ec).string();
            }
            list.push_back({{"type", "elf"}, {"code_file", file}, {"image_addr", hex_addr(info->dlpi_addr)},
                            {"image_size", size}});
            return 0;
        },
        &images);
    return images;
}

// The list is rebuilt only when a library was loaded or unloaded since the last report.
nlohmann::json loaded_images() {
    static std::mutex mutex;
    // A start value that the counters will not realistically produce, so the first call fills the
    // cache.
    static unsigned long long seen = ~0ULL;
    static nlohmann::json cached;
    unsigned long long changes = 0;
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) -> int {
            *static_cast<unsigned long long*>(data) = info->dlpi_adds * 1000003ULL + info->dlpi_subs;
            // Stops after the first object, because the load and unload counters are process-wide
            // and the same for each one.
            return 1;
        },
        &changes);
    std::lock_guard lock(mutex);
    if (changes != seen) {
        cached = read_loaded_images();
        seen = changes;
    }
    return cached;
}

nlohmann::json read_system_contexts() {
    struct utsname u {};
    ::uname(&u);
    std::string pretty;
    if (auto in = std::ifstream("/etc/os-release")) {
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("PRETTY_NAME=", 0) == 0) {
                // "PRETTY_NAME=" is 12 characters long; what follows is the value, whose
                // surrounding quotes are removed on the next line.
                pretty = line.substr(12);
                if (pretty.size() >= 2 && pretty.front() == '"') pretty = pretty.substr(1, pretty.size() - 2);
            }
    }
    nlohmann::json os = {{"name", "Linux"}, {"kernel_version", u.release}};
    if (!pretty.empty()) os["version"] = pretty;
    return {{"os", os},
            {"device", {{"arch", u.machine}, {"processor_count", std::thread::hardware_concurrency()}}},
            {"runtime", {{"name", "plovik-host"}, {"version", kAppVersion}}}};
}

const nlohmann::json& system_contexts() {
    // Read once, on first use; the language makes this initialisation safe when several threads
    // arrive together.
    static const nlohmann::json contexts = read_system_contexts();
    return contexts;
}

nlohmann::json build_event(const Captured& c) {
    return {
        {"event_id", c.event_id},
        {"timestamp", c.timestamp},
        {"platform", "native"},
        {"level", c.level},
        {"logger", "plovik"},
        {"message", {{"formatted", c.message}}},
        {"release", release()},
        {"environment", "production"},
        {"tags", {{"runtime", "desktop"}, {"os", "linux"}, {"context", c.context}}},
        {"contexts", system_contexts()},
        {"sdk", {{"name", "plovik.host"}, {"version", kAppVersion}}},
        {"threads",
         {{"values", nlohmann::json::array({{{"id", c.thread_id},
                                              {"current", true},
                                              {"crashed", false},
                                              {"stacktrace", {{"frames", frames_of(c.addrs)}}}}})}}},
        {"debug_meta", {{"images", loaded_images()}}},
    };
}

// ---- transport ----

struct Item {
    std::optional<Captured> captured;  // a report of this run, turned into its envelope when sent
    // Filled at once for crash reports; for captured reports the worker fills it just before
    // sending.
    std::string envelope;
    fs::path remove_when_sent;  // a crash report from an earlier run
};

struct Client {
    // Set before the worker starts and not changed after that, so it is read without the mutex.
    std::optional<Dsn> dsn;
    fs::path crash_dir;
    // Guards queue, busy and stopping.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Item> queue;
    // True while the worker handles an item it has already taken off the queue. Without it, an
    // empty queue would look finished during the last transfer.
    bool busy = false;
    bool stopping = false;
    // Atomic because libcurl's progress callback reads it without holding the mutex.
    std::atomic<bool> abort_transfer {false};
    std::thread worker;
};

// Guards only the active_client pointer; the client's own state has its own mutex.
std::mutex client_mutex;
std::shared_ptr<Client> active_client;

// Returns a shared copy, so a thread that is just reporting keeps the client alive even if
// Reporting is destroyed meanwhile.
std::shared_ptr<Client> current() {
    std::lock_guard lock(client_mutex);
    return active_client;
}

// Claims the whole body as handled. Without a write function libcurl would print the response to
// stdout, and a smaller count would fail the transfer.
size_t discard_body(char*, size_t size, size_t nmemb, void*) { return size * nmemb; }

int abort_check(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero result makes libcurl abort the transfer, which post then reports as not sent.
    return static_cast<Client*>(data)->abort_transfer.load() ? 1 : 0;
}

// Blocks until the transfer ends and returns true only for a 2xx status. It needs client.dsn to be
// set, which holds because the worker is started only with a parsed one.
bool post(Client& client, const std::string& envelope) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    std::string url = client.dsn->envelope_url();
    std::string auth = "X-Sentry-Auth: " + client.dsn->auth_header();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-sentry-envelope");
    headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer without copying the data, so the envelope must outlive the
    // perform call below.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
    // Keeps libcurl from using signals for its timeouts, which is needed as this runs on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    // Progress callbacks are off by default; without this line abort_check would not be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abort_check);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &client);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK && status >= 200 && status < 300;
}

std::string envelope_for(const Client& client, const nlohmann::json& event) {
    // Invalid UTF-8 in a message or path is replaced instead of making dump throw.
    std::string payload = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    nlohmann::json head = {{"event_id", event.value("event_id", "")}, {"sent_at", rfc3339_now()}};
    if (client.dsn) head["dsn"] = client.dsn->text;
    // The length counts the bytes of the serialised payload, so the payload has to be dumped first
    // and sent exactly as it is.
    nlohmann::json item = {{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    return head.dump() + "\n" + item.dump() + "\n" + payload + "\n";
}

void worker_loop(Client* client) {
    std::unique_lock lock(client->mutex);
    for (;;) {
        // The predicate is checked under the lock, so an item queued before the worker starts
        // waiting is not missed.
        client->wake.wait(lock, [&] { return client->stopping || !client->queue.empty(); });
        // Only a stop request gets past the wait with an empty queue, so this is the thread's
        // exit.
        if (client->queue.empty()) return;
        Item item = std::move(client->queue.front());
        client->queue.pop_front();
        client->busy = true;
        lock.unlock();
        // Runs with the mutex released, so symbol lookup and the network do not hold up threads
        // that want to queue a report.
        if (item.captured) item.envelope = envelope_for(*client, build_event(*item.captured));
        bool sent = post(*client, item.envelope);
        // The crash file goes only after the server accepted it; after a failure it stays and is
        // tried again at the next start.
        if (sent && !item.remove_when_sent.empty()) ::unlink(item.remove_when_sent.c_str());
        lock.lock();
        client->busy = false;
        client->idle.notify_all();
    }
}

void enqueue(Client& client, const nlohmann::json& event, fs::path remove_when_sent = {}) {
    if (!client.dsn) return;
    std::string envelope = envelope_for(client, event);
    std::lock_guard lock(client.mutex);
    // A crash report refused here keeps its file on disk for a later start.
    if (client.stopping || client.queue.size() >= kQueueLimit) return;
    client.queue.push_back({std::nullopt, std::move(envelope), std::move(remove_when_sent)});
    client.wake.notify_one();
}

// Queues only the raw capture, leaving the costly event building to the worker.
void enqueue_captured(Client& client, Captured captured) {
    if (!client.dsn) return;
    std::lock_guard lock(client.mutex);
    if (client.stopping || client.queue.size() >= kQueueLimit) return;
    client.queue.push_back({std::move(captured), {}, {}});
    client.wake.notify_one();
}

// ---- crashes ----
// The signal handler may only use what is safe there: the file name prefix is prepared up front.

char crash_prefix[4096];
// Set only after the prefix has been copied; until then write_crash_file does nothing.
bool crash_prefix_ready = false;
std::atomic<bool> crash_written {false};
std::terminate_handler previous_terminate = nullptr;

void append_number(char*& out, char* end, unsigned long value) {
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are written back in reverse: 305 is stored as 5, 0, 3. The
    // do loop makes zero print as "0".
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < 24);
    while (n > 0 && out < end) *out++ = digits[--n];
}

void append_text(char*& out, char* end, const char* text) {
    while (*text && out < end) *out++ = *text++;
}

// Writes "<reason>\n" and the raw stack lines to a fresh file in the crash folder.
void write_crash_file(const char* reason, const char* detail) {
    // Only the first crash of a process is written. After on_terminate has saved the exception
    // text, its abort raises SIGABRT and the signal handler comes here again; the flag keeps the
    // first file as the only one.
    if (!crash_prefix_ready || crash_written.exchange(true)) return;
    char path[4200];
    char* out = path;
    // Leaves one byte for the terminator written after the name is complete.
    char* end = path + sizeof path - 1;
    append_text(out, end, crash_prefix);
    // Time and process id make up the name: time 1000 and process 42 give "pending-1000-42.crash".
    append_number(out, end, static_cast<unsigned long>(::time(nullptr)));
    append_text(out, end, "-");
    append_number(out, end, static_cast<unsigned long>(::getpid()));
    append_text(out, end, ".crash");
    *out = 0;
    // O_EXCL refuses an existing file and mode 0600 lets only this user read it.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    auto put = [fd](const char* s) { (void)!::write(fd, s, std::strlen(s)); };
    put(reason);
    if (detail && *detail) {
        put(": ");
        put(detail);
    }
    put("\n");
    void* addrs[64];
    int n = ::backtrace(addrs, 64);
    ::backtrace_symbols_fd(addrs, n, fd);
    ::fsync(fd);
    ::close(fd);
}

void on_fatal_signal(int sig) {
    const char* name = "signal";
    switch (sig) {
        case SIGSEGV: name = "fatal signal SIGSEGV"; break;
        case SIGBUS: name = "fatal signal SIGBUS"; break;
        case SIGILL: name = "fatal signal SIGILL"; break;
        case SIGFPE: name = "fatal signal SIGFPE"; break;
        case SIGABRT: name = "fatal signal SIGABRT"; break;
    }
    write_crash_file(name, nullptr);
    // The handler was reset on entry; raising again ends the process the default way.
    ::raise(sig);
}

void on_terminate() {
    std::string what = "unknown exception";
    // Null when terminate was called with no exception in flight, as when a joinable thread is
    // destroyed.
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            // An exception of another type falls to the catch-all, and the text stays "unknown
            // exception".
            what = ex.what();
        } catch (...) {
        }
        write_crash_file("uncaught exception", what.c_str());
    } else {
        write_crash_file("terminate called", nullptr);
    }
    std::abort();
}

void install_crash_handlers(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // send_pending_crashes looks for the same "pending-" start and the ".crash" ending, so these
    // names must change together.
    std::string prefix = (dir / "pending-").string();
    // Without a folder or with a prefix too long for the buffer, no handlers are installed and
    // crashes end the process as usual.
    if (ec || prefix.size() >= sizeof crash_prefix) return;
    std::memcpy(crash_prefix, prefix.c_str(), prefix.size() + 1);
    // Loads the unwinder now, so the first use is not inside a signal handler.
    void* warm[1];
    (void)::backtrace(warm, 1);
    crash_prefix_ready = true;

    // Static, because the kernel keeps using this memory as the signal stack. A separate stack
    // lets the handler run even when the normal one has overflowed.
    static std::vector<char> alt_stack(1 << 16);
    stack_t ss {};
    ss.ss_sp = alt_stack.data();
    ss.ss_size = alt_stack.size();
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    // SA_RESETHAND restores the default action on entry, which on_fatal_signal relies on to end
    // the process when it raises the signal again.
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(sig, &sa, nullptr);
    previous_terminate = std::set_terminate(on_terminate);
}

// "/path/lib.so(symbol+0x12)[0x7f00]" → a frame.
nlohmann::json frame_from_line(const std::string& line) {
    nlohmann::json frame = nlohmann::json::object();
    auto open = line.find('(');
    auto bracket = line.rfind('[');
    if (open != std::string::npos) frame["package"] = line.substr(0, open);
    if (open != std::string::npos) {
        auto close = line.find(')', open);
        std::string inner = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        auto plus = inner.find('+');
        // Without a plus sign the whole inner text is the symbol; "+0x12" alone gives an empty
        // one, and the frame then has no function.
        std::string symbol = inner.substr(0, plus);
        if (!symbol.empty()) frame["function"] = demangle(symbol.c_str());
    }
    if (bracket != std::string::npos) {
        auto end = line.find(']', bracket);
        frame["instruction_addr"] = line.substr(bracket + 1, end == std::string::npos ? std::string::npos : end - bracket - 1);
    }
    return frame;
}

void send_pending_crashes(Client& client) {
    std::error_code ec;
    // With the error code, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(client.crash_dir, ec)) {
        const auto& p = entry.path();
        if (p.extension() != ".crash" || p.filename().string().rfind("pending-", 0) != 0) continue;
        std::ifstream in(p);
        std::string reason;
        std::getline(in, reason);
        std::vector<nlohmann::json> frames;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) frames.push_back(frame_from_line(line));
        // event_for captures the stack of the thread running now; the lines below replace it with
        // the frames from the file.
        nlohmann::json event = event_for("panic", "panic: " + reason, "fatal");
        nlohmann::json list = nlohmann::json::array();
        // The file lists the innermost call first, so it is walked backwards to give oldest first.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) list.push_back(*it);
        event["threads"]["values"][0]["stacktrace"]["frames"] = list;
        event["threads"]["values"][0]["crashed"] = true;
        event["threads"]["values"][0]["current"] = true;
        enqueue(client, event, p);
    }
}

}  // namespace

// ---- Dsn ----

std::optional<Dsn> Dsn::parse(std::string_view text) {
    Dsn dsn;
    dsn.text = std::string(text);
    auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    dsn.scheme = std::string(text.substr(0, scheme_end));
    if (dsn.scheme != "http" && dsn.scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(scheme_end + 3);
    auto at = rest.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view user = rest.substr(0, at);
    // Anything after a colon in the user part is dropped; the key before it must be exactly 32 hex
    // digits.
    dsn.public_key = std::string(user.substr(0, user.find(':')));
    if (dsn.public_key.size() != 32 ||
        dsn.public_key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    rest = rest.substr(at + 1);
    auto slash = rest.find('/');
    // A slash in first place would mean an empty host.
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    dsn.host = std::string(rest.substr(0, slash));
    std::string_view path = rest.substr(slash);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // Splits at the last slash: "/pre/42" gives project 42 and prefix "/pre", while "/42" gives an
    // empty prefix. If nothing is left after trimming slashes, the project is empty and the text
    // is rejected.
    auto last = path.rfind('/');
    dsn.project_id = std::string(path.substr(last + 1));
    dsn.path_prefix = std::string(path.substr(0, last));
    if (dsn.project_id.empty() || dsn.project_id.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return dsn;
}

std::string Dsn::envelope_url() const {
    return scheme + "://" + host + path_prefix + "/api/" + project_id + "/envelope/";
}

std::string Dsn::auth_header() const {
    return "Sentry sentry_version=7, sentry_client=plovik.host/" + std::string(kAppVersion) +
           ", sentry_key=" + public_key;
}

// ---- public ----

const std::string& release() {
    static const std::string value = std::string("plovik@") + kAppVersion;
    return value;
}

nlohmann::json event_for(std::string_view context, std::string_view message, std::string_view level) {
    return build_event(capture(context, message, level, 1));
}

Settings build_settings() {
    Settings settings;
    settings.dsn = PLOVIK_SENTRY_DSN;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CACHE_HOME counts as unset. The fallback is .cache in the home folder, or in
    // /tmp when HOME is not set.
    fs::path base = cache && *cache ? fs::path(cache) : fs::path(home ? home : "/tmp") / ".cache";
    settings.crash_dir = base / "com.plovik.desktop" / "crash-reports";
    return settings;
}

std::optional<Reporting> init() {
    const char* off = std::getenv("PLOVIK_SENTRY_DISABLED");
    // Only the exact value "1" turns reporting off; no client is published then, and report()
    // returns without doing anything.
    if (off && std::string_view(off) == "1") return std::nullopt;
    return init_with(build_settings());
}

std::optional<Reporting> init_with(Settings settings) {
    auto client = std::make_shared<Client>();
    client->crash_dir = settings.crash_dir;
    if (!settings.dsn.empty()) {
        client->dsn = Dsn::parse(settings.dsn);
        if (!client->dsn) std::cerr << "[reporting] the crash-report address is not valid; reports are not sent\n";
    }
    if (client->dsn) {
        static std::once_flag curl_once;
        // Runs once per process and before the worker starts, since libcurl's global set-up should
        // precede its use by threads.
        std::call_once(curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        client->worker = std::thread(worker_loop, client.get());
        if (!settings.crash_dir.empty()) {
            // Handlers go in before the old files are read, so a crash during that step is
            // recorded as well.
            if (settings.catch_crashes) install_crash_handlers(settings.crash_dir);
            send_pending_crashes(*client);
        }
    }
    {
        std::lock_guard lock(client_mutex);
        // Published last; until then report() finds no client and drops what it is given.
        active_client = client;
    }
    return Reporting();
}

// The moved-from object gives up ownership, so its destructor does not shut the client down.
Reporting::Reporting(Reporting&& other) noexcept : owner_(other.owner_) { other.owner_ = false; }

Reporting::~Reporting() {
    if (!owner_) return;
    std::shared_ptr<Client> client;
    {
        std::lock_guard lock(client_mutex);
        // Taking the pointer out stops later reports from finding the client, while the local copy
        // keeps it alive until the worker has been joined.
        client = std::move(active_client);
    }
    if (!client || !client->worker.joinable()) return;
    {
        std::unique_lock lock(client->mutex);
        // Waits up to two seconds for the queue to empty and the current transfer to end, then
        // goes on either way.
        client->idle.wait_for(lock, kFlushTimeout, [&] { return client->queue.empty() && !client->busy; });
        client->stopping = true;
        // Whatever is still queued is given up, so the worker finds an empty queue and exits.
        // Crash files among it stay on disk.
        client->queue.clear();
        client->abort_transfer = true;
        client->wake.notify_all();
    }
    client->worker.join();
}

void report(std::string_view context, std::string_view error) {
    std::string message = std::string(context) + ": " + std::string(error);
    auto client = current();
    // Checked before the capture, so no stack is collected when nothing could be sent.
    if (!client || !client->dsn) return;
    enqueue_captured(*client, capture(context, message, "error", 1));
}

}  // namespace reporting
