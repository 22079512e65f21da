// A second launch of the app while it runs: its files and links reach the running instance.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "framework/application.h"
#include "framework/plugins/commands.h"
#include "framework/state.h"
#include "framework/window.h"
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

// -1 while it runs, else its exit code.
int ended(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

bool allowed(const std::string& path) {
    return plovik::plugins::services().fs.checked(path, [](const std::string&) { return false; }).has_value();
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
        case 1: {
            int code = ended(s.launch);
            if (code < 0) break;
            notes << "second launch ended with " << code << "\n";
            s.step = 2;
            break;
        }
        case 2: {
            auto main = framework::get_window("main");
            if (!main || !main->is_visible() || !allowed(s.design)) break;
            notes << "main window shown, design reachable\n";
            s.launch = launch_from(s.root, "plovik:new");
            s.step = 3;
            break;
        }
        case 3: {
            int code = ended(s.launch);
            if (code < 0) break;
            notes << "link launch ended with " << code << "\n";
            s.step = 4;
            break;
        }
        case 4: {
            auto current = plovik::plugins::services().deep_link.get_current(nlohmann::json::object());
            if (!current || std::get<nlohmann::json>(*current) != nlohmann::json({"plovik:new"})) break;
            notes << "link handed over\n";
            framework::exit(0);
            return G_SOURCE_REMOVE;
        }
    }
    return G_SOURCE_CONTINUE;
}

TEST(SecondLaunch, ARelativeDesignAndALinkReachTheRunningApp) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (scripts/test starts one)";
    Scene s;
    s.root = fs::temp_directory_path() / ("plovik-second-launch-" + std::to_string(::getpid()));
    fs::remove_all(s.root);
    fs::create_directories(s.root / "a");
    fs::create_directories(s.root / "b");
    fs::create_directories(s.root / "config/com.plovik.desktop");
    std::ofstream(s.root / "a/X.html") << "<!doctype html><html><body></body></html>";
    std::ofstream(s.root / "config/com.plovik.desktop/remote.json") << R"({"enabled": true})";
    s.design = fs::canonical(s.root / "a/X.html").string();
    s.notes = s.root / "notes";
    pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", (s.root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (s.root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (s.root / "cache").c_str(), 1);
        ::setenv("PLOVIK_SENTRY_DISABLED", "1", 1);
        ::setenv("SHELL", "/bin/sh", 1);
        // One instance per session bus, as outside test runs; the bus is this test's own.
        ::unsetenv("PLOVIK_TEST_SESSION");
        ::unsetenv("PLOVIK_TEST_COMMANDS");
        scene = &s;
        g_timeout_add(100, tick, nullptr);
        std::string program = "plovik", background = "--background";
        char* argv[] = {program.data(), background.data(), nullptr};
        int code = lib::run(2, argv);
        std::ofstream(s.notes, std::ios::app) << "files seen queued=" << s.seen_files.size()
                                              << (s.seen_files.empty() || s.seen_files[0] == s.design ? "" : " WRONG " + s.seen_files[0]) << "\n";
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(s.notes);
    std::stringstream notes;
    notes << in.rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << notes.str();
    std::string text = notes.str();
    EXPECT_EQ(text.substr(0, text.rfind("files seen")),
              "windows before=0\nsecond launch ended with 0\nmain window shown, design reachable\nlink launch ended with 0\nlink handed over\n");
    EXPECT_EQ(text.find("WRONG"), std::string::npos) << text;
    // The first ordinary run wrote the desktop entry that brings such launches here.
    std::ifstream entry(s.root / "data/applications/com.plovik.desktop.desktop");
    std::stringstream entry_text;
    entry_text << entry.rdbuf();
    EXPECT_NE(entry_text.str().find("MimeType=x-scheme-handler/plovik;text/html;\n"), std::string::npos) << entry_text.str();
    std::cout << text;
    fs::remove_all(s.root);
}

}  // namespace
