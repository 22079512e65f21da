// Quoting page input inside the host's sentences: one line, valid UTF-8, bounded length.
#include "framework/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace framework {
namespace {

// The input is a std::string, not a C string, so that it can hold a NUL in the middle. The name
// appears only in the failure message.
struct Case {
  const char* name;
  std::string input;
  std::size_t max_chars;
  std::string expected;
};

TEST(QuoteInput, TableOfInputs) {
  const std::string two_hundred(200, 'a');
  // A malformed sequence costs one mark per byte, because decoding resumes at the very next byte.
  // E2 82 at the end gives two marks: E2 wants three bytes and finds two, then 82 cannot start a
  // sequence. C0 AF also gives two, as its value 0x2F is below the 0x80 a two-byte form must
  // reach.
  const Case cases[] = {
      {"plain text is kept", "/home/a/b.plovik", 200, "/home/a/b.plovik"},
      {"empty stays empty", "", 200, ""},
      {"newline and tab become marks", "a\nb\tc\r", 200, "a\u240Ab\u2409c\u240D"},
      {"escape and delete become marks", "\x1B[31m\x7F", 200, "\u241B[31m\u2421"},
      {"line and paragraph separators become marks", "a\u2028b\u2029", 200, "a\u2424b\u2424"},
      {"C1 controls become U+FFFD", "a\u0085b", 200, "a\uFFFDb"},
      {"NUL cuts the quote", std::string("ab\0cd", 5), 200, "ab\u2026"},
      {"exactly max_chars is not cut", two_hundred, 200, two_hundred},
      {"one past max_chars is cut", two_hundred + "b", 200, two_hundred + "\u2026"},
      {"cut counts characters, not bytes", "ééééé", 3, "ééé\u2026"},
      {"cut never splits a character", "a😀😀", 2, "a😀\u2026"},
      {"stray continuation byte", "a\x80z", 200, "a\uFFFDz"},
      {"truncated sequence at the end", "a\xE2\x82", 200, "a\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", 200, "\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", 200, "\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 200, "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead byte", "\xFFx", 200, "\uFFFDx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quote_input(c.input, c.max_chars), c.expected) << c.name;
  }
}

TEST(QuoteInput, AMegabytePathComesBackShort) {
  const std::string path = "/" + std::string(1 << 20, 'x');
  const std::string quoted = quote_input(path);
  // The default limit keeps the slash and 199 letters, then adds the three-byte ellipsis: 203
  // bytes.
  EXPECT_LT(quoted.size(), 300u);
  EXPECT_TRUE(quoted.ends_with("\u2026"));
  EXPECT_EQ(quoted.substr(0, 10), path.substr(0, 10));
}

TEST(QuoteInput, MultibyteInputStaysWithinFourBytesPerCharacter) {
  std::string text;
  // Each character is one four-byte sequence, 40000 bytes in all. The quote keeps 200 of them
  // whole, 800 bytes, plus 3 for the ellipsis.
  for (int i = 0; i < 10000; ++i) text += "\xF0\x9F\x98\x80";
  const std::string quoted = quote_input(text, 200);
  EXPECT_EQ(quoted.size(), 200u * 4 + 3);
}

}  // namespace
}  // namespace framework
