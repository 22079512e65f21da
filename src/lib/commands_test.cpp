/*
 * Checks the command table against a listing written out by hand, then sends invocations through
 * the real dispatcher and compares the exact answers. Each simulated call goes through one helper,
 * which builds an invocation whose responder fills a promise, hands it to `lib::dispatch` and
 * waits for the answer. Expected refusals are compared as whole texts, so a change of wording in a
 * handler or in the argument reader shows up here. Handler overrides and registered states belong
 * to the process and not to one test, so a test that overrides a row has to put the row's own
 * handler back.
 */
#include "lib/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>

#include "background/mod.h"
#include "lib/test_states.h"
#include "framework/state.h"
#include "open.h"
#include "restore.h"

namespace {

using json = nlohmann::json;

// Every row as the page knows it: name, thread, arguments "key:type" in reading order ("?" when
// optional), and what the host supplies.
struct Row {
    // Compared character by character with the table's name at the same index.
    const char* name;
    // Either "main" or "async"; the test maps `Runs::Main` to the first and any other value to the
    // second.
    const char* runs;
    // Must match the output of `args_of` exactly: one space between arguments, none at the ends,
    // and an empty text for a row without arguments.
    const char* args;
    // Must match the output of `supplies_of`, so the words stand in the order app, window,
    // pending, restored, remote, whatever order the table's flags are written in.
    const char* supplies;
};

// The position counts: row i here is compared with row i of the table, so a command added in the
// middle of one list has to go to the same place in the other. Adding or removing a command also
// changes the totals written in the first test (67 rows, 42 on the main thread and 25
// asynchronous).
const Row kExpected[] = {
    {"take_pending_open", "main", "", "pending"},
    {"take_pending_deep_links", "main", "", "pending"},
    {"note_recent_document", "main", "path:text", "app"},
    {"set_design_icon", "async", "path:text png:text", ""},
    {"tag_design_file", "main", "path:text keywords:list of texts description:text", "app"},
    {"popup_text_menu", "main", "", "window"},
    {"open_settings_window", "main", "pane:text? accountForm:text?", "app"},
    {"native_menu_checked", "main", "id:text", "app"},
    {"set_native_menu_checked", "main", "id:text checked:boolean", "app"},
    {"set_native_menu_enabled", "main", "items:map text to boolean", "app"},
    {"set_native_menu_text", "main", "items:map text to text", "app"},
    {"show_font_panel", "main", "family:text size:number", "app window"},
    {"show_color_panel", "main", "red:number green:number blue:number alpha:number", "app window"},
    {"list_system_fonts", "async", "", ""},
    {"read_system_font", "async", "family:text style:text", ""},
    {"title_bar_double_click", "main", "", "window"},
    {"title_bar_height", "main", "", ""},
    {"is_full_screen", "main", "", "window"},
    {"toggle_full_screen", "main", "", "window"},
    {"app_is_active", "main", "", ""},
    {"show_restored_window", "main", "", "window restored"},
    {"set_window_frame", "main", "frame:Frame", "window restored"},
    {"window_frame", "main", "", "window"},
    {"open_restored_window", "main", "frame:Frame? record:text", "app restored"},
    {"take_window_restore", "main", "", "app window restored"},
    {"save_window_restore", "main", "record:text", "app"},
    {"set_window_document", "main", "path:text? edited:boolean", "window"},
    {"system_accent_color", "main", "", ""},
    {"reduce_transparency", "main", "", ""},
    {"set_user_activity", "main", "activity:Activity?", "window"},
    {"perform_alignment_haptic", "main", "", "app"},
    {"render_frames", "async", "request:RenderRequest", "app"},
    {"render_frames_to_files", "async", "request:RenderRequest names:list of texts", "app"},
    {"share_files", "async", "paths:list of texts anchor:Anchor?", "window"},
    {"drag_files_out", "async", "paths:list of texts", "window"},
    {"detect_coding_agents", "main", "", ""},
    {"sync_agent_mcp_configs", "main", "", ""},
    {"mcp_stdio_command", "main", "", ""},
    {"stop_orphan_mcp_server", "async", "port:u16", ""},
    {"safari_tabs", "async", "", ""},
    {"safari_page", "async", "index:u32", ""},
    {"proxy_http_stream", "async", "request:ProxyHttpRequest onEvent:channel", ""},
    {"proxy_http_cancel", "main", "id:text", ""},
    {"download_public", "async", "url:text expect:text timeoutMs:u32 maxBytes:u32", ""},
    {"read_clipboard", "main", "", ""},
    {"credential_read", "async", "reference:CredentialRef", ""},
    {"credential_write", "async", "reference:CredentialRef value:text", ""},
    {"credential_remove", "async", "reference:CredentialRef", ""},
    {"credential_status", "async", "reference:CredentialRef", ""},
    {"credential_store_availability", "async", "", ""},
    {"oauth_loopback_start", "main", "doneUrl:text?", "window"},
    {"install_cli", "async", "", ""},
    {"cli_status", "main", "", ""},
    {"cli_sign_in", "main", "key:text", ""},
    {"login_agent_register", "async", "", ""},
    {"login_agent_status", "async", "", ""},
    {"login_agent_unregister", "async", "", ""},
    {"open_login_items_settings", "main", "", ""},
    {"remote_status", "main", "", "remote"},
    {"remote_set_enabled", "async", "enabled:boolean", "app"},
    {"remote_restart", "main", "", "app"},
    {"remote_pause", "main", "paused:boolean", "app"},
    {"device_key_exists", "async", "", ""},
    {"device_key_store", "async", "key:text", "app"},
    {"device_key_remove", "async", "", "app"},
    {"daemon_config_read", "main", "", ""},
    {"daemon_config_write", "main", "config:DaemonConfig", ""},
};

// Writes a row's argument list in the notation of `Row::args`. The order of the specs is kept,
// because it is also the order in which arguments are read and refused. Two optional texts give
// "pane:text? accountForm:text?".
std::string args_of(const lib::Command& c) {
    std::string out;
    for (const auto& a : c.args) {
        if (!out.empty()) out += " ";
        // The question mark follows the type, not the key, since the page uses the bare key.
        out += std::string(a.key) + ":" + std::string(lib::type_name(a.type)) + (a.optional ? "?" : "");
    }
    return out;
}

// Turns the bit set into words by testing the flags in a fixed order. For example `kApp |
// kRestored` is 1 + 8 = 9, which has bits 1 and 8 set and gives "app restored"; `kNone` has no bit
// set and gives an empty text.
std::string supplies_of(const lib::Command& c) {
    std::string out;
    auto add = [&](unsigned flag, const char* word) {
        // The `std::string` on the right is needed: without it both operands would be plain
        // character pointers, which cannot be added.
        if (c.supplies & flag) out += (out.empty() ? "" : " ") + std::string(word);
    };
    add(lib::kApp, "app");
    add(lib::kWindow, "window");
    add(lib::kPending, "pending");
    add(lib::kRestored, "restored");
    add(lib::kRemote, "remote");
    return out;
}

using testing_support::register_states_once;

// One invocation and the answer it got, waited for when the command is asynchronous.
struct Outcome {
    // What `dispatch` returned. When it is false, `reply` stays empty because nothing is waited
    // for.
    bool handled = false;
    // Empty in two cases: the name was not handled, or no answer came within ten seconds.
    // `rejection` turns both into "(no answer)".
    std::optional<framework::Reply> reply;
    // Meaningful for main-thread rows only. An asynchronous command may or may not have finished
    // by the time `dispatch` returns, so its value depends on timing.
    bool answered_before_return = false;
};

// Plays the page's part for one command: sends it from the window labelled "main" and blocks until
// the answer arrives. Both arguments are taken by value and moved into the invocation, so callers
// can reuse their own JSON for the next call.
Outcome invoke(std::string command, json args, std::uint64_t view_id = 7) {
    register_states_once();
    // Shared with the responder's callback, because an asynchronous command can answer after this
    // function has given up waiting and returned. A promise living on the stack would be gone by
    // then, and the late answer would write into dead memory.
    auto promise = std::make_shared<std::promise<framework::Reply>>();
    auto future = promise->get_future();
    framework::Invocation inv{std::move(command), std::move(args), "main", view_id,
                              framework::Responder([promise](framework::Reply r) { promise->set_value(std::move(r)); })};
    Outcome out;
    out.handled = lib::dispatch(inv);
    // Must be read before the wait below. After waiting, an asynchronous command would look
    // answered as well, and the check that main-thread rows answer inside the call would prove
    // nothing.
    out.answered_before_return = inv.responder.answered();
    // `handled` is tested first so that an unknown name returns at once instead of using up the
    // ten seconds. The limit turns a command that never answers into a failed expectation rather
    // than a hung test run.
    if (out.handled && future.wait_for(std::chrono::seconds(10)) == std::future_status::ready) out.reply = future.get();
    return out;
}

// Reduces an outcome to one JSON value that can be compared with the expected error: a text, or a
// {code, message} record for credential rows. A missing answer and a successful one become
// bracketed texts, so they fail the comparison with a readable message instead of throwing.
json rejection(const Outcome& o) {
    if (!o.reply) return "(no answer)";
    if (auto* r = std::get_if<framework::Rejection>(&*o.reply)) return r->error;
    return "(not a rejection)";
}

// A valid value for each argument type.
json sample(lib::ArgType type) {
    using enum lib::ArgType;
    // The values are chosen to be readable, not to be useful to the handlers. Several expectations
    // further down quote them: "text" returns in the design-file refusal and "a" in the one for
    // dragged files, so changing a sample changes those sentences too.
    switch (type) {
        case Text: return "text";
        case Boolean: return true;
        case Number: return 0.5;
        // Not the tool server's port: the orphan stop must never reach a server that a running app uses.
        case U16: return 1;
        case U32: return 3;
        case TextList: return json::array({"a", "b"});
        // A braced list of pairs that each start with a text becomes a JSON object, so this is
        // {"file.save": true} and not a nested array.
        case BoolMap: return {{"file.save", true}};
        case TextMap: return {{"file.save", "Save"}};
        case CredentialRef: return {{"integrationId", "github"}, {"profileId", "default"}, {"field", "token"}};
        // `frames` is empty while the `TextList` sample has two entries. `render_frames_to_files`
        // therefore gets 0 frames and 2 names and refuses the request before any rendering starts.
        case RenderRequest: return {{"html", "<html></html>"}, {"frames", json::array()}, {"scale", 2}, {"format", "png"}};
        case ProxyHttpRequest: return {{"id", "r1"}, {"url", "https://example.com/"}};
        case DaemonConfig: return json::object();
        case Frame: return {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}};
        case Activity: return {{"title", "Home"}, {"url", "plovik:open"}};
        case Anchor: return {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}};
        case Channel: return "__CHANNEL__:12";
    }
    // Reached when no case matches. The argument is then sent as JSON null, which a required
    // parameter of a new type would most likely refuse, so a new `ArgType` needs a case above.
    return nullptr;
}

TEST(CommandTable, EveryRowAsThePageKnowsIt) {
    auto table = lib::command_table();
    // Both sizes are asserted, not just expected, since the loop uses one index for both lists.
    // Going on after a mismatch could read past the end of `kExpected`.
    ASSERT_EQ(table.size(), 67u);
    ASSERT_EQ(std::size(kExpected), 67u);
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_EQ(row.name, kExpected[i].name);
        EXPECT_EQ(row.runs == lib::Runs::Main ? "main" : "async", std::string(kExpected[i].runs));
        EXPECT_EQ(args_of(row), kExpected[i].args);
        EXPECT_EQ(supplies_of(row), kExpected[i].supplies);
    }
    size_t main = 0;
    std::set<std::string_view> names;
    for (const auto& row : table) {
        // The comparison adds 1 for a main-thread row and 0 for another.
        main += row.runs == lib::Runs::Main;
        names.insert(row.name);
    }
    EXPECT_EQ(main, 42u);
    EXPECT_EQ(table.size() - main, 25u);
    // Proves that no name occurs twice. `find_command` returns a single row for a name, so of two
    // rows sharing one, the other could not be reached by it.
    EXPECT_EQ(names.size(), 67u);
}

TEST(CommandTable, OnlyFramesFontFilesAndPublicDownloadsAnswerBytesAndOnlyCredentialCommandsFailWithARecord) {
    // Five keychain-style commands and three for the device key: eight rows whose callers get a
    // {code, message} record instead of a bare text when they fail.
    std::set<std::string_view> credential = {"credential_read", "credential_write", "credential_remove",
                                             "credential_status", "credential_store_availability",
                                             "device_key_exists", "device_key_store", "device_key_remove"};
    for (const auto& row : lib::command_table()) {
        // Comparing two booleans checks both directions: a listed row that answers JSON fails, and
        // so does an unlisted row that answers bytes.
        EXPECT_EQ(row.answer == lib::Answer::Bytes, row.name == "render_frames" || row.name == "read_system_font" || row.name == "download_public") << row.name;
        EXPECT_EQ(row.failure == lib::Failure::Credential, credential.contains(row.name)) << row.name;
    }
}

// Calls the rows with valid sample arguments. The rows skipped at the top need something this test
// lacks; those with an answer of their own are checked in a branch that ends in `continue`.
// Whatever is left falls through to the "not available yet" check at the bottom, so giving such a
// command a real handler makes this test fail until the row gets a branch or a skip.
TEST(Dispatcher, EveryRowRunsOnItsThreadAndSaysWhatIsNotBuiltYet) {
    for (const auto& row : lib::command_table()) {
        SCOPED_TRACE(std::string(row.name));
        // Built: it opens the export view (RenderFramesRefusesBadRequestsBeforeTheExportView).
        if (row.name == "render_frames") continue;
        // Built: it builds the Settings window (the second launch test opens it in the real host).
        if (row.name == "open_settings_window") continue;
        // Built: it answers once the display's clipboard answered (clipboard/mod_test.cpp, with another process owning it).
        if (row.name == "read_clipboard") continue;
        // Built: it makes a request (http/mod_test.cpp, against loopback servers only).
        if (row.name == "proxy_http_stream") continue;
        // Built: it downloads a public file (http/download_test.cpp, against loopback servers only).
        if (row.name == "download_public") continue;
        // Built: they reach the app's windows or its configuration folder (restore_test.cpp, fullscreen_test.cpp
        // and the window-restore host test), which this test runs without.
        if (row.name == "toggle_full_screen" || row.name == "title_bar_double_click" || row.name == "app_is_active" ||
            row.name == "set_window_frame" || row.name == "window_frame" || row.name == "open_restored_window" ||
            row.name == "take_window_restore" || row.name == "save_window_restore" || row.name == "show_restored_window")
            continue;
        // Built: it writes the configuration files of the coding agents it finds, so it runs only under the temporary
        // home of agents/mod_test.cpp, never the runner's own.
        if (row.name == "sync_agent_mcp_configs") continue;
        json args = json::object();
        // Optional arguments are filled in as well, so each declared key is read with a value of
        // its type and no row stops at the argument check.
        for (const auto& a : row.args) args[std::string(a.key)] = sample(a.type);
        Outcome o = invoke(std::string(row.name), args);
        // A failed assertion leaves the whole test, so the rows after the failing one are not run.
        ASSERT_TRUE(o.handled);
        ASSERT_TRUE(o.reply.has_value());
        // Main-thread commands answer inside the dispatcher call; asynchronous ones later.
        if (row.runs == lib::Runs::Main) EXPECT_TRUE(o.answered_before_return);
        // Built: the queues answer lists (OpeningQueues in open_test.cpp).
        if (row.name == "take_pending_open" || row.name == "take_pending_deep_links") {
            // Asserted before `std::get`, which throws when the reply holds another alternative.
            ASSERT_TRUE(std::holds_alternative<json>(*o.reply));
            EXPECT_TRUE(std::get<json>(*o.reply).is_array());
            continue;
        }
        // Built: one status per coding agent, found or not (agents/mod_test.cpp checks them under a temporary home).
        if (row.name == "detect_coding_agents") {
            ASSERT_TRUE(std::holds_alternative<json>(*o.reply));
            // One entry for each known coding agent, installed or not, so the number does not
            // depend on the machine. Supporting another agent changes it.
            EXPECT_EQ(std::get<json>(*o.reply).size(), 7u);
            continue;
        }
        // Built: the companion's tool-server command line.
        if (row.name == "mcp_stdio_command") {
            EXPECT_TRUE(std::holds_alternative<json>(*o.reply));
            continue;
        }
        // Only the kind of answer is checked. The status comes from the shared
        // `background::Remote` state, which another test changes, so its values depend on what ran
        // before.
        if (row.name == "remote_status") {
            EXPECT_TRUE(std::holds_alternative<json>(*o.reply));
            continue;
        }
        // Built: it always succeeds (the picked files' order follows it, FsPicked in the plugin tests).
        if (row.name == "note_recent_document") {
            EXPECT_EQ(std::get<json>(*o.reply), json(nullptr));
            continue;
        }
        // Built: the sample path names no design file (metadata_test.cpp writes real ones).
        if (row.name == "tag_design_file" || row.name == "set_design_icon") {
            // The last word is the `Text` sample passed as `path`.
            EXPECT_EQ(rejection(o), json("This is not a design file: text"));
            continue;
        }
        // Built: it answers a boolean and signals only orphaned tool servers (mcp_port_test.cpp).
        if (row.name == "stop_orphan_mcp_server") {
            ASSERT_TRUE(std::holds_alternative<json>(*o.reply));
            EXPECT_TRUE(std::get<json>(*o.reply).is_boolean());
            continue;
        }
        // Built: cancelling an id that is not in flight changes nothing; an alignment tap has nothing to tap.
        // Built: the system panels answer null at once and open later from the main loop.
        if (row.name == "proxy_http_cancel" || row.name == "perform_alignment_haptic" || row.name == "show_font_panel" ||
            row.name == "show_color_panel") {
            ASSERT_TRUE(std::holds_alternative<json>(*o.reply));
            EXPECT_EQ(std::get<json>(*o.reply), json(nullptr));
            continue;
        }
        // Built: the sample arguments fail their checks (RenderFramesToFilesAndDragOutRefuseBadInput).
        if (row.name == "render_frames_to_files") {
            EXPECT_EQ(rejection(o), json("Each frame needs one file name."));
            continue;
        }
        if (row.name == "drag_files_out" || row.name == "share_files") {
            // The samples are "a" and "b"; the first path that is not a file ends the check, so
            // "b" is not mentioned.
            EXPECT_EQ(rejection(o), json("a is not a file."));
            continue;
        }
        // Built: with no menu bar installed the menu commands say so (menu_test.cpp installs one).
        if (row.name == "native_menu_checked" || row.name == "set_native_menu_checked" || row.name == "set_native_menu_enabled" ||
            row.name == "set_native_menu_text") {
            EXPECT_EQ(rejection(o), json("Application menu is unavailable"));
            continue;
        }
        // Built: what Linux has no counterpart for answers its fixed value, and a window that is not full screen says so.
        if (row.name == "title_bar_height" || row.name == "system_accent_color" || row.name == "set_user_activity" ||
            row.name == "set_window_document") {
            ASSERT_TRUE(std::holds_alternative<json>(*o.reply));
            EXPECT_EQ(std::get<json>(*o.reply), json(nullptr));
            continue;
        }
        if (row.name == "reduce_transparency" || row.name == "is_full_screen") {
            ASSERT_TRUE(std::holds_alternative<json>(*o.reply));
            EXPECT_EQ(std::get<json>(*o.reply), json(false));
            continue;
        }
        // Built: the installed families, read on the blocking pool (fonts/mod_test.cpp reads them under a test config).
        if (row.name == "list_system_fonts") {
            ASSERT_TRUE(std::holds_alternative<json>(*o.reply));
            EXPECT_TRUE(std::get<json>(*o.reply).is_array());
            continue;
        }
        // Built: the file of exactly that family and style (fonts/mod_test.cpp); bytes, none for a family not installed.
        if (row.name == "read_system_font") {
            // An empty byte answer counts as success here, because the sample family "text" is not
            // expected to be installed.
            EXPECT_TRUE(std::holds_alternative<framework::Bytes>(*o.reply));
            continue;
        }
        // Built: the text menu is posted to the main loop and the command always succeeds.
        if (row.name == "popup_text_menu") {
            ASSERT_TRUE(std::holds_alternative<json>(*o.reply));
            EXPECT_EQ(std::get<json>(*o.reply), json(nullptr));
            continue;
        }
        // The remaining rows refuse with a sentence built from their own name, such as
        // "safari_tabs is not available yet.". Credential rows carry the same sentence as
        // `message`, next to the code "unavailable".
        std::string sentence = std::string(row.name) + " is not available yet.";
        if (row.failure == lib::Failure::Credential)
            EXPECT_EQ(rejection(o), json({{"code", "unavailable"}, {"message", sentence}}));
        else
            EXPECT_EQ(rejection(o), json(sentence));
    }
}

// The first argument in table order that cannot be read decides the refusal. `show_color_panel`
// with red "1" and neither blue nor alpha is refused for red; with red, green and blue in order it
// is refused for the missing alpha. Null counts as absent for an optional argument, so {pane:
// null, accountForm: 4} passes `pane` and fails at `accountForm`. Integers are checked for range
// as well as kind: 70000 exceeds the 16-bit maximum of 65535, and 4294967296 is one more than fits
// in 32 bits.
TEST(Dispatcher, ArgumentsAreReadInTableOrderWithExactRefusals) {
    struct Case {
        const char* command;
        // Keys the row does not declare are ignored, which is why {done_url: 5} is accepted:
        // `doneUrl` is optional and simply absent. The same misspelling of a required key,
        // `on_event`, is refused as missing. Records may also come as arrays with their fields in
        // order, as in the accepted `credential_read` case.
        json args;
        const char* rejected;  // the whole text; nullptr: the arguments were accepted
    } cases[] = {
        {"show_color_panel", {{"red", 1}, {"green", 0.5}, {"blue", 0}},
         "invalid args `alpha` for command `show_color_panel`: the required key `alpha` is missing"},
        {"show_color_panel", {{"red", "1"}, {"green", 0.5}},
         "invalid args `red` for command `show_color_panel`: expected a number, found a text (\"1\")"},
        {"show_color_panel", {{"red", 1}, {"green", 0.5}, {"blue", 0}, {"alpha", 1}}, nullptr},
        {"open_settings_window", {{"pane", nullptr}, {"accountForm", 4}},
         "invalid args `accountForm` for command `open_settings_window`: expected a text, found a number (4)"},
        {"open_settings_window", {{"pane", 3}},
         "invalid args `pane` for command `open_settings_window`: expected a text, found a number (3)"},
        {"oauth_loopback_start", {{"doneUrl", 5}},
         "invalid args `doneUrl` for command `oauth_loopback_start`: expected a text, found a number (5)"},
        {"oauth_loopback_start", {{"done_url", 5}}, nullptr},
        {"set_window_document", {{"path", nullptr}},
         "invalid args `edited` for command `set_window_document`: the required key `edited` is missing"},
        {"stop_orphan_mcp_server", {{"port", 70000}},
         "invalid args `port` for command `stop_orphan_mcp_server`: expected an unsigned 16-bit integer, found a number (70000)"},
        {"stop_orphan_mcp_server", {{"port", -1}},
         "invalid args `port` for command `stop_orphan_mcp_server`: expected an unsigned 16-bit integer, found a number (-1)"},
        {"stop_orphan_mcp_server", {{"port", 7600.5}},
         "invalid args `port` for command `stop_orphan_mcp_server`: expected an unsigned 16-bit integer, found a number (7600.5)"},
        {"safari_page", {{"index", 4294967296LL}},
         "invalid args `index` for command `safari_page`: expected an unsigned 32-bit integer, found a number (4294967296)"},
        {"set_native_menu_enabled", {{"items", {{"edit.undo", "yes"}}}},
         "invalid args `items` for command `set_native_menu_enabled`: key `edit.undo`: expected a boolean, found a text (\"yes\")"},
        {"tag_design_file", {{"path", "/d.html"}, {"keywords", {"a", 2}}, {"description", ""}},
         "invalid args `keywords` for command `tag_design_file`: item 1: expected a text, found a number (2)"},
        {"render_frames", {{"request", {{"html", "x"}, {"frames", json::array()}, {"scale", 2}, {"format", "gif"}}}},
         "invalid args `request` for command `render_frames`: field `format`: unknown format \"gif\", expected one of png, jpg, webp, pdf"},
        {"render_frames", {{"request", {{"html", "x"}, {"frames", json::array()}, {"format", "png"}}}},
         "invalid args `request` for command `render_frames`: missing field `scale`"},
        {"credential_read", json::object(),
         "invalid args `reference` for command `credential_read`: the required key `reference` is missing"},
        {"credential_read", {{"reference", {"github", "default", "token"}}}, nullptr},
        {"credential_write", {{"reference", {{"integrationId", "github"}, {"profileId", 1}, {"field", "t"}}}, {"value", "s"}},
         "invalid args `reference` for command `credential_write`: field `profileId`: expected a text, found a number (1)"},
        {"proxy_http_stream", {{"request", {{"url", "https://a.example/"}}}, {"onEvent", "__CHANNEL__:3"}},
         "invalid args `request` for command `proxy_http_stream`: missing field `id`"},
        {"proxy_http_stream", {{"request", {"r", "https://a.example/", "POST", nullptr, {1, 2}, nullptr, false, 500}}, {"onEvent", "__CHANNEL__:3"}}, nullptr},
        {"proxy_http_stream", {{"request", {{"id", "r"}, {"url", "https://a.example/"}, {"body", {1, 300}}}}, {"onEvent", "__CHANNEL__:3"}},
         "invalid args `request` for command `proxy_http_stream`: field `body`: item 1: expected a byte (0 to 255), found a number (300)"},
        {"proxy_http_stream", {{"request", {{"id", "r"}, {"url", "https://a.example/"}}}, {"on_event", "__CHANNEL__:3"}},
         "invalid args `onEvent` for command `proxy_http_stream`: the required key `onEvent` is missing"},
        {"daemon_config_write", {{"config", json::object()}}, nullptr},
        {"daemon_config_write", {{"config", {{"allowedFolders", {{{"name", "Designs"}}}}}}},
         "invalid args `config` for command `daemon_config_write`: field `allowedFolders`: item 0: missing field `path`"},
        {"set_window_frame", {{"frame", {{"x", 0}, {"y", 0}, {"width", 10}}}},
         "invalid args `frame` for command `set_window_frame`: missing field `height`"},
    };
    // Accepted requests would go out to the network or open a panel; the rows' reading is what this test is about.
    lib::testing::override_handler("proxy_http_stream", lib::not_available);
    // This row would otherwise answer null, which the accepted case could not tell from any other
    // success. With `not_available` in place, its sentence shows that the arguments were read and
    // the handler was called.
    lib::testing::override_handler("show_color_panel", lib::not_available);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        Outcome o = invoke(c.command, c.args);
        ASSERT_TRUE(o.handled);
        json got = rejection(o);
        // A null pointer marks a case whose arguments are valid.
        if (c.rejected) {
            EXPECT_EQ(got, json(c.rejected));
        } else {
            // Accepted arguments reach the command's body.
            std::string text = got.is_object() ? got["message"].get<std::string>() : got.get<std::string>();
            // This sentence can only come from a handler, since a reading failure begins with
            // "invalid args". Credential rows wrap it in a record, so the text is taken from
            // `message` there.
            EXPECT_EQ(text, std::string(c.command) + " is not available yet.");
        }
    }
    // Overrides outlast the test. Left in place, `show_color_panel` would refuse in the test that
    // expects null from it.
    lib::testing::override_handler("proxy_http_stream", nullptr);
    lib::testing::override_handler("show_color_panel", nullptr);
}

TEST(Dispatcher, NamesMatchExactlyAndUnknownOnesAreLeftToTheFramework) {
    // The first four differ from real names only in letter case or in a space before or after. The
    // last one has the form of a plugin command, which belongs to another table.
    for (const char* name : {"Take_pending_open", "take_pending_open ", " remote_status", "REMOTE_STATUS", "", "plugin:fs|read_file"}) {
        Outcome o = invoke(name, json::object());
        EXPECT_FALSE(o.handled) << '"' << name << '"';
        EXPECT_FALSE(o.reply.has_value());
    }
}

// No application runs here: nothing gets past the checks to the export view or a window.
TEST(Dispatcher, RenderFramesToFilesAndDragOutRefuseBadInput) {
    // One frame, a valid scale and a non-empty page, so in the cases that use it only `names` can
    // be at fault. The last two cases do the reverse: one good name with a bad scale or a blank
    // page.
    json good = {{"html", "<html></html>"}, {"frames", {"#/A/B"}}, {"scale", 2}, {"format", "png"}};
    const std::pair<json, const char*> renders[] = {
        {{{"request", good}, {"names", json::array()}}, "Each frame needs one file name."},
        {{{"request", good}, {"names", {".png"}}}, ".png is not a file name."},
        {{{"request", good}, {"names", {"x/y.png"}}}, "x/y.png is not a file name."},
        {{{"request", good}, {"names", {".."}}}, ".. is not a file name."},
        {{{"request", good}, {"names", {""}}}, " is not a file name."},
        {{{"request", {{"html", "<html></html>"}, {"frames", {"#/A/B"}}, {"scale", 5}, {"format", "png"}}}, {"names", {"a.png"}}},
         "The scale must be 1, 2 or 3, not 5."},
        {{{"request", {{"html", " "}, {"frames", {"#/A/B"}}, {"scale", 2}, {"format", "png"}}}, {"names", {"a.png"}}},
         "The design file is empty."},
    };
    // The names are refused when their number differs from the frames (0 against 1), when nothing
    // stands before the extension, when they contain a slash, and when they are ".." or empty.
    // Each of these could otherwise put a file somewhere other than under its own name in the
    // target folder.
    for (const auto& [args, text] : renders) EXPECT_EQ(rejection(invoke("render_frames_to_files", args)), json(text)) << args.dump();
    const std::pair<json, std::string> drags[] = {
        {json::array(), "There is nothing to share."},
        {{"/"}, "/ is not a file."},
        {{"/no/such/file.png"}, "/no/such/file.png is not a file."},
    };
    // "/" exists but is a directory, and the last path does not exist; both get the same refusal.
    // An empty list has its own sentence.
    for (const auto& [paths, text] : drags) EXPECT_EQ(rejection(invoke("drag_files_out", {{"paths", paths}})), json(text)) << paths.dump();
}

// The bytes include 0, which ends a C string, and 255, which cannot occur in UTF-8. Passing them
// through any text handling on the way would cut or change them.
framework::Reply container_bytes(const lib::Call&) { return framework::Bytes{{'P', 'L', 'R', '1', 0, 255}}; }

// The same handler is put behind two rows to show that the row's `answer` column decides.
// `render_frames` is declared as bytes and passes them on; `read_clipboard` is not, so the
// dispatcher replaces the bytes with a rejection.
TEST(Dispatcher, RenderFramesAnswersBytesUnchangedAndOtherRowsNever) {
    lib::testing::override_handler("render_frames", container_bytes);
    lib::testing::override_handler("read_clipboard", container_bytes);
    json request = sample(lib::ArgType::RenderRequest);
    Outcome bytes = invoke("render_frames", {{"request", request}});
    Outcome wrong = invoke("read_clipboard", json::object());
    // Put back before the first assertion, because a failing `ASSERT` returns at once and would
    // leave both overrides active for later tests.
    lib::testing::override_handler("render_frames", nullptr);
    lib::testing::override_handler("read_clipboard", nullptr);

    ASSERT_TRUE(bytes.reply.has_value());
    auto* b = std::get_if<framework::Bytes>(&*bytes.reply);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->data, (std::vector<std::uint8_t>{'P', 'L', 'R', '1', 0, 255}));
    EXPECT_EQ(rejection(wrong), json("read_clipboard gave an answer of the wrong kind."));
}

// No application runs here: a request that got past the checks would wait for the export view.
TEST(Dispatcher, RenderFramesRefusesBadRequestsBeforeTheExportView) {
    // 0 and 4 are the nearest values outside the allowed 1 to 3. The third case has a valid scale
    // and a page of nothing but spaces, tabs and line breaks, which counts as empty.
    const std::pair<json, const char*> cases[] = {
        {{{"html", "<html></html>"}, {"frames", json::array()}, {"scale", 0}, {"format", "png"}}, "The scale must be 1, 2 or 3, not 0."},
        {{{"html", "<html></html>"}, {"frames", json::array()}, {"scale", 4}, {"format", "pdf"}}, "The scale must be 1, 2 or 3, not 4."},
        {{{"html", " \n\t\n"}, {"frames", {"#/A/B"}}, {"scale", 2}, {"format", "jpg"}}, "The design file is empty."},
    };
    for (const auto& [request, text] : cases) {
        Outcome o = invoke("render_frames", {{"request", request}});
        ASSERT_TRUE(o.handled);
        EXPECT_EQ(rejection(o), json(text)) << request.dump();
    }
    // 256 does not get as far as the 1, 2 or 3 check: it is refused while the arguments are read,
    // so the text is an invalid-args sentence naming the field. Only its beginning is compared.
    Outcome big = invoke("render_frames", {{"request", {{"html", "x"}, {"frames", json::array()}, {"scale", 256}, {"format", "png"}}}});
    EXPECT_TRUE(rejection(big).get<std::string>().starts_with("invalid args `request` for command `render_frames`: field `scale`"))
        << rejection(big).dump();
}

TEST(Dispatcher, RemoteStatusAnswersTheManagedStatusWithEveryKeyInOrder) {
    // Needed here although `invoke` does the same, because the state is fetched before the first
    // `invoke` of this test.
    register_states_once();
    // Changes the registered state itself, the one the command reads, and it is not put back
    // afterwards.
    framework::state<background::Remote>().update([](background::RemoteStatus& s) {
        s.chosen = true;
        s.state = "stopped";
    });
    Outcome o = invoke("remote_status", json::object());
    ASSERT_TRUE(o.reply && std::holds_alternative<json>(*o.reply));
    json status = std::get<json>(*o.reply);
    // `nlohmann::json` keeps object keys sorted, so this comparison proves the keys and values but
    // says nothing about their order.
    EXPECT_EQ(status, json::parse(R"({"enabled":false,"chosen":true,"paused":false,"running":false,"state":"stopped","device":null,"jobs":0,"agents":0,"message":null,"onlineSince":null})"));
    // The record's own order is the one written.
    EXPECT_EQ(framework::state<background::Remote>().status().to_json().dump(),
              R"({"enabled":false,"chosen":true,"paused":false,"running":false,"state":"stopped","device":null,"jobs":0,"agents":0,"message":null,"onlineSince":null})");
}

}  // namespace
