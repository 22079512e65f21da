/*
 * Checks the parts of the unprintable-area handling that need no browser: reading the page's list,
 * cutting pictures, filling in the scripts and grouping the captures. The scripts are compared as
 * text and never run here, so their effect on a page is not covered. One further test checks that
 * the font reduction answers a damaged PDF with an error.
 */
#include "snapshot/unprintable.h"

#include <gtest/gtest.h>

#include "snapshot/pdf_fonts.h"

namespace snapshot {
namespace {

TEST(UnprintableAreas, ReadsTheListAndRefusesOddAnswers) {
    auto areas = unprintable::parse_areas("[[0,4,120,30,0],[10,20,5,6,1]]");
    ASSERT_TRUE(areas) << areas.error();
    ASSERT_EQ(areas->size(), 2u);
    EXPECT_EQ((*areas)[1].x, 10u);
    EXPECT_EQ((*areas)[1].height, 6u);
    EXPECT_FALSE((*areas)[0].backdrop);
    EXPECT_TRUE((*areas)[1].backdrop);
    EXPECT_TRUE(unprintable::parse_areas("[]")->empty());
    // Each string breaks a different rule: no JSON at all, an object instead of a list, four
    // numbers, a string among the numbers, a negative number, and a backdrop mark of 2.
    for (const char* odd : {"", "{}", "[[1,2,3,4]]", "[[1,2,3,\"4\",0]]", "[[-1,0,1,1,0]]", "[[0,0,1,1,2]]"}) {
        auto refused = unprintable::parse_areas(odd);
        ASSERT_FALSE(refused) << odd;
        EXPECT_TRUE(refused.error().starts_with("The page listed what it cannot print oddly: ")) << refused.error();
    }
}

// A 4 x 3 CSS px frame at scale 2, each device pixel holding its own coordinates.
raster::Picture numbered() {
    raster::Picture picture = raster::Picture::blank(8, 6);
    for (std::uint32_t y = 0; y < 6; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            auto* p = &picture.rgba[(y * 8 + x) * 4];
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 7, p[3] = 255;
        }
    return picture;
}

TEST(UnprintableAreas, CutsTheAreaAtTheExportScaleAndStopsAtTheFrame) {
    // At scale 2 the area covers device columns 2 to 5 and rows 2 to 3, hence 4 x 2 pixels.
    auto part = unprintable::cut(numbered(), {1, 1, 2, 1}, 2);
    ASSERT_EQ(part.width, 4u);
    ASSERT_EQ(part.height, 2u);
    EXPECT_EQ(part.rgba[0], 2);  // device x of CSS x 1
    EXPECT_EQ(part.rgba[1], 2);
    // This is the last pixel of the cut, column 3 of row 1, which came from device column 2 + 3 =
    // 5 and row 2 + 1 = 3.
    EXPECT_EQ(part.rgba[(1 * 4 + 3) * 4 + 0], 5);
    EXPECT_EQ(part.rgba[(1 * 4 + 3) * 4 + 1], 3);
    // An area reaching past the frame keeps only the frame's part.
    auto edge = unprintable::cut(numbered(), {3, 2, 5, 5}, 2);
    // Columns would run from 6 to 16 and rows from 4 to 14, but the picture ends at 8 and 6,
    // leaving 2 x 2 pixels.
    EXPECT_EQ(edge.width, 2u);
    EXPECT_EQ(edge.height, 2u);
    EXPECT_EQ(edge.rgba[0], 6);
    EXPECT_EQ(edge.rgba[1], 4);
}

TEST(UnprintableAreas, CoverScriptCarriesEachPictureAsADataAddress) {
    // The four bytes make one full base64 group and one left-over byte, hence the two padding
    // signs. The list is written without spaces, so the search below depends on that exact form.
    auto script = unprintable::cover_script({{1, 2, 3, 4}}, {{0x89, 'P', 'N', 'G'}});
    EXPECT_NE(script.find(R"([[1,2,3,4,"data:image/png;base64,iVBORw=="]])"), std::string::npos) << script;
    EXPECT_EQ(script.find("__COVERS"), std::string::npos);
    auto find = unprintable::find_script(480, 200);
    EXPECT_NE(find.find("const frameWidth = 480, frameHeight = 200;"), std::string::npos);
    // The marks are strings in the script, and an empty list must still be an array, as the script
    // calls `map` on it.
    EXPECT_NE(unprintable::alone_script({0, 3}).find(R"(const marks = ["0","3"];)"), std::string::npos);
    EXPECT_NE(unprintable::alone_script({}).find("const marks = [];"), std::string::npos);
    EXPECT_NE(script.find(R"(document.getElementById("plovik-export-alone")?.remove();)"), std::string::npos) << script;
}

TEST(UnprintableAreas, AreasThatDoNotMeetShareAPictureAndABackdropHasItsOwn) {
    using Takes = std::vector<std::vector<std::size_t>>;
    const unprintable::Area a{0, 0, 10, 10}, right{10, 0, 10, 10}, over{5, 5, 10, 10}, far{0, 40, 5, 5};
    // `glass` lies where `far` does and meets neither `a` nor `right`, so only its backdrop flag
    // can give it a picture of its own.
    unprintable::Area glass = far;
    glass.backdrop = true;
    const struct {
        std::vector<unprintable::Area> areas;
        Takes takes;
    } cases[] = {
        {{}, {}},
        {{a}, {{0}}},
        {{a, right, far}, {{0, 1, 2}}},       // touching edges do not meet
        {{a, over, right}, {{0, 2}, {1}}},    // `over` meets `a` and has its own; `right` joins `a`
        {{a, glass, right}, {{0, 2}, {1}}},   // the backdrop element's picture shows the page behind it
        {{glass, glass}, {{0}, {1}}},
    };
    // The order counts as well: pictures come in the order of their first element, and the numbers
    // within each one rise.
    for (const auto& c : cases) EXPECT_EQ(unprintable::pictures_to_take(c.areas), c.takes) << c.areas.size();
}

TEST(PdfFonts, ADamagedFileIsASentenceNotACrash) {
    // The header looks right but no PDF structure follows, so the failure has to come from reading
    // the contents.
    const std::string text = "%PDF-1.4\nnot really a PDF";
    auto reduced = pdf_fonts::subset(std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_FALSE(reduced);
    EXPECT_TRUE(reduced.error().starts_with("Could not reduce the fonts of the PDF: ")) << reduced.error();
}

}  // namespace
}  // namespace snapshot
