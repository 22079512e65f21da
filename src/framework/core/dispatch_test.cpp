/*
 * Checks routing, access, threads and answer kinds by catching replies in local variables instead
 * of a page. One helper sends a whole invocation through the dispatcher; another calls a single
 * prepared row and holds back its offloaded work. The hook and the plugin table belong to the
 * process, so what a test leaves in them is seen by the tests after it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/invoke.h"
#include "framework/plugin.h"
#include "framework/window.h"

using namespace framework;

namespace {
// Dispatches one invocation and returns what the page would get.
Reply call(std::string command, std::string label, nlohmann::json args = nlohmann::json::object()) {
    Reply got = Rejection{"no answer delivered"};
    bool delivered = false;
    {
        // This responder lives only in the inner block. If the handler keeps no copy and never
        // answers, the last copy going away delivers the no-answer rejection before `delivered` is
        // checked. The captures are references, so a handler must not answer after `call` returns.
        Responder responder([&](Reply r) {
            got = std::move(r);
            delivered = true;
        });
        dispatch(Invocation{std::move(command), std::move(args), std::move(label), 1, responder});
    }
    EXPECT_TRUE(delivered);
    return got;
}
// Any other reply gives a marker text, so a comparison fails with a readable message instead of
// throwing.
nlohmann::json rejection(const Reply& reply) {
    auto* r = std::get_if<Rejection>(&reply);
    return r ? r->error : nlohmann::json("(not a rejection)");
}
}  // namespace

TEST(Dispatch, AppCommandsGoToTheHookAndUnknownNamesAreNotFound) {
    set_command_hook(nullptr);
    EXPECT_EQ(rejection(call("remote_status", "main")), "Command remote_status not found");
    set_command_hook([](Invocation& i) {
        // The comma operator answers first and then returns true, which tells the dispatcher that
        // the name was handled.
        if (i.command == "echo") return i.responder.resolve(i.args), true;
        if (i.command == "explode") throw std::runtime_error("the command broke");
        return false;
    });
    // The "export" label works here because application commands do not go through the access
    // check.
    EXPECT_EQ(std::get<nlohmann::json>(call("echo", "export", {{"a", 1}})), (nlohmann::json{{"a", 1}}));
    // Names match exactly, including case and trailing spaces. "plugin" without the colon is
    // treated as an application command and reaches the hook.
    for (const char* name : {"Echo", "echo ", "", "plugin"}) EXPECT_EQ(rejection(call(name, "main")), std::string("Command ") + name + " not found");
    EXPECT_EQ(rejection(call("explode", "main")), "the command broke");
    // Clears the process-wide hook so that later tests start without one.
    set_command_hook(nullptr);
}

TEST(Dispatch, PluginCommandsPassTheAccessCheckWithTheirScopes) {
    std::string seen_key;
    // The registration lasts as long as the process but `seen_key` only as long as this test, so
    // no other test may dispatch this key.
    register_plugin_command("plugin:opener|open_url", [&](Invocation& i, const acl::Grant& grant) {
        seen_key = grant.key;
        i.responder.resolve(grant.global_scope.has_value());
    });
    EXPECT_EQ(std::get<nlohmann::json>(call("plugin:opener|open_url", "main-7")), true);
    EXPECT_EQ(seen_key, "plugin:opener|open_url");
    struct Case {
        const char* key;
        const char* label;
        const char* error;
    };
    // The first two differ from the accepted call only in the window label. The last passes the
    // access check and then fails the table lookup, which shows the order of the two steps.
    const Case refused[] = {
        {"plugin:opener|open_url", "export", "Command plugin:opener|open_url not allowed by ACL"},
        {"plugin:opener|open_url", "mainx", "Command plugin:opener|open_url not allowed by ACL"},
        {"plugin:window|show", "main", "Command plugin:window|show not allowed by ACL"},
        {"plugin:fs|seek", "main", "Command plugin:fs|seek not found"},  // granted, but no plugin here
    };
    for (const auto& c : refused) EXPECT_EQ(rejection(call(c.key, c.label)), c.error) << c.key << " " << c.label;
}

// A row prepared as the installer prepares it, called with an empty grant; `offload` holds its work
// off the main thread until the test runs it.
Reply run_row(PluginRow row, std::vector<std::function<void()>>& offloaded) {
    Reply got = Rejection{"no answer delivered"};
    bool answered = false;
    auto command = prepared(std::move(row), [&](std::function<void()> job) { offloaded.push_back(std::move(job)); });
    Invocation invocation{"plugin:t|x", nlohmann::json::object(), "main", 1, Responder([&](Reply r) {
                              got = std::move(r);
                              answered = true;
                          })};
    command(invocation, acl::Grant{});
    // Work handed off the main thread has not answered before it runs.
    EXPECT_EQ(answered, offloaded.empty());
    // Each job carries its own invocation, whose responder still writes to `got`.
    for (auto& job : offloaded) job();
    return got;
}

TEST(Dispatch, APreparedPluginRowRunsOnItsThreadAndAnswersOnlyItsKind) {
    // Builds a handler that gives a fixed reply whatever it is asked, so a case can pair any reply
    // with any declared kind.
    auto answers = [](Reply reply) {
        return [reply](Invocation& i, const acl::Grant&) { i.responder.answer(reply); };
    };
    struct Case {
        Runs runs;
        Answer answer;
        Reply reply;
        std::size_t offloaded;
        nlohmann::json expected;  // the JSON answer, the rejection, or the bytes' count
    } cases[] = {
        {Runs::Main, Answer::Json, nlohmann::json(7), 0, 7},
        {Runs::Blocking, Answer::Json, nlohmann::json(7), 1, 7},
        {Runs::Async, Answer::Bytes, Bytes{{1, 2, 3}}, 1, 3},
        {Runs::Main, Answer::Json, Bytes{{1}}, 0, "plugin:t|x gave an answer of the wrong kind."},
        {Runs::Blocking, Answer::Bytes, nlohmann::json("text"), 1, "plugin:t|x gave an answer of the wrong kind."},
        {Runs::Main, Answer::Bytes, Rejection{"refused"}, 0, "refused"},
    };
    for (const auto& c : cases) {
        std::vector<std::function<void()>> offloaded;
        Reply got = run_row({"plugin:t|x", c.runs, {}, c.answer, answers(c.reply)}, offloaded);
        EXPECT_EQ(offloaded.size(), c.offloaded);
        // Bytes are compared by their count: the row answering {1, 2, 3} expects 3.
        if (auto* bytes = std::get_if<Bytes>(&got)) EXPECT_EQ(nlohmann::json(bytes->data.size()), c.expected);
        else if (auto* json = std::get_if<nlohmann::json>(&got)) EXPECT_EQ(*json, c.expected);
        else EXPECT_EQ(rejection(got), c.expected);
    }
}

// The statement runs in a child process, so its registrations do not reach the table here. The
// text is matched against what the child wrote to standard error.
TEST(DispatchDeathTest, APluginCommandRegisteredTwiceStopsTheProcess) {
    EXPECT_DEATH(
        {
            register_plugin_command("plugin:app|name", [](Invocation&, const acl::Grant&) {});
            register_plugin_command("plugin:app|name", [](Invocation&, const acl::Grant&) {});
        },
        "registered twice");
}

// "main" and "settings" match whole and case-sensitively, and so does the prefix "main-", even
// with nothing after it; "settings-2" has no such allowance.
TEST(Bridge, OnlyEditorAndSettingsWindowsReachIt) {
    const std::pair<const char*, bool> cases[] = {
        {"main", true},      {"main-2", true},  {"main-anything", true}, {"settings", true}, {"export", false},
        {"Main", false},     {"mainx", false},  {"main-", true},         {"settings-2", false}, {"", false},
    };
    for (auto [label, allowed] : cases) EXPECT_EQ(framework::bridge_allowed(label), allowed) << label;
}
