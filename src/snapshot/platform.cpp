#include "snapshot/platform.h"

#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <optional>
#include <chrono>
#include <semaphore>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/page_json.h"
#include "framework/runtime.h"
#include "framework/window.h"
#include "snapshot/pdf_fonts.h"
#include "snapshot/unprintable.h"

namespace snapshot::platform {
namespace {

using namespace std::chrono_literals;

std::binary_semaphore& export_permit() {
    static std::binary_semaphore permit(1);
    return permit;
}
std::atomic<std::uint64_t> view_counter{0};

// Waits for `window.__plovik` and its `ready`, or fails with the page's visible text.
constexpr const char* kRuntimeWait = R"JS(const __plovikStart = Date.now();
while (!window.__plovik) {
  if (Date.now() - __plovikStart > 45000) {
    const text = ((document.body && document.body.innerText) || '').trim().slice(0, 300);
    throw new Error('The design runtime did not start' + (text ? ': ' + text : '.'));
  }
  await new Promise((resolve) => setTimeout(resolve, 20));
}
await window.__plovik.ready;)JS";

struct PermitHold {
    PermitHold() { export_permit().acquire(); }
    ~PermitHold() { export_permit().release(); }
};

std::expected<void, std::string> clear_leftover_view() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (true) {
        auto present = framework::run_on_main([] {
            auto window = framework::get_window(webkit::kExportLabel);
            if (!window) return false;
            window->destroy();
            return true;
        });
        if (!present) return std::unexpected(present.error());
        if (!*present) return {};
        if (std::chrono::steady_clock::now() > deadline)
            return std::unexpected(std::string("The last export view did not close."));
        std::this_thread::sleep_for(20ms);
    }
}

std::expected<std::vector<std::string>, std::string> list_frames(webkit::ExportView& view) {
    auto answer = view.eval("Listing the frames", 60, list_script());
    if (!answer) return std::unexpected(answer.error());
    auto parsed = framework::parse_page_json(*answer);
    if (!parsed) return std::unexpected(std::string("The design listed its frames oddly: its answer is not JSON."));
    try {
        return parsed->get<std::vector<std::string>>();
    } catch (const std::exception& error) {
        return std::unexpected("The design listed its frames oddly: " + std::string(error.what()));
    }
}

std::expected<std::pair<double, double>, std::string> show_frame(webkit::ExportView& view, const std::string& route) {
    auto answer = view.eval("Showing frame " + route, 60, show_script(route));
    if (!answer) return std::unexpected(answer.error());
    auto info = framework::parse_page_json(*answer);
    if (!info) return std::unexpected("Frame " + route + " has no size: its answer is not JSON.");
    try {
        return std::pair{info->at("width").get<double>(), info->at("height").get<double>()};
    } catch (const std::exception& error) {
        return std::unexpected("Frame " + route + " has no size: " + error.what());
    }
}

std::expected<void, std::string> size_view(webkit::ExportView& view, std::uint32_t width, std::uint32_t height, double device_per_css) {
    // The view already has this size at this zoom and the page has reported it: nothing to wait for.
    if (view.shows_size(width, height, device_per_css)) return {};
    if (auto sized = view.resize(width, height, device_per_css); !sized) return sized;
    const std::string wanted = "[" + std::to_string(width) + "," + std::to_string(height) + "]";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (true) {
        auto seen = view.eval("Reading the viewport size", 10, kViewportScript);
        if (!seen) return std::unexpected(seen.error());
        if (*seen == wanted) {
            view.showed_size(width, height, device_per_css);
            return {};
        }
        if (std::chrono::steady_clock::now() > deadline)
            return std::unexpected("The export view did not take the size " + std::to_string(width) + " x " +
                                   std::to_string(height) + " (the page sees " + *seen + ").");
        std::this_thread::sleep_for(20ms);
    }
}

using Encoded = std::expected<std::vector<std::uint8_t>, std::string>;

Encoded encode(const raster::Picture& picture, RenderFormat format) {
    switch (format) {
        case RenderFormat::Png: return raster::encode_png(picture);
        case RenderFormat::Jpg: return raster::encode_jpg(picture);
        case RenderFormat::Webp: return raster::encode_webp(picture);
        case RenderFormat::Pdf: break;
    }
    return std::unexpected(std::string("A PDF is not a picture."));
}

// Encoding of one frame runs while the next one is shown and captured; the files still come out
// in order, and the first failure in frame order is the one reported.
class Encoders {
public:
    // Up to `kEncodersAtOnce` frames encode while the next one is shown and captured: encoding a
    // large frame takes longer than capturing it. More would only hold more pictures in memory
    // (about 20 MB each for 1440 x 900 at 2x).
    void add(std::string route, RenderFormat format, std::future<Encoded> bytes) {
        pending_.push_back({std::move(route), format, std::move(bytes)});
        while (pending_.size() - waited_ > kEncodersAtOnce) pending_[waited_++].bytes.wait();
    }
    void add_ready(std::string route, RenderFormat format, Encoded bytes) {
        std::promise<Encoded> ready;
        ready.set_value(std::move(bytes));
        add(std::move(route), format, ready.get_future());
    }
    // Waits for every file; the first failure wins.
    std::expected<std::vector<RenderedFile>, std::string> finish() {
        std::vector<RenderedFile> files;
        std::optional<std::string> failure;
        for (auto& item : pending_) {
            auto bytes = item.bytes.get();
            if (!bytes && !failure) failure = bytes.error();
            if (bytes && !failure) files.push_back(RenderedFile{item.route, std::move(*bytes), item.format});
        }
        pending_.clear();
        waited_ = 0;
        if (failure) return std::unexpected(*failure);
        return files;
    }
    // An earlier frame's encoder failure comes before a later frame's capture failure.
    std::string first_failure(std::string later) {
        auto earlier = finish();
        return earlier ? later : earlier.error();
    }

private:
    struct Item {
        std::string route;
        RenderFormat format;
        std::future<Encoded> bytes;
    };
    static constexpr std::size_t kEncodersAtOnce = 3;
    std::vector<Item> pending_;
    std::size_t waited_ = 0;
};

// The view of the last export with the page text it loaded. The next export of the same text
// (another format or scale, the same frames again) uses it as it is; other text is loaded into
// the same view, which saves opening a window and its web process. Only the holder of the export
// permit touches it.
struct KeptView {
    std::unique_ptr<webkit::ExportView> view;
    std::string html;
    std::uint64_t generation = 0;
};
KeptView& kept() {
    static KeptView view;
    return view;
}
void forget_kept(KeptView& keep) {
    keep.view.reset();
    keep.html.clear();
}

// What an earlier export leaves in the page that the next one must not see: the PDF's page style
// and the scrolled strip.
constexpr const char* kResetScript = R"JS(const style = document.getElementById('plovik-export-page');
if (style) style.remove();
window.scrollTo(0, 0);
return '';)JS";

gboolean release_idle_view(gpointer data) {
    const std::unique_ptr<std::uint64_t> generation(static_cast<std::uint64_t*>(data));
    // A running export holds the permit and will set its own release.
    if (!export_permit().try_acquire()) return G_SOURCE_REMOVE;
    auto& keep = kept();
    if (keep.generation == *generation) forget_kept(keep);
    export_permit().release();
    return G_SOURCE_REMOVE;
}

// Lets the kept view go once no export has used it for `kKeepViewSeconds`.
void release_when_idle(std::uint64_t generation) {
    framework::detail::post_to_main_if_running([generation] {
        g_timeout_add_seconds(kKeepViewSeconds, release_idle_view, new std::uint64_t(generation));
    });
}

// The view with the request's page loaded: the kept one, loading the page only when its text is
// new, else a new view.
std::expected<webkit::ExportView*, std::string> view_for(const std::string& html) {
    auto& keep = kept();
    if (keep.view && keep.view->is_open()) {
        if (keep.html == html && keep.view->eval("Preparing the design", 10, kResetScript)) return keep.view.get();
        keep.html.clear();
        if (auto loaded = keep.view->load(html); !loaded) {
            forget_kept(keep);
            return std::unexpected(loaded.error());
        }
        keep.html = html;
        return keep.view.get();
    }
    forget_kept(keep);
    if (auto cleared = clear_leftover_view(); !cleared) return std::unexpected(cleared.error());
    auto opened = webkit::ExportView::open(identity_address(static_cast<unsigned long>(getpid()), ++view_counter));
    if (!opened) return std::unexpected(opened.error());
    if (auto placed = (*opened)->place(); !placed) return std::unexpected(placed.error());
    if (auto loaded = (*opened)->load(html); !loaded) return std::unexpected(loaded.error());
    keep.view = std::move(*opened);
    keep.html = html;
    return keep.view.get();
}

std::expected<std::vector<RenderedFile>, std::string> run(const RenderRequest& request) {
    auto shown = view_for(request.html);
    if (!shown) return std::unexpected(shown.error());
    auto& view = **shown;

    std::vector<std::string> routes = request.frames;
    if (routes.empty()) {
        auto listed = list_frames(view);
        if (!listed) return std::unexpected(listed.error());
        routes = std::move(*listed);
    }
    if (routes.empty()) return std::unexpected(std::string("The design has no frames to export."));

    auto backing = view.backing_scale();
    if (!backing) return std::unexpected(backing.error());

    Encoders encoders;
    for (const auto& route : routes) {
        auto size = show_frame(view, route);
        if (!size) return std::unexpected(encoders.first_failure(size.error()));
        auto frame = raster::Frame::create(route, request.scale, size->first, size->second);
        if (!frame) return std::unexpected(encoders.first_failure(frame.error()));
        auto checked = request.format == RenderFormat::Pdf ? frame->check_pdf(route) : frame->check_raster(route);
        if (!checked) return std::unexpected(encoders.first_failure(checked.error()));
        auto [x, y] = frame->viewport(*backing);
        // A PDF keeps CSS pixels; pictures draw at the request's scale.
        const double device_per_css = request.format == RenderFormat::Pdf ? *backing : double(request.scale);
        if (auto sized = size_view(view, x, y, device_per_css); !sized)
            return std::unexpected(encoders.first_failure(sized.error()));
        if (request.format == RenderFormat::Pdf) {
            // Pictures of what printing cannot draw are taken at the export scale, then the view
            // goes back to CSS pixels for the PDF.
            auto at_scale = [&, x = x, y = y]() -> std::expected<raster::Picture, std::string> {
                if (auto sized = size_view(view, x, y, double(request.scale)); !sized) return std::unexpected(sized.error());
                auto picture = capture(view, *frame, *backing);
                if (auto back = size_view(view, x, y, device_per_css); !back) return std::unexpected(back.error());
                return picture;
            };
            auto print = [&] { return view.pdf(webkit::Rect{0, 0, double(frame->width), double(frame->height)}); };
            auto pdf = unprintable::pdf_with_pictures(view, *frame, at_scale, print);
            if (!pdf) return std::unexpected(encoders.first_failure(pdf.error()));
            encoders.add(route, request.format,
                         framework::spawn_blocking_with_result([pdf = std::move(*pdf)]() { return pdf_fonts::subset(pdf); }));
            continue;
        }
        auto picture = capture(view, *frame, *backing);
        if (!picture) return std::unexpected(encoders.first_failure(picture.error()));
        encoders.add(route, request.format,
                     framework::spawn_blocking_with_result(
                         [picture = std::move(*picture), format = request.format]() { return encode(picture, format); }));
    }
    return encoders.finish();
}

}  // namespace

std::string list_script() {
    return std::string(kRuntimeWait) + "\nreturn JSON.stringify(window.__plovik.frames().map((frame) => frame.route))";
}

std::string show_script(std::string_view route) {
    return std::string(kRuntimeWait) + "\nreturn JSON.stringify(await window.__plovik.showFrame(" +
           nlohmann::json(std::string(route)).dump() + "))";
}

std::string identity_address(unsigned long process_id, unsigned long long counter) {
    return "https://" + std::string(webkit::kIdentityHost) + "/" + std::to_string(process_id) + "-" +
           std::to_string(counter) + "/";
}

std::expected<raster::Picture, std::string> capture(webkit::ExportView& view, const raster::Frame& frame,
                                                    double backing_scale) {
    const auto strips = frame.strips();
    const std::uint32_t width = frame.width * frame.scale, height = frame.height * frame.scale;
    // A frame of one strip is that strip's picture; taller frames are stitched into one of their size.
    raster::Picture picture;
    for (const auto& strip : strips) {
        auto scrolled = view.eval("Scrolling the frame", 10,
                                  "window.scrollTo(0, " + std::to_string(strip.offset) + "); return String(window.scrollY)");
        if (!scrolled) return std::unexpected(scrolled.error());
        double scroll_y = 0;
        try {
            std::size_t used = 0;
            scroll_y = std::stod(*scrolled, &used);
            if (used != scrolled->size()) throw std::invalid_argument("trailing text");
        } catch (const std::exception&) {
            return std::unexpected("The page scrolled to " + *scrolled + ".");
        }
        auto [x, yk] = frame.strip_viewport(strip.height, backing_scale);
        auto shot = view.snapshot(webkit::Rect{0, strip.offset - scroll_y, double(x), double(yk)});
        if (!shot) return std::unexpected(shot.error());
        raster::Picture fitted = raster::fit(std::move(*shot), x * frame.scale, yk * frame.scale,
                                             frame.width * frame.scale, strip.height * frame.scale);
        if (strips.size() == 1 && fitted.width == width && fitted.height == height) return fitted;
        if (picture.rgba.empty()) picture = raster::Picture::blank(width, height);
        if (auto placed = raster::stitch(picture, fitted, strip.offset * frame.scale); !placed)
            return std::unexpected(placed.error());
    }
    return picture;
}

std::expected<std::vector<RenderedFile>, std::string> render(const RenderRequest& request) {
    PermitHold permit;
    auto files = run(request);
    auto& keep = kept();
    // A view that failed an export is not trusted with the next one; its window is asked to
    // close before the permit is released, and the next export waits for it to go.
    if (!files) forget_kept(keep);
    else release_when_idle(++keep.generation);
    return files;
}

}  // namespace snapshot::platform
