// The system clipboard read once for a paste: the copied image files, the HTML, the plain text and,
// when no file came, the image, as one record for the page. The reading itself is GTK's
// (clipboard/gtk.cpp); what it hands over is turned into the record here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/invoke.h"

namespace clipboard {

// A copied file larger than this is left out.
inline constexpr std::uint64_t kMaxFileBytes = 67'108'864;

// A copied image file: its name (invalid UTF-8 replaced), its type and its bytes in standard base64.
struct File {
    std::string name;
    std::string mime_type;
    std::string data;
};

// What one reading found; absent or empty flavours are null.
struct Contents {
    std::optional<std::string> html;
    std::optional<std::string> text;
    std::optional<std::string> image_png;  // a PNG in standard base64
    std::vector<File> files;

    // {html, text, imagePng, files: [{name, mimeType, data}]}
    nlohmann::json to_json() const;
};

// The image type of a file by its name's extension (any case), or empty for every other file.
std::optional<std::string_view> image_type(std::string_view path);

// The local paths of the file: URIs of a text/uri-list or an x-special/gnome-copied-files flavour,
// in their order, each once; other schemes, files of other hosts, comments and the gnome flavour's
// "copy"/"cut" line are skipped.
std::vector<std::string> local_paths(std::string_view list);

// A copied file as an entry: an image by its extension, a regular file of at most kMaxFileBytes,
// read whole. Empty when any step fails.
std::optional<File> read_file(const std::string& path);

// The HTML flavour's bytes as UTF-8: UTF-16 when they begin with its byte-order mark, UTF-8
// otherwise (invalid sequences replaced); trailing NULs dropped. Null when nothing is left.
std::optional<std::string> html_text(std::string_view bytes);

// An 8-bit RGBA image as handed over by the toolkit: rows `stride` bytes apart in `size` bytes.
struct Rgba {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t stride = 0;
    const std::uint8_t* pixels = nullptr;
    std::size_t size = 0;
};

// The image as an RGBA PNG in standard base64; empty when its sides do not fit in 32 bits, its
// buffer is too short for them, or the encoding fails.
std::optional<std::string> png_base64(const Rgba& image);

std::string base64(const std::uint8_t* data, std::size_t size);

// Reads the CLIPBOARD selection through its chained requests and answers `responder` with the
// record once they end; the main loop runs on meanwhile. Only a missing clipboard (no display)
// rejects. Main thread.
void read(framework::Responder responder);

}  // namespace clipboard
