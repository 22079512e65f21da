// A screen as the linked app takes it: for Pencil the frame object of the screen's .pen export, for
// Paper the staged frame's first element as its non-initial styles and its children as HTML.

import type { DesignDocument } from "../../document/model";
import { stageFrame } from "../../render/browser/frame";
import { listFrames } from "../../render/export/frames";
import { captureFrame } from "../frame-capture";
import { exportScreens } from "../frame-export";
import { escapeAttribute, escapeText } from "../../document/page/escape";
import { penFrameOf, type SyncApp } from "./link";

export const RENDER_TEXTS = {
  noPenFrame: (name: string) => `${name} gave no .pen frame.`,
  nothingToSend: (name: string) => `${name} has nothing to send.`,
  noScreen: (name: string) => `${name} is not on a page.`,
} as const;

/** The properties Paper takes, with the value each has when nothing sets it. */
const PAPER_PROPERTIES: Record<string, string> = {
  display: "inline", "flex-direction": "row", "flex-wrap": "nowrap", "justify-content": "normal", "align-items": "normal", "align-self": "auto",
  gap: "normal", "row-gap": "normal", "column-gap": "normal", "flex-grow": "0", "flex-shrink": "1", "flex-basis": "auto",
  width: "auto", height: "auto", "min-width": "auto", "min-height": "auto", "max-width": "none", "max-height": "none",
  "padding-top": "0px", "padding-right": "0px", "padding-bottom": "0px", "padding-left": "0px",
  "margin-top": "0px", "margin-right": "0px", "margin-bottom": "0px", "margin-left": "0px",
  "background-color": "rgba(0, 0, 0, 0)", "background-image": "none", color: "rgb(0, 0, 0)",
  "font-family": "", "font-size": "16px", "font-weight": "400", "font-style": "normal", "line-height": "normal", "letter-spacing": "normal",
  "text-align": "start", "text-transform": "none", "text-decoration-line": "none", "white-space": "normal",
  "border-top-width": "0px", "border-right-width": "0px", "border-bottom-width": "0px", "border-left-width": "0px",
  "border-top-style": "none", "border-right-style": "none", "border-bottom-style": "none", "border-left-style": "none",
  "border-top-color": "", "border-right-color": "", "border-bottom-color": "", "border-left-color": "",
  "border-top-left-radius": "0px", "border-top-right-radius": "0px", "border-bottom-right-radius": "0px", "border-bottom-left-radius": "0px",
  "box-shadow": "none", opacity: "1", position: "static", top: "auto", right: "auto", bottom: "auto", left: "auto", "z-index": "auto",
  overflow: "visible", "object-fit": "fill",
};

const SIZE_CLASS = /(^|\s)!?(?:[\w-]+:)*-?(w|h|size|min-w|min-h|max-w|max-h|basis)-/;
const SIZED_TAGS = new Set(["img", "svg", "video", "canvas"]);
const SELF_CLOSING = new Set(["img", "br", "hr", "input"]);
const KEPT_ATTRIBUTES = ["src", "alt", "href"];


/** The non-initial values of the fixed list, with block-like displays as a flex column and inline kinds dropped. */
export function paperStyles(cs: CSSStyleDeclaration, options: { root?: boolean } = {}): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [prop, initial] of Object.entries(PAPER_PROPERTIES)) {
    const value = cs.getPropertyValue(prop).trim();
    if (!value || value === initial) continue;
    if (options.root && (prop === "width" || prop === "height")) continue;
    out[prop] = value;
  }
  const display = cs.getPropertyValue("display").trim();
  if (display === "block" || display === "grid" || display === "list-item") {
    out.display = "flex";
    out["flex-direction"] = "column";
  } else if (display.startsWith("inline")) delete out.display;
  return out;
}

const styleText = (styles: Record<string, string>) => Object.entries(styles).map(([k, v]) => `${k}: ${v}`).join("; ");

/** An element's children as the HTML Paper reads. */
export function paperHtml(parent: Element): string {
  let html = "";
  for (let n = parent.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === 3) html += escapeText(n.textContent ?? "");
    if (n.nodeType !== 1) continue;
    const el = n as Element;
    const tag = el.tagName.toLowerCase();
    if (tag === "svg") {
      html += el.outerHTML;
      continue;
    }
    const win = el.ownerDocument.defaultView!;
    const styles = paperStyles(win.getComputedStyle(el));
    const className = el.getAttribute("class") ?? "";
    if (SIZE_CLASS.test(className) || SIZED_TAGS.has(tag)) {
      const box = el.getBoundingClientRect();
      styles.width = `${Math.round(box.width)}px`;
      styles.height = `${Math.round(box.height)}px`;
    }
    let attrs = styleText(styles) ? ` style="${escapeAttribute(styleText(styles))}"` : "";
    const name = el.getAttribute("data-name");
    if (name) attrs += ` layer-name="${escapeAttribute(name)}"`;
    for (const a of KEPT_ATTRIBUTES) {
      const v = el.getAttribute(a);
      if (v !== null) attrs += ` ${a}="${escapeAttribute(v)}"`;
    }
    html += SELF_CLOSING.has(tag) ? `<${tag}${attrs} />` : `<${tag}${attrs}>${paperHtml(el)}</${tag}>`;
  }
  return html;
}

function frameOf(doc: DesignDocument, component: string) {
  const frame = listFrames(doc).find((f) => f.name === component);
  if (!frame) throw new Error(RENDER_TEXTS.noScreen(component));
  return frame;
}

/** The screen as the app takes it. */
export async function renderForApp(doc: DesignDocument, component: string, app: SyncApp): Promise<unknown> {
  const frame = frameOf(doc, component);
  if (app === "pencil") {
    const capture = await captureFrame(doc, frame);
    const [file] = await exportScreens([capture], "pen", component);
    if (!file) throw new Error(RENDER_TEXTS.noPenFrame(component));
    return { frame: penFrameOf(new TextDecoder().decode(file.bytes)) };
  }
  const staged = await stageFrame(doc, frame);
  try {
    const first = staged.frame.firstElementChild;
    if (!first) throw new Error(RENDER_TEXTS.nothingToSend(component));
    const win = first.ownerDocument.defaultView!;
    const html = paperHtml(first);
    if (!html.trim() && first.childNodes.length === 0) throw new Error(RENDER_TEXTS.nothingToSend(component));
    return { styles: paperStyles(win.getComputedStyle(first), { root: true }), html };
  } finally {
    staged.dispose();
  }
}
