/*
 * Pins the container's bytes, the format table and the request checks. The expected container
 * bytes come from a JSON fixture file as hex, which is decoded and compared whole with what
 * container() returns. The remaining tests use small literal inputs, and the refusals go through
 * render() itself to show that the checks come before any platform work.
 */
#include "snapshot/mod.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace snapshot {
namespace {

// Takes two digits at a time, so "0aff" gives 10 and 255; a lone last digit is ignored.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Any name not listed falls through to Pdf, which is why "pdf" has no line of its own.
RenderFormat format_of(const std::string& name) {
    if (name == "png") return RenderFormat::Png;
    if (name == "jpg") return RenderFormat::Jpg;
    if (name == "webp") return RenderFormat::Webp;
    return RenderFormat::Pdf;
}

// The page's reader decodes the same fixtures (web/render/container.fixtures.json).
TEST(Container, WritesTheSharedFixtures) {
    std::ifstream in(PLOVIK_CONTAINER_FIXTURES);
    ASSERT_TRUE(in) << PLOVIK_CONTAINER_FIXTURES;
    auto fixtures = nlohmann::json::parse(in);
    int written = 0;
    for (const auto& c : fixtures["cases"]) {
        // Cases not marked as written are skipped here, as container() is not expected to produce
        // them.
        if (!c["written"].get<bool>()) continue;
        std::vector<RenderedFile> files;
        for (const auto& f : c["files"]) {
            files.push_back({f["route"].get<std::string>(), from_hex(f["dataHex"].get<std::string>()),
                             format_of(f["format"].get<std::string>())});
            // Compares the fixture's MIME type separately, so a wrong table entry shows up by name
            // and not only as differing bytes.
            EXPECT_EQ(mime_type(files.back().format), f["mimeType"].get<std::string>());
        }
        auto bytes = container(files);
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ(*bytes, from_hex(c["hex"].get<std::string>())) << c["name"];
        ++written;
    }
    // Guards against a fixture file whose cases are all skipped, which would otherwise pass
    // without comparing anything. Adding a written case means raising this number.
    EXPECT_EQ(written, 2);
}

TEST(Container, LengthsCountUtf8Bytes) {
    // The first route's length starts at offset 8, after the mark and the count, and its low byte
    // comes first.
    auto bytes = container({{"#/Ü/画", {1, 2, 3}, RenderFormat::Jpg}});
    ASSERT_TRUE(bytes);
    // "#/Ü/画" is 2 + 2 + 1 + 3 bytes.
    EXPECT_EQ((*bytes)[8], 8);
    // Header 8, three lengths 12, route 8, MIME type 10 and data 3 make 41 bytes.
    EXPECT_EQ(bytes->size(), 8u + 12 + 8 + std::string("image/jpeg").size() + 3);
}

TEST(FormatTable, MimeTypesAndExtensions) {
    const std::tuple<RenderFormat, const char*, const char*> rows[] = {
        {RenderFormat::Png, "image/png", "png"},
        {RenderFormat::Jpg, "image/jpeg", "jpg"},
        {RenderFormat::Webp, "image/webp", "webp"},
        {RenderFormat::Pdf, "application/pdf", "pdf"},
    };
    for (auto [format, mime, ext] : rows) {
        EXPECT_EQ(mime_type(format), mime);
        EXPECT_EQ(extension(format), ext);
    }
}

// The order of the checks is part of the contract: the row with scale 255 and an empty page must
// report the scale.
TEST(RenderChecks, ScaleThenEmptyPage) {
    struct Case {
        std::uint8_t scale;
        const char* html;
        const char* error;
    } cases[] = {
        {0, "<html></html>", "The scale must be 1, 2 or 3, not 0."},
        {4, "<html></html>", "The scale must be 1, 2 or 3, not 4."},
        {255, "", "The scale must be 1, 2 or 3, not 255."},  // the scale is checked first
        {2, " \n\t \r\n", "The design file is empty."},
        {1, "", "The design file is empty."},
    };
    for (const auto& c : cases) {
        // render() itself must refuse before any export view exists: no application runs in this test.
        auto result = render(RenderRequest{c.html, {}, c.scale, RenderFormat::Png});
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), c.error);
    }
    // Scale 3 is the upper bound and still accepted.
    EXPECT_TRUE(check_request(RenderRequest{"<p>x</p>", {}, 3, RenderFormat::Pdf}));
}

}  // namespace
}  // namespace snapshot
