// The offscreen export view: the `export` window and its web view, with every interaction a
// named step that runs on the main thread and answers within its time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/main_thread.h"
#include "snapshot/raster.h"

namespace snapshot::webkit {

// Step texts: the step's name is the subject of each.
std::string step_failed(std::string_view step, std::string_view error);
std::string step_timed_out(std::string_view step, unsigned seconds);
std::string step_stopped(std::string_view step);

// The one-shot answer of a step. When every copy is gone unanswered, the waiting side learns that
// the step stopped before it finished.
template <class T>
class Reply {
    struct Slot {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<std::expected<T, std::string>> value;
        bool dropped = false;
    };
    struct Guard {
        std::shared_ptr<Slot> slot;
        explicit Guard(std::shared_ptr<Slot> s) : slot(std::move(s)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            std::lock_guard lock(slot->mutex);
            if (!slot->value) slot->dropped = true;
            slot->changed.notify_all();
        }
    };

public:
    Reply() : slot_(std::make_shared<Slot>()), guard_(std::make_shared<Guard>(slot_)) {}

    void operator()(std::expected<T, std::string> value) const {
        std::lock_guard lock(slot_->mutex);
        if (!slot_->value) slot_->value = std::move(value);
        slot_->changed.notify_all();
    }
    // Forgets the answering side, so only the waiting side is left.
    Reply waiter() const {
        Reply only;
        only.slot_ = slot_;
        only.guard_.reset();
        return only;
    }
    std::expected<T, std::string> wait(std::string_view step, unsigned seconds) const {
        std::unique_lock lock(slot_->mutex);
        const bool done = slot_->changed.wait_for(lock, std::chrono::seconds(seconds),
                                                  [&] { return slot_->value.has_value() || slot_->dropped; });
        if (slot_->value) return *slot_->value;
        if (!done) return std::unexpected(step_timed_out(step, seconds));
        return std::unexpected(step_stopped(step));
    }

private:
    std::shared_ptr<Slot> slot_;
    std::shared_ptr<Guard> guard_;
};

// A watched count of finished loads of the identity address; the window's end closes it.
struct LoadCounter {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t loads = 0;
    bool closed = false;
};

struct NativeView;

// Runs one step: hands `job` to the main thread and waits at most `seconds` for its reply.
template <class T>
std::expected<T, std::string> call(std::string_view step, unsigned seconds, std::function<void(Reply<T>)> job) {
    Reply<T> reply;
    auto waiter = reply.waiter();
    const bool posted = framework::detail::post_to_main_if_running(
        [job = std::move(job), reply = std::move(reply)]() mutable { job(std::move(reply)); });
    if (!posted) return std::unexpected(step_failed(step, framework::kMainLoopStopped));
    return waiter.wait(step, seconds);
}

// The rectangle of a snapshot, in CSS pixels of the view.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

class ExportView {
public:
    // Opens the `export` window at "about:blank" with the identity address as its only other page.
    static std::expected<std::unique_ptr<ExportView>, std::string> open(std::string identity);
    ~ExportView();
    ExportView(const ExportView&) = delete;
    ExportView& operator=(const ExportView&) = delete;

    const std::string& identity() const { return identity_; }
    // False once the window is gone; a closed view cannot show anything again.
    bool is_open() const;

    std::expected<void, std::string> place();
    std::expected<void, std::string> load(const std::string& html);
    std::expected<double, std::string> backing_scale();
    // Runs the script as the body of an async function in the page; its `return` is the answer.
    std::expected<std::string, std::string> eval(std::string_view step, unsigned seconds, std::string script);
    // Sets the view's CSS size, drawing at `device_per_css` device pixels per CSS pixel.
    std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height, double device_per_css);
    // Whether the page last reported this size, drawn at this zoom, after the view took it; a
    // resize or a load forgets it.
    bool shows_size(std::uint32_t width, std::uint32_t height, double device_per_css) const {
        return shown_ && shown_->width == width && shown_->height == height && shown_->device_per_css == device_per_css;
    }
    void showed_size(std::uint32_t width, std::uint32_t height, double device_per_css) {
        shown_ = ShownSize{width, height, device_per_css};
    }
    // The visible part of the view as a straight RGBA picture in device pixels, cut to the rectangle.
    std::expected<raster::Picture, std::string> snapshot(Rect rect);
    std::expected<std::vector<std::uint8_t>, std::string> pdf(Rect rect);

private:
    ExportView() = default;
    // Adds the rules that refuse the runtime's pinned addresses to the view.
    std::expected<void, std::string> refuse_pinned_runtime();
    struct ShownSize {
        std::uint32_t width, height;
        double device_per_css;
    };
    std::optional<ShownSize> shown_;
    std::string identity_;
    std::shared_ptr<NativeView> native_;
    std::shared_ptr<LoadCounter> loads_;
};

// Labels and addresses of the view, visible for the tests.
inline constexpr const char* kExportLabel = "export";
inline constexpr const char* kIdentityHost = "plovik-export.invalid";
// The navigation filter: "about:blank" and anything under the identity address.
bool navigation_allowed(std::string_view identity, std::string_view address);
// The offline runtime pack among the embedded files, given to every design page the view shows.
inline constexpr const char* kRuntimePackPath = "/runtime/vendor-1.0.0.js";
// The shader element with its library among the embedded files, given to the design pages that
// name the element.
inline constexpr const char* kShaderPackPath = "/runtime/shaders-1.0.0.js";
inline constexpr const char* kShaderTag = "plovik-shader";
// Whether a page's text names the shader element anywhere (in its source, its markup or a script),
// in any letter case.
bool names_shader_element(std::string_view html);
// Where a page written to load its runtime from the network finds React, Sucrase, Tailwind and the
// shader library; the view refuses them, since the packs already carry them.
inline constexpr const char* kPinnedRuntimeAddresses[] = {
    "https://esm.sh/react@19.3.0",
    "https://esm.sh/react-dom@19.3.0/",
    "https://esm.sh/sucrase@3.35.1",
    "https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4.3.3/",
    "https://esm.sh/@paper-design/shaders@0.0.80",
};
// The content-blocker rules that refuse those addresses.
std::string pinned_runtime_rules();
// Replaces animation frames so each callback runs at the next real frame or after one display frame (16 ms).
extern const char* const kAnimationFrameScript;

}  // namespace snapshot::webkit
