// Reading command arguments with the bridge's refusal text.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/invoke.h"

namespace framework::args {

// The shared wording of a refusal: key "id", command "open" and reason "expected a string" give
// "invalid args `id` for command `open`: expected a string".
inline std::string invalid(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// The value of `key` as T; a missing key or a value of another type is refused.
template <class T>
std::expected<T, std::string> required(const Invocation& invocation, std::string_view key) {
    auto found = invocation.args.find(key);
    // Arguments that are not a JSON object also end up here, since find then returns end(). An
    // explicit null counts as missing.
    if (found == invocation.args.end() || found->is_null())
        return std::unexpected(invalid(key, invocation.command, "missing required key " + std::string(key)));
    // The checks throw the library's own exception type, so their refusals and those of the final
    // conversion are worded in one place, the handler below.
    try {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!found->is_string()) throw nlohmann::json::type_error::create(302, "expected a string", nullptr);
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!found->is_boolean()) throw nlohmann::json::type_error::create(302, "expected a boolean", nullptr);
        } else if constexpr (std::is_integral_v<T>) {
            // A float without a fraction counts as an integer: 3.0 is taken as 3, while 3.5 is
            // refused.
            if (!found->is_number_integer() && !(found->is_number_float() && found->get<double>() == static_cast<T>(found->get<double>())))
                throw nlohmann::json::type_error::create(302, "expected an integer", nullptr);
            // Without this, -1 would wrap to a huge value in the conversion to an unsigned type.
            if (found->is_number_integer() && std::is_unsigned_v<T> && found->get<long long>() < 0)
                throw nlohmann::json::type_error::create(302, "expected a number of zero or more", nullptr);
        }
        return found->get<T>();
    } catch (const nlohmann::json::exception& e) {
        std::string reason = e.what();
        // The library's text begins with a bracketed identifier ending in "] ". Only what follows
        // goes to the page; a text without that mark is kept whole.
        auto cut = reason.find("] ");
        return std::unexpected(invalid(key, invocation.command, cut == std::string::npos ? reason : reason.substr(cut + 2)));
    }
}

// Null or absence gives nothing.
template <class T>
std::expected<std::optional<T>, std::string> optional(const Invocation& invocation, std::string_view key) {
    auto found = invocation.args.find(key);
    if (found == invocation.args.end() || found->is_null()) return std::optional<T>();
    // A value that is present must pass the same checks, so a wrong type is an error here and not
    // treated as absent.
    auto value = required<T>(invocation, key);
    if (!value) return std::unexpected(value.error());
    return std::optional<T>(std::move(*value));
}

}  // namespace framework::args
