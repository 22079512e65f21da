// The export pipeline: one export at a time, through the offscreen export view.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/mod.h"
#include "snapshot/raster.h"
#include "snapshot/webkit.h"

namespace snapshot::platform {

// Loads the design in the export view, lists or takes the frames, shows and captures each one.
// The view stays open for the next export until it has been idle for `kKeepViewSeconds`: the same
// page text is used as it is loaded, other text is loaded afresh, and a failed export closes it.
std::expected<std::vector<RenderedFile>, std::string> render(const RenderRequest& request);
inline constexpr unsigned kKeepViewSeconds = 60;

// Captures a frame shown in the view strip by strip into one picture of its exact device size.
std::expected<raster::Picture, std::string> capture(webkit::ExportView& view, const raster::Frame& frame,
                                                    double backing_scale);

// Scripts the pipeline runs in the page.
std::string list_script();
std::string show_script(std::string_view route);
inline constexpr const char* kViewportScript = "return JSON.stringify([innerWidth, innerHeight])";

// "https://{reserved host}/{process id}-{counter}/".
std::string identity_address(unsigned long process_id, unsigned long long counter);

}  // namespace snapshot::platform
