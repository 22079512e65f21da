/*
 * These tests pin down how a design frame becomes pixels: which sizes are accepted, how large the
 * view is for one strip, and how captured pixels are converted, fitted, stitched and encoded. A
 * frame is checked on creation and again per output kind, since the raster limits apply to the
 * scaled size and the PDF limit to the unscaled one. The last test runs the steps in their working
 * order: strips, strip viewport, fit, stitch, encode. Refusals come back as values with a
 * sentence, and many tests compare that sentence, so rewording a message breaks them.
 */
#include "snapshot/raster.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

namespace snapshot::raster {
namespace {

// One row of the size table. With a non-null `error` only the message is compared and the wanted
// sizes stay 0; with nullptr the wanted sizes are compared and must be filled in.
struct FrameCase {
    const char* name;
    double width, height;
    const char* error;  // nullptr: accepted
    std::uint32_t want_width = 0, want_height = 0;
};

TEST(FrameCreate, SizesAndTheirMessages) {
    // Comparisons with NaN are false, so a check written as `width < 1` would let it through; this
    // row keeps creation from relying on such a test alone.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FrameCase cases[] = {
        {"zero wide", 0, 300, "Frame #/P/F has no size (0 x 300 px). Give it a width and a height."},
        {"below one", 0.2, 300, "Frame #/P/F has no size (0.2 x 300 px). Give it a width and a height."},
        {"not a number", nan, 300, "Frame #/P/F has no size (nan x 300 px). Give it a width and a height."},
        {"infinite tall", 10, std::numeric_limits<double>::infinity(), "Frame #/P/F has no size (10 x inf px). Give it a width and a height."},
        {"fraction rounds up", 1.2, 300, nullptr, 2, 300},
        {"widest", 8192, 10, nullptr, 8192, 10},
        {"just past the widest", 8192.5, 10, "Frame #/P/F is 8193 px wide. Plovik exports frames up to 8192 px wide."},
        {"tallest", 10, 65535, nullptr, 10, 65535},
        {"too tall", 10, 65536, "Frame #/P/F is 65536 px tall. Plovik exports frames up to 65535 px tall."},
    };
    for (const auto& c : cases) {
        // The scale of 2 must not enter the size limits here: 8192 px wide is accepted although it
        // makes 16384 device pixels.
        auto frame = Frame::create("#/P/F", 2, c.width, c.height);
        if (c.error) {
            ASSERT_FALSE(frame) << c.name;
            EXPECT_EQ(frame.error(), c.error) << c.name;
        } else {
            // The message is streamed only when the assertion fails, so `error()` is read only on
            // a frame that holds an error.
            ASSERT_TRUE(frame) << c.name << ": " << frame.error();
            EXPECT_EQ(frame->width, c.want_width) << c.name;
            EXPECT_EQ(frame->height, c.want_height) << c.name;
            EXPECT_EQ(frame->scale, 2u) << c.name;
        }
    }
}

TEST(FrameChecks, RasterLimitNamesTheMegapixels) {
    // 8000 x 8000 passes creation, because both sides are within the frame limits. The raster
    // check then multiplies by the scale: 16000 x 16000 = 256,000,000 pixels, above 160 million,
    // although neither side exceeds 65535.
    auto big = Frame::create("#/P/Big", 2, 8000, 8000);
    ASSERT_TRUE(big);
    auto refused = big->check_raster("#/P/Big");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Frame #/P/Big at 2x is 16000 x 16000 px (256 megapixels). The limit is 160 megapixels and 65535 px a "
              "side. Export it at a lower scale or as a PDF.");
    EXPECT_TRUE(big->check_pdf("#/P/Big"));  // the same frame exports as a PDF

    auto tall = Frame::create("#/P/Tall", 1, 4000, 20000);
    ASSERT_TRUE(tall);
    EXPECT_TRUE(tall->check_raster("#/P/Tall"));  // 80 megapixels
    // A side above 65535 fails even under the pixel limit.
    auto narrow = Frame::create("#/P/N", 3, 10, 30000);
    // Creation accepts 10 x 30000, but at 3x the height is 90000, past the side limit. The area is
    // 30 x 90000 = 2.7 million pixels and the message says 2, so megapixels are cut down to a
    // whole number, not rounded.
    ASSERT_TRUE(narrow);
    ASSERT_FALSE(narrow->check_raster("#/P/N"));
    EXPECT_EQ(narrow->check_raster("#/P/N").error(),
              "Frame #/P/N at 3x is 30 x 90000 px (2 megapixels). The limit is 160 megapixels and 65535 px a side. "
              "Export it at a lower scale or as a PDF.");
}

TEST(FrameChecks, PdfLimitIgnoresTheScale) {
    // Both sides sit exactly on their limits, 8192 for the width and 14400 for a PDF page. At 3x
    // the height would be 43200 device pixels, so a PDF check that used the scale would refuse
    // this frame.
    auto wide = Frame::create("#/P/W", 3, 8192, 14400);
    ASSERT_TRUE(wide);
    EXPECT_TRUE(wide->check_pdf("#/P/W"));
    auto tall = Frame::create("#/P/T", 1, 9000, 15000);
    ASSERT_FALSE(tall);  // 9000 px wide is already past the frame width limit
    // Filling the fields directly skips `Frame::create`, so only the PDF check judges this size.
    Frame pdf{8000, 15000, 1};
    ASSERT_FALSE(pdf.check_pdf("#/P/T"));
    EXPECT_EQ(pdf.check_pdf("#/P/T").error(),
              "Frame #/P/T is 8000 x 15000 px. A PDF page holds up to 14400 px a side. Export it as a PNG.");
}

TEST(FrameViewport, WholeDevicePixels) {
    // The wanted width is the smallest one not below the frame's for which width x scale divides
    // evenly by the backing scale. The height follows the same rule after it is capped at 4096. In
    // the last row 1001 becomes 1002 = 3 x 334, while 4097 is first capped to 4096 and then raised
    // to 4098 = 3 x 1366, so the result can exceed the strip height.
    struct Case {
        std::uint32_t width, height, scale;
        double backing;
        std::uint32_t x, y;
    } cases[] = {
        {1001, 500, 1, 2, 1002, 500},   // odd width at scale 1 on a 2x screen grows by one
        {1001, 501, 2, 2, 1001, 501},   // an even product stays
        {1001, 501, 3, 2, 1002, 502},   // 3 x 1001 is odd
        {1001, 500, 1, 1, 1001, 500},   // a 1x screen changes nothing
        {1001, 500, 1, 1.5, 1001, 500}, // a fractional backing scale counts as 1
        {1001, 9000, 1, 2, 1002, 4096}, // the height stops at one strip
        {1001, 4097, 1, 3, 1002, 4098}, // a = 3 reaches two steps ahead
    };
    for (const auto& c : cases) {
        Frame frame{c.width, c.height, c.scale};
        auto [x, y] = frame.viewport(c.backing);
        EXPECT_EQ(x, c.x) << c.width << "x" << c.height << " @" << c.scale << " on " << c.backing;
        EXPECT_EQ(y, c.y) << c.width << "x" << c.height << " @" << c.scale << " on " << c.backing;
    }
}

// Four full strips cover 4 x 4096 = 16384 rows and the last one takes the remaining 3616. The
// offsets must join without a gap or overlap, or the stitched picture would miss or repeat rows.
TEST(FrameStrips, TallFrameMakesFiveStrips) {
    Frame frame{4000, 20000, 1};
    auto strips = frame.strips();
    ASSERT_EQ(strips.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strips[i].offset, 4096u * i);
        EXPECT_EQ(strips[i].height, 4096u);
    }
    EXPECT_EQ(strips[4].offset, 16384u);
    EXPECT_EQ(strips[4].height, 3616u);
    // A height of exactly one strip must not add an empty second one, and a single row more must.
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((Frame{10, 4096, 1}.strips().size()), 1u);
    EXPECT_EQ((Frame{10, 4097, 1}.strips().size()), 2u);
}

TEST(Unpremultiply, FormulaAndBounds) {
    // (premultiplied c, a) → straight c
    std::vector<std::uint8_t> px = {
        128, 64, 0, 128,  // half-transparent
        10, 20, 30, 0,    // alpha 0 stays
        10, 20, 30, 255,  // opaque stays
        200, 1, 1, 100,   // a colour above the alpha clamps to 255
    };
    // Each colour becomes c x 255 / a, rounded to the nearest number: 64 x 255 / 128 = 127.5 gives
    // 128, and 1 x 255 / 100 = 2.55 gives 3. For 200 over alpha 100 the result is 510, which must
    // clamp, as storing it in a byte would wrap to 254.
    unpremultiply(px);
    const std::vector<std::uint8_t> want = {255, 128, 0, 128, 10, 20, 30, 0, 10, 20, 30, 255, 255, 3, 3, 100};
    EXPECT_EQ(px, want);
}

TEST(Unpremultiply, ReadsCairoWordsWithAStride) {
    // Two pixels in a row padded to 12 bytes: premultiplied ARGB words.
    std::uint32_t words[3] = {0x80800000u, 0xFF102030u, 0xDEADBEEFu};
    // Two rows of three words each. The third word of a row is padding, and its odd value would
    // show up in the result if the reader ignored the stride.
    std::uint32_t rows[6];
    std::memcpy(rows, words, sizeof words);
    std::memcpy(rows + 3, words, sizeof words);
    // The word 0x80800000 has alpha 128 and premultiplied red 128, so straight red is 255. Words
    // hold their channels as ARGB while the picture stores R, G, B, A bytes, so this also covers
    // the reordering.
    auto picture = from_premultiplied_argb32(reinterpret_cast<const std::uint8_t*>(rows), 2, 2, 12);
    ASSERT_TRUE(picture);
    const std::vector<std::uint8_t> row = {255, 0, 0, 128, 0x10, 0x20, 0x30, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(picture->rgba.begin(), picture->rgba.begin() + 8), row);
    EXPECT_EQ(std::vector<std::uint8_t>(picture->rgba.begin() + 8, picture->rgba.end()), row);
    // Four pixels need 16 bytes, more than the stride of 12, so the call must refuse instead of
    // reading past the row.
    EXPECT_FALSE(from_premultiplied_argb32(reinterpret_cast<const std::uint8_t*>(rows), 4, 1, 12));
}

// A picture of one colour. Resampling should leave such a picture's values as they are, so tests
// can compare them exactly and look at sizes and placement alone.
Picture solid(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    Picture p = Picture::blank(w, h);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
        p.rgba[i + 3] = a;
    }
    return p;
}

TEST(Fit, ResamplesToTheExpectedSizeThenCrops) {
    // A snapshot one pixel short is stretched, then the extra view column is cut off.
    Picture snap = solid(1001, 10, 40, 80, 120, 255);
    // The first pair is the size the snapshot should have had, the second the part to keep: 1001
    // columns are resampled to 1002, then the last column is dropped.
    Picture out = fit(snap, 1002, 10, 1001, 10);
    ASSERT_EQ(out.width, 1001u);
    ASSERT_EQ(out.height, 10u);
    ASSERT_EQ(out.rgba.size(), 1001u * 10 * 4);
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        // Exact equality holds only if the resampling weights add up to one at the borders as
        // well; otherwise the edge columns would darken or brighten.
        ASSERT_EQ(out.rgba[i], 40);
        ASSERT_EQ(out.rgba[i + 3], 255);
    }
    // Exact sizes pass through untouched.
    Picture exact = solid(3, 2, 1, 2, 3, 4);
    EXPECT_EQ(fit(exact, 3, 2, 3, 2).rgba, exact.rgba);
}

TEST(Fit, CropsRowsAndColumnsToTheTopLeftPart) {
    // Every pixel names its own column and row, so a crop that takes the wrong part shows.
    Picture snap = Picture::blank(5, 4);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) {
            std::uint8_t* px = snap.rgba.data() + (std::size_t(y) * 5 + x) * 4;
            px[0] = std::uint8_t(x);
            px[1] = std::uint8_t(y);
            px[3] = 255;
        }
    // The three sizes cut only rows, only columns, and both, since each moves the data
    // differently: dropping rows shortens the buffer, while dropping columns changes the length of
    // each row.
    for (auto [w, h] : {std::pair{5u, 2u}, std::pair{3u, 4u}, std::pair{2u, 3u}}) {
        Picture out = fit(snap, 5, 4, w, h);
        ASSERT_EQ(out.width, w);
        ASSERT_EQ(out.height, h);
        ASSERT_EQ(out.rgba.size(), std::size_t(w) * h * 4);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                // The result is packed at its own width `w`, not at the source's 5. Had the rows
                // kept the old stride, pixels of a neighbouring row or a cut column would appear
                // here.
                const std::uint8_t* px = out.rgba.data() + (std::size_t(y) * w + x) * 4;
                ASSERT_EQ(px[0], x) << w << " x " << h;
                ASSERT_EQ(px[1], y) << w << " x " << h;
            }
    }
    // A snapshot handed over keeps its pixels when it already has the wanted size.
    Picture moved = snap;
    // `moved` is a copy, so `snap` still holds its pixels for the comparison after the move.
    EXPECT_EQ(fit(std::move(moved), 5, 4, 5, 4).rgba, snap.rgba);
}

TEST(Fit, LanczosKeepsAnEdgeAndHalvesCleanly) {
    // Left half black, right half white, 8 wide, halved to 4: the outer pixels stay at their colour.
    Picture p = Picture::blank(8, 1);
    for (std::uint32_t x = 0; x < 8; ++x)
        for (int c = 0; c < 4; ++c) p.rgba[x * 4 + c] = (x >= 4 || c == 3) ? 255 : 0;
    // Each output pixel covers two input pixels, so the colour edge falls exactly between output
    // pixels 1 and 2.
    Picture half = resample(p, 4, 1);
    // Lanczos has negative lobes and can ring near an edge, so the outer pixels get a small
    // tolerance. Bytes 0 and 12 are the red values of the first and last pixel; 4 and 8 are those
    // beside the edge.
    EXPECT_LE(half.rgba[0], 5);
    EXPECT_GE(half.rgba[12], 250);
    EXPECT_LT(half.rgba[4], half.rgba[8]);  // the edge rises left to right
}

TEST(Stitch, PlacesStripsAndRefusesOverflow) {
    Picture picture = Picture::blank(2, 3);
    Picture strip = solid(2, 2, 9, 9, 9, 9);
    // The strip's two rows at offset 1 fill rows 1 and 2 of a picture three rows high, so it fits
    // exactly. A row is 2 x 4 = 8 bytes, which makes byte 8 the start of row 1, while row 0 stays
    // blank.
    ASSERT_TRUE(stitch(picture, strip, 1));
    EXPECT_EQ(picture.rgba[0], 0);
    EXPECT_EQ(picture.rgba[8], 9);
    // At offset 2 the strip would need row 3, which does not exist. It must be refused whole, as
    // writing it would run past the pixel buffer.
    auto refused = stitch(picture, strip, 2);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Could not stitch the frame: ")) << refused.error();
}

// Decodes a PNG to RGBA with libpng's simplified API. The checks are EXPECT because ASSERT returns
// without a value and cannot be used in a function that returns a picture.
Picture read_png(const std::vector<std::uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    // The format is set after the header is read, because that call stores the file's own format
    // in the same field. The sizes for the buffer also come from the header.
    image.format = PNG_FORMAT_RGBA;
    Picture p = Picture::blank(image.width, image.height);
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr));
    return p;
}

TEST(Encoders, PngAndWebpKeepAlphaJpegLaysOverWhite) {
    Picture p = Picture::blank(2, 1);
    // The transparent pixel has colour 0, so the byte comparison does not depend on an encoder
    // keeping colour hidden under zero alpha. The half-transparent one must survive exactly, which
    // lossy WebP would not promise.
    const std::uint8_t px[8] = {255, 0, 0, 128, 0, 0, 0, 0};  // half-transparent red, fully transparent
    std::memcpy(p.rgba.data(), px, 8);

    auto png = encode_png(p);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(read_png(*png).rgba, p.rgba);

    auto webp = encode_webp(p);
    ASSERT_TRUE(webp) << webp.error();
    int w = 0, h = 0;
    std::uint8_t* decoded = WebPDecodeRGBA(webp->data(), webp->size(), &w, &h);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + 8), p.rgba);
    WebPFree(decoded);

    // Alpha is dropped here, leaving three bytes per pixel. Red over white at alpha 128 keeps 255
    // in red and lets 255 - 128 = 127 of the white through in green and blue; a fully transparent
    // pixel becomes plain white.
    EXPECT_EQ(over_white(p), (std::vector<std::uint8_t>{255, 127, 127, 255, 255, 255}));
    // A 1-pixel JPEG decodes close to the blended colour (quality 90 is lossy).
    Picture red = Picture::blank(8, 8);
    for (std::size_t i = 0; i < red.rgba.size(); i += 4) std::memcpy(&red.rgba[i], px, 4);
    auto jpg = encode_jpg(red);
    ASSERT_TRUE(jpg) << jpg.error();
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    // libjpeg needs its error handler in place before the decompressor is created. The standard
    // handler ends the process on a fatal error, so a broken JPEG stops the whole test program.
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpg->data(), jpg->size());
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&info);
    // Every scanline is read into this one buffer, so the values compared below are those of the
    // last row, which is as good as any other in a picture of one colour.
    std::vector<std::uint8_t> row(info.output_width * 3);
    JSAMPROW ptr = row.data();
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, &ptr, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    EXPECT_NEAR(row[0], 255, 3);
    EXPECT_NEAR(row[1], 127, 3);
    EXPECT_NEAR(row[2], 127, 3);
}

TEST(Encoders, EmptyPicturesAndOversizedWebpFailWithTheirText) {
    Picture empty;
    EXPECT_TRUE(encode_png(empty).error().starts_with("Could not write the PNG: "));
    EXPECT_TRUE(encode_jpg(empty).error().starts_with("Could not write the JPG: "));
    EXPECT_TRUE(encode_webp(empty).error().starts_with("Could not write the WebP: "));
    // WebP holds at most 16383 px a side, so a width of 20000 must fail in the encoder, although
    // it is within the raster side limit.
    Picture wide = Picture::blank(20000, 1);
    auto webp = encode_webp(wide);
    ASSERT_FALSE(webp);
    EXPECT_TRUE(webp.error().starts_with("Could not write the WebP: ")) << webp.error();
}

TEST(Encoders, TallPictureFromFiveStripsIsExactlyItsSize) {
    Frame frame{4000, 20000, 1};
    // The full picture is allocated once, 4000 x 20000 x 4 = 320,000,000 bytes, and the strips are
    // copied into it one by one.
    Picture picture = Picture::blank(frame.width * frame.scale, frame.height * frame.scale);
    std::uint8_t shade = 10;
    for (const auto& strip : frame.strips()) {
        auto [x, y] = frame.strip_viewport(strip.height, 2);
        Picture snap = solid(x, y, shade, shade, shade, 255);
        // The snapshot already has the viewport's size, so nothing is resampled and any surplus
        // columns or rows are merely cut off. The result must be exactly the frame's width and the
        // strip's height before it is stitched.
        Picture fitted = fit(snap, x, y, frame.width, strip.height);
        ASSERT_TRUE(stitch(picture, fitted, strip.offset));
        // The shades run 10, 50, 90, 130, 170, all different and within a byte, so a strip placed
        // at the wrong offset is noticed.
        shade += 40;
    }
    auto png = encode_png(picture);
    ASSERT_TRUE(png) << png.error();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png->data(), png->size()));
    EXPECT_EQ(image.width, 4000u);
    EXPECT_EQ(image.height, 20000u);
    // Only the header was read, so the reader's memory has to be released by hand; a finished read
    // would have done it.
    png_image_free(&image);
    // Rows at each strip's start carry that strip's shade.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(picture.rgba[std::size_t(4096) * k * 4000 * 4], 10 + 40 * k);
}

}  // namespace
}  // namespace snapshot::raster
