// Helpers for the plugin tests: a throwaway folder and a main loop that runs until a condition holds.
#pragma once

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace framework::plugins::testing {

// A fresh folder for each instance, removed with all its contents when the instance goes out of
// scope.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the six X characters, so it needs a buffer it may
        // change.
        std::string tmpl = (std::filesystem::temp_directory_path() / "plovik-plugin-test-XXXXXX").string();
        path = mkdtemp(tmpl.data());
        // The real folder, so that link-resolved paths compare equal to it.
        path = std::filesystem::canonical(path);
    }
    ~TempDir() {
        // With an error code the removal does not throw on a file system error, which a destructor
        // must not let out; a folder that cannot be removed is left behind.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Replaces an existing file. The stream is a temporary, so the file is written and closed when the
// statement ends; Linux refuses to execute a file still open for writing.
inline void write_text(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty text, the same as an empty file.
inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Iterates the default main context until `done` holds or the time is up; true when it holds.
inline bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds returns true without
    // turning the context.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // FALSE keeps the call from blocking when no event is ready; otherwise an idle context
        // could hold the loop past its limit. The 2 ms sleep keeps the loop from using a full
        // core.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

// Iterates the default main context for a while, whatever happens.
inline void spin_for(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
}

}  // namespace framework::plugins::testing

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace framework::plugins::testing {

// A stand-in service on the session bus, answering from its own thread so that code under test
// may call it synchronously. Records every call as (method, parameters in GVariant text form).
class FakeBusService {
public:
    using Handler = std::function<GVariant*(const std::string& method, GVariant* params)>;

    // Properties answer `property(name)`; return null for an unknown one.
    using Property = std::function<GVariant*(const std::string& name)>;

    // Only stores its arguments; nothing appears on the bus before start.
    FakeBusService(std::string name, std::string path, std::string xml, Handler handler, Property property = nullptr)
        : name_(std::move(name)), path_(std::move(path)), xml_(std::move(xml)), handler_(std::move(handler)), property_(std::move(property)) {}

    // Asks for the shared session connection and drops only its own reference to it.
    static bool bus_available() {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) return false;
        g_object_unref(bus);
        return true;
    }

    // Returns true once the name is owned, and false if the bus cannot be reached or the name is
    // not gained within 5 seconds.
    bool start() {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!address) return g_clear_error(&error), false;
        // Opens a connection of its own instead of the shared one, so the service and the code
        // under test meet on the bus as two separate peers.
        conn_ = g_dbus_connection_new_for_address_sync(
            address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        if (!conn_) return g_clear_error(&error), false;
        // conn_ has to be set before this, as serve uses it at once.
        thread_ = std::thread([this] { serve(); });
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!owned_ && std::chrono::steady_clock::now() < end) g_usleep(5000);
        return owned_;
    }

    ~FakeBusService() {
        // The order matters: the loop is told to quit, the thread is joined, and only then is the
        // connection closed that the thread was using. Without a successful connection in start,
        // all three are unset and nothing is done.
        if (loop_) g_main_loop_quit(loop_);
        if (thread_.joinable()) thread_.join();
        // Closing gives the name back at once; the name owner still holds a reference.
        if (conn_) g_dbus_connection_close_sync(conn_, nullptr, nullptr);
        if (conn_) g_object_unref(conn_);
    }

    std::vector<std::pair<std::string, std::string>> calls() {
        // The service thread may be appending at the same time, so the caller gets a copy made
        // under the lock.
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // Runs on the service thread. The call is recorded before it is answered, so a caller that has
    // its reply will find the call in calls().
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                        GDBusMethodInvocation* call, gpointer self) {
        auto* me = static_cast<FakeBusService*>(self);
        gchar* text = g_variant_print(params, FALSE);
        {
            // Held only for the append and not while the handler runs, so a handler may use
            // calls() itself.
            std::lock_guard lock(me->mutex_);
            me->calls_.emplace_back(method, text);
        }
        g_free(text);
        // The handler's value has to be a tuple, or null for a method that returns nothing.
        g_dbus_method_invocation_return_value(call, me->handler_(method, params));
    }

    void serve() {
        GMainContext* ctx = g_main_context_new();
        // GDBus delivers to the context that is the thread's default at registration. Pushed
        // first, it brings the calls to this thread, so they are answered even while the test's
        // thread blocks in a synchronous call.
        g_main_context_push_thread_default(ctx);
        loop_ = g_main_loop_new(ctx, FALSE);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
        static const GDBusInterfaceVTable vtable = {
            &FakeBusService::on_call,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* prop, GError** error, gpointer self) -> GVariant* {
                auto* me = static_cast<FakeBusService*>(self);
                // GDBus expects either a value or an error, so a null from the property function
                // is turned into an unknown property error.
                GVariant* v = me->property_ ? me->property_(prop) : nullptr;
                if (!v) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", prop);
                return v;
            },
            nullptr,
            {}};
        // Only the first interface in the XML is served; others in it are ignored.
        g_dbus_connection_register_object(conn_, path_.c_str(), info->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(info);
        g_bus_own_name_on_connection(
            conn_, name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeBusService*>(self)->owned_ = true; },
            nullptr, this, nullptr);
        // Blocks here until the destructor quits the loop; start meanwhile watches owned_, which
        // the name callback sets from inside this loop.
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(ctx);
        g_main_context_unref(ctx);
    }

    std::string name_, path_, xml_;
    Handler handler_;
    Property property_;
    GDBusConnection* conn_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    // Written by the service thread and polled by start, hence atomic.
    std::atomic<bool> owned_{false};
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> calls_;
};

}  // namespace framework::plugins::testing
