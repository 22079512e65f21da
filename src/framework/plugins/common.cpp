/*
 * Reads typed values out of the JSON arguments a page sends. The required readers return either
 * the value or a sentence that names the argument, which a command can pass on as its rejection.
 * The optional ones, `options_arg` and `bool_opt`, do not fail: an absent or mistyped option
 * becomes an empty object or the caller's fallback.
 */
#include "common.h"

#include <glib.h>

namespace framework::plugins {

std::expected<std::string, std::string> string_arg(const json& args, const char* name) {
    if (!args.is_object() || !args.contains(name)) return std::unexpected(std::string("The argument \"") + name + "\" is missing.");
    const json& v = args.at(name);
    if (!v.is_string()) return std::unexpected(std::string("The argument \"") + name + "\" must be a text.");
    return v.get<std::string>();
}

std::expected<std::uint64_t, std::string> uint_arg(const json& args, const char* name) {
    if (!args.is_object() || !args.contains(name)) return std::unexpected(std::string("The argument \"") + name + "\" is missing.");
    const json& v = args.at(name);
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    // JSON values built from a signed C++ integer are stored as signed even when positive, so 7
    // may arrive in either form.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    if (v.is_number_float() && v.get<double>() >= 0 && v.get<double>() == static_cast<double>(static_cast<std::uint64_t>(v.get<double>())))
        return static_cast<std::uint64_t>(v.get<double>());
    return std::unexpected(std::string("The argument \"") + name + "\" must be a whole number of zero or more.");
}

std::expected<std::vector<std::uint8_t>, std::string> bytes_arg(const json& args, const char* name) {
    if (!args.is_object() || !args.contains(name)) return std::unexpected(std::string("The argument \"") + name + "\" is missing.");
    const json& v = args.at(name);
    std::vector<std::uint8_t> out;
    if (v.is_string()) {
        // A reference, so a large text is copied once into `out` and not twice.
        const auto& s = v.get_ref<const std::string&>();
        out.assign(s.begin(), s.end());
        return out;
    }
    if (v.is_object() && v.contains("base64") && v.at("base64").is_string()) {
        const auto& s = v.at("base64").get_ref<const std::string&>();
        gsize len = 0;
        // GLib allocates the decoded bytes, so they are copied into the vector and released with
        // `g_free`.
        guchar* data = g_base64_decode(s.c_str(), &len);
        out.assign(data, data + len);
        g_free(data);
        return out;
    }
    if (v.is_array()) {
        out.reserve(v.size());
        for (const json& b : v) {
            // One bad element fails the whole list: 256, -1 and "7" are refused, and so is 1.0,
            // since a fraction type is not an integer here.
            if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
                return std::unexpected(std::string("The argument \"") + name + "\" must hold byte values from 0 to 255.");
            out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
        }
        return out;
    }
    return std::unexpected(std::string("The argument \"") + name + "\" must be bytes (a list of numbers or Base64).");
}

json options_arg(const json& args, const char* name) {
    if (args.is_object() && args.contains(name) && args.at(name).is_object()) return args.at(name);
    return json::object();
}

bool bool_opt(const json& options, const char* name, bool fallback) {
    // Only a real boolean counts; 1 or "true" gives the fallback without an error.
    if (options.is_object() && options.contains(name) && options.at(name).is_boolean()) return options.at(name).get<bool>();
    return fallback;
}

}  // namespace framework::plugins
