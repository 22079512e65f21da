// Tray icons as StatusNotifierItems (libayatana-appindicator3): icon, label, menu and visibility.
#pragma once

#include <filesystem>

#include "common.h"
#include "image.h"
#include "menu.h"
#include "resources.h"

namespace framework::plugins::tray {

// True when a tray host (a StatusNotifierWatcher) runs on the session bus.
bool tray_host_running();

class Plugin {
public:
    Plugin(menu::Plugin& menus, ResourceTable& resources = ResourceTable::shared()) : menus_(menus), resources_(resources) {}

    // {id?, icon?, menu?, tooltip?, title?, tempDirPath?, menuOnLeftClick?} → rid
    Result create(const json& args);  // `new`
    Result get_by_id(const json& args);
    Result remove_by_id(const json& args);
    Result set_icon(const json& args);
    Result set_icon_as_template(const json& args);
    Result set_icon_with_as_template(const json& args);
    Result set_menu(const json& args);
    Result set_show_menu_on_left_click(const json& args);
    Result set_temp_dir_path(const json& args);
    Result set_title(const json& args);
    Result set_tooltip(const json& args);
    Result set_visible(const json& args);

private:
    menu::Plugin& menus_;
    ResourceTable& resources_;
    unsigned next_ = 1;
};

}  // namespace framework::plugins::tray
