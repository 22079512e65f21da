#pragma once
// The read-only application context: identity, the editor window template, bundle data,
// plugin settings, package information, the default window icon and the runtime authority.
// Generated at build time from capabilities/*.json; nothing in it changes while the program runs.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/acl.h"

namespace framework {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // "122" in "0.0.1-122"
  std::string build;        // after "+", empty when absent
};

// "major.minor.patch[-pre][+build]" with numeric parts free of leading zeros.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class Theme { Light, Dark };
enum class ScrollBarStyle { Default, FluentOverlay };

// One window entry of the configuration; the host copies it for every editor window.
struct WindowEntry {
  std::string label;
  bool create = true;
  std::string url;
  std::string title;
  double width = 0;
  double height = 0;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool visible = true;
  bool focus = true, focusable = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool decorations = true, shadow = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  std::optional<LogicalPosition> traffic_light_position;
  std::optional<std::string> tabbing_identifier;
  std::optional<Rgba> background_color;
  bool drag_drop_enabled = true;
  bool accept_first_mouse = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  std::optional<Theme> theme;
  bool allow_link_preview = true, general_autofill_enabled = true;
  bool incognito = false, zoom_hotkeys_enabled = false, browser_extensions_enabled = false;
  bool use_https_scheme = false, javascript_disabled = false, disable_input_accessory_view = false;
  bool limit_navigations_to_app_bound_domains = false;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
  std::optional<bool> devtools;
  std::optional<std::string> user_agent, window_classname, additional_browser_args, parent, proxy_url;
  std::optional<std::string> data_directory, data_store_identifier;
  std::optional<std::string> activity_name, created_by_activity_name, requested_by_scene_identifier;
  std::optional<nlohmann::json> window_effects, prevent_overflow;
  std::optional<std::string> background_throttling;
};

struct BuildData {
  std::string frontend_dist;  // "../dist"
  std::string dev_url;        // development builds only; a release build never contacts it
};

struct BundleData {
  std::vector<std::string> icons;
  std::vector<std::string> external_binaries;  // "binaries/plovik-sidecars", "binaries/potrace"
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string description;
  std::string executable;  // "plovik"
  std::string author;
};

// 32 × 32, 8-bit RGBA, row by row from the top.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

struct Context {
  std::string product_name;
  std::string version;
  SemanticVersion semantic_version;
  std::string identifier;
  std::vector<WindowEntry> windows;
  BuildData build;
  BundleData bundle;
  std::map<std::string, nlohmann::json, std::less<>> plugins;  // settings by plugin name
  PackageInfo package;
  WindowIcon default_window_icon;
  const acl::Authority& authority;

  // The entry with that label, or null.
  const WindowEntry* window(std::string_view label) const;
};

// Builds the whole context from constants; the authority is built once and shared.
Context build_context();

// The authority alone, for callers that only check commands.
const acl::Authority& authority();

}  // namespace framework
