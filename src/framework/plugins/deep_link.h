// The `plovik:` links the app was started with (or last handed by a second launch).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common.h"

namespace plovik::plugins::deep_link {

// Keeps the arguments that are links of exactly the scheme "plovik"; every other argument is not a link.
std::vector<std::string> links_in(const std::vector<std::string>& args);

class Plugin {
 public:
  // Answers the current links, or null when there are none.
  Result get_current(const json& args);
  // The links of the latest launch (the host calls this when a second launch hands its arguments over).
  void set_current(std::vector<std::string> links);

 private:
  std::mutex mutex_;
  bool loaded_ = false;
  std::vector<std::string> current_;
};

}  // namespace plovik::plugins::deep_link
