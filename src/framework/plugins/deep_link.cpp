#include "deep_link.h"

#include <glib.h>

#include "process.h"

namespace plovik::plugins::deep_link {

std::vector<std::string> links_in(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& a : args) {
    gchar* scheme = g_uri_parse_scheme(a.c_str());
    if (scheme && g_ascii_strcasecmp(scheme, "plovik") == 0 && std::string(scheme) == "plovik") out.push_back(a);
    g_free(scheme);
  }
  return out;
}

Result Plugin::get_current(const json&) {
  std::lock_guard lock(mutex_);
  if (!loaded_) {
    auto args = process::own_arguments();
    if (!args.empty()) args.erase(args.begin());
    current_ = links_in(args);
    loaded_ = true;
  }
  if (current_.empty()) return Reply(json(nullptr));
  return Reply(json(current_));
}

void Plugin::set_current(std::vector<std::string> links) {
  std::lock_guard lock(mutex_);
  current_ = links_in(links);
  loaded_ = true;
}

}  // namespace plovik::plugins::deep_link
