/*
 * Checks the font listing from the smallest piece up: style names, then OS/2 and fvar bytes built
 * by hand, then the cache, and last real enumeration and file reading through fontconfig. The
 * table helpers write big-endian bytes at fixed offsets, so a test can cut a table at an exact
 * byte and see which fields still count. The fontconfig tests run in a fixture that points
 * FONTCONFIG_FILE at a temporary folder, and they add their fonts before the first call that lists
 * or reads them. Styles are compared sorted, since fontconfig's order is not part of what is
 * checked.
 */
#include "fonts/mod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each name reaches up to and including the midpoint to the next weight: 150 is still Thin and 151
// is ExtraLight, 450 is Regular and 451 is Medium.
TEST(FontStyleName, WeightClassBoundariesAndItalic) {
    const struct {
        int weight;
        bool italic;
        const char* name;
    } cases[] = {
        {1, false, "Thin"},      {150, false, "Thin"},        {151, false, "ExtraLight"}, {350, false, "Light"},
        {400, false, "Regular"}, {450, false, "Regular"},     {451, false, "Medium"},     {650, false, "SemiBold"},
        {700, true, "Bold Italic"}, {850, false, "ExtraBold"}, {851, false, "Black"},      {1000, true, "Black Italic"},
    };
    for (const auto& c : cases) EXPECT_EQ(fonts::style_name(c.weight, c.italic), c.name) << c.weight;
}

// An OS/2 table of `length` bytes with a weight class and fsSelection bits.
std::vector<std::uint8_t> os2_table(std::size_t length, int weight, unsigned selection = 0) {
    std::vector<std::uint8_t> bytes(length, 0);
    // Each field is written only when the length has room for it, so a short table lacks the field
    // instead of holding a zero. Weight 451 is 0x01C3 and becomes the bytes 0x01 and 0xC3.
    if (length >= 6) bytes[4] = weight >> 8, bytes[5] = weight & 0xFF;
    // fsSelection takes bytes 62 and 63, high byte first: bit 9 (0x200) lands as 2 in byte 62, bit
    // 0 as 1 in byte 63.
    if (length >= 64) bytes[62] = selection >> 8, bytes[63] = selection & 0xFF;
    return bytes;
}

TEST(FontStyle, TableWinsWhereLongEnoughAndReportedStyleFillsIn) {
    const fonts::Reported italic_bold{700, true}, upright_light{300, false};
    // No OS/2 table: the reported italic style names it.
    EXPECT_EQ(fonts::font_style({}, italic_bold), "Bold Italic");
    // Too short for a weight class.
    EXPECT_EQ(fonts::font_style(os2_table(5, 900), upright_light), "Light");
    // A weight class but no fsSelection: italic stays the reported one.
    EXPECT_EQ(fonts::font_style(os2_table(6, 451), italic_bold), "Medium Italic");
    // 63 bytes hold just the first half of fsSelection, one byte short of the field, so upright
    // still comes from the reported style.
    EXPECT_EQ(fonts::font_style(os2_table(63, 851), upright_light), "Black");
    // fsSelection present: it decides italic either way (ITALIC bit 0, OBLIQUE bit 9).
    EXPECT_EQ(fonts::font_style(os2_table(64, 400), italic_bold), "Regular");
    EXPECT_EQ(fonts::font_style(os2_table(96, 400, 1u << 0), upright_light), "Regular Italic");
    EXPECT_EQ(fonts::font_style(os2_table(96, 400, 1u << 9), upright_light), "Regular Italic");
    // Bit 5 is the BOLD flag. It changes neither the weight name, which follows the weight class,
    // nor the slant.
    EXPECT_EQ(fonts::font_style(os2_table(96, 400, 1u << 5), upright_light), "Regular");
}

// Overwrites two bytes in place, high byte first. The vector must already reach past `at + 1`, as
// nothing here grows it.
void put16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
    bytes[at] = value >> 8, bytes[at + 1] = value & 0xFF;
}
void put_fixed(std::vector<std::uint8_t>& bytes, std::size_t at, double value) {
    // Fixed point with 16 fraction bits. The value goes through a signed integer first because
    // converting a negative double straight to unsigned is undefined: -10 becomes -655360, stored
    // as 0xFFF60000, and 0.5 becomes 0x00008000.
    const auto raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(value * 65536));
    put16(bytes, at, raw >> 16), put16(bytes, at + 2, raw & 0xFFFF);
}

// An fvar table with a 16-byte header and 20-byte axis records.
std::vector<std::uint8_t> fvar_table(std::size_t promised, const std::vector<std::tuple<std::string, double, double, double>>& axes) {
    std::vector<std::uint8_t> bytes(16 + 20 * axes.size(), 0);
    // The fields are major version 1, the offset of the first axis record (16), the axis count and
    // the record size (20). The count is passed separately from the records, so a test can promise
    // more axes than the bytes hold.
    put16(bytes, 0, 1), put16(bytes, 4, 16), put16(bytes, 8, promised), put16(bytes, 10, 20);
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const auto& [tag, min, def, max] = axes[i];
        std::copy(tag.begin(), tag.end(), bytes.begin() + 16 + 20 * i);
        // A record runs tag, minimum, default, maximum, and the tuples use that order, while
        // FontAxis declares the maximum before the default. The record's last four bytes stay
        // zero.
        put_fixed(bytes, 20 + 20 * i, min), put_fixed(bytes, 24 + 20 * i, def), put_fixed(bytes, 28 + 20 * i, max);
    }
    return bytes;
}

TEST(FvarAxes, ReadsAxesAsFloatsFromFixedPoint) {
    auto axes = fonts::fvar_axes(fvar_table(2, {{"wght", 100, 400, 900}, {"slnt", -10, 0, 0.5}}));
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(axes[0].tag, "wght");
    EXPECT_EQ(axes[0].min, 100.f);
    EXPECT_EQ(axes[0].default_value, 400.f);
    EXPECT_EQ(axes[0].max, 900.f);
    EXPECT_EQ(axes[1].tag, "slnt");
    EXPECT_EQ(axes[1].min, -10.f);
    // These values have exact forms both in 16.16 and in float, which is why plain equality works
    // here.
    EXPECT_EQ(axes[1].max, 0.5f);
}

TEST(FvarAxes, TruncatedTableYieldsOnlyCompleteAxes) {
    auto bytes = fvar_table(3, {{"wght", 100, 400, 900}, {"wdth", 75, 100, 125}, {"opsz", 8, 14, 32}});
    // The third record loses its maximum; the count still promises three.
    bytes.resize(16 + 20 * 2 + 14);
    // The 70 bytes left end in the middle of the third maximum, which would occupy bytes 68 to 71.
    // A partly present field has to drop the whole axis.
    auto axes = fonts::fvar_axes(bytes);
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(axes[1].tag, "wdth");
    // A count far past the bytes, an offset past the end and a table shorter than its header.
    EXPECT_EQ(fonts::fvar_axes(fvar_table(65535, {{"wght", 1, 2, 3}})).size(), 1u);
    auto far = fvar_table(1, {{"wght", 1, 2, 3}});
    // The offset field now says 65535 in a table of 36 bytes, so the one promised record lies
    // wholly outside it.
    put16(far, 4, 0xFFFF);
    EXPECT_TRUE(fonts::fvar_axes(far).empty());
    EXPECT_TRUE(fonts::fvar_axes(std::vector<std::uint8_t>(11, 0)).empty());
}

TEST(FvarAxes, InvalidTagBytesAreReplaced) {
    auto axes = fonts::fvar_axes(fvar_table(1, {{std::string("w\xFF\xFEt"), 1, 2, 3}}));
    ASSERT_EQ(axes.size(), 1u);
    // Each bad byte turns into its own U+FFFD (EF BF BD), so two bad bytes give two replacement
    // characters.
    EXPECT_EQ(axes[0].tag, "w\xEF\xBF\xBD\xEF\xBF\xBDt");
    // The JSON library throws by default when it dumps a string that is not valid UTF-8, so an
    // unreplaced tag would break the whole list on its way to the page.
    EXPECT_NO_THROW(nlohmann::json(axes[0]).dump());
}

TEST(FontCache, FailedEnumerationStaysCachedAsEmpty) {
    fonts::FontCache cache;
    std::atomic<int> calls = 0;
    auto failing = [&]() -> std::expected<std::vector<fonts::FontFamily>, std::string> {
        ++calls;
        return std::unexpected("no fonts here");
    };
    auto working = [&]() -> std::expected<std::vector<fonts::FontFamily>, std::string> {
        ++calls;
        return std::vector<fonts::FontFamily>{{"Inter", {"Regular"}, false, {}}};
    };
    EXPECT_TRUE(cache.list(failing).empty());
    // The second enumerator would succeed, but the failure has already been stored as an empty
    // list, so it is not run and the count stays at 1.
    EXPECT_TRUE(cache.list(working).empty());
    EXPECT_EQ(calls, 1);

    fonts::FontCache filled;
    EXPECT_EQ(filled.list(working).size(), 1u);
    EXPECT_EQ(filled.list(failing).at(0).family, "Inter");
    // Both caches share the counter: one call from the first cache and one from the second, whose
    // failing enumerator never ran.
    EXPECT_EQ(calls, 2);
}

// A fontconfig configuration that knows only the fonts copied into a temporary folder.
class ThrowawayFonts : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() / ("plovik-fonts-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "fonts");
        // The temporary stream closes at the end of this statement, so the configuration is
        // complete on disk before the variable names it. The cache folder also lies under the root
        // and goes away with it.
        std::ofstream(root_ / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (root_ / "fonts").string()
                                            << "</dir>\n  <cachedir>" << (root_ / "cache").string() << "</cachedir>\n</fontconfig>\n";
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv("FONTCONFIG_FILE")) old_ = old;
        ::setenv("FONTCONFIG_FILE", (root_ / "fonts.conf").c_str(), 1);
    }
    void TearDown() override {
        // A variable that was unset before is removed again and not left as an empty string, so
        // later tests see the environment as it was.
        if (old_) ::setenv("FONTCONFIG_FILE", old_->c_str(), 1);
        else ::unsetenv("FONTCONFIG_FILE");
        fs::remove_all(root_);
    }
    void add(const fs::path& file) {
        ASSERT_TRUE(fs::exists(file)) << file;
        // The file keeps its own name in the font folder. Adding two files of the same name
        // throws, because copy_file does not overwrite by default.
        fs::copy_file(file, root_ / "fonts" / file.filename());
    }
    void add_bytes(const std::string& name, const std::string& bytes) { std::ofstream(root_ / "fonts" / name) << bytes; }

    fs::path root_;
    std::optional<std::string> old_;
};

// The pointer refers into the caller's vector and lasts only as long as that vector is neither
// changed nor destroyed; null means no such family.
const fonts::FontFamily* find_family(const std::vector<fonts::FontFamily>& families, const std::string& name) {
    auto found = std::find_if(families.begin(), families.end(), [&](const auto& f) { return f.family == name; });
    return found == families.end() ? nullptr : &*found;
}

std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

TEST_F(ThrowawayFonts, NamedInstancesAreFontsAndTheWholeFontAddsNoStyle) {
    add(fs::path(PLOVIK_DEJAVU_DIR) / "DejaVuSans.ttf");
    add(fs::path(PLOVIK_DEJAVU_DIR) / "DejaVuSans-Bold.ttf");
    add(fs::path(PLOVIK_INTER_VARIABLE_DIR) / "InterVariable.woff2");
    add(fs::path(PLOVIK_INTER_VARIABLE_DIR) / "InterVariable-Italic.woff2");
    // Not a font: fontconfig leaves it out, nothing else changes.
    add_bytes("Broken.ttf", "not a font at all");

    auto families = fonts::enumerate_system_fonts();
    ASSERT_TRUE(families) << families.error();
    // The size is asserted before the indexing below, which would otherwise read past the end of a
    // shorter list.
    ASSERT_EQ(families->size(), 2u);
    EXPECT_EQ((*families)[0].family, "DejaVu Sans");
    EXPECT_EQ((*families)[1].family, "Inter Variable");

    const auto* dejavu = find_family(*families, "DejaVu Sans");
    EXPECT_EQ(sorted(dejavu->styles), (std::vector<std::string>{"Bold", "Regular"}));
    EXPECT_FALSE(dejavu->variable);
    EXPECT_TRUE(dejavu->axes.empty());

    const auto* inter = find_family(*families, "Inter Variable");
    // Nine instances upright and nine italic, each once: the default instance is not doubled and
    // the two whole-font patterns add nothing.
    std::vector<std::string> expected;
    for (const char* weight : {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"}) {
        expected.push_back(weight);
        expected.push_back(std::string(weight) + " Italic");
    }
    // Nine weights, upright and italic, make 18 names. Sorting keeps repeats, so a style listed
    // twice fails the comparison just as a missing one does.
    EXPECT_EQ(sorted(inter->styles), sorted(expected));
    EXPECT_TRUE(inter->variable);
    ASSERT_EQ(inter->axes.size(), 2u);
    // The axis is looked up by tag, so the test does not depend on the order of the axes in the
    // font.
    const auto wght = std::find_if(inter->axes.begin(), inter->axes.end(), [](const auto& a) { return a.tag == "wght"; });
    ASSERT_NE(wght, inter->axes.end());
    EXPECT_EQ(wght->min, 100.f);
    EXPECT_EQ(wght->default_value, 400.f);
    EXPECT_EQ(wght->max, 900.f);
    EXPECT_EQ(nlohmann::json(*inter)["axes"][0].value("tag", ""), inter->axes[0].tag);
}

std::vector<std::uint8_t> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The iterator pair selects the range constructor, as iterators do not convert to bytes. A
    // file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A font collection of whole TrueType files: a "ttcf" header, then each font with its table offsets
// moved to where it now starts.
std::string collection_of(const std::vector<fs::path>& files) {
    // Twelve header bytes and one 4-byte offset per font: with two fonts the first one starts at
    // byte 20.
    std::vector<std::uint8_t> out(12 + 4 * files.size(), 0);
    const std::uint8_t head[] = {'t', 't', 'c', 'f', 0, 1, 0, 0};
    std::copy(std::begin(head), std::end(head), out.begin());
    auto put32 = [&](std::size_t at, std::uint32_t v) { put16(out, at, v >> 16), put16(out, at + 2, v & 0xFFFF); };
    put32(8, static_cast<std::uint32_t>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Rounds the size up to a multiple of four, so each font starts aligned: 21 becomes 24,
        // and 24 stays 24.
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
        const std::size_t base = out.size();
        put32(12 + 4 * i, static_cast<std::uint32_t>(base));
        auto font = read_bytes(files[i]);
        // A TrueType file holds its table count in bytes 4 and 5, followed from byte 12 by 16-byte
        // records whose offset field sits 8 bytes in: byte 20 for the first table, 36 for the
        // second.
        const std::size_t tables = (font[4] << 8) | font[5];
        for (std::size_t t = 0; t < tables; ++t) {
            const std::size_t at = 12 + 16 * t + 8;
            const std::uint32_t offset = (font[at] << 24) | (font[at + 1] << 16) | (font[at + 2] << 8) | font[at + 3];
            // Table offsets in a collection count from the start of the whole file. With the font
            // at byte 20, a table at 300 has to be listed at 320.
            const std::uint32_t moved = offset + static_cast<std::uint32_t>(base);
            font[at] = moved >> 24, font[at + 1] = (moved >> 16) & 0xFF, font[at + 2] = (moved >> 8) & 0xFF, font[at + 3] = moved & 0xFF;
        }
        out.insert(out.end(), font.begin(), font.end());
    }
    return {out.begin(), out.end()};
}

TEST_F(ThrowawayFonts, EachFontOfACollectionIsReadFromItsOwnDirectory) {
    const fs::path dejavu(PLOVIK_DEJAVU_DIR);
    // The two fonts differ in both weight and slant. If both were read through the first font's
    // directory, the styles would come out as Bold twice.
    add_bytes("DejaVuPair.ttc", collection_of({dejavu / "DejaVuSans-Bold.ttf", dejavu / "DejaVuSans-Oblique.ttf"}));
    auto families = fonts::enumerate_system_fonts();
    ASSERT_TRUE(families) << families.error();
    ASSERT_EQ(families->size(), 1u);
    EXPECT_EQ(sorted((*families)[0].styles), (std::vector<std::string>{"Bold", "Regular Italic"}));
}

TEST_F(ThrowawayFonts, EmptyCollectionIsAnEmptyList) {
    // With a valid configuration and no fonts in it, enumeration succeeds with an empty list and
    // does not report an error.
    auto families = fonts::enumerate_system_fonts();
    ASSERT_TRUE(families) << families.error();
    EXPECT_TRUE(families->empty());
}

TEST_F(ThrowawayFonts, ReadsOnlyTheFontOfExactlyThatFamilyAndStyle) {
    const fs::path dejavu(PLOVIK_DEJAVU_DIR);
    add(dejavu / "DejaVuSans.ttf");
    add(dejavu / "DejaVuSans-Bold.ttf");
    add(fs::path(PLOVIK_INTER_VARIABLE_DIR) / "InterVariable-Italic.woff2");
    // The collection offers Bold a second time and is the sole source of an oblique face. Bold
    // must therefore still come from the separate file, and Regular Italic must find nothing
    // below.
    add_bytes("DejaVuPair.ttc", collection_of({dejavu / "DejaVuSans-Bold.ttf", dejavu / "DejaVuSans-Oblique.ttf"}));
    EXPECT_EQ(fonts::read_system_font("DejaVu Sans", "Bold"), read_bytes(dejavu / "DejaVuSans-Bold.ttf"));
    EXPECT_EQ(fonts::read_system_font("DejaVu Sans", "Regular"), read_bytes(dejavu / "DejaVuSans.ttf"));
    // SemiBold Italic is a named instance inside the variable font, so the answer is the whole
    // file that contains it.
    EXPECT_EQ(fonts::read_system_font("Inter Variable", "SemiBold Italic"),
              read_bytes(fs::path(PLOVIK_INTER_VARIABLE_DIR) / "InterVariable-Italic.woff2"));
    // What fontconfig would substitute or synthesise answers nothing: another family, another
    // spelling, a style the family lacks, a face inside a collection.
    const struct {
        const char* family;
        const char* style;
    } none[] = {{"Arial", "Regular"}, {"sans-serif", "Regular"}, {"dejavu sans", "Regular"}, {"DejaVu", "Bold"},
                {"DejaVu Sans", "Bold Italic"}, {"DejaVu Sans", "Regular Italic"}, {"", "Regular"}, {"DejaVu Sans", ""}};
    for (const auto& c : none) EXPECT_FALSE(fonts::read_system_font(c.family, c.style)) << c.family << " / " << c.style;
}

}  // namespace
