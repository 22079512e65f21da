#pragma once
// The installed font families for the page's font picker: listed once per process through
// fontconfig, each font's weight, italic and variation axes read from its own OpenType tables.

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fonts {

struct FontAxis {
    std::string tag;
    float min = 0;
    float max = 0;
    float default_value = 0;
};

struct FontFamily {
    std::string family;
    std::vector<std::string> styles;  // one per font, in the system's order, repeats kept
    bool variable = false;
    std::vector<FontAxis> axes;
};

void to_json(nlohmann::json& out, const FontAxis& axis);
void to_json(nlohmann::json& out, const FontFamily& family);

// "Thin" … "Black" from an OS/2 weight class, with " Italic" for an italic font.
std::string style_name(int weight_class, bool italic);

// The axes of an `fvar` table; axes that do not fit in the bytes are skipped.
std::vector<FontAxis> fvar_axes(std::span<const std::uint8_t> table);

// What a font reports of itself outside its OS/2 table (fontconfig's weight on the OpenType
// scale and its slant).
struct Reported {
    int weight = 400;
    bool italic = false;
};
// The style of one font: the OS/2 table (empty when the font has none) wins where it is long
// enough, the reported values fill in the rest.
std::string font_style(std::span<const std::uint8_t> os2, Reported reported);

// The blocking enumeration over the fontconfig configuration in force (FONTCONFIG_FILE included).
std::expected<std::vector<FontFamily>, std::string> enumerate_system_fonts();

// A once-filled list: the first successful computation is kept, a failed one is kept as empty.
class FontCache {
public:
    using Enumerate = std::function<std::expected<std::vector<FontFamily>, std::string>()>;
    // Blocks until the list is known; `enumerate` runs on the blocking pool when nothing is cached.
    std::vector<FontFamily> list(const Enumerate& enumerate);

private:
    std::mutex mutex_;
    std::optional<std::vector<FontFamily>> families_;
};

// The process's list, computed on first use; never fails (an empty list instead).
std::vector<FontFamily> list_system_fonts();

// The largest font file handed to the page.
inline constexpr std::uintmax_t kMaxFontFileBytes = 64u << 20;

// The file of the installed font whose family is exactly `family` and whose style (as `style_name`
// names it) is `style`; nothing when fontconfig lists no such font (no substitutes), the font sits
// in a collection, or its file is missing or larger than `kMaxFontFileBytes`.
std::optional<std::vector<std::uint8_t>> read_system_font(const std::string& family, const std::string& style);

}  // namespace fonts
