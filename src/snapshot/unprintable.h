// Parts of a frame that WebKit's printing cannot draw (CSS filters and backdrop filters come out
// as black boxes): before the PDF is made they are shown as pictures of themselves, captured at
// the export scale, so the rest of the page still prints as vectors and text.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "snapshot/raster.h"
#include "snapshot/webkit.h"

namespace snapshot::unprintable {

// A rectangle of the frame in whole CSS pixels, and whether its element filters what lies behind it.
struct Area {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    bool backdrop = false;
};

// Marks the outermost elements of the page that printing cannot draw and answers their areas,
// widened by what their filters paint outside them and kept inside the frame.
std::string find_script(std::uint32_t frame_width, std::uint32_t frame_height);
std::expected<std::vector<Area>, std::string> parse_areas(const std::string& answer);

// The part of a picture of the frame (at `scale` device pixels per CSS pixel) under one area.
raster::Picture cut(const raster::Picture& frame_picture, const Area& area, std::uint32_t scale);

// Lets only the marked elements `marks` paint, for their pictures (no marks: the whole page, which
// an element filtering its backdrop needs); the cover script shows the whole page again.
std::string alone_script(const std::vector<std::size_t>& marks);

// The pictures to take, each as the marks of the elements it serves: elements whose areas do not
// meet share one, and an element filtering its backdrop has its own.
std::vector<std::vector<std::size_t>> pictures_to_take(const std::vector<Area>& areas);

// Hides the marked elements and lays each picture (a PNG) over its area; `restore_script` undoes it.
std::string cover_script(const std::vector<Area>& areas, const std::vector<std::vector<std::uint8_t>>& pngs);
extern const char* const kRestoreScript;

// Makes the frame's PDF with the unprintable parts as pictures. `capture` gives a picture of the
// frame at the export scale (called once for each part, with only that part painting) and `print`
// the PDF; both run while the frame is shown.
std::expected<std::vector<std::uint8_t>, std::string> pdf_with_pictures(
    webkit::ExportView& view, const raster::Frame& frame,
    const std::function<std::expected<raster::Picture, std::string>()>& capture,
    const std::function<std::expected<std::vector<std::uint8_t>, std::string>()>& print);

}  // namespace snapshot::unprintable
