// One-line, bounded quoting of page input for the host's sentences.
#include "framework/quote.h"

#include <algorithm>
#include <cstdint>

namespace framework {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // …
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at `at`; returns its code point and length, or length 1 and no code
// point for a byte that does not start a well-formed sequence (overlong forms and surrogates too).
struct Decoded {
  char32_t code = 0;
  std::size_t length = 1;
  bool valid = false;
};

Decoded decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (at + length > text.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length, true};
}

// What a character shows as inside a quote: itself, or a visible mark for what would break the line
// or hide from the reader.
void append_visible(std::string& out, char32_t c) {
  if (c < 0x20) {
    append_utf8(out, 0x2400 + c);  // ␀ … ␟, so a newline reads as ␊
  } else if (c == 0x7F) {
    append_utf8(out, 0x2421);  // ␡
  } else if (c >= 0x80 && c <= 0x9F) {
    out += kReplacement;
  } else if (c == 0x2028 || c == 0x2029) {
    append_utf8(out, 0x2424);  // ␤
  } else {
    append_utf8(out, c);
  }
}

}  // namespace

std::string quote_input(std::string_view text, std::size_t max_chars) {
  std::string out;
  out.reserve(std::min(text.size(), max_chars * 3) + kEllipsis.size());
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\0' || chars == max_chars) {
      out += kEllipsis;
      break;
    }
    const Decoded d = decode(text, at);
    if (d.valid) {
      append_visible(out, d.code);
    } else {
      out += kReplacement;
    }
    at += d.length;
    ++chars;
  }
  return out;
}

}  // namespace framework
