#include "settings_window.h"

#include "events/names.h"
#include "framework/events.h"
#include "framework/window.h"
#include "menu.h"

namespace settings_window {

nlohmann::json to_json(const Request& request) {
    nlohmann::json out = nlohmann::json::object();
    out["pane"] = request.pane ? nlohmann::json(*request.pane) : nlohmann::json(nullptr);
    out["accountForm"] = request.account_form ? nlohmann::json(*request.account_form) : nlohmann::json(nullptr);
    return out;
}

std::string init_script(const Request& request) {
    // JSON text is a valid script expression; any character a page could send is escaped in it.
    // Keys in the order the request names them: pane, then accountForm.
    nlohmann::ordered_json ordered = nlohmann::ordered_json::object();
    ordered["pane"] = request.pane ? nlohmann::ordered_json(*request.pane) : nlohmann::ordered_json(nullptr);
    ordered["accountForm"] = request.account_form ? nlohmann::ordered_json(*request.account_form) : nlohmann::ordered_json(nullptr);
    return "window.__plovikSettingsWindow = " + ordered.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace) + ";";
}

framework::WindowEntry entry() {
    framework::WindowEntry w;
    w.label = kLabel;
    w.create = false;
    w.url = "index.html";
    w.title = "Settings";
    w.width = 680;
    w.height = 520;
    w.min_width = 680;
    w.min_height = 400;
    w.max_width = 680;
    w.max_height = 1200;
    w.maximizable = false;
    w.visible = false;
    w.background_color = framework::Rgba{0, 0, 0, 255};
    w.drag_drop_enabled = false;
    return w;
}

namespace {

std::expected<void, std::string> bring_forward(framework::Window& w) {
    if (!w.alive()) return std::unexpected(std::string("The Settings window closed before it could be shown."));
    w.present();
    return {};
}

}  // namespace

std::expected<void, std::string> open(const Request& request) {
    if (auto existing = framework::get_window(kLabel); existing && existing->alive()) {
        if (request.pane) framework::emit_to(kLabel, events::settings_pane, to_json(request));
        return bring_forward(*existing);
    }
    framework::WindowOptions options;
    options.init_scripts.push_back(init_script(request));
    auto made = framework::create_window(entry(), kLabel, options);
    if (!made) return std::unexpected(made.error());
    // The menu bar belongs to the editor windows; Settings routes the few items it answers itself.
    menu::hide_menu_bar(*made);
    return bring_forward(*made);
}

}  // namespace settings_window
