/*
 * Turns pictures into tightly packed RGBA pixels, keeps them in the resource table and hands the
 * page an id. Encoded bytes and files are decoded by GdkPixbuf and meet in add, which repacks the
 * pixels; raw pixels go through image_arg instead. The same image_arg resolves ids when the pixels
 * or the size are asked for, and to_pixbuf goes the other way, back to GdkPixbuf.
 */
#include "image.h"

#include <cstring>
#include "framework/quote.h"

namespace framework::plugins::image {
namespace {

// Copies the pixels and leaves the caller's reference alone. Both branches below yield a reference
// owned here, one by g_object_ref and one as a new pixbuf with opaque alpha, so a single unref
// fits either.
std::shared_ptr<Image> from_pixbuf(GdkPixbuf* pixbuf) {
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf)) : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    auto img = std::make_shared<Image>();
    img->width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
    img->height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
    int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    img->rgba.resize(static_cast<std::size_t>(img->width) * img->height * 4);
    // Pixbuf rows may carry padding, so they are copied one by one. With width 4 and a stride of
    // 20, row 2 is read from byte 40 and written at byte 32.
    for (std::uint32_t y = 0; y < img->height; ++y)
        std::memcpy(img->rgba.data() + static_cast<std::size_t>(y) * img->width * 4, pixels + static_cast<std::size_t>(y) * stride, img->width * 4);
    g_object_unref(rgba);
    return img;
}

}  // namespace

// An integer is looked up as an image id and gives the stored image itself; an object with "rgba"
// gives a new image that is not yet in the table.
std::expected<std::shared_ptr<Image>, std::string> image_arg(ResourceTable& table, const json& value) {
    if (value.is_number_unsigned() || value.is_number_integer()) {
        // The bare number is wrapped in an object because uint_arg reads its value by name.
        auto rid = uint_arg(json{{"rid", value}}, "rid");
        if (!rid) return std::unexpected(rid.error());
        return table.get_as<Image>(static_cast<std::uint32_t>(*rid), "image");
    }
    if (value.is_object() && value.contains("rgba")) {
        auto bytes = bytes_arg(value, "rgba");
        if (!bytes) return std::unexpected(bytes.error());
        auto w = uint_arg(value, "width"), h = uint_arg(value, "height");
        if (!w || !h) return std::unexpected(std::string("A picture needs its width and height."));
        // The byte count must match exactly: 2 × 3 pixels need 24 bytes. The row copies in
        // to_pixbuf rely on this, as they do not check the buffer's length.
        if (*w == 0 || *h == 0 || *w > 16384 || *h > 16384 || bytes->size() != *w * *h * 4)
            return std::unexpected("The pixels do not make a " + std::to_string(*w) + " × " + std::to_string(*h) + " RGBA picture.");
        auto img = std::make_shared<Image>();
        img->width = static_cast<std::uint32_t>(*w);
        img->height = static_cast<std::uint32_t>(*h);
        img->rgba = std::move(*bytes);
        return img;
    }
    return std::unexpected(std::string("The picture must be an image id or {rgba, width, height}."));
}

// The caller owns the returned pixbuf and must unref it. It holds its own copy of the pixels, so
// it may outlive the image.
GdkPixbuf* to_pixbuf(const Image& image) {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width), static_cast<int>(image.height));
    int stride = gdk_pixbuf_get_rowstride(p);
    guchar* pixels = gdk_pixbuf_get_pixels(p);
    for (std::uint32_t y = 0; y < image.height; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * stride, image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4, image.width * 4);
    return p;
}

// Takes over the caller's reference to the pixbuf and releases it once the pixels are copied.
Result Plugin::add(GdkPixbuf* pixbuf) {
    auto img = from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    return Reply(json(resources_.add(img)));
}

// The whole argument object is handed to image_arg, so rgba, width and height sit at its top
// level.
Result Plugin::create(const json& args) {
    auto img = image_arg(resources_, args);
    if (!img) return std::unexpected(img.error());
    return Reply(json(resources_.add(*img)));
}

Result Plugin::from_bytes(const json& args) {
    auto bytes = bytes_arg(args, "bytes");
    if (!bytes) return std::unexpected(bytes.error());
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    // Closing tells the loader that the data is complete, so a truncated picture can still fail
    // here after every byte was accepted.
    bool ok = gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), &error) && gdk_pixbuf_loader_close(loader, &error);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf) {
        if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
        // The error is null when the loader reported success but produced no pixbuf; the message
        // then ends without a reason.
        std::string msg = std::string("The bytes are not a picture this app can read") + (error ? std::string(": ") + error->message : "") + ".";
        g_clear_error(&error);
        g_object_unref(loader);
        return std::unexpected(msg);
    }
    // The loader owns the pixbuf it returns. Taking a reference before the loader is released
    // keeps the pixbuf alive and gives add the one it will release.
    g_object_ref(pixbuf);
    g_object_unref(loader);
    return add(pixbuf);
}

Result Plugin::from_path(const json& args) {
    auto path = string_arg(args, "path");
    if (!path) return std::unexpected(path.error());
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path->c_str(), &error);
    if (!pixbuf) {
        std::string msg = "Could not read the picture " + framework::quote_input(*path) + ": " + (error ? error->message : "unknown error") + ".";
        g_clear_error(&error);
        return std::unexpected(msg);
    }
    // gdk_pixbuf_new_from_file returned a new reference, which add takes over, so there is no
    // unref here.
    return add(pixbuf);
}

Result Plugin::rgba(const json& args) {
    // A missing "rid" becomes null, which image_arg refuses with its own message.
    auto img = image_arg(resources_, args.value("rid", json(nullptr)));
    if (!img) return std::unexpected(img.error());
    // Replies with a copy of the pixels, so the stored image stays usable.
    return Reply(Bytes{(*img)->rgba});
}

Result Plugin::size(const json& args) {
    auto img = image_arg(resources_, args.value("rid", json(nullptr)));
    if (!img) return std::unexpected(img.error());
    return Reply(json{{"width", (*img)->width}, {"height", (*img)->height}});
}

}  // namespace framework::plugins::image
