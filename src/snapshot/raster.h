// Frame sizes and their limits, pictures, strips, resampling and the three raster encoders.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace snapshot::raster {

inline constexpr std::uint32_t kMaxFrameWidth = 8192;
inline constexpr std::uint32_t kMaxFrameHeight = 65535;
inline constexpr std::uint64_t kMaxMegapixels = 160;
inline constexpr std::uint32_t kMaxRasterSide = 65535;
inline constexpr std::uint32_t kMaxPdfSide = 14400;
inline constexpr std::uint32_t kStripHeight = 4096;

// 8-bit RGBA with straight alpha, rows top to bottom.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    static Picture blank(std::uint32_t width, std::uint32_t height) {
        return Picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    }
};

struct Strip {
    std::uint32_t offset = 0;  // CSS px from the frame's top, a multiple of the strip height
    std::uint32_t height = 0;
};

// A frame's size in whole CSS pixels and the request's scale; made only through `create`.
struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t scale = 1;

    static std::expected<Frame, std::string> create(std::string_view route, std::uint32_t scale, double width,
                                                    double height);
    std::expected<void, std::string> check_raster(std::string_view route) const;
    std::expected<void, std::string> check_pdf(std::string_view route) const;
    // View size in logical points whose device pixels come out whole at the screen's backing scale.
    std::pair<std::uint32_t, std::uint32_t> viewport(double backing_scale) const;
    // The same for one strip of the frame.
    std::pair<std::uint32_t, std::uint32_t> strip_viewport(std::uint32_t strip_height, double backing_scale) const;
    std::vector<Strip> strips() const;
};

// A number as the frame messages print it: no fractional part when it is whole.
std::string number_text(double value);

// Reads a cairo ARGB32 surface (premultiplied, native-endian 32-bit words) into a straight picture.
std::expected<Picture, std::string> from_premultiplied_argb32(const std::uint8_t* data, std::uint32_t width,
                                                              std::uint32_t height, std::uint32_t stride);
// Undoes premultiplied alpha in place on RGBA bytes.
void unpremultiply(std::vector<std::uint8_t>& rgba);

// Lanczos-3 resampling to an exact size.
Picture resample(const Picture& source, std::uint32_t width, std::uint32_t height);
// Resamples to the expected size when the snapshot is not exactly that, then keeps the top-left part
// of the wanted size. A snapshot handed over by move is not copied when it needs neither.
Picture fit(Picture snapshot, std::uint32_t expected_width, std::uint32_t expected_height,
            std::uint32_t wanted_width, std::uint32_t wanted_height);
// Copies a strip into the picture with its top-left corner at row `top`.
std::expected<void, std::string> stitch(Picture& picture, const Picture& strip, std::uint32_t top);

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Picture& picture);
std::expected<std::vector<std::uint8_t>, std::string> encode_jpg(const Picture& picture);
std::expected<std::vector<std::uint8_t>, std::string> encode_webp(const Picture& picture);

// Each pixel laid over white, as the JPEG encoder sees it (RGB, 3 bytes a pixel).
std::vector<std::uint8_t> over_white(const Picture& picture);

}  // namespace snapshot::raster
