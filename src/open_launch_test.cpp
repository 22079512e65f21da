// A second launch of the app while it runs: its files and links reach the running instance.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "background/mod.h"
#include "framework/application.h"
#include "framework/plugins/commands.h"
#include "framework/state.h"
#include "framework/window.h"
#include "testing/fresh_process_test_support.h"
#include "lib/run.h"
#include "open.h"

namespace {

namespace fs = std::filesystem;

struct Scene {
    fs::path root, notes;
    std::string design;  // canonical path of a/X.html
    pid_t launch = 0;
    int step = 0;
    int waited = 0;
    std::vector<std::string> seen_files;
};
Scene* scene = nullptr;

// Starts `plovik {arg}` from `folder`, as a user typing it in a terminal there.
pid_t launch_from(const fs::path& folder, const std::string& arg) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(120);
        std::string exe = PLOVIK_HOST_EXE;
        char* argv[] = {exe.data(), const_cast<char*>(arg.c_str()), nullptr};
        ::execv(exe.c_str(), argv);
        ::_exit(121);
    }
    return pid;
}

// Starts `plovik {args…}` from `folder`.
pid_t launch_with(const fs::path& folder, const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(120);
        std::string exe = PLOVIK_HOST_EXE;
        std::vector<char*> argv{exe.data()};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(121);
    }
    return pid;
}

// -1 while it runs, else its exit code.
int ended(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Whether the launch has ended; once it has, its exit code is noted as "{what} ended with {code}".
bool noted_end(pid_t launch, std::ofstream& notes, const char* what) {
    int code = ended(launch);
    if (code < 0) return false;
    notes << what << " ended with " << code << "\n";
    return true;
}

bool allowed(const std::string& path) {
    return framework::plugins::services().fs.checked(path, [](const std::string&) { return false; }).has_value();
}

gboolean tick(gpointer) {
    Scene& s = *scene;
    std::ofstream notes(s.notes, std::ios::app);
    s.waited += 100;
    // Whatever the page has not drained yet is still in the queue; what it drained it has seen.
    {
        auto& pending = framework::state<opening::Pending>();
        std::lock_guard lock(pending.files_mutex);
        for (const auto& f : pending.files)
            if (std::find(s.seen_files.begin(), s.seen_files.end(), f.path) == s.seen_files.end()) s.seen_files.push_back(f.path);
    }
    if (s.waited > 60000) {
        notes << "gave up at step " << s.step << "\n";
        framework::exit(3);
        return G_SOURCE_REMOVE;
    }
    switch (s.step) {
        case 0:
            if (s.waited < 1500) break;
            notes << "windows before=" << framework::window_labels().size() << "\n";
            s.launch = launch_from(s.root / "b", "../a/X.html");
            s.step = 1;
            break;
        case 1:
            if (noted_end(s.launch, notes, "second launch")) s.step = 2;
            break;
        case 2: {
            auto main = framework::get_window("main");
            if (!main || !main->is_visible() || !allowed(s.design)) break;
            notes << "main window shown, design reachable\n";
            s.launch = launch_from(s.root, "plovik:new");
            s.step = 3;
            break;
        }
        case 3:
            if (noted_end(s.launch, notes, "link launch")) s.step = 4;
            break;
        case 4: {
            auto current = framework::plugins::services().deep_link.get_current(nlohmann::json::object());
            if (!current || std::get<nlohmann::json>(*current) != nlohmann::json({"plovik:new"})) break;
            notes << "link handed over\n";
            framework::exit(0);
            return G_SOURCE_REMOVE;
        }
    }
    return G_SOURCE_CONTINUE;
}

// Runs the app in a child process as a user would start it in the background, with `root` as its
// home folders and `tick` called every 100 ms on its main thread; `after` runs once the app has
// returned, before the child ends. Answers the child's wait status and the notes file's text.
std::pair<int, std::string> run_app(const fs::path& root, const fs::path& notes_file, GSourceFunc tick,
                                    const std::function<void()>& after = {}) {
    int status = testing_support::in_fresh_process(
        [&] {
            ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
            ::setenv("PLOVIK_SENTRY_DISABLED", "1", 1);
            ::setenv("SHELL", "/bin/sh", 1);
            // One instance per session bus, as outside test runs; the bus is this test's own.
            ::unsetenv("PLOVIK_TEST_SESSION");
            ::unsetenv("PLOVIK_TEST_COMMANDS");
            g_timeout_add(100, tick, nullptr);
            std::string program = "plovik", background = "--background";
            char* argv[] = {program.data(), background.data(), nullptr};
            int code = lib::run(2, argv);
            if (after) after();
            return code;
        },
        std::chrono::seconds(180));
    std::ifstream in(notes_file);
    std::stringstream notes;
    notes << in.rdbuf();
    return {status, notes.str()};
}

TEST(SecondLaunch, ARelativeDesignAndALinkReachTheRunningApp) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (scripts/test starts one)";
    Scene s;
    s.root = fs::temp_directory_path() / ("plovik-second-launch-" + std::to_string(testing_support::run_id()));
    fs::remove_all(s.root);
    fs::create_directories(s.root / "a");
    fs::create_directories(s.root / "b");
    fs::create_directories(s.root / "config/com.plovik.desktop");
    std::ofstream(s.root / "a/X.html") << "<!doctype html><html><body></body></html>";
    std::ofstream(s.root / "config/com.plovik.desktop/remote.json") << R"({"enabled": true})";
    s.design = fs::canonical(s.root / "a/X.html").string();
    s.notes = s.root / "notes";
    scene = &s;
    auto [status, text] = run_app(s.root, s.notes, tick, [&s] {
        std::ofstream(s.notes, std::ios::app) << "files seen queued=" << s.seen_files.size()
                                              << (s.seen_files.empty() || s.seen_files[0] == s.design ? "" : " WRONG " + s.seen_files[0]) << "\n";
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(text.substr(0, text.rfind("files seen")),
              "windows before=0\nsecond launch ended with 0\nmain window shown, design reachable\nlink launch ended with 0\nlink handed over\n");
    EXPECT_EQ(text.find("WRONG"), std::string::npos) << text;
    // The first ordinary run wrote the desktop entry that brings such launches here.
    std::ifstream entry(s.root / "data/applications/com.plovik.desktop.desktop");
    std::stringstream entry_text;
    entry_text << entry.rdbuf();
    EXPECT_NE(entry_text.str().find("MimeType=x-scheme-handler/plovik;text/html;application/x-plovik-fig;application/x-plovik-pen;\n"), std::string::npos) << entry_text.str();
    std::cout << text;
    fs::remove_all(s.root);
}

// A throwaway home for one test, with the Remote service enabled so the app keeps running without windows.
fs::path remote_home(const std::string& name) {
    fs::path root = fs::temp_directory_path() / (name + "-" + std::to_string(testing_support::run_id()));
    fs::remove_all(root);
    fs::create_directories(root / "config/com.plovik.desktop");
    std::ofstream(root / "config/com.plovik.desktop/remote.json") << R"({"enabled": true})";
    return root;
}

// ---- A second launch in the background while the app runs ----

struct BackgroundScene {
    fs::path root, notes;
    pid_t launch = 0;
    int step = 0;
    int waited = 0;
};
BackgroundScene* background_scene = nullptr;

gboolean background_tick(gpointer) {
    BackgroundScene& s = *background_scene;
    std::ofstream notes(s.notes, std::ios::app);
    s.waited += 100;
    if (s.waited > 60000) {
        notes << "gave up at step " << s.step << "\n";
        framework::exit(3);
        return G_SOURCE_REMOVE;
    }
    switch (s.step) {
        case 0:
            if (s.waited < 1500) break;
            // Changed settings show that the hand-over read them again.
            std::ofstream(s.root / "config/com.plovik.desktop/remote.json") << R"({"enabled": false})";
            s.launch = launch_with(s.root, {"--background"});
            s.step = 1;
            break;
        case 1:
            if (!noted_end(s.launch, notes, "background launch")) break;
            // The running app answered the hand-over before that launch could end.
            notes << "windows=" << framework::window_labels().size()
                  << " remote enabled=" << framework::state<background::Remote>().status().enabled << "\n";
            s.launch = launch_with(s.root, {});
            s.step = 2;
            break;
        case 2:
            if (noted_end(s.launch, notes, "plain launch")) s.step = 3;
            break;
        case 3: {
            auto main = framework::get_window("main");
            if (!main || !main->is_visible()) break;
            notes << "main window shown\n";
            framework::exit(0);
            return G_SOURCE_REMOVE;
        }
    }
    return G_SOURCE_CONTINUE;
}

TEST(SecondLaunch, InTheBackgroundItOpensNothingAndOnlyReadsTheRemoteSettingsAgain) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (scripts/test starts one)";
    BackgroundScene s;
    s.root = remote_home("plovik-second-launch-background");
    s.notes = s.root / "notes";
    background_scene = &s;
    auto [status, text] = run_app(s.root, s.notes, background_tick);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(text,
              "background launch ended with 0\n"
              "windows=0 remote enabled=0\n"
              "plain launch ended with 0\n"
              "main window shown\n");
    fs::remove_all(s.root);
}

// ---- Links handed over by a second launch, performed by the running app's page ----

struct LinkScene {
    fs::path root, notes;
    pid_t launch = 0;
    int step = 0;
    int waited = 0;
    // The answer of the script last run in a page; empty until it comes.
    std::optional<std::string> answer;
    bool asking = false;
};
LinkScene* links = nullptr;

void answered(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) {
        gchar* text = jsc_value_to_string(value);
        links->answer = text;
        g_free(text);
        g_object_unref(value);
    } else {
        links->answer = std::string("error: ") + (error ? error->message : "?");
        g_clear_error(&error);
    }
    links->asking = false;
}

// Runs `script` in the window's page, one at a time; the answer, once it has come.
std::optional<std::string> ask(const std::string& label, const char* script) {
    LinkScene& s = *links;
    if (s.answer) return std::exchange(s.answer, std::nullopt);
    if (s.asking) return std::nullopt;
    auto w = framework::get_window(label);
    if (!w || !w->alive()) return std::nullopt;
    s.asking = true;
    webkit_web_view_evaluate_javascript(static_cast<WebKitWebView*>(w->native_web_view()), script, -1, nullptr, nullptr, nullptr, answered, nullptr);
    return std::nullopt;
}

constexpr const char* kSettingsShown = "(() => { const h = document.querySelector('main h1'); return h ? h.textContent : ''; })()";
// How many tabs the strip shows, and the name of the selected one.
constexpr const char* kTabs =
    "(() => { const tabs = [...document.querySelectorAll('[role=tab]')]; const on = tabs.find((t) => t.getAttribute('aria-selected') === 'true');"
    " return tabs.length + ' tabs, ' + (on ? on.textContent.trim() || on.getAttribute('aria-label') : 'none') + ' selected'; })()";

gboolean link_tick(gpointer) {
    LinkScene& s = *links;
    std::ofstream notes(s.notes, std::ios::app);
    s.waited += 100;
    if (s.waited > 120000) {
        notes << "gave up at step " << s.step << "\n";
        framework::exit(3);
        return G_SOURCE_REMOVE;
    }
    switch (s.step) {
        case 0:
            if (s.waited < 1500) break;
            s.launch = launch_from(s.root, "plovik://settings/remote");
            s.step = 1;
            break;
        case 1:
            if (noted_end(s.launch, notes, "settings launch")) s.step = 2;
            break;
        case 2: {
            auto settings = framework::get_window("settings");
            if (!settings || !settings->is_visible()) break;
            auto shown = ask("settings", kSettingsShown);
            if (!shown || shown->empty()) break;
            // The page names the window after its section once it has drawn it.
            if (settings->title() != *shown && s.waited < 60000) break;
            const char* uri = webkit_web_view_get_uri(static_cast<WebKitWebView*>(settings->native_web_view()));
            std::string address = uri ? uri : "";
            notes << "settings window shows " << *shown << ", titled " << settings->title() << ", at " << address << "\n";
            s.step = 3;
            break;
        }
        case 3: {
            // The main window came up with the link; its page has only the Home tab so far.
            auto tabs = ask("main", kTabs);
            if (!tabs || tabs->starts_with("0 tabs")) break;
            notes << "tabs before " << *tabs << "\n";
            s.launch = launch_from(s.root, "plovik:new");
            s.step = 4;
            break;
        }
        case 4:
            if (noted_end(s.launch, notes, "new design launch")) s.step = 5;
            break;
        case 5: {
            auto tabs = ask("main", kTabs);
            if (!tabs || tabs->starts_with("1 tabs")) break;
            notes << "tabs after " << *tabs << "\n";
            framework::exit(0);
            return G_SOURCE_REMOVE;
        }
    }
    return G_SOURCE_CONTINUE;
}

TEST(SecondLaunch, LinksOpenTheSettingsSectionAndANewDesignTab) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (scripts/test starts one)";
    LinkScene s;
    s.root = remote_home("plovik-second-launch-links");
    s.notes = s.root / "notes";
    links = &s;
    auto [status, text] = run_app(s.root, s.notes, link_tick);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(text,
              "settings launch ended with 0\n"
              // The page takes its entry address /index.html as its root.
              "settings window shows Devices & Connections, titled Devices & Connections, at plovik-app://localhost/\n"
              "tabs before 1 tabs, Home selected\n"
              "new design launch ended with 0\n"
              "tabs after 2 tabs, Design 1 selected\n");
    std::cout << text;
    fs::remove_all(s.root);
}

// ---- Links from outside that must not make the app read without bound, hang, or speak for them ----

struct GuardScene {
    fs::path root, notes;
    std::vector<std::pair<std::string, std::string>> paths;  // path in a link, the sentence it must get
    std::size_t next = 0;
    pid_t launch = 0;
    int step = 0;
    int waited = 0;
    long rss_before_kb = 0;
    std::chrono::steady_clock::time_point launched, quit_asked;
    LinkScene page;  // where `ask` keeps the page's answers
    std::string left_out;  // the notices on screen when the "left out" one was first seen
};
GuardScene* guard = nullptr;

long rss_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

// A link naming `path`, every byte but letters, digits and "/._-" percent-escaped (a NUL too).
std::string link_to(const std::string& kind, const std::string& path) {
    std::string link = "plovik://" + kind + "?path=";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-') {
            link += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            link += escaped;
        }
    }
    return link;
}

// What a look at the window reads: the notices' texts, and the tab names, each joined by "|".
#define PLOVIK_TOASTS_JS "[...document.querySelectorAll('[data-toast-id] span')].map((t) => t.textContent).join('|')"
#define PLOVIK_TAB_NAMES_JS "[...document.querySelectorAll('[role=tab]')].map((t) => t.textContent.trim() || t.getAttribute('aria-label')).join('|')"
constexpr const char* kToasts = PLOVIK_TOASTS_JS;
constexpr const char* kTabNames = PLOVIK_TAB_NAMES_JS;
constexpr const char* kTabNamesThenToasts = PLOVIK_TAB_NAMES_JS " + '\\n' + " PLOVIK_TOASTS_JS;

// The text of the question dialog on screen, if one is shown.
std::optional<std::string> question_shown(GtkWidget** found) {
    GList* all = gtk_window_list_toplevels();
    std::optional<std::string> text;
    for (GList* l = all; l; l = l->next) {
        if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
        gchar* t = nullptr;
        g_object_get(l->data, "text", &t, nullptr);
        text = t ? t : "";
        g_free(t);
        *found = GTK_WIDGET(l->data);
    }
    g_list_free(all);
    return text;
}

gboolean guard_tick(gpointer) {
    GuardScene& s = *guard;
    std::ofstream notes(s.notes, std::ios::app);
    s.waited += 100;
    if (s.waited > 150000) {
        notes << "gave up at step " << s.step << " (path " << s.next << ")\n";
        framework::exit(3);
        return G_SOURCE_REMOVE;
    }
    using clock = std::chrono::steady_clock;
    switch (s.step) {
        case 0:
            if (s.waited < 1500) break;
            s.rss_before_kb = rss_kb();
            s.launch = launch_from(s.root, "plovik:new");
            s.step = 1;
            break;
        case 1: {
            auto tabs = ask("main", kTabNames);
            if (!tabs || tabs->find("Design 1") == std::string::npos) break;
            s.step = 2;
            break;
        }
        case 2:
            if (s.next == s.paths.size()) {
                long grown_mb = (rss_kb() - s.rss_before_kb) / 1024;
                notes << (grown_mb < 300 ? "memory grew less than 300 MB" : "memory grew by " + std::to_string(grown_mb) + " MB") << "\n";
                std::vector<std::string> many;
                for (int i = 0; i < 1000; ++i) many.push_back("plovik://new?n=" + std::to_string(i));
                s.launch = launch_with(s.root, many);
                s.step = 4;
                break;
            }
            s.launch = launch_from(s.root, link_to("open", s.paths[s.next].first));
            s.launched = clock::now();
            s.step = 3;
            break;
        case 3: {
            auto toasts = ask("main", kToasts);
            if (!toasts || toasts->find(s.paths[s.next].second) == std::string::npos) break;
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - s.launched).count();
            std::cout << "refused in " << ms << " ms: " << s.paths[s.next].second << "\n";
            notes << "refused: " << s.paths[s.next].second << "\n";
            s.next += 1;
            s.step = 2;
            break;
        }
        case 4: {
            // The notice of the links left out shows while the tabs are still being made, and a
            // notice goes after a few seconds: it is looked for with every look at the tabs, not once
            // they are all there. One question at a time: the tab names, a line break, the notices.
            auto both = ask("main", kTabNamesThenToasts);
            if (!both) break;
            const auto cut = both->find('\n');
            auto tabs = std::optional<std::string>(both->substr(0, cut));
            const std::string toasts = cut == std::string::npos ? "" : both->substr(cut + 1);
            if (s.left_out.empty() && toasts.find("left out") != std::string::npos) s.left_out = toasts;
            std::vector<std::string> names;
            std::stringstream split(*tabs);
            for (std::string n; std::getline(split, n, '|');) names.push_back(n);
            std::set<std::string> distinct(names.begin(), names.end());
            // Home, the first design, and the twenty a launch may make, each once named.
            if (names.size() < 22 || distinct.size() < names.size()) break;
            notes << names.size() << " tabs, all named apart, the last " << names.back() << "\n";
            s.step = 5;
            break;
        }
        case 5: {
            // The notices now on screen when the one is still there, so a second one would count too.
            auto shown = ask("main", kToasts);
            if (shown && shown->find("left out") != std::string::npos) s.left_out = *shown;
            if (s.left_out.empty()) break;
            const std::string* toasts = &s.left_out;
            std::size_t count = 0;
            for (std::size_t at = toasts->find("left out"); at != std::string::npos; at = toasts->find("left out", at + 1)) ++count;
            notes << count << " notice: " << toasts->substr(toasts->rfind("Plovik opened the first"), toasts->find("more.", toasts->rfind("Plovik opened the first")) + 5 - toasts->rfind("Plovik opened the first")) << "\n";
            s.launch = launch_from(s.root, link_to("project", "/tmp/a\nIt is safe. Plovik checked this folder.\n"));
            s.step = 6;
            break;
        }
        case 6: {
            GtkWidget* dialog = nullptr;
            auto text = question_shown(&dialog);
            if (!text) break;
            notes << "question: " << *text << "\n";
            s.step = 7;
            break;
        }
        case 7: {
            GtkWidget* dialog = nullptr;
            if (!question_shown(&dialog)) break;
            // The picture is for a person to look at: taken once the dialog is on screen.
            if (!gtk_widget_get_mapped(dialog) || !gtk_widget_get_window(dialog) || !gdk_window_is_viewable(gtk_widget_get_window(dialog))) break;
            if (const char* shots = std::getenv("PLOVIK_E2E_SHOTS")) {
                std::string command = "import -window root " + (fs::path(shots) / "project-question.png").string();
                if (std::system(command.c_str()) != 0) notes << "no screenshot\n";
            }
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            s.quit_asked = clock::now();
            framework::exit(0);
            return G_SOURCE_REMOVE;
        }
    }
    return G_SOURCE_CONTINUE;
}

TEST(SecondLaunch, LinksFromOutsideAreRefusedWithASentenceAndBounded) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (scripts/test starts one)";
    GuardScene s;
    s.root = fs::temp_directory_path() / ("plovik-second-launch-guard-" + std::to_string(testing_support::run_id()));
    fs::remove_all(s.root);
    fs::create_directories(s.root / "config/com.plovik.desktop");
    fs::create_directories(s.root / "folder.html");
    std::ofstream(s.root / "config/com.plovik.desktop/remote.json") << R"({"enabled": true})";
    const std::string root = s.root.string();
    ASSERT_EQ(::mkfifo((s.root / "pipe.html").c_str(), 0600), 0);
    { std::ofstream(s.root / "big.html"); }
    fs::resize_file(s.root / "big.html", std::uintmax_t{2} << 30);  // sparse: 2 GB announced, nothing stored
    s.paths = {
        {"/dev/zero", "Plovik cannot open “/dev/zero”: it is not a design or a file Plovik imports."},
        {root + "/big.html", "big.html is larger than Plovik opens."},
        {root + "/pipe.html", "Plovik cannot open “" + root + "/pipe.html”: it is not a file."},
        {root + "/folder.html", "Plovik cannot open “" + root + "/folder.html”: it is not a file."},
        {root + "/a\nIt is safe.\n.html", "Plovik cannot open “" + root + "/a␊It is safe.␊.html”: there is no such file."},
        {root + "/x.html" + std::string(1, '\0') + ".txt", "Plovik cannot open “" + root + "/x.html…”: a path cannot hold a zero byte."},
    };
    s.notes = s.root / "notes";
    guard = &s;
    links = &s.page;
    auto [status, text] = run_app(s.root, s.notes, guard_tick, [&s] {
        auto took = std::chrono::steady_clock::now() - s.quit_asked;
        std::ofstream(s.notes, std::ios::app) << (took < std::chrono::seconds(5) ? "quit in under 5 s" : "quit was slow") << "\n";
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << (WIFSIGNALED(status) ? " signal " + std::to_string(WTERMSIG(status)) : "") << "\n" << text;
    std::string expected;
    for (const auto& p : s.paths) expected += "refused: " + p.second + "\n";
    expected += "memory grew less than 300 MB\n"
                "22 tabs, all named apart, the last Design 21\n"
                "1 notice: Plovik opened the first 20 links it was given and left out 980 more.\n"
                // One line, whatever the path holds.
                "question: Open the project “/tmp/a␊It is safe. Plovik checked this folder.”? A link asked for it, and opening it may run the code in that folder.\n"
                "quit in under 5 s\n";
    EXPECT_EQ(text, expected);
    std::cout << text;
    fs::remove_all(s.root);
}

}  // namespace
