#pragma once
// Page input quoted inside a sentence the host sends back: one line, valid UTF-8, and short, so that
// a hostile path or name can neither flood an answer nor break the line it appears in.

#include <cstddef>
#include <string>
#include <string_view>

namespace framework {

// `text` as one line of at most about `max_chars` characters: control characters and line breaks
// become visible marks (the Control Pictures block), bytes that are not UTF-8 become U+FFFD, and a
// NUL or the character past `max_chars` ends the quote with "…".
std::string quote_input(std::string_view text, std::size_t max_chars = 200);

}  // namespace framework
