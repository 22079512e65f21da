/*
 * Checks JSON values against the shapes commands expect and converts them to C++ types. read_value
 * picks a reader by ArgType; each reader returns either the value or a message, and wrap puts the
 * value into the Value variant. Record readers are built from field and optional_field, list
 * readers from a loop over an item reader. Every level prefixes the message of the level below, so
 * a refusal spells out the path to the bad spot: "field `frames`: item 1: expected a text, found
 * null". The first error ends the read, and no partial value is returned.
 */
#include "lib/arguments.h"

#include <cmath>
#include <limits>
#include "framework/quote.h"

namespace lib {
namespace {

using json = nlohmann::json;
template <class T>
using Read = std::expected<T, std::string>;

std::string expected_found(std::string_view wanted, const json& v) {
    return "expected " + std::string(wanted) + ", found " + describe(v);
}

Read<std::string> text(const json& v) {
    if (!v.is_string()) return std::unexpected(expected_found("a text", v));
    return v.get<std::string>();
}

Read<bool> boolean(const json& v) {
    if (!v.is_boolean()) return std::unexpected(expected_found("a boolean", v));
    return v.get<bool>();
}

Read<double> number(const json& v) {
    if (!v.is_number()) return std::unexpected(expected_found("a number", v));
    return v.get<double>();
}

// JSON integers are stored as unsigned or signed, and either may hold a value that fits, so both
// are tried. The signed branch checks for >= 0 before its cast, since -1 would otherwise become a
// huge unsigned number. For uint8_t, 255 passes and 256 is refused; a float is refused even when
// whole, such as 2.0.
template <class T>
Read<T> unsigned_int(const json& v, std::string_view wanted) {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<T>::max()) return static_cast<T>(v.get<std::uint64_t>());
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
        static_cast<std::uint64_t>(v.get<std::int64_t>()) <= std::numeric_limits<T>::max())
        return static_cast<T>(v.get<std::int64_t>());
    return std::unexpected(expected_found(wanted, v));
}

Read<std::vector<std::string>> text_list(const json& v) {
    if (!v.is_array()) return std::unexpected(expected_found("a list of texts", v));
    std::vector<std::string> out;
    for (size_t i = 0; i < v.size(); ++i) {
        auto item = text(v[i]);
        if (!item) return std::unexpected("item " + std::to_string(i) + ": " + item.error());
        out.push_back(std::move(*item));
    }
    return out;
}

// T has to be named by the caller, as it can't be deduced from `read`. Keys come from the input,
// so they are quoted for the message, unlike the fixed names in field.
template <class T, class F>
Read<std::map<std::string, T>> map_of(const json& v, std::string_view wanted, F read) {
    if (!v.is_object()) return std::unexpected(expected_found(wanted, v));
    std::map<std::string, T> out;
    for (const auto& [key, item] : v.items()) {
        auto value = read(item);
        if (!value) return std::unexpected("key `" + framework::quote_input(key) + "`: " + value.error());
        out.emplace(key, std::move(*value));
    }
    return out;
}

// Record fields: `required` fields must be present and not null.
template <class F>
auto field(const json& record, const char* key, F read) -> decltype(read(record)) {
    // A null counts as missing, so `read` never sees one. The decltype in the signature only takes
    // the reader's result type and doesn't call it.
    auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return std::unexpected("missing field `" + std::string(key) + "`");
    auto value = read(*found);
    if (!value) return std::unexpected("field `" + std::string(key) + "`: " + value.error());
    return value;
}

// Absent and null both succeed with an empty optional, but a value of the wrong type is still an
// error and is not treated as absent.
template <class F>
auto optional_field(const json& record, const char* key, F read)
    -> Read<std::optional<typename decltype(read(record))::value_type>> {
    using T = typename decltype(read(record))::value_type;
    auto found = record.find(key);
    if (found == record.end() || found->is_null()) return std::optional<T>{};
    auto value = read(*found);
    if (!value) return std::unexpected("field `" + std::string(key) + "`: " + value.error());
    return std::optional<T>(std::move(*value));
}

// Evaluates `expr` once, returns its error from the enclosing reader, or else declares `var` with
// the value. It expands to several statements and also declares `var_read`, so it can't be the
// unbraced body of an `if`, and each name may be used once per scope.
#define TRY_FIELD(var, expr)                                        \
    auto var##_read = (expr);                                       \
    if (!var##_read) return std::unexpected(var##_read.error());    \
    auto var = std::move(*var##_read)

// Takes either an object or a list in the order integration, profile, field. The list must have
// exactly 3 items: ["a","b"] gives "expected a list of 3 texts, found a list of 2".
Read<CredentialRef> credential_ref(const json& v) {
    if (v.is_array()) {
        if (v.size() != 3) return std::unexpected("expected a list of 3 texts, found a list of " + std::to_string(v.size()));
        CredentialRef ref;
        // The order of these pointers defines what each list position means.
        std::string* parts[] = {&ref.integration_id, &ref.profile_id, &ref.field};
        for (size_t i = 0; i < 3; ++i) {
            auto part = text(v[i]);
            if (!part) return std::unexpected("item " + std::to_string(i) + ": " + part.error());
            *parts[i] = std::move(*part);
        }
        return ref;
    }
    if (!v.is_object()) return std::unexpected(expected_found("a credential reference", v));
    TRY_FIELD(integration, field(v, "integrationId", text));
    TRY_FIELD(profile, field(v, "profileId", text));
    TRY_FIELD(name, field(v, "field", text));
    return CredentialRef{integration, profile, name};
}

// The match is exact and case-sensitive: "PNG" and "jpeg" are both refused.
Read<RenderFormat> render_format(const json& v) {
    auto t = text(v);
    if (!t) return std::unexpected(t.error());
    if (*t == "png") return RenderFormat::Png;
    if (*t == "jpg") return RenderFormat::Jpg;
    if (*t == "webp") return RenderFormat::Webp;
    if (*t == "pdf") return RenderFormat::Pdf;
    return std::unexpected("unknown format \"" + framework::quote_input(*t) + "\", expected one of png, jpg, webp, pdf");
}

Read<RenderRequest> render_request(const json& v) {
    if (!v.is_object()) return std::unexpected(expected_found("a render request", v));
    TRY_FIELD(html, field(v, "html", text));
    TRY_FIELD(frames, field(v, "frames", text_list));
    // field calls its reader with the value alone, so the lambda supplies the wording. Only the
    // 8-bit range is checked here, and a scale of 0 passes.
    TRY_FIELD(scale, field(v, "scale", [](const json& s) { return unsigned_int<std::uint8_t>(s, "an unsigned 8-bit integer"); }));
    TRY_FIELD(format, field(v, "format", render_format));
    return RenderRequest{html, frames, scale, format};
}

Read<ProxyHttpHeader> proxy_header(const json& v) {
    if (!v.is_object()) return std::unexpected(expected_found("a header {name, value}", v));
    TRY_FIELD(name, field(v, "name", text));
    TRY_FIELD(value, field(v, "value", text));
    return ProxyHttpHeader{name, value};
}

// Headers stay a list, so their order and repeated names are kept.
Read<std::vector<ProxyHttpHeader>> proxy_headers(const json& v) {
    if (!v.is_array()) return std::unexpected(expected_found("a list of headers", v));
    std::vector<ProxyHttpHeader> out;
    for (size_t i = 0; i < v.size(); ++i) {
        auto h = proxy_header(v[i]);
        if (!h) return std::unexpected("item " + std::to_string(i) + ": " + h.error());
        out.push_back(std::move(*h));
    }
    return out;
}

Read<std::vector<std::uint8_t>> byte_list(const json& v) {
    if (!v.is_array()) return std::unexpected(expected_found("a list of bytes", v));
    std::vector<std::uint8_t> out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // [1, 256] fails with "item 1: expected a byte (0 to 255), found a number (256)".
        auto b = unsigned_int<std::uint8_t>(v[i], "a byte (0 to 255)");
        if (!b) return std::unexpected("item " + std::to_string(i) + ": " + b.error());
        out.push_back(*b);
    }
    return out;
}

// A one-argument form that can be passed to optional_field; at this width only negative and
// non-integer values are refused.
Read<std::uint64_t> u64(const json& v) { return unsigned_int<std::uint64_t>(v, "an unsigned 64-bit integer"); }

Read<ProxyHttpRequest> proxy_request(const json& v) {
    // The position of each value in the list form. Reordering these names changes which value a
    // list caller sets.
    static const char* keys[] = {"id", "url", "method", "headers", "body", "max_response_bytes", "follow_redirects", "timeout_ms"};
    json record = v;
    if (v.is_array()) {
        if (v.size() != 8) return std::unexpected("expected a list of 8 values, found a list of " + std::to_string(v.size()));
        record = json::object();
        // The list is turned into the object form so both share the field checks below. All 8
        // places must be there; null marks an optional one as not given.
        for (size_t i = 0; i < 8; ++i) record[keys[i]] = v[i];
    } else if (!v.is_object()) {
        return std::unexpected(expected_found("an HTTP request", v));
    }
    TRY_FIELD(id, field(record, "id", text));
    TRY_FIELD(url, field(record, "url", text));
    TRY_FIELD(method, optional_field(record, "method", text));
    TRY_FIELD(headers, optional_field(record, "headers", proxy_headers));
    TRY_FIELD(body, optional_field(record, "body", byte_list));
    TRY_FIELD(max_bytes, optional_field(record, "max_response_bytes", u64));
    TRY_FIELD(follow, optional_field(record, "follow_redirects", boolean));
    TRY_FIELD(timeout, optional_field(record, "timeout_ms", u64));
    return ProxyHttpRequest{id, url, method, headers, body, max_bytes, follow, timeout};
}

// Only the path is required, though it may be empty. A missing name becomes "", while a missing id
// stays distinguishable from an empty one.
Read<AllowedFolder> allowed_folder(const json& v) {
    if (!v.is_object()) return std::unexpected(expected_found("a shared folder {id, name, path}", v));
    TRY_FIELD(id, optional_field(v, "id", text));
    TRY_FIELD(name, optional_field(v, "name", text));
    TRY_FIELD(path, field(v, "path", text));
    return AllowedFolder{id, name.value_or(""), path};
}

Read<std::vector<AllowedFolder>> allowed_folders(const json& v) {
    if (!v.is_array()) return std::unexpected(expected_found("a list of shared folders", v));
    std::vector<AllowedFolder> out;
    for (size_t i = 0; i < v.size(); ++i) {
        auto f = allowed_folder(v[i]);
        if (!f) return std::unexpected("item " + std::to_string(i) + ": " + f.error());
        out.push_back(std::move(*f));
    }
    return out;
}

// Every field is optional: `{}` gives an empty name, no folders and both permissions off. A
// permission of the wrong type, or one bad folder, refuses the whole configuration instead of
// falling back to the default.
Read<DaemonConfig> daemon_config(const json& v) {
    if (!v.is_object()) return std::unexpected(expected_found("a Remote service configuration", v));
    TRY_FIELD(name, optional_field(v, "deviceName", text));
    TRY_FIELD(folders, optional_field(v, "allowedFolders", allowed_folders));
    TRY_FIELD(runs, optional_field(v, "allowRemoteAgentRuns", boolean));
    TRY_FIELD(control, optional_field(v, "allowRemoteControl", boolean));
    return DaemonConfig{name.value_or(""), folders.value_or(std::vector<AllowedFolder>{}), runs.value_or(false),
                        control.value_or(false)};
}

// Serves Frame and Anchor, and relies on Rect listing its members as x, y, width, height. Whole
// numbers are accepted as doubles; negative sizes are not refused here.
template <class Rect>
Read<Rect> rectangle(const json& v, std::string_view wanted) {
    if (!v.is_object()) return std::unexpected(expected_found(wanted, v));
    TRY_FIELD(x, field(v, "x", number));
    TRY_FIELD(y, field(v, "y", number));
    TRY_FIELD(width, field(v, "width", number));
    TRY_FIELD(height, field(v, "height", number));
    return Rect{x, y, width, height};
}

Read<Activity> activity(const json& v) {
    if (!v.is_object()) return std::unexpected(expected_found("an activity {title, url}", v));
    TRY_FIELD(title, field(v, "title", text));
    TRY_FIELD(url, field(v, "url", text));
    return Activity{title, url};
}

// The variant alternative follows from T, so a reader's exact result type decides what the caller
// finds in the Value: a U16 is held as uint16_t, not as a wider integer.
template <class T>
std::expected<Value, std::string> wrap(Read<T> r) {
    if (!r) return std::unexpected(r.error());
    return Value(std::move(*r));
}

}  // namespace

std::string describe(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return std::string("a boolean (") + (v.get<bool>() ? "true" : "false") + ")";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number (" + v.dump() + ")";
        case json::value_t::string: {
            std::string t = v.dump();
            // The limit counts the dumped form, with its quotes and escapes. A text of 45 plain
            // letters dumps to 47 bytes and is cut to the opening quote, 36 letters and "...", 40
            // in all.
            if (t.size() > 40) t = t.substr(0, 37) + "...";
            return "a text (" + t + ")";
        }
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        default: return "an unreadable value";
    }
}

std::string_view type_name(ArgType type) {
    switch (type) {
        case ArgType::Text: return "text";
        case ArgType::Boolean: return "boolean";
        case ArgType::Number: return "number";
        case ArgType::U16: return "u16";
        case ArgType::U32: return "u32";
        case ArgType::TextList: return "list of texts";
        case ArgType::BoolMap: return "map text to boolean";
        case ArgType::TextMap: return "map text to text";
        case ArgType::CredentialRef: return "CredentialRef";
        case ArgType::RenderRequest: return "RenderRequest";
        case ArgType::ProxyHttpRequest: return "ProxyHttpRequest";
        case ArgType::DaemonConfig: return "DaemonConfig";
        case ArgType::Frame: return "Frame";
        case ArgType::Activity: return "Activity";
        case ArgType::Anchor: return "Anchor";
        case ArgType::Channel: return "channel";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new ArgType has no name.
    return "?";
}

// A new ArgType needs a case here and, if its C++ type is new, an alternative in Value.
std::expected<Value, std::string> read_value(ArgType type, const json& v, std::uint64_t view_id) {
    switch (type) {
        case ArgType::Text: return wrap(text(v));
        case ArgType::Boolean: return wrap(boolean(v));
        case ArgType::Number: return wrap(number(v));
        case ArgType::U16: return wrap(unsigned_int<std::uint16_t>(v, "an unsigned 16-bit integer"));
        case ArgType::U32: return wrap(unsigned_int<std::uint32_t>(v, "an unsigned 32-bit integer"));
        case ArgType::TextList: return wrap(text_list(v));
        case ArgType::BoolMap: return wrap(map_of<bool>(v, "an object of booleans", boolean));
        case ArgType::TextMap: return wrap(map_of<std::string>(v, "an object of texts", text));
        case ArgType::CredentialRef: return wrap(credential_ref(v));
        case ArgType::RenderRequest: return wrap(render_request(v));
        case ArgType::ProxyHttpRequest: return wrap(proxy_request(v));
        case ArgType::DaemonConfig: return wrap(daemon_config(v));
        case ArgType::Frame: return wrap(rectangle<Frame>(v, "a frame {x, y, width, height}"));
        case ArgType::Activity: return wrap(activity(v));
        case ArgType::Anchor: return wrap(rectangle<Anchor>(v, "an anchor {x, y, width, height}"));
        // The one case that uses view_id; the framework parses the channel and its error is passed
        // on unchanged.
        case ArgType::Channel: {
            auto channel = framework::Channel::parse(v, view_id);
            if (!channel) return std::unexpected(channel.error());
            return Value(std::move(*channel));
        }
    }
    return std::unexpected(std::string("unknown argument type"));
}

}  // namespace lib
