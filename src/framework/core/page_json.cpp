/*
 * Parses JSON text into a tree and refuses containers nested past a given depth. The parser
 * reports each value to a handler, which counts open containers and passes the value on to the
 * library's tree builder. Returning false from the handler ends the parse at once, and a flag
 * tells that refusal apart from malformed text.
 */
#include "framework/page_json.h"

#include <string>

namespace framework {
namespace {

using json = nlohmann::json;

// The library's own tree builder, stopped as soon as a container would open past the bound.
class LimitedBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // The `false` turns off the builder's exceptions, so a parse error ends in a false result.
    // `into` is filled in place and must outlive this object.
    LimitedBuilder(json& into, std::size_t max_nesting) : builder_(into, false), max_nesting_(max_nesting) {}

    bool too_deep() const { return too_deep_; }

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) { return builder_.number_float(value, text); }
    bool string(string_t& value) { return builder_.string(value); }
    bool binary(binary_t& value) { return builder_.binary(value); }
    bool key(string_t& value) { return builder_.key(value); }
    // open() runs first, so the builder never creates the container that passes the bound.
    bool start_object(std::size_t size) { return open() && builder_.start_object(size); }
    bool end_object() { return close() && builder_.end_object(); }
    bool start_array(std::size_t size) { return open() && builder_.start_array(size); }
    bool end_array() { return close() && builder_.end_array(); }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& error) {
        return builder_.parse_error(at, token, error);
    }

private:
    // Objects and arrays share one count. With a bound of 2, `[[` brings it to 2 and passes; a
    // third `[` makes it 3 and stops the parse.
    bool open() {
        if (++depth_ <= max_nesting_) return true;
        too_deep_ = true;
        return false;
    }
    // Lowering the count makes it measure what is open now, not what was seen, so siblings do not
    // add up.
    bool close() {
        --depth_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> builder_;
    std::size_t max_nesting_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace

std::expected<json, PageJsonFailure> parse_page_json(std::string_view text, std::size_t max_nesting) {
    json value;
    LimitedBuilder builder(value, max_nesting);
    // The last two flags make parsing strict, so text after the value is an error, and make
    // comments errors too.
    if (json::sax_parse(text, &builder, json::input_format_t::json, true, false))
        return value;
    // sax_parse gives the same false for both failures, so the flag decides. The half-built value
    // is dropped.
    return std::unexpected(builder.too_deep() ? PageJsonFailure::TooDeep : PageJsonFailure::Invalid);
}

}  // namespace framework
