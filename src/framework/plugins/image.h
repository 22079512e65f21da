// Pictures held by number: made from RGBA pixels, decoded from bytes or a file, read back as RGBA.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "common.h"
#include "resources.h"

namespace framework::plugins::image {

struct Image : Resource {
    const char* kind() const override { return "image"; }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // row by row, 4 bytes a pixel, not premultiplied
};

// The resource `rid`, or a picture given inline as {rgba, width, height}.
std::expected<std::shared_ptr<Image>, std::string> image_arg(ResourceTable& table, const json& value);
// A pixbuf of the picture, for GTK.
GdkPixbuf* to_pixbuf(const Image& image);

class Plugin {
public:
    explicit Plugin(ResourceTable& resources = ResourceTable::shared()) : resources_(resources) {}
    Result create(const json& args);  // `new`: {rgba, width, height}
    Result from_bytes(const json& args);
    Result from_path(const json& args);
    Result rgba(const json& args);
    Result size(const json& args);

private:
    Result add(GdkPixbuf* pixbuf);
    ResourceTable& resources_;
};

}  // namespace framework::plugins::image
