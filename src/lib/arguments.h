#pragma once
// Readers that turn the JSON arguments of a command into typed values, with the reason a value
// is refused.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/invoke.h"
#include "http/mod.h"
#include "snapshot/request.h"

namespace lib {

// A keychain item named by the page: three parts, each checked by the credentials module.
struct CredentialRef {
    std::string integration_id;
    std::string profile_id;
    std::string field;
};

// The export module owns its request; the table reads it like any other argument.
using snapshot::RenderFormat;
using snapshot::RenderRequest;

// The proxy's request record is the HTTP module's own.
using ProxyHttpHeader = http::Header;
using ProxyHttpRequest = http::Request;

struct AllowedFolder {
    std::optional<std::string> id;
    std::string name;
    std::string path;
};

struct DaemonConfig {
    std::string device_name;
    std::vector<AllowedFolder> allowed_folders;
    bool allow_remote_agent_runs = false;
    bool allow_remote_control = false;
};

// A window frame in screen coordinates.
struct Frame {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Activity {
    std::string title;
    std::string url;
};

// A rectangle in the page's CSS pixels.
struct Anchor {
    double x = 0, y = 0, width = 0, height = 0;
};

enum class ArgType {
    Text,
    Boolean,
    Number,
    U16,
    U32,
    TextList,
    BoolMap,
    TextMap,
    CredentialRef,
    RenderRequest,
    ProxyHttpRequest,
    DaemonConfig,
    Frame,
    Activity,
    Anchor,
    Channel,
};

std::string_view type_name(ArgType type);

using Value = std::variant<std::monostate, std::string, bool, double, std::uint16_t, std::uint32_t,
                           std::vector<std::string>, std::map<std::string, bool>, std::map<std::string, std::string>,
                           CredentialRef, RenderRequest, ProxyHttpRequest, DaemonConfig, Frame, Activity, Anchor,
                           framework::Channel>;

// Reads `value` as `type`. A channel is read from the invocation's web view.
std::expected<Value, std::string> read_value(ArgType type, const nlohmann::json& value, std::uint64_t view_id);

// The words a refusal uses for a JSON value ("a number", "null", ...).
std::string describe(const nlohmann::json& value);

}  // namespace lib
