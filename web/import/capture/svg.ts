// Inline SVG as standalone markup: computed paint written as attributes, `use` references inlined.

import type { Rect } from "./types";

const SVG_NS = "http://www.w3.org/2000/svg";
const PAINT = ["fill", "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin", "stroke-dasharray", "opacity", "fill-opacity", "stroke-opacity", "fill-rule"];

export function serialiseSvg(ctx: { win: Window }, el: SVGSVGElement, rect: Rect): string {
  const win = ctx.win;
  const copy = el.cloneNode(true) as SVGSVGElement;
  const rootCs = win.getComputedStyle(el);
  copy.setAttribute("color", rootCs.color);
  if (!copy.hasAttribute("fill")) copy.setAttribute("fill", rootCs.fill);
  if (!copy.hasAttribute("stroke") && rootCs.stroke && rootCs.stroke !== "none") copy.setAttribute("stroke", rootCs.stroke);
  const originals = [...el.querySelectorAll("*")];
  const copies = [...copy.querySelectorAll("*")];
  originals.forEach((orig, i) => {
    const c = copies[i];
    if (!c) return;
    const tag = orig.tagName.toLowerCase();
    if (tag === "style" || tag === "script") return c.remove();
    const cs = win.getComputedStyle(orig);
    if (cs.display === "none" || cs.visibility === "hidden") return c.remove();
    if (tag === "use") {
      const href = orig.getAttribute("href") ?? orig.getAttribute("xlink:href") ?? "";
      const target = href.startsWith("#") ? el.ownerDocument.getElementById(href.slice(1)) : null;
      if (target) {
        const svg = el.ownerDocument.createElementNS(SVG_NS, "svg");
        const box = target.getAttribute("viewBox");
        if (box) svg.setAttribute("viewBox", box);
        for (const a of ["x", "y", "width", "height"]) {
          const v = orig.getAttribute(a);
          if (v !== null) svg.setAttribute(a, v);
        }
        svg.setAttribute("fill", cs.fill);
        svg.setAttribute("color", cs.color);
        svg.innerHTML = target.innerHTML;
        c.replaceWith(svg);
        return;
      }
    }
    for (const p of PAINT) {
      const v = cs.getPropertyValue(p);
      if (v) c.setAttribute(p, v);
    }
    c.removeAttribute("class");
    c.removeAttribute("style");
  });
  copy.removeAttribute("class");
  copy.removeAttribute("style");
  copy.setAttribute("width", String(rect.width));
  copy.setAttribute("height", String(rect.height));
  if (!copy.getAttribute("xmlns")) copy.setAttribute("xmlns", SVG_NS);
  return new (win as unknown as { XMLSerializer: typeof XMLSerializer }).XMLSerializer().serializeToString(copy);
}
