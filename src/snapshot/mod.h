// Rendering frames of a design: the request checks, the rendered files and the "PLR1" container
// that carries them back to the page in one raw reply.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/request.h"

namespace snapshot {

struct RenderedFile {
    std::string route;
    std::vector<std::uint8_t> bytes;
    RenderFormat format = RenderFormat::Png;
};

std::string_view mime_type(RenderFormat format);
std::string_view extension(RenderFormat format);

// The checks that run before an export may wait for the export slot.
std::expected<void, std::string> check_request(const RenderRequest& request);

// Checks the request, then runs the export view's pipeline.
std::expected<std::vector<RenderedFile>, std::string> render(const RenderRequest& request);

// "PLR1", the count, then per file its route, MIME type and data, each after a 32-bit
// little-endian length.
std::expected<std::vector<std::uint8_t>, std::string> container(const std::vector<RenderedFile>& files);

}  // namespace snapshot
