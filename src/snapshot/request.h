// What the page asks of an export: the design's page, the frames to render, the scale and the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace snapshot {

enum class RenderFormat { Png, Jpg, Webp, Pdf };

struct RenderRequest {
    std::string html;
    std::vector<std::string> frames;
    std::uint8_t scale = 1;
    RenderFormat format = RenderFormat::Png;
};

}  // namespace snapshot
