/*
 * Replaces the parts of a page that printing cannot draw with pictures of themselves, prints the
 * page, and puts it back. Scripts run in the page do the marking, isolating, covering and
 * restoring, while the C++ side parses the areas, plans the captures and cuts them up. An area's
 * position in the list is also the number marked on its element, and it ties together the
 * captures, the PNGs and the covers, so the list must keep its order throughout. The scripts share
 * state through attributes and one style element in the page, so they have to run in the order
 * find, alone, cover, restore.
 */
#include "snapshot/unprintable.h"

#include <glib.h>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace snapshot::unprintable {
namespace {

// The marks and the covering pictures carry these names, so the restore finds exactly them.
constexpr const char* kFindScript = R"JS(window.scrollTo(0, 0);
const frameWidth = __W, frameHeight = __H;
const unprintable = (style) => style.filter !== "none" ||
  (style.backdropFilter && style.backdropFilter !== "none") ||
  (style.webkitBackdropFilter && style.webkitBackdropFilter !== "none");
// What a filter paints outside the element: blur radii and shadow offsets, three times over.
const reach = (style) => {
  let sum = 0;
  for (const value of [style.filter, style.backdropFilter || "", style.webkitBackdropFilter || ""])
    for (const m of value.matchAll(/(-?[\d.]+)px/g)) sum += Math.abs(Number(m[1]));
  return Math.ceil(sum * 3);
};
const areas = [];
const walk = (el) => {
  const style = getComputedStyle(el);
  if (style.display === "none" || style.visibility === "hidden") return;
  if (unprintable(style)) {
    const box = el.getBoundingClientRect();
    const out = reach(style);
    const x0 = Math.max(0, Math.floor(box.left + scrollX - out)), y0 = Math.max(0, Math.floor(box.top + scrollY - out));
    const x1 = Math.min(frameWidth, Math.ceil(box.right + scrollX + out)), y1 = Math.min(frameHeight, Math.ceil(box.bottom + scrollY + out));
    if (x1 > x0 && y1 > y0) {
      el.setAttribute("data-plovik-unprintable", String(areas.length));
      const backdrop = (style.backdropFilter && style.backdropFilter !== "none") ||
        (style.webkitBackdropFilter && style.webkitBackdropFilter !== "none");
      areas.push([x0, y0, x1 - x0, y1 - y0, backdrop ? 1 : 0]);
    }
    return;
  }
  for (const child of el.children) walk(child);
};
walk(document.documentElement);
return JSON.stringify(areas);)JS";

// Hiding by visibility keeps each element's box, so the layout around it does not move. The old
// style attribute is saved before it is overridden, for the restore script to read. `settle` puts
// a picture at 0,0, measures where that lands, and shifts it by the difference: if it lands at 30
// and belongs at 100, `left` becomes 70px. A second measurement must agree within 0.1 px in place
// and size. Waiting for `decode` keeps the script from ending, and printing from starting, before
// the pictures can be drawn.
constexpr const char* kCoverScript = R"JS(const covers = __COVERS;
document.getElementById("plovik-export-alone")?.remove();
for (const el of document.querySelectorAll("[data-plovik-unprintable]")) {
  el.setAttribute("data-plovik-style", el.getAttribute("style") ?? "");
  el.style.setProperty("visibility", "hidden", "important");
  el.style.setProperty("filter", "none", "important");
  el.style.setProperty("backdrop-filter", "none", "important");
  el.style.setProperty("-webkit-backdrop-filter", "none", "important");
}
// Each picture paints where its element painted: just before it, as a positioned box of the same
// stacking context, so what lies above the element stays above its picture. Where it would move a
// box (a rule on siblings), or under a scaled or turned box where it cannot sit at its size, it
// lies over the frame instead, with the opacity of the boxes around its element.
const pictures = [];
for (const [i, [x, y, width, height, src]] of covers.entries()) {
  const el = document.querySelector(`[data-plovik-unprintable="${i}"]`);
  const img = document.createElement("img");
  img.setAttribute("data-plovik-cover", "");
  img.alt = "";
  img.style.cssText = `position:absolute;left:0;top:0;display:block;width:${width}px;height:${height}px;margin:0;padding:0;border:0;` +
    "max-width:none;max-height:none;min-width:0;min-height:0;visibility:visible;opacity:1;transform:none;filter:none;pointer-events:none";
  img.src = src;
  const box = () => { const r = img.getBoundingClientRect(); return [r.left + scrollX, r.top + scrollY, r.width, r.height]; };
  const settle = () => {
    img.style.left = "0px";
    img.style.top = "0px";
    const [left, top] = box();
    img.style.left = `${x - left}px`;
    img.style.top = `${y - top}px`;
    return box().every((v, k) => Math.abs(v - [x, y, width, height][k]) < 0.1);
  };
  let placed = false;
  if (el?.parentElement) {
    const boxes = () => [el.parentElement, el].map((b) => JSON.stringify(b.getBoundingClientRect()));
    const unmoved = boxes();
    el.before(img);
    placed = settle() && boxes().every((b, k) => b === unmoved[k]);
    if (!placed) img.remove();
  }
  if (!placed) {
    let opacity = 1;
    for (let up = el?.parentElement; up; up = up.parentElement) opacity *= Number(getComputedStyle(up).opacity);
    img.style.zIndex = "2147483647";
    img.style.opacity = String(opacity);
    document.body.appendChild(img);
    settle();
  }
  pictures.push(img.decode());
}
await Promise.all(pictures);
return "";)JS";

// While one marked element is captured, nothing else of the page paints: its picture then holds
// only what the element and its filter draw, and the vectors around and under it stay in the PDF
// as they are instead of being drawn twice, once from the screen and once from print. The boxes
// around it give it no opacity here: its picture lies among them again in the PDF. An element with
// a backdrop filter draws the page behind it, so for it the page stays (no marks). Elements whose
// areas do not meet share one picture of the frame.
constexpr const char* kAloneScript = R"JS(const marks = __MARKS;
const style = document.getElementById("plovik-export-alone") ?? document.createElement("style");
style.id = "plovik-export-alone";
const own = marks.map((i) => `[data-plovik-unprintable="${i}"]`);
style.textContent = marks.length === 0 ? "" :
  "html, body { background: transparent !important } " +
  `:not(${own.join(", ")}):not(${own.map((m) => m + " *").join(", ")}) { visibility: hidden !important; opacity: 1 !important } ` +
  `${own.join(", ")} { visibility: visible !important }`;
if (!style.isConnected) document.head.appendChild(style);
return "";)JS";

// The search goes on behind the inserted value, so a value that contains the name is not replaced
// again and the loop ends. The name must not be empty, since an empty one is found everywhere.
std::string replaced(std::string text, const std::string& name, const std::string& value) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}

}  // namespace

// Undoes the cover script from what it saved in the page. An empty saved style means the element
// had none worth keeping, so the attribute is removed rather than left empty. The marks go too, so
// the numbering of the next frame can start at 0 without meeting old ones.
const char* const kRestoreScript = R"JS(document.getElementById("plovik-export-alone")?.remove();
for (const img of document.querySelectorAll("[data-plovik-cover]")) img.remove();
for (const el of document.querySelectorAll("[data-plovik-unprintable]")) {
  const style = el.getAttribute("data-plovik-style");
  if (style) el.setAttribute("style", style); else el.removeAttribute("style");
  el.removeAttribute("data-plovik-style");
  el.removeAttribute("data-plovik-unprintable");
}
return "";)JS";

// Puts the frame's size into the script as plain numbers. The script clips each area to it, and an
// element lying wholly outside gets neither a mark nor an area.
std::string find_script(std::uint32_t frame_width, std::uint32_t frame_height) {
    return replaced(replaced(kFindScript, "__W", std::to_string(frame_width)), "__H", std::to_string(frame_height));
}

// Treats the page's answer as unchecked input. Malformed JSON, an empty answer included, throws
// inside the parser, and the checks below throw as well, so a single handler turns every kind of
// bad answer into one sentence. One bad row refuses the whole list, because skipping it would
// shift the numbers of the areas after it.
std::expected<std::vector<Area>, std::string> parse_areas(const std::string& answer) {
    try {
        std::vector<Area> areas;
        const auto parsed = nlohmann::json::parse(answer);
        if (!parsed.is_array()) throw std::invalid_argument("not a list");
        for (const auto& row : parsed) {
            if (!row.is_array() || row.size() != 5) throw std::invalid_argument("an area is not five numbers");
            // The unsigned test rejects negative numbers, fractions and strings. The upper bound
            // is checked on 64 bits before anything is narrowed to 32, so a huge number cannot
            // wrap into a plausible one, and x + width stays small enough to add later.
            for (const auto& n : row)
                if (!n.is_number_unsigned() || n.get<std::uint64_t>() > raster::kMaxPdfSide)
                    throw std::invalid_argument("an area has a number outside the page");
            if (row[4].get<std::uint64_t>() > 1) throw std::invalid_argument("an area's backdrop mark is not 0 or 1");
            areas.push_back(Area{row[0].get<std::uint32_t>(), row[1].get<std::uint32_t>(), row[2].get<std::uint32_t>(),
                                 row[3].get<std::uint32_t>(), row[4].get<std::uint64_t>() == 1});
        }
        return areas;
    } catch (const std::exception& error) {
        return std::unexpected("The page listed what it cannot print oddly: " + std::string(error.what()));
    }
}

// Edges are scaled first and clamped to the picture afterwards, so an area reaching past the frame
// loses only its outer part. In a picture 200 px wide at scale 2, an area at x 90 and 20 wide
// spans 180 to 220 and is cut at 200, leaving 20 px. An area wholly outside has both edges clamped
// to the same value and gives an empty picture.
raster::Picture cut(const raster::Picture& frame_picture, const Area& area, std::uint32_t scale) {
    const std::uint32_t x0 = std::min(area.x * scale, frame_picture.width);
    const std::uint32_t y0 = std::min(area.y * scale, frame_picture.height);
    const std::uint32_t x1 = std::min((area.x + area.width) * scale, frame_picture.width);
    const std::uint32_t y1 = std::min((area.y + area.height) * scale, frame_picture.height);
    raster::Picture out = raster::Picture::blank(x1 - x0, y1 - y0);
    for (std::uint32_t row = 0; row < out.height; ++row) {
        // Source rows are as long as the frame's picture and target rows as long as the cut, so
        // the two offsets use different widths. The cast comes first so that the product is
        // computed in `size_t` and not in 32 bits.
        const auto* from = frame_picture.rgba.data() + ((std::size_t(y0) + row) * frame_picture.width + x0) * 4;
        std::copy(from, from + std::size_t(out.width) * 4, out.rgba.data() + std::size_t(row) * out.width * 4);
    }
    return out;
}

std::string alone_script(const std::vector<std::size_t>& marks) {
    // Starting from an explicit array matters when there are no marks: it is written as `[]`,
    // which the script takes as the whole page, whereas a default JSON value would be written as
    // `null` and break the script.
    nlohmann::json list = nlohmann::json::array();
    for (auto mark : marks) list.push_back(std::to_string(mark));
    return replaced(kAloneScript, "__MARKS", list.dump());
}

// Goes through the areas in order and puts each into the first picture where it meets none already
// there, which saves captures without searching for the smallest possible number. Each index lands
// in exactly one picture, though not in list order: if 0 and 1 overlap and 2 is apart, the
// pictures are {0, 2} and {1}.
std::vector<std::vector<std::size_t>> pictures_to_take(const std::vector<Area>& areas) {
    // Edges are exclusive, so areas that only touch do not meet: one spanning 0 to 10 and one
    // starting at 10 can share a picture, since no pixel belongs to both.
    const auto meet = [](const Area& a, const Area& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    std::vector<std::vector<std::size_t>> takes;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (areas[i].backdrop) {
            takes.push_back({i});
            continue;
        }
        auto fits = std::find_if(takes.begin(), takes.end(), [&](const std::vector<std::size_t>& take) {
            // Looking at the first member is enough, because a picture taken for a backdrop
            // element holds that element alone and must stay closed to others: it shows the whole
            // page, not isolated elements.
            return !areas[take.front()].backdrop &&
                   std::none_of(take.begin(), take.end(), [&](std::size_t j) { return meet(areas[i], areas[j]); });
        });
        if (fits == takes.end()) takes.push_back({i});
        else fits->push_back(i);
    }
    return takes;
}

// Entry i is drawn for the element marked i, so `pngs` must be in the order of `areas`. Positions
// stay in CSS pixels while the PNG holds the scaled pixels; the page shows it at the CSS size,
// which keeps the export's resolution in the PDF.
std::string cover_script(const std::vector<Area>& areas, const std::vector<std::vector<std::uint8_t>>& pngs) {
    nlohmann::json covers = nlohmann::json::array();
    for (std::size_t i = 0; i < areas.size() && i < pngs.size(); ++i) {
        // GLib allocates the encoded text, so it is copied into the list and then released with
        // `g_free`.
        gchar* encoded = g_base64_encode(pngs[i].data(), pngs[i].size());
        covers.push_back({areas[i].x, areas[i].y, areas[i].width, areas[i].height, std::string("data:image/png;base64,") + encoded});
        g_free(encoded);
    }
    return replaced(kCoverScript, "__COVERS", covers.dump());
}

std::expected<std::vector<std::uint8_t>, std::string> pdf_with_pictures(
    webkit::ExportView& view, const raster::Frame& frame,
    const std::function<std::expected<raster::Picture, std::string>()>& capture,
    const std::function<std::expected<std::vector<std::uint8_t>, std::string>()>& print) {
    auto found = view.eval("Finding what printing cannot draw", 10, find_script(frame.width, frame.height));
    if (!found) return std::unexpected(found.error());
    auto areas = parse_areas(*found);
    if (!areas) return std::unexpected(areas.error());
    // An empty list means the find script marked nothing, so there is nothing to restore and the
    // page prints as it is.
    if (areas->empty()) return print();
    // The next frame is shown in the same page, so the page goes back to how it was, also when a
    // step fails.
    auto made = [&]() -> std::expected<std::vector<std::uint8_t>, std::string> {
        // Sized up front because the pictures are not taken in list order; each PNG is stored
        // under its element's number.
        std::vector<std::vector<std::uint8_t>> pngs(areas->size());
        for (const auto& take : pictures_to_take(*areas)) {
            const bool backdrop = (*areas)[take.front()].backdrop;
            // Each call rewrites the same style element, so the previous isolation ends as the
            // next begins. For a backdrop element the list is empty, which also clears what an
            // earlier call hid.
            auto alone = view.eval("Drawing what printing cannot draw", 10, alone_script(backdrop ? std::vector<std::size_t>{} : take));
            if (!alone) return std::unexpected(alone.error());
            auto picture = capture();
            if (!picture) return std::unexpected(picture.error());
            // One capture of the frame serves every element of the group; each gets its own cut at
            // the export scale.
            for (std::size_t i : take) {
                auto png = raster::encode_png(cut(*picture, (*areas)[i], frame.scale));
                if (!png) return std::unexpected(png.error());
                pngs[i] = std::move(*png);
            }
        }
        // This must follow the last capture: it lifts the isolation, so the rest of the page
        // paints again, and it hides the very elements the captures needed.
        auto covered = view.eval("Drawing what printing cannot draw", 30, cover_script(*areas, pngs));
        if (!covered) return std::unexpected(covered.error());
        return print();
    }();
    // Runs after printing, since the covers have to be in place while the PDF is made, and it runs
    // whether or not the steps before it succeeded.
    auto restored = view.eval("Restoring the frame", 10, kRestoreScript);
    // The first failure is the one reported, even if restoring failed as well. If only restoring
    // failed, the finished PDF is given up, because the next frame would be rendered on a page
    // still carrying covers.
    if (!made) return made;
    if (!restored) return std::unexpected(restored.error());
    return made;
}

}  // namespace snapshot::unprintable
