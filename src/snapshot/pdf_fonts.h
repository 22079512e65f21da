// WebKit's printing embeds every font file whole, once per use: this keeps in a PDF only the
// glyphs its text draws, and one copy of each font file.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace snapshot::pdf_fonts {

// The PDF with each embedded TrueType font reduced to the glyphs it draws (their ids kept, so the
// text and its widths stay as they are) and shared by every font that embedded the same file.
std::expected<std::vector<std::uint8_t>, std::string> subset(const std::vector<std::uint8_t>& pdf);

}  // namespace snapshot::pdf_fonts
