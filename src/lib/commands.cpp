// The command table: one row per command the page may call, in one place.
#include "lib/commands.h"

#include "agents/mod.h"
#include "background/mod.h"
#include "clipboard/mod.h"
#include "fonts/mod.h"
#include "framework/state.h"
#include "framework/window.h"
#include "fullscreen.h"
#include "http/download.h"
#include "http/mod.h"
#include "mcp_port.h"
#include "menu.h"
#include "metadata.h"
#include "open.h"
#include "panels/color_panel.h"
#include "panels/font_panel.h"
#include "recent.h"
#include "restore.h"
#include "settings_window.h"
#include "share/mod.h"
#include "snapshot/mod.h"
#include "text_menu.h"

namespace lib {
namespace {

using enum ArgType;
constexpr Runs M = Runs::Main;
constexpr Runs A = Runs::Async;
constexpr Answer J = Answer::Json;
constexpr Failure T = Failure::Text;
constexpr Failure C = Failure::Credential;
constexpr bool opt = true;

framework::Reply remote_status(const Call&) {
    return nlohmann::json(framework::state<background::Remote>().status().to_json());
}

// The frames as one "PLR1" container; a failure of either step is the rejection text.
framework::Reply render_frames(const Call& call) {
    auto files = snapshot::render(call.arg<snapshot::RenderRequest>("request"));
    if (!files) return framework::Rejection{nlohmann::json(files.error())};
    auto bytes = snapshot::container(*files);
    if (!bytes) return framework::Rejection{nlohmann::json(bytes.error())};
    return framework::Bytes{std::move(*bytes)};
}

// The frames written under the page's names into a new share folder; their paths.
framework::Reply render_frames_to_files(const Call& call) {
    auto paths = share::render_frames_to_files(call.arg<snapshot::RenderRequest>("request"),
                                               call.arg<std::vector<std::string>>("names"));
    if (!paths) return framework::Rejection{nlohmann::json(paths.error())};
    return nlohmann::json(*paths);
}

// Shows the files to share selected in the file manager; the anchor only places a picker, which
// this desktop has none of.
framework::Reply share_files(const Call& call) {
    (void)call.optional_arg<lib::Anchor>("anchor");
    auto shared = share::share_files(call.window_label, call.arg<std::vector<std::string>>("paths"));
    if (!shared) return framework::Rejection{nlohmann::json(shared.error())};
    return nlohmann::json(nullptr);
}

// True when a drag of the files began; false when no mouse button was down.
framework::Reply drag_files_out(const Call& call) {
    auto started = share::drag_files_out(call.window_label, call.arg<std::vector<std::string>>("paths"));
    if (!started) return framework::Rejection{nlohmann::json(started.error())};
    return nlohmann::json(*started);
}

// What waits for the page, oldest first; each call empties its queue.
framework::Reply take_pending_open(const Call&) {
    return nlohmann::json(framework::state<opening::Pending>().take_files());
}
framework::Reply take_pending_deep_links(const Call&) {
    return nlohmann::json(framework::state<opening::Pending>().take_links());
}

framework::Reply done_or_rejected(const metadata::Result& result) {
    if (!result) return framework::Rejection{nlohmann::json(result.error())};
    return nlohmann::json(nullptr);
}
framework::Reply tag_design_file(const Call& call) {
    return done_or_rejected(metadata::tag_design_file(call.arg<std::string>("path"), call.arg<std::vector<std::string>>("keywords"),
                                                      call.arg<std::string>("description")));
}
framework::Reply set_design_icon(const Call& call) {
    return done_or_rejected(metadata::set_design_icon(call.arg<std::string>("path"), call.arg<std::string>("png")));
}

framework::Reply note_recent_document(const Call& call) {
    recent::note(call.arg<std::string>("path"));
    return nlohmann::json(nullptr);
}

// Opens the Settings window at a section, or brings it forward; a failure is the rejection text.
framework::Reply open_settings_window(const Call& call) {
    settings_window::Request request;
    if (auto* pane = call.optional_arg<std::string>("pane")) request.pane = *pane;
    if (auto* form = call.optional_arg<std::string>("accountForm")) request.account_form = *form;
    if (auto opened = settings_window::open(request); !opened) return framework::Rejection{nlohmann::json(opened.error())};
    return nlohmann::json(nullptr);
}

// One exchange of the page's HTTP proxy; its events go to the page's channel as they come.
framework::Reply proxy_http_stream(const Call& call) {
    const auto& request = call.arg<lib::ProxyHttpRequest>("request");
    const auto& channel = call.arg<framework::Channel>("onEvent");
    auto done = http::exchange(request, [&channel](const nlohmann::json& event) { channel.send(event); });
    // The last event is out; the page can let the channel go.
    channel.close();
    if (!done) return framework::Rejection{nlohmann::json(done.error())};
    return nlohmann::json(nullptr);
}

// The clipboard's requests end on the main loop, which runs on meanwhile; the record answers then.
framework::Reply read_clipboard(const Call& call) {
    clipboard::read(call.answer_later());
    return answered_later();
}

// Computed once per process on the blocking pool; a failed listing is an empty list, never a rejection.
framework::Reply list_system_fonts(const Call&) {
    return nlohmann::json(fonts::list_system_fonts());
}
// The installed file of exactly that family and style; no bytes when there is none.
framework::Reply read_system_font(const Call& call) {
    auto bytes = fonts::read_system_font(call.arg<std::string>("family"), call.arg<std::string>("style"));
    return framework::Bytes{bytes ? std::move(*bytes) : std::vector<std::uint8_t>{}};
}

// Linux trackpads have no tap to give; the page's alignment taps land here and do nothing.
framework::Reply perform_alignment_haptic(const Call&) {
    return nlohmann::json(nullptr);
}

// Handoff and the window's represented file have no Linux counterpart: what the page sends is
// read as every command's is, and the call succeeds without effect.
framework::Reply set_user_activity(const Call& call) {
    (void)call.optional_arg<lib::Activity>("activity");
    return nlohmann::json(nullptr);
}
framework::Reply set_window_document(const Call& call) {
    (void)call.optional_arg<std::string>("path");
    (void)call.arg<bool>("edited");
    return nlohmann::json(nullptr);
}
// GTK 3 offers no accent colour of the desktop, nor a reduced-transparency setting.
framework::Reply system_accent_color(const Call&) {
    return nlohmann::json(nullptr);
}
framework::Reply reduce_transparency(const Call&) {
    return nlohmann::json(false);
}

framework::Reply toggle_full_screen(const Call& call) {
    if (auto w = framework::get_window(call.window_label)) fullscreen::toggle(*w);
    return nlohmann::json(nullptr);
}
framework::Reply is_full_screen(const Call& call) {
    return nlohmann::json(fullscreen::is_on(call.window_label));
}
// Editor windows keep the desktop's own title bar; the page keeps its own tab bar height.
framework::Reply title_bar_height(const Call&) {
    return nlohmann::json(nullptr);
}
framework::Reply title_bar_double_click(const Call& call) {
    if (fullscreen::is_on(call.window_label)) return nlohmann::json(nullptr);
    if (auto w = framework::get_window(call.window_label)) w->title_bar_double_click();
    return nlohmann::json(nullptr);
}

restore::Frame frame_of(const lib::Frame& f) { return {f.x, f.y, f.width, f.height}; }
nlohmann::json frame_json(const std::optional<restore::Frame>& f) {
    if (!f) return nullptr;
    return {{"x", f->x}, {"y", f->y}, {"width", f->width}, {"height", f->height}};
}
framework::Reply unit_or_rejection(const std::expected<void, std::string>& done) {
    if (!done) return framework::Rejection{nlohmann::json(done.error())};
    return nlohmann::json(nullptr);
}

framework::Reply save_window_restore(const Call& call) {
    return unit_or_rejection(restore::save_window_restore(call.arg<std::string>("record")));
}
framework::Reply take_window_restore(const Call& call) {
    auto record = restore::take_window_restore(call.window_label);
    return record ? nlohmann::json(*record) : nlohmann::json(nullptr);
}
framework::Reply open_restored_window(const Call& call) {
    std::optional<restore::Frame> frame;
    if (auto* given = call.optional_arg<lib::Frame>("frame")) frame = frame_of(*given);
    return unit_or_rejection(restore::open_restored_window(frame, call.arg<std::string>("record")));
}
framework::Reply show_restored_window(const Call& call) {
    return nlohmann::json(restore::show_restored_window(call.window_label));
}
framework::Reply set_window_frame(const Call& call) {
    restore::set_window_frame(call.window_label, frame_of(call.arg<lib::Frame>("frame")));
    return nlohmann::json(nullptr);
}
framework::Reply window_frame(const Call& call) {
    return frame_json(restore::window_frame(call.window_label));
}
framework::Reply app_is_active(const Call&) {
    return nlohmann::json(restore::app_is_active());
}

// One public file for the design helpers: no redirect followed, the type and size checked.
framework::Reply download_public(const Call& call) {
    auto expect = http::expect_of(call.arg<std::string>("expect"));
    if (!expect) return framework::Rejection{nlohmann::json(expect.error())};
    auto done = http::download_public(call.arg<std::string>("url"), call.arg<std::uint32_t>("timeoutMs"),
                                      call.arg<std::uint32_t>("maxBytes"), *expect);
    if (!done) return framework::Rejection{nlohmann::json(done.error())};
    return framework::Bytes{http::download_answer(*done)};
}

framework::Reply proxy_http_cancel(const Call& call) {
    http::cancel(call.arg<std::string>("id"));
    return nlohmann::json(nullptr);
}

// Runs on the task runtime: its health check, listings and waits block only this task.
framework::Reply stop_orphan_mcp_server(const Call& call) {
    return nlohmann::json(mcp_port::stop_orphan_mcp_server(call.arg<std::uint16_t>("port")));
}

// Both panels answer at once; their changes come later as events to the asking window.
framework::Reply show_font_panel(const Call& call) {
    font_panel::show(call.window_label, {call.arg<std::string>("family"), call.arg<double>("size")});
    return nlohmann::json(nullptr);
}
framework::Reply show_color_panel(const Call& call) {
    color_panel::show(call.window_label, {call.arg<double>("red"), call.arg<double>("green"), call.arg<double>("blue"),
                                          call.arg<double>("alpha")});
    return nlohmann::json(nullptr);
}

// A menu command's answer: null, or its error text.
framework::Reply menu_reply(const std::expected<void, std::string>& done) {
    if (!done) return framework::Rejection{nlohmann::json(done.error())};
    return nlohmann::json(nullptr);
}

framework::Reply native_menu_checked(const Call& call) {
    auto checked = menu::native_menu_checked(call.arg<std::string>("id"));
    if (!checked) return framework::Rejection{nlohmann::json(checked.error())};
    return nlohmann::json(*checked);
}

framework::Reply set_native_menu_checked(const Call& call) {
    return menu_reply(menu::set_native_menu_checked(call.arg<std::string>("id"), call.arg<bool>("checked")));
}

framework::Reply set_native_menu_enabled(const Call& call) {
    return menu_reply(menu::set_native_menu_enabled(call.arg<std::map<std::string, bool>>("items")));
}

framework::Reply set_native_menu_text(const Call& call) {
    return menu_reply(menu::set_native_menu_text(call.arg<std::map<std::string, std::string>>("items")));
}

// Posts the menu's build and answers at once; a text field's menu never fails its page.
framework::Reply popup_text_menu(const Call& call) {
    text_menu::popup(call.window_label);
    return nlohmann::json(nullptr);
}

// The agents in their fixed order; only a missing home folder or companion fails the whole answer.
framework::Reply agent_statuses(const std::expected<std::vector<agents::AgentStatus>, std::string>& statuses) {
    if (!statuses) return framework::Rejection{nlohmann::json(statuses.error())};
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& status : *statuses) out.push_back(status.to_json());
    return nlohmann::json::parse(out.dump());
}
framework::Reply detect_coding_agents(const Call&) {
    return agent_statuses(agents::detect_coding_agents());
}
framework::Reply sync_agent_mcp_configs(const Call&) {
    return agent_statuses(agents::sync_agent_mcp_configs());
}
framework::Reply mcp_stdio_command(const Call&) {
    auto command = agents::mcp_stdio_command();
    if (!command) return framework::Rejection{nlohmann::json(command.error())};
    return nlohmann::json::parse(command->to_json().dump());
}

// Rows: name, thread, JSON arguments in reading order, host-supplied parameters, answer, failure, handler.
const std::vector<Command> kTable = {
    {"take_pending_open", M, {}, kPending, J, T, take_pending_open},
    {"take_pending_deep_links", M, {}, kPending, J, T, take_pending_deep_links},
    {"note_recent_document", M, {{"path", Text}}, kApp, J, T, note_recent_document},
    {"set_design_icon", A, {{"path", Text}, {"png", Text}}, kNone, J, T, set_design_icon},
    {"tag_design_file", M, {{"path", Text}, {"keywords", TextList}, {"description", Text}}, kApp, J, T, tag_design_file},
    {"popup_text_menu", M, {}, kWindow, J, T, popup_text_menu},
    {"open_settings_window", M, {{"pane", Text, opt}, {"accountForm", Text, opt}}, kApp, J, T, open_settings_window},
    {"native_menu_checked", M, {{"id", Text}}, kApp, J, T, native_menu_checked},
    {"set_native_menu_checked", M, {{"id", Text}, {"checked", Boolean}}, kApp, J, T, set_native_menu_checked},
    {"set_native_menu_enabled", M, {{"items", BoolMap}}, kApp, J, T, set_native_menu_enabled},
    {"set_native_menu_text", M, {{"items", TextMap}}, kApp, J, T, set_native_menu_text},
    {"show_font_panel", M, {{"family", Text}, {"size", Number}}, kApp | kWindow, J, T, show_font_panel},
    {"show_color_panel", M, {{"red", Number}, {"green", Number}, {"blue", Number}, {"alpha", Number}}, kApp | kWindow, J, T, show_color_panel},
    {"list_system_fonts", A, {}, kNone, J, T, list_system_fonts},
    {"read_system_font", A, {{"family", Text}, {"style", Text}}, kNone, Answer::Bytes, T, read_system_font},
    {"title_bar_double_click", M, {}, kWindow, J, T, title_bar_double_click},
    {"title_bar_height", M, {}, kNone, J, T, title_bar_height},
    {"is_full_screen", M, {}, kWindow, J, T, is_full_screen},
    {"toggle_full_screen", M, {}, kWindow, J, T, toggle_full_screen},
    {"app_is_active", M, {}, kNone, J, T, app_is_active},
    {"show_restored_window", M, {}, kWindow | kRestored, J, T, show_restored_window},
    {"set_window_frame", M, {{"frame", Frame}}, kWindow | kRestored, J, T, set_window_frame},
    {"window_frame", M, {}, kWindow, J, T, window_frame},
    {"open_restored_window", M, {{"frame", Frame, opt}, {"record", Text}}, kApp | kRestored, J, T, open_restored_window},
    {"take_window_restore", M, {}, kApp | kWindow | kRestored, J, T, take_window_restore},
    {"save_window_restore", M, {{"record", Text}}, kApp, J, T, save_window_restore},
    {"set_window_document", M, {{"path", Text, opt}, {"edited", Boolean}}, kWindow, J, T, set_window_document},
    {"system_accent_color", M, {}, kNone, J, T, system_accent_color},
    {"reduce_transparency", M, {}, kNone, J, T, reduce_transparency},
    {"set_user_activity", M, {{"activity", Activity, opt}}, kWindow, J, T, set_user_activity},
    {"perform_alignment_haptic", M, {}, kApp, J, T, perform_alignment_haptic},
    {"render_frames", A, {{"request", RenderRequest}}, kApp, Answer::Bytes, T, render_frames},
    {"render_frames_to_files", A, {{"request", RenderRequest}, {"names", TextList}}, kApp, J, T, render_frames_to_files},
    {"share_files", A, {{"paths", TextList}, {"anchor", Anchor, opt}}, kWindow, J, T, share_files},
    {"drag_files_out", A, {{"paths", TextList}}, kWindow, J, T, drag_files_out},
    {"detect_coding_agents", M, {}, kNone, J, T, detect_coding_agents},
    {"sync_agent_mcp_configs", M, {}, kNone, J, T, sync_agent_mcp_configs},
    {"mcp_stdio_command", M, {}, kNone, J, T, mcp_stdio_command},
    {"stop_orphan_mcp_server", A, {{"port", U16}}, kNone, J, T, stop_orphan_mcp_server},
    {"safari_tabs", A, {}, kNone, J, T, not_available},
    {"safari_page", A, {{"index", U32}}, kNone, J, T, not_available},
    {"proxy_http_stream", A, {{"request", ProxyHttpRequest}, {"onEvent", Channel}}, kNone, J, T, proxy_http_stream},
    {"proxy_http_cancel", M, {{"id", Text}}, kNone, J, T, proxy_http_cancel},
    {"download_public", A, {{"url", Text}, {"expect", Text}, {"timeoutMs", U32}, {"maxBytes", U32}}, kNone, Answer::Bytes, T, download_public},
    {"read_clipboard", M, {}, kNone, J, T, read_clipboard},
    {"credential_read", A, {{"reference", CredentialRef}}, kNone, J, C, not_available},
    {"credential_write", A, {{"reference", CredentialRef}, {"value", Text}}, kNone, J, C, not_available},
    {"credential_remove", A, {{"reference", CredentialRef}}, kNone, J, C, not_available},
    {"credential_status", A, {{"reference", CredentialRef}}, kNone, J, C, not_available},
    {"credential_store_availability", A, {}, kNone, J, C, not_available},
    {"oauth_loopback_start", M, {{"doneUrl", Text, opt}}, kWindow, J, T, not_available},
    {"install_cli", A, {}, kNone, J, T, not_available},
    {"cli_status", M, {}, kNone, J, T, not_available},
    {"cli_sign_in", M, {{"key", Text}}, kNone, J, T, not_available},
    {"login_agent_register", A, {}, kNone, J, T, not_available},
    {"login_agent_status", A, {}, kNone, J, T, not_available},
    {"login_agent_unregister", A, {}, kNone, J, T, not_available},
    {"open_login_items_settings", M, {}, kNone, J, T, not_available},
    {"remote_status", M, {}, kRemote, J, T, remote_status},
    {"remote_set_enabled", A, {{"enabled", Boolean}}, kApp, J, T, not_available},
    {"remote_restart", M, {}, kApp, J, T, not_available},
    {"remote_pause", M, {{"paused", Boolean}}, kApp, J, T, not_available},
    {"device_key_exists", A, {}, kNone, J, C, not_available},
    {"device_key_store", A, {{"key", Text}}, kApp, J, C, not_available},
    {"device_key_remove", A, {}, kApp, J, C, not_available},
    {"daemon_config_read", M, {}, kNone, J, T, not_available},
    {"daemon_config_write", M, {{"config", DaemonConfig}}, kNone, J, T, not_available},
};

}  // namespace

std::span<const Command> command_table() { return kTable; }

}  // namespace lib
