/*
 * Lists the installed font families with their styles and variation axes, and finds the file
 * behind a family and style. Fontconfig supplies the candidates, and FaceReader opens their files
 * with FreeType for the OS/2 and fvar tables, from which font_style and fvar_axes draw the
 * details. Listing and lookup name styles by the same rules, so that a name from the list leads
 * back to a font. The list is worked out on another thread and kept in a FontCache for the rest of
 * the process; a lookup asks fontconfig afresh.
 */
#include "fonts/mod.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <glib.h>

#include "framework/runtime.h"

namespace fonts {
namespace {

// Font tables store numbers with the high byte first. Neither reader checks the range, so callers
// make sure that the bytes are there.
std::uint32_t be16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 8) | bytes[at + 1];
}
std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (be16(bytes, at) << 16) | be16(bytes, at + 2);
}
float fixed_16_16(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The cast to a signed number comes before the division, so axis values below zero survive:
    // 0x02BC0000 gives 700 and 0xFFF40000 gives -12.
    return static_cast<float>(static_cast<std::int32_t>(be32(bytes, at)) / 65536.0);
}

// A tag's bytes as text, invalid sequences replaced, so that a broken font cannot put bad UTF-8 into JSON.
std::string tag_text(std::span<const std::uint8_t> bytes) {
    std::unique_ptr<gchar, decltype(&g_free)> valid(
        g_utf8_make_valid(reinterpret_cast<const gchar*>(bytes.data()), static_cast<gssize>(bytes.size())), g_free);
    return valid ? std::string(valid.get()) : std::string();
}

// The bytes of one sfnt table of a loaded face; empty when the face has none.
std::vector<std::uint8_t> sfnt_table(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    // A call without a buffer only asks for the length; the second call below fills a buffer of
    // that size.
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0) return {};
    std::vector<std::uint8_t> bytes(length);
    if (FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length) != 0) return {};
    bytes.resize(length);
    return bytes;
}

// What one font file (or one font of a collection) holds for us; read once for all its instances.
struct FaceTables {
    // Tells a file that could not be opened from one that opened but lacks these tables.
    bool loaded = false;
    std::vector<std::uint8_t> os2;
    std::vector<std::uint8_t> fvar;
};

class FaceReader {
public:
    FaceReader() { ok_ = FT_Init_FreeType(&library_) == 0; }
    ~FaceReader() {
        // The library exists only when its start succeeded, so it is released only then.
        if (ok_) FT_Done_FreeType(library_);
    }
    FaceReader(const FaceReader&) = delete;
    FaceReader& operator=(const FaceReader&) = delete;

    bool ok() const { return ok_; }

    // Named instances share the tables of their face, so the instance bits of the index are dropped.
    const FaceTables& tables(const std::string& file, int index) {
        // The low 16 bits number the font within its file and the high 16 bits the named instance:
        // 0x00030001 is instance 3 of font 1.
        const int face_index = index & 0xFFFF;
        auto key = std::make_pair(file, face_index);
        if (auto found = cache_.find(key); found != cache_.end()) return found->second;
        FaceTables tables;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, file.c_str(), face_index, &face) == 0) {
            tables.loaded = true;
            tables.os2 = sfnt_table(face, TTAG_OS2);
            tables.fvar = sfnt_table(face, TTAG_fvar);
            FT_Done_Face(face);
        }
        // A file that failed to open is remembered too and not tried again by this reader. The
        // returned reference stays valid as the cache grows, because a map does not move its
        // entries, but it ends with the reader.
        return cache_.emplace(std::move(key), std::move(tables)).first->second;
    }

private:
    FT_Library library_ = nullptr;
    bool ok_ = false;
    // Keyed by file and font within it, so the many instances of one variable font cost a single
    // opening.
    std::map<std::pair<std::string, int>, FaceTables> cache_;
};

Reported reported_of(FcPattern* font) {
    Reported reported;
    double weight = FC_WEIGHT_REGULAR;
    // Fontconfig has a weight scale of its own: bold is 200 there and 700 after the conversion.
    // Without a single number for the weight, the default of Reported stands.
    if (FcPatternGetDouble(font, FC_WEIGHT, 0, &weight) == FcResultMatch)
        reported.weight = static_cast<int>(std::lround(FcWeightToOpenTypeDouble(weight)));
    int slant = FC_SLANT_ROMAN;
    // Oblique counts as italic, since any slant other than roman does.
    if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch) reported.italic = slant != FC_SLANT_ROMAN;
    return reported;
}

// Gathers one family while the fonts are walked through; any_loaded decides at the end whether the
// family is listed.
struct FamilyBuilder {
    FontFamily family;
    bool any_loaded = false;
};

}  // namespace

void to_json(nlohmann::json& out, const FontAxis& axis) {
    out = {{"tag", axis.tag}, {"min", axis.min}, {"max", axis.max}, {"default", axis.default_value}};
}

void to_json(nlohmann::json& out, const FontFamily& family) {
    out = {{"family", family.family}, {"styles", family.styles}, {"variable", family.variable}, {"axes", family.axes}};
}

// The limits are inclusive and tried in rising order: 400 passes 350 and stops at 450, "Regular",
// while 451 is already "Medium". A weight above 850 matches none and keeps "Black".
std::string style_name(int weight_class, bool italic) {
    static constexpr std::pair<int, const char*> kNames[] = {
        {150, "Thin"}, {250, "ExtraLight"}, {350, "Light"}, {450, "Regular"},
        {550, "Medium"}, {650, "SemiBold"}, {750, "Bold"}, {850, "ExtraBold"},
    };
    std::string name = "Black";
    for (const auto& [limit, text] : kNames) {
        if (weight_class <= limit) {
            name = text;
            break;
        }
    }
    if (italic) name += " Italic";
    return name;
}

std::vector<FontAxis> fvar_axes(std::span<const std::uint8_t> table) {
    std::vector<FontAxis> axes;
    // The three header fields read below end at byte 12; a shorter or missing table means no axes.
    if (table.size() < 12) return axes;
    const std::size_t offset = be16(table, 4);
    const std::size_t count = be16(table, 8);
    const std::size_t size = be16(table, 10);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = offset + i * size;
        // Offset, count and record size come from the font file, so each record is checked against
        // the table's real length. One that does not fit is skipped, and the others still count.
        if (at + 16 > table.size()) continue;
        // The table holds minimum, default and maximum in this order, while FontAxis takes the
        // default last; hence 12 before 8.
        axes.push_back({tag_text(table.subspan(at, 4)), fixed_16_16(table, at + 4), fixed_16_16(table, at + 12),
                        fixed_16_16(table, at + 8)});
    }
    return axes;
}

std::string font_style(std::span<const std::uint8_t> os2, Reported reported) {
    // The font's own weight class takes precedence; its two bytes at offset 4 need a table of at
    // least 6 bytes. Otherwise fontconfig's weight is used.
    const int weight = os2.size() >= 6 ? static_cast<int>(be16(os2, 4)) : reported.weight;
    bool italic = reported.italic;
    // The selection flags lie at bytes 62 and 63. A shorter table leaves the slant as fontconfig
    // reported it, even when its weight was used.
    if (os2.size() > 63) {
        constexpr std::uint32_t kItalic = 1u << 0, kOblique = 1u << 9;
        italic = (be16(os2, 62) & (kItalic | kOblique)) != 0;
    }
    return style_name(weight, italic);
}

std::expected<std::vector<FontFamily>, std::string> enumerate_system_fonts() {
    // A configuration of our own, so that the list follows the environment's FONTCONFIG_FILE and
    // no other thread's use of the default configuration is disturbed.
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config) return std::unexpected("fontconfig could not load its configuration");
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> all(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_VARIABLE, nullptr), FcObjectSetDestroy);
    if (!all || !objects) return std::unexpected("fontconfig ran out of memory");
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(config.get(), all.get(), objects.get()),
                                                                FcFontSetDestroy);
    if (!set) return std::unexpected("fontconfig could not list the fonts");
    FaceReader reader;
    if (!reader.ok()) return std::unexpected("FreeType could not start");

    std::vector<FamilyBuilder> builders;
    // Holds positions in builders and not pointers, because the vector moves its elements when it
    // grows.
    std::map<std::string, std::size_t> by_name;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
        // A new name gets the current size as its position, which is where emplace_back puts the
        // builder next. Only the first name of a font is used, so a font appears under one family.
        auto [slot, added] = by_name.try_emplace(reinterpret_cast<const char*>(family), builders.size());
        if (added) {
            builders.emplace_back();
            builders.back().family.family = reinterpret_cast<const char*>(family);
        }
        FamilyBuilder& builder = builders[slot->second];
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        const FaceTables& tables = reader.tables(reinterpret_cast<const char*>(file), index);
        // A font that cannot be opened adds no style, and a family with no other fonts is dropped
        // below.
        if (!tables.loaded) continue;
        builder.any_loaded = true;
        // The first font of a family that has axes supplies them; those of later fonts are not
        // merged.
        if (!builder.family.variable) {
            if (auto axes = fvar_axes(tables.fvar); !axes.empty()) {
                builder.family.variable = true;
                builder.family.axes = std::move(axes);
            }
        }
        FcBool whole_variable_font = FcFalse;
        FcPatternGetBool(font, FC_VARIABLE, 0, &whole_variable_font);
        if (whole_variable_font) continue;  // its named instances are listed as fonts of their own
        // The OS/2 table describes only a variable font's default, so a named instance is taken
        // as fontconfig reports it.
        const Reported reported = reported_of(font);
        const bool named_instance = (index >> 16) != 0;
        builder.family.styles.push_back(named_instance ? style_name(reported.weight, reported.italic)
                                                       : font_style(tables.os2, reported));
    }

    std::vector<FontFamily> families;
    for (auto& builder : builders) {
        // A family whose only font is a whole variable font is kept, with its axes but without
        // styles.
        if (builder.any_loaded) families.push_back(std::move(builder.family));
    }
    // Compares bytes, so capitals sort before small letters: "Zilla" comes before "arial".
    std::stable_sort(families.begin(), families.end(),
                     [](const FontFamily& a, const FontFamily& b) { return a.family < b.family; });
    return families;
}

std::vector<FontFamily> FontCache::list(const Enumerate& enumerate) {
    {
        // The lock is released before the fonts are listed, so a slow listing does not hold up
        // other users of the mutex. Callers that arrive before the first result is stored may each
        // start a listing of their own.
        std::lock_guard lock(mutex_);
        if (families_) return *families_;
    }
    std::vector<FontFamily> computed;
    try {
        // Waits here for the worker's result; an exception that get throws is handled below like a
        // reported error.
        auto result = framework::spawn_blocking_with_result(enumerate).get();
        if (result) computed = std::move(*result);
        else std::cerr << "[fonts] could not list the installed fonts: " << result.error() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "[fonts] could not list the installed fonts: " << error.what() << "\n";
    }
    std::lock_guard lock(mutex_);
    // The first result to arrive is kept. After an error this is an empty list, so later calls
    // return it without trying again.
    if (!families_) families_ = computed;
    return computed;
}

std::optional<std::vector<std::uint8_t>> read_system_font(const std::string& family, const std::string& style) {
    // An empty family or style names no font, so fontconfig is not loaded for it.
    if (family.empty() || style.empty()) return std::nullopt;
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config) return std::nullopt;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr), FcObjectSetDestroy);
    if (!pattern || !objects) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Listing, unlike matching, never substitutes another family.
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(config.get(), pattern.get(), objects.get()),
                                                                FcFontSetDestroy);
    if (!set) return std::nullopt;
    FaceReader reader;
    if (!reader.ok()) return std::nullopt;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        bool same_family = false;
        FcChar8* name = nullptr;
        // Fontconfig compares family names without regard to case, so the exact spelling is
        // checked here, against all the names a font carries and not only the first.
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
            same_family = same_family || family == reinterpret_cast<const char*>(name);
        FcChar8* file = nullptr;
        if (!same_family || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        if ((index & 0xFFFF) != 0) continue;  // a later font of a collection: the page reads single fonts only
        const std::string path = reinterpret_cast<const char*>(file);
        const FaceTables& tables = reader.tables(path, index);
        if (!tables.loaded) continue;
        const Reported reported = reported_of(font);
        const bool named_instance = (index >> 16) != 0;
        // Built by the same rules as in enumerate_system_fonts; a change in only one place would
        // leave listed styles that cannot be found.
        const std::string found = named_instance ? style_name(reported.weight, reported.italic) : font_style(tables.os2, reported);
        if (found != style) continue;
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        // The size is checked before any byte is read. A file that is too large ends the search
        // instead of passing on to the next candidate.
        if (error || size > kMaxFontFileBytes) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A stream that could not be opened is neither good nor at its end, so it is told from a
        // file that was read through.
        if (!in.good() && !in.eof()) return std::nullopt;
        // The first font of a collection has index 0 and passes the check above, so the collection
        // is recognised by its opening tag, and the search goes on.
        if (bytes.size() >= 4 && bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f') continue;
        return bytes;
    }
    return std::nullopt;
}

std::vector<FontFamily> list_system_fonts() {
    // Created on the first call and shared by all later ones, so fonts installed while the program
    // runs do not appear in the list.
    static FontCache FONT_CACHE;
    return FONT_CACHE.list(enumerate_system_fonts);
}

}  // namespace fonts
