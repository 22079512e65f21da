// Test fixture: commands the end-to-end tests call through the page bridge.
#include "framework/testing/test_commands.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/core/args.h"
#include "framework/events.h"
#include "framework/invoke.h"
#include "framework/main_thread.h"
#include "framework/page_json.h"
#include "framework/runtime.h"
#include "framework/window.h"

namespace framework::testing {
namespace {

// Returns void so that a handler can reject and leave in one return statement.
void reject_error(Invocation& i, const std::string& error) { i.responder.reject(error); }

// Several threads send at once; the indexes must still reach the page in order.
void stream_channel(Invocation& i) {
    // All arguments are checked before any thread starts, so a bad one is rejected at once and
    // nothing is streamed.
    auto channel = Channel::from_arg(i, "onEvent");
    if (!channel) return reject_error(i, channel.error());
    auto count = args::required<std::uint32_t>(i, "count");
    if (!count) return reject_error(i, count.error());
    auto delay = args::optional<std::uint32_t>(i, "delayMs");
    if (!delay) return reject_error(i, delay.error());
    // The work outlives this call, so the channel, the numbers and the responder are captured by
    // value; the invocation itself is not touched from the worker.
    spawn([channel = *channel, count = *count, delay = delay->value_or(0), responder = i.responder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::vector<std::thread> senders;
        std::atomic<std::uint32_t> next{0};
        for (int t = 0; t < 4; ++t)
            senders.emplace_back([&] {
                // Each thread claims a number atomically before it sends, so every n below count
                // is sent exactly once, though not necessarily in rising order. With count 3, the
                // values 0, 1 and 2 are sent, and each of the four threads stops on drawing a
                // number from 3 to 6. A count of 0 sends nothing.
                for (std::uint32_t n; (n = next++) < count;) channel.send({{"n", n}});
            });
        // The senders use the channel and the counter by reference, so they must finish before the
        // channel closes and before both go out of scope.
        for (auto& s : senders) s.join();
        channel.close();
        channel.send("after the end");  // must be dropped
        // Answered last, so the page gets the count only after the close and the late send have
        // been tried.
        responder.resolve(count);
    });
}

// Opens a window from the main entry: {label, url?, show?, offscreen?}.
void open_window(Invocation& i) {
    auto label = args::required<std::string>(i, "label");
    if (!label) return reject_error(i, label.error());
    auto url = args::optional<std::string>(i, "url");
    if (!url) return reject_error(i, url.error());
    WindowOptions options;
    options.url = *url;
    // value() uses the default only when the key is absent; a value of another type throws.
    options.offscreen = i.args.value("offscreen", false);
    // The main entry serves as the template, while the new window gets its own label from the
    // arguments.
    const WindowEntry* entry = context().window("main");
    if (!entry) return reject_error(i, "no main window entry");
    auto window = create_window(*entry, *label, options);
    if (!window) return reject_error(i, window.error());
    // Without "show" the window is created but not shown here; show_window can do that later.
    if (i.args.value("show", false)) window->show();
    i.responder.resolve(window->label());
}

// Where a window is on the X display, for screenshots: {x, y, width, height, visible}.
void window_geometry(Invocation& i) {
    auto label = args::required<std::string>(i, "label");
    if (!label) return reject_error(i, label.error());
    auto window = get_window(*label);
    if (!window) return reject_error(i, "There is no window labelled " + *label + ".");
    auto* widget = static_cast<GtkWidget*>(window->native_window());
    int x = 0, y = 0;
    // A widget that is not realised has no GdkWindow, and x and y then stay 0. The origin is in
    // root window coordinates, not relative to a parent.
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) gdk_window_get_origin(gdk, &x, &y);
    i.responder.resolve({{"x", x},
                         {"y", y},
                         {"width", gtk_widget_get_allocated_width(widget)},
                         {"height", gtk_widget_get_allocated_height(widget)},
                         {"visible", window->is_visible()},
                         {"title", window->title()}});
}

void show_window(Invocation& i) {
    auto label = args::required<std::string>(i, "label");
    if (!label) return reject_error(i, label.error());
    auto window = get_window(*label);
    if (!window) return reject_error(i, "There is no window labelled " + *label + ".");
    window->show();
    i.responder.resolve(nullptr);
}

// Runs `script` (an async function body) in a window's page and answers its result; lets the
// tests look inside windows a WebDriver session does not control (the export view).
void run_in_window(Invocation& i) {
    auto label = args::required<std::string>(i, "label");
    if (!label) return reject_error(i, label.error());
    auto script = args::required<std::string>(i, "script");
    if (!script) return reject_error(i, script.error());
    auto window = get_window(*label);
    if (!window) return reject_error(i, "There is no window labelled " + *label + ".");
    // The callback is a plain C function that gets a single pointer, so a heap copy of the
    // responder travels through it. The callback takes ownership at once and frees it on every
    // path.
    auto* responder = new Responder(i.responder);
    // The length -1 marks a NUL-terminated script. The null arguments mean no script parameters,
    // the page's own script world, no source address and no cancellation. The call returns at
    // once, and the result arrives later on the main loop.
    webkit_web_view_call_async_javascript_function(
        static_cast<WebKitWebView*>(window->native_web_view()), script->c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Responder> responder(static_cast<Responder*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            // No value means that the script threw, its promise was rejected or the call failed.
            // The rest needs a value, so this path rejects and leaves.
            if (!value) {
                responder->reject(std::string(error ? error->message : "the script failed"));
                if (error) g_error_free(error);
                return;
            }
            char* text = jsc_value_to_json(value, 0);
            // A result with no JSON form, such as undefined, gives a null string and is answered
            // as null. So is text that parse_page_json refuses.
            auto parsed = parse_page_json(text ? text : "null");
            g_free(text);
            g_object_unref(value);
            responder->resolve(parsed ? std::move(*parsed) : nlohmann::json());
        },
        responder);
}

// Returns true once a name is recognised, even if its arguments were rejected, because the
// responder has then been dealt with. False means that the name is unknown and nothing was
// answered.
bool test_command(Invocation& i) {
    const auto& name = i.command;
    if (name == "test_echo") {
        // A missing value and an explicit null are both echoed as null.
        auto found = i.args.find("value");
        i.responder.resolve(found == i.args.end() ? nlohmann::json() : *found);
    } else if (name == "test_bytes") {
        auto length = args::required<std::uint32_t>(i, "length");
        // The comma expression rejects first and then returns true, so the command still counts as
        // handled.
        if (!length) return reject_error(i, length.error()), true;
        std::vector<std::uint8_t> bytes(*length);
        // The pattern repeats every 251 bytes: byte 250 is 250, byte 251 is 0 and byte 256 is 5.
        // Data shifted by 256 bytes would therefore not match.
        for (std::uint32_t n = 0; n < *length; ++n) bytes[n] = static_cast<std::uint8_t>(n % 251);
        i.responder.resolve_bytes(std::move(bytes));
    } else if (name == "test_reject_text") {
        i.responder.reject(i.args.value("message", std::string("boom")));
    } else if (name == "test_reject_record") {
        // Rejects with an object where test_reject_text rejects with a string, so both shapes of
        // error can be checked in the page.
        i.responder.reject({{"code", "not_found"}, {"message", "Nothing is stored under that name."}});
    } else if (name == "test_channel") {
        stream_channel(i);
    } else if (name == "test_slow") {
        // Async: sleeps, then answers, so the page may go away meanwhile.
        auto ms = args::required<std::uint32_t>(i, "ms");
        if (!ms) return reject_error(i, ms.error()), true;
        // Only the delay and a copy of the responder go to the worker, which holds one runtime
        // thread for the whole sleep.
        spawn([ms = *ms, responder = i.responder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            responder.resolve("done");
        });
    } else if (name == "test_touch") {
        // Counts its calls, so a test can tell whether a refused request ever ran.
        static int touched = 0;
        // The count lasts as long as the process: the first call answers 1, the next 2, across all
        // windows.
        i.responder.resolve(++touched);
    } else if (name == "test_answer_twice") {
        // Both answers are attempted on the same responder and neither result is checked here;
        // what the page receives is for the test to judge.
        bool first = i.responder.resolve("first");
        bool second = i.responder.resolve("second");
        (void)first;
        (void)second;
    } else if (name == "test_no_answer") {
        // Drops the responder unanswered.
    } else if (name == "test_emit") {
        auto event = args::required<std::string>(i, "event");
        if (!event) return reject_error(i, event.error()), true;
        auto label = args::optional<std::string>(i, "label");
        // An absent label is valid and leads to emit_all below; only a label that cannot be read
        // is rejected.
        if (!label) return reject_error(i, label.error()), true;
        nlohmann::json payload = i.args.value("payload", nlohmann::json());
        // From a worker thread, as commands of the runtime do.
        spawn([event = *event, label = *label, payload, responder = i.responder] {
            // With a label the event is addressed to that window alone, otherwise to all. The
            // command is resolved after the emit call returns.
            if (label) emit_to(*label, event, payload);
            else emit_all(event, payload);
            responder.resolve(nullptr);
        });
    } else if (name == "test_open_window") {
        open_window(i);
    } else if (name == "test_show_window") {
        show_window(i);
    } else if (name == "test_window_geometry") {
        window_geometry(i);
    } else if (name == "test_run_in_window") {
        run_in_window(i);
    } else if (name == "test_exit") {
        // The answer is handed over before the exit is requested; the exit code is 0 unless "code"
        // is given.
        i.responder.resolve(nullptr);
        framework::exit(i.args.value("code", 0));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Returns true only if the hook was set by this call. The variable must be exactly "1", and a hook
// already in place is left alone, so a second call returns false.
bool install_test_commands_if_asked() {
    const char* flag = std::getenv("PLOVIK_TEST_COMMANDS");
    if (!flag || std::strcmp(flag, "1") != 0 || has_command_hook()) return false;
    set_command_hook(test_command);
    return true;
}

}  // namespace framework::testing
