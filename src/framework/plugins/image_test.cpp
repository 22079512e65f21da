/*
 * Drives the image plugin with JSON arguments and compares what comes back. One test sends four
 * known pixels through PNG bytes and through a file and expects them unchanged; the other feeds in
 * bad input and expects an error text. Each test has its own ResourceTable, so no picture is
 * shared between them.
 */
#include "image.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace framework::plugins::image {
namespace {

using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;

// The picture as PNG bytes. gdk-pixbuf allocates the buffer, so it is copied into the vector
// before g_free, and the pixbuf reference from to_pixbuf is dropped here.
std::vector<std::uint8_t> png_of(const Image& img) {
    GdkPixbuf* p = to_pixbuf(img);
    gchar* buf = nullptr;
    gsize len = 0;
    gdk_pixbuf_save_to_buffer(p, &buf, &len, "png", nullptr, nullptr);
    std::vector<std::uint8_t> out(buf, buf + len);
    g_free(buf);
    g_object_unref(p);
    return out;
}

TEST(Image, PixelsSurviveEncodingAndDecoding) {
    ResourceTable table;
    Plugin images(table);
    // 2 × 2: red, half-transparent green, blue, clear.
    std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0};
    auto rid = images.create({{"rgba", json(px)}, {"width", 2}, {"height", 2}});
    ASSERT_TRUE(rid.has_value()) << rid.error();
    EXPECT_EQ(std::get<json>(*images.size({{"rid", std::get<json>(*rid)}})), (json{{"width", 2}, {"height", 2}}));
    Image img;
    img.width = 2, img.height = 2, img.rgba = px;
    // PNG is lossless and stores alpha unmultiplied, so the comparisons can be exact, even for the
    // pixel with alpha 128.
    std::vector<std::uint8_t> png = png_of(img);

    auto decoded = images.from_bytes({{"bytes", json(png)}});
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(std::get<Bytes>(*images.rgba({{"rid", std::get<json>(*decoded)}})).data, px);

    TempDir tmp;
    write_text(tmp.path / "p.png", std::string(png.begin(), png.end()));
    auto from_file = images.from_path({{"path", (tmp.path / "p.png").string()}});
    ASSERT_TRUE(from_file.has_value()) << from_file.error();
    EXPECT_EQ(std::get<Bytes>(*images.rgba({{"rid", std::get<json>(*from_file)}})).data, px);
}

TEST(Image, BadInputIsASentence) {
    ResourceTable table;
    Plugin images(table);
    // Twelve bytes are three pixels, while 2 × 2 needs 2 * 2 * 4 = 16.
    auto wrong_size = images.create({{"rgba", json(std::vector<std::uint8_t>(12, 0))}, {"width", 2}, {"height", 2}});
    ASSERT_FALSE(wrong_size.has_value());
    EXPECT_EQ(wrong_size.error(), "The pixels do not make a 2 × 2 RGBA picture.");
    auto junk = images.from_bytes({{"bytes", "not a picture"}});
    ASSERT_FALSE(junk.has_value());
    EXPECT_NE(junk.error().find("not a picture this app can read"), std::string::npos) << junk.error();
    auto missing = images.from_path({{"path", "/nonexistent/p.png"}});
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().find("/nonexistent/p.png"), std::string::npos);
    EXPECT_FALSE(images.size({{"rid", 4242}}).has_value());
}

}  // namespace
}  // namespace framework::plugins::image
