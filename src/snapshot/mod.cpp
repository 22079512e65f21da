/*
 * Validates a render request, hands it to the platform code and packs finished files into one byte
 * sequence. render() repeats no work on a bad request, because check_request() runs before the
 * platform is touched. container() works in two passes: the first checks sizes and adds them up,
 * the second writes into a buffer reserved once.
 */
#include "snapshot/mod.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "snapshot/platform.h"

namespace snapshot {

std::string_view mime_type(RenderFormat format) {
    switch (format) {
        case RenderFormat::Png: return "image/png";
        case RenderFormat::Jpg: return "image/jpeg";
        case RenderFormat::Webp: return "image/webp";
        case RenderFormat::Pdf: return "application/pdf";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "application/octet-stream";
}

std::string_view extension(RenderFormat format) {
    switch (format) {
        case RenderFormat::Png: return "png";
        case RenderFormat::Jpg: return "jpg";
        case RenderFormat::Webp: return "webp";
        case RenderFormat::Pdf: return "pdf";
    }
    return "bin";
}

std::expected<void, std::string> check_request(const RenderRequest& request) {
    if (request.scale < 1 || request.scale > 3)
        return std::unexpected("The scale must be 1, 2 or 3, not " + std::to_string(unsigned(request.scale)) + ".");
    // all_of is true for an empty range, so an empty page counts as blank too. The unsigned char
    // parameter matters because isspace is undefined for negative values, which UTF-8 bytes can
    // give as plain char.
    const bool blank = std::all_of(request.html.begin(), request.html.end(),
                                   [](unsigned char c) { return std::isspace(c) != 0; });
    if (blank) return std::unexpected(std::string("The design file is empty."));
    return {};
}

std::expected<std::vector<RenderedFile>, std::string> render(const RenderRequest& request) {
    if (auto checked = check_request(request); !checked) return std::unexpected(checked.error());
    return platform::render(request);
}

namespace {

constexpr const char* kTooLarge = "An export is larger than 4 GB.";
// 2^32 is the first size a 32-bit length cannot hold, hence the >= in the checks.
constexpr std::uint64_t kLimit = std::uint64_t(1) << 32;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Lowest byte first whatever the machine's own order: 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The narrowing cast loses nothing because container() has already refused routes and data of
// kLimit bytes or more, and MIME types are short constants.
template <class Bytes>
void put_field(std::vector<std::uint8_t>& out, const Bytes& bytes) {
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> container(const std::vector<RenderedFile>& files) {
    // Four bytes of "PLR1" and four of the file count; each file then adds 12 for its three
    // lengths.
    std::uint64_t total = 8;
    for (const auto& file : files) {
        if (file.route.size() >= kLimit || file.bytes.size() >= kLimit) return std::unexpected(std::string(kTooLarge));
        total += 12 + file.route.size() + mime_type(file.format).size() + file.bytes.size();
    }
    if (total > std::numeric_limits<std::size_t>::max()) return std::unexpected(std::string(kTooLarge));
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(total));
    out.insert(out.end(), {'P', 'L', 'R', '1'});
    put_u32(out, static_cast<std::uint32_t>(files.size()));
    for (const auto& file : files) {
        put_field(out, file.route);
        put_field(out, mime_type(file.format));
        put_field(out, file.bytes);
    }
    return out;
}

}  // namespace snapshot
