#pragma once
// The proxy every web view's http and https requests go through (images, fonts, style sheets and
// media of designs among them): it connects only to public addresses, checked after the name is
// looked up, so design content cannot reach this computer or a local network.

#include <expected>
#include <string>

namespace http {

// Starts the proxy on a loopback port of its own for the life of the process; answers its address,
// "http://127.0.0.1:{port}", or why it could not start.
std::expected<std::string, std::string> start_content_proxy();

}  // namespace http
