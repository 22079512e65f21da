/*
 * Turns a measured frame into encoded image bytes. `Frame::create` rounds and bounds the size, and
 * the two checks apply the raster or PDF limits. `strips` and the viewport methods say which parts
 * to show and at what view size. Snapshot pixels become straight-alpha RGBA in
 * `from_premultiplied_argb32`, `fit` brings them to the exact size, and `stitch` copies them into
 * the full picture that the encoders read. Nothing is shared between calls: state lives in the
 * arguments and in locals, and failures come back as message text.
 */
#include "snapshot/raster.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

namespace snapshot::raster {

// `to_chars` without a format writes the shortest text that reads back to the same value, so
// 1200.0 gives "1200" and 0.5 gives "0.5".
std::string number_text(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return std::to_string(value);
    return std::string(buffer, end);
}

std::expected<Frame, std::string> Frame::create(std::string_view route, std::uint32_t scale, double width,
                                                double height) {
    // The finite test comes first because NaN would pass both `< 1` comparisons.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1)
        return std::unexpected("Frame " + std::string(route) + " has no size (" + number_text(width) + " x " +
                               number_text(height) + " px). Give it a width and a height.");
    // Sizes round up so that a partly covered last pixel is kept: 1440.2 becomes 1441. The limits
    // below are tested on the rounded value, so 8191.5 passes as 8192 while 8192.1 is refused as
    // 8193.
    const double w = std::ceil(width);
    const double h = std::ceil(height);
    if (w > kMaxFrameWidth)
        return std::unexpected("Frame " + std::string(route) + " is " + number_text(w) +
                               " px wide. Plovik exports frames up to " + std::to_string(kMaxFrameWidth) + " px wide.");
    if (h > kMaxFrameHeight)
        return std::unexpected("Frame " + std::string(route) + " is " + number_text(h) +
                               " px tall. Plovik exports frames up to " + std::to_string(kMaxFrameHeight) + " px tall.");
    // The casts cannot overflow, as both values lie between 1 and their limits by now. The scale
    // is stored as given; its effect on the size is judged in `check_raster`.
    return Frame{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), scale};
}

std::expected<void, std::string> Frame::check_raster(std::string_view route) const {
    // Widened before multiplying so that the products are not cut to 32 bits. A 1440 x 30000 frame
    // at 2x is 2880 x 60000 = 172,800,000 pixels: both sides are within the limit, yet it is over
    // 160 megapixels and refused. At 1x it is 43,200,000 and passes. The message divides down to
    // whole megapixels, here 172.
    const std::uint64_t w = std::uint64_t(width) * scale;
    const std::uint64_t h = std::uint64_t(height) * scale;
    const std::uint64_t pixels = w * h;
    if (pixels <= kMaxMegapixels * 1000000 && w <= kMaxRasterSide && h <= kMaxRasterSide) return {};
    return std::unexpected("Frame " + std::string(route) + " at " + std::to_string(scale) + "x is " + std::to_string(w) +
                           " x " + std::to_string(h) + " px (" + std::to_string(pixels / 1000000) +
                           " megapixels). The limit is " + std::to_string(kMaxMegapixels) + " megapixels and " +
                           std::to_string(kMaxRasterSide) + " px a side. Export it at a lower scale or as a PDF.");
}

// The scale plays no part here: the page is measured in the frame's CSS pixels. A width accepted
// by `create` is at most 8192, so for such frames only the height can exceed the limit.
std::expected<void, std::string> Frame::check_pdf(std::string_view route) const {
    if (width <= kMaxPdfSide && height <= kMaxPdfSide) return {};
    return std::unexpected("Frame " + std::string(route) + " is " + std::to_string(width) + " x " +
                           std::to_string(height) + " px. A PDF page holds up to " + std::to_string(kMaxPdfSide) +
                           " px a side. Export it as a PNG.");
}

namespace {

// A fractional scale such as 1.5, a value below 1, or NaN counts as 1. The result is therefore at
// least 1, which `round_to_device` needs for its modulo.
std::uint32_t whole_backing(double backing_scale) {
    if (std::isfinite(backing_scale) && backing_scale >= 1 && std::floor(backing_scale) == backing_scale)
        return static_cast<std::uint32_t>(backing_scale);
    return 1;
}

// The smallest value from `start` up to start + a − 1 whose product with the scale divides by a.
std::uint32_t round_to_device(std::uint32_t start, std::uint32_t scale, std::uint32_t a) {
    // Any `a` consecutive values include a multiple of `a`, so the size grows by at most a − 1.
    // With a = 2 and scale 1, 101 becomes 102; with scale 2, 101 stays, because 202 already
    // divides by 2.
    for (std::uint32_t v = start; v < start + a; ++v)
        if ((std::uint64_t(v) * scale) % a == 0) return v;
    return start;
}

}  // namespace

// Width and height are rounded separately, so the view can be slightly larger than the strip on
// either side. `fit` can drop such extra columns and rows.
std::pair<std::uint32_t, std::uint32_t> Frame::strip_viewport(std::uint32_t strip_height, double backing_scale) const {
    const std::uint32_t a = whole_backing(backing_scale);
    return {round_to_device(width, scale, a), round_to_device(strip_height, scale, a)};
}

std::pair<std::uint32_t, std::uint32_t> Frame::viewport(double backing_scale) const {
    // Sized for the first strip: a frame shorter than `kStripHeight` uses its own height, a taller
    // one the full strip height.
    return strip_viewport(std::min(height, kStripHeight), backing_scale);
}

// Strips run top to bottom without gaps or overlap, and the last one takes the remainder. A height
// of 10000 gives offsets 0, 4096 and 8192 with heights 4096, 4096 and 1808.
std::vector<Strip> Frame::strips() const {
    std::vector<Strip> out;
    for (std::uint32_t offset = 0; offset < height; offset += kStripHeight)
        out.push_back(Strip{offset, std::min(kStripHeight, height - offset)});
    return out;
}

namespace {
// One colour channel of a pixel of partial alpha `a` (1 to 254) taken out of premultiplied form.
inline std::uint8_t straight(unsigned c, unsigned a) { return static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2) / a)); }
}  // namespace

void unpremultiply(std::vector<std::uint8_t>& rgba) {
    // Written as `i + 3 < size` so that an empty buffer does no work and an incomplete last pixel
    // is left alone.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        // Alpha 0 would divide by zero, and alpha 255 leaves the colours as they are. For the
        // rest, `straight` rounds to nearest: colour 64 at alpha 128 gives (64 * 255 + 64) / 128 =
        // 128.
        if (a == 0 || a == 255) continue;
        for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = straight(rgba[i + c], a);
    }
}

std::expected<Picture, std::string> from_premultiplied_argb32(const std::uint8_t* data, std::uint32_t width,
                                                              std::uint32_t height, std::uint32_t stride) {
    // The stride is in bytes and may exceed four per pixel, since rows can end in padding. The
    // product is taken in 64 bits so that a large width cannot wrap and pass the test.
    if (!data || stride < std::uint64_t(width) * 4) return std::unexpected(std::string("The snapshot pixels have the wrong length."));
    Picture picture = Picture::blank(width, height);
    std::uint8_t* out = picture.rgba.data();
    // One pass: most pixels of a frame are opaque (or clear) and are only reordered.
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + std::size_t(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x, out += 4) {
            std::uint32_t word;
            // Copying into a word reads the pixel in native byte order, so the shifts below find
            // alpha in the top byte on any machine. It also puts no alignment demand on `data`.
            std::memcpy(&word, row + std::size_t(x) * 4, 4);
            const unsigned a = word >> 24, r = (word >> 16) & 0xff, g = (word >> 8) & 0xff, b = word & 0xff;
            if (a == 255 || a == 0) {
                out[0] = std::uint8_t(r), out[1] = std::uint8_t(g), out[2] = std::uint8_t(b);
            } else {
                out[0] = straight(r, a), out[1] = straight(g, a), out[2] = straight(b, a);
            }
            out[3] = std::uint8_t(a);
        }
    }
    if (picture.rgba.size() != std::size_t(width) * height * 4)
        return std::unexpected(std::string("The snapshot pixels have the wrong length."));
    return picture;
}

namespace {

// The Lanczos window with three lobes, sinc(x) * sinc(x / 3), with both fractions merged into one.
// It is even in x, hence the `fabs`.
double lanczos3(double x) {
    x = std::fabs(x);
    // At the centre the formula would be 0 / 0; its limit is 1.
    if (x < 1e-12) return 1.0;
    if (x >= 3.0) return 0.0;
    const double pix = M_PI * x;
    return 3.0 * std::sin(pix) * std::sin(pix / 3.0) / (pix * pix);
}

// Output sample `o` is the sum of `count[o]` inputs beginning at index `first[o]`, each times the
// matching weight from `weights[start[o]]` on. The ranges differ in length near the edges, which
// is why each has its own start.
struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;  // `count` weights for each output, back to back
    std::vector<std::size_t> start;
};

// Weights of each output sample over the input, widened when shrinking so no input is skipped.
Taps make_taps(std::uint32_t in, std::uint32_t out) {
    Taps taps;
    const double ratio = double(in) / out;
    // When shrinking, the kernel is stretched by the ratio; when enlarging, it keeps its natural
    // width of three input samples to each side.
    const double widen = std::max(1.0, ratio);
    const double support = 3.0 * widen;
    for (std::uint32_t o = 0; o < out; ++o) {
        // Samples sit at pixel centres, hence the 0.5 here and in the weight below. Going from 100
        // to 50, output 10 has its centre at 10.5 * 2 = 21 and a support of 6, so it reads inputs
        // 15 to 27.
        const double centre = (o + 0.5) * ratio;
        // The range is cut at the picture's edges, so the passes in `resample` never index outside
        // the source.
        const long lo = std::max(0L, long(std::floor(centre - support)));
        const long hi = std::min(long(in) - 1, long(std::ceil(centre + support)));
        taps.first.push_back(static_cast<std::uint32_t>(lo));
        taps.start.push_back(taps.weights.size());
        double sum = 0;
        std::size_t begin = taps.weights.size();
        for (long i = lo; i <= hi; ++i) {
            const double w = lanczos3((i + 0.5 - centre) / widen);
            taps.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        // Dividing by the sum makes the weights add up to 1, so a flat area keeps its value, also
        // at the edges where part of the kernel was cut off.
        if (sum != 0)
            for (std::size_t k = begin; k < taps.weights.size(); ++k) taps.weights[k] = static_cast<float>(taps.weights[k] / sum);
        taps.count.push_back(static_cast<std::uint32_t>(hi - lo + 1));
    }
    return taps;
}

}  // namespace

Picture resample(const Picture& source, std::uint32_t width, std::uint32_t height) {
    // `make_taps` divides by the output size and needs at least one input, so empty sizes leave
    // here.
    if (width == 0 || height == 0 || source.width == 0 || source.height == 0) return Picture::blank(width, height);
    const Taps across = make_taps(source.width, width);
    const Taps down = make_taps(source.height, height);
    // Horizontal pass into floats, then vertical pass into bytes.
    std::vector<float> middle(std::size_t(width) * source.height * 4);
    // Rows are narrowed or widened first, so `middle` has the new width but still the source
    // height. Its values stay unrounded floats, so rounding happens just once, at the end.
    for (std::uint32_t y = 0; y < source.height; ++y) {
        const std::uint8_t* row = source.rgba.data() + std::size_t(y) * source.width * 4;
        float* out = middle.data() + std::size_t(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            const float* w = across.weights.data() + across.start[x];
            const std::uint8_t* px = row + std::size_t(across.first[x]) * 4;
            for (std::uint32_t k = 0; k < across.count[x]; ++k, px += 4)
                for (int c = 0; c < 4; ++c) acc[c] += w[k] * px[c];
            std::memcpy(out + std::size_t(x) * 4, acc, sizeof acc);
        }
    }
    Picture result = Picture::blank(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const float* w = down.weights.data() + down.start[y];
        std::uint8_t* out = result.rgba.data() + std::size_t(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (std::uint32_t k = 0; k < down.count[y]; ++k) {
                // Steps down one column of `middle`: each tap is a whole row of `width` pixels
                // further on.
                const float* px = middle.data() + (std::size_t(down.first[y] + k) * width + x) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += w[k] * px[c];
            }
            // Lanczos weights can be negative, so a sum next to a sharp edge may fall below 0 or
            // above 255. Without the clamp the cast to a byte would wrap.
            for (int c = 0; c < 4; ++c) out[std::size_t(x) * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    }
    return result;
}

// Scaling comes before cropping: the expected size describes the whole snapshot, the wanted size
// the part to keep. A 204 x 1200 snapshot expected as 102 x 600 and wanted as 101 x 600 is halved,
// then loses its last column.
Picture fit(Picture snapshot, std::uint32_t expected_width, std::uint32_t expected_height,
            std::uint32_t wanted_width, std::uint32_t wanted_height) {
    Picture sized = (snapshot.width == expected_width && snapshot.height == expected_height)
                        ? std::move(snapshot)
                        : resample(snapshot, expected_width, expected_height);
    if (sized.width == wanted_width && sized.height == wanted_height) return sized;
    // Cropping does not enlarge. A wanted side longer than the snapshot's leaves that side as it
    // is, so the result can be smaller than asked for.
    const std::uint32_t w = std::min(wanted_width, sized.width);
    const std::uint32_t h = std::min(wanted_height, sized.height);
    if (w == sized.width) {
        // Only rows to drop: the kept rows are already in place.
        sized.rgba.resize(std::size_t(w) * h * 4);
        sized.height = h;
        return sized;
    }
    Picture cropped = Picture::blank(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(cropped.rgba.data() + std::size_t(y) * w * 4, sized.rgba.data() + std::size_t(y) * sized.width * 4,
                    std::size_t(w) * 4);
    return cropped;
}

std::expected<void, std::string> stitch(Picture& picture, const Picture& strip, std::uint32_t top) {
    // The sum is taken in 64 bits so that a large `top` cannot wrap round and appear to fit.
    if (strip.width != picture.width || std::uint64_t(top) + strip.height > picture.height)
        return std::unexpected("Could not stitch the frame: a strip of " + std::to_string(strip.width) + " x " +
                               std::to_string(strip.height) + " px does not fit at row " + std::to_string(top) +
                               " of a " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                               " px picture.");
    // Equal widths make the strip's rows contiguous in the picture, so one copy is enough. The
    // length comes from the strip's buffer, which must therefore match its width and height.
    std::memcpy(picture.rgba.data() + std::size_t(top) * picture.width * 4, strip.rgba.data(), strip.rgba.size());
    return {};
}

// ---- PNG ----

namespace {

// One object serves as both the error pointer and the output pointer of libpng, so the callbacks
// reach the bytes, the message and the jump target without globals.
struct PngSink {
    std::vector<std::uint8_t> bytes;
    std::string error;
    std::jmp_buf jump;
};

// libpng requires that an error handler does not return. The message is stored first, then control
// goes to the `setjmp` in `encode_png`, which builds the result.
void png_failed(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    sink->error = message ? message : "unknown error";
    std::longjmp(sink->jump, 1);
}
// Warnings are dropped and the encoding goes on.
void png_warned(png_structp, png_const_charp) {}
void png_write(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}
// Nothing to flush for a vector, but the function is still passed: given a null flush function,
// libpng would use its default, which treats the output pointer as a `FILE*`.
void png_flush(png_structp) {}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Picture& picture) {
    // The length test protects the row pointers below, which are computed from width and height
    // alone.
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != std::size_t(picture.width) * picture.height * 4)
        return std::unexpected(std::string("Could not write the PNG: the picture is empty."));
    PngSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_failed, png_warned);
    if (!png) return std::unexpected(std::string("Could not write the PNG: out of memory"));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::unexpected(std::string("Could not write the PNG: out of memory"));
    }
    // Set before the calls that can report an error through `png_failed`; each such error resumes
    // here, and both structs are released in this one place.
    if (setjmp(sink.jump)) {
        png_destroy_write_struct(&png, &info);
        return std::unexpected("Could not write the PNG: " + sink.error);
    }
    png_set_write_fn(png, &sink, png_write, png_flush);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Lets libpng choose among all its row filters for each row, which costs time and usually
    // gives smaller files.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.rgba.data() + std::size_t(y) * picture.width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // `bytes` is a member and not a local variable, so without the explicit move it would be
    // copied.
    return std::move(sink.bytes);
}

// ---- JPEG ----

std::vector<std::uint8_t> over_white(const Picture& picture) {
    std::vector<std::uint8_t> rgb(std::size_t(picture.width) * picture.height * 3);
    const std::uint8_t* in = picture.rgba.data();
    std::uint8_t* out = rgb.data();
    for (std::size_t i = 0, n = std::size_t(picture.width) * picture.height; i < n; ++i, in += 4, out += 3) {
        const unsigned a = in[3];
        // Adds white in proportion to the missing alpha. Colour 100 at alpha 128 gives (127 * 255
        // + 100 * 128) / 255 = 177; alpha 0 gives pure white and alpha 255 the colour itself.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(((255 - a) * 255 + in[c] * a) / 255);
    }
    return rgb;
}

namespace {

// `base` must stay the first member: libjpeg hands back a pointer to it, and `jpeg_failed` casts
// that pointer to the whole struct.
struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    std::string message;
};

// Replaces libjpeg's default handler, which ends the process. The text is formatted before the
// jump, while the error's details are still in `info`.
void jpeg_failed(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    error->message = text;
    std::longjmp(error->jump, 1);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_jpg(const Picture& picture) {
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != std::size_t(picture.width) * picture.height * 4)
        return std::unexpected(std::string("Could not write the JPG: the picture is empty."));
    std::vector<std::uint8_t> rgb = over_white(picture);
    jpeg_compress_struct info{};
    JpegError error{};
    // The standard handlers are filled in first and only `error_exit` is replaced after that; the
    // other order would overwrite it. Both steps come before `jpeg_create_compress`, which may
    // already report an error.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpeg_failed;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::unexpected("Could not write the JPG: " + error.message);
    }
    jpeg_create_compress(&info);
    // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as
    // needed. The memory then belongs to the caller, hence the separate `free` after the
    // compressor is destroyed.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Must follow `in_color_space`, from which it derives the colour settings of the file, and
    // precede the quality, which it would reset.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // `jpeg_write_scanlines` advances `next_scanline`, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + std::size_t(info.next_scanline) * picture.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // `buffer` and `size` hold the final output only after `jpeg_finish_compress`, so the copy is
    // made here.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// ---- WebP ----

namespace {

// The texts complete the "Could not write the WebP: " prefix. Codes without a case of their own
// fall to the default.
const char* webp_error_text(WebPEncodingError code) {
    switch (code) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY: return "out of memory";
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory while flushing the bits";
        case VP8_ENC_ERROR_NULL_PARAMETER: return "a parameter was missing";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "the configuration is invalid";
        case VP8_ENC_ERROR_BAD_DIMENSION: return "the picture is too large (16383 px a side at most)";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "partition 0 is too big";
        case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "a partition is too big";
        case VP8_ENC_ERROR_BAD_WRITE: return "the output could not be written";
        case VP8_ENC_ERROR_FILE_TOO_BIG: return "the file is too big";
        case VP8_ENC_ERROR_USER_ABORT: return "the encoding was stopped";
        default: return "unknown error";
    }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_webp(const Picture& picture) {
    if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != std::size_t(picture.width) * picture.height * 4)
        return std::unexpected(std::string("Could not write the WebP: the picture is empty."));
    WebPConfig config;
    if (!WebPConfigInit(&config)) return std::unexpected(std::string("Could not write the WebP: the library version does not match"));
    config.lossless = 1;
    config.exact = 1;  // keep the colour of fully transparent pixels as they are
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return std::unexpected(std::string("Could not write the WebP: the library version does not match"));
    // Lossless encoding works on ARGB pixels; this makes the import fill that plane instead of
    // converting to YUV.
    pic.use_argb = 1;
    pic.width = static_cast<int>(std::min<std::uint32_t>(picture.width, 1u << 30));
    pic.height = static_cast<int>(std::min<std::uint32_t>(picture.height, 1u << 30));
    // Tested before the import, while the picture owns no pixel memory, so this return has nothing
    // to free.
    if (picture.width > WEBP_MAX_DIMENSION || picture.height > WEBP_MAX_DIMENSION)
        return std::unexpected(std::string("Could not write the WebP: ") + webp_error_text(VP8_ENC_ERROR_BAD_DIMENSION));
    // Copies the pixels into memory owned by `pic`, so from here on each path has to call
    // `WebPPictureFree`.
    if (!WebPPictureImportRGBA(&pic, picture.rgba.data(), static_cast<int>(picture.width * 4))) {
        WebPPictureFree(&pic);
        return std::unexpected(std::string("Could not write the WebP: ") + webp_error_text(pic.error_code));
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    const bool ok = WebPEncode(&config, &pic);
    // Taken out before the picture is freed, so that the message below does not read from a
    // released picture.
    const WebPEncodingError code = pic.error_code;
    WebPPictureFree(&pic);
    if (!ok) {
        // A failed encoding may already have written some output, which the writer still owns.
        WebPMemoryWriterClear(&writer);
        return std::unexpected(std::string("Could not write the WebP: ") + webp_error_text(code));
    }
    // The bytes are copied into the vector first, because clearing the writer releases
    // `writer.mem`.
    std::vector<std::uint8_t> bytes(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    return bytes;
}

}  // namespace snapshot::raster
