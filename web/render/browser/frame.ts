// Frames rendered in the page itself: one frame mounted alone in a hidden, sandboxed frame document
// with the design's fonts and styles, then painted into a picture by a DOM-to-image library.

import type { DesignDocument, Item } from "../../document/model";
import { printTheme } from "../../document/theme/theme";

export const PICTURE_QUALITY = 0.9;
export const MEDIA_TIMEOUT_MS = 30_000;
export const DEFAULT_ITEM_SIZE = 4096;

export type BrowserFormat = "png" | "jpg" | "webp" | "pdf";

export const MIME_OF: Record<BrowserFormat, string> = { png: "image/png", jpg: "image/jpeg", webp: "image/webp", pdf: "image/png" };

export interface StageableFrame {
  item: Item;
  name: string;
}

export interface StagedFrame {
  frame: HTMLElement;
  dispose: () => void;
}

const yieldToLoop = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A stylesheet address that may enter the staging document: web addresses and the app's own. */
function allowedStylesheet(href: string): string | null {
  try {
    const base = typeof location !== "undefined" ? location.href : "http://localhost/";
    const url = new URL(href, base);
    const own = typeof location !== "undefined" && url.origin === location.origin;
    return url.protocol === "https:" || url.protocol === "http:" || own ? url.href : null;
  } catch {
    return null;
  }
}

/** The text as a CSS string's body: quotes, backslashes and line breaks escaped. */
const cssString = (s: string) => s.replace(/\\/g, "\\\\").replace(/"/g, '\\"').replace(/[\n\r\f]/g, "\\a ");

/** The @font-face blocks of a style sheet's text. */
function fontFaceBlocks(css: string): string[] {
  const out: string[] = [];
  const re = /@font-face\s*{/g;
  for (let m = re.exec(css); m; m = re.exec(css)) {
    let depth = 1;
    let i = re.lastIndex;
    for (; i < css.length && depth > 0; i++) {
      if (css[i] === "{") depth++;
      else if (css[i] === "}") depth--;
    }
    if (depth === 0) out.push(css.slice(m.index, i));
    re.lastIndex = i;
  }
  return out;
}

/** The style text of a design page's head: its style sheets as imports and its font faces. */
export function headStyleOf(pageHtml: string): string {
  const head = new DOMParser().parseFromString(pageHtml, "text/html").head;
  const lines: string[] = [];
  for (const link of head.querySelectorAll('link[rel="stylesheet"]')) {
    const href = allowedStylesheet(link.getAttribute("href") ?? "");
    if (href) lines.push(`@import url("${cssString(href)}");`);
  }
  for (const style of head.querySelectorAll("style")) lines.push(...fontFaceBlocks(style.textContent ?? ""));
  return lines.join("\n");
}

/** The markup of a head made of a design page's head: its style sheets as imports and its font faces. */
export function headMarkupOf(pageHtml: string): string {
  // The lines sit inside a style element: nothing in them may close it.
  return `<style>${headStyleOf(pageHtml).replace(/<\/(style)/gi, "<\\/$1")}</style>`;
}

/** The design's head style: the design page printed, then its style sheets and font faces taken. */
export async function designHeadStyle(doc: DesignDocument): Promise<string> {
  const { writeDesign } = await import("../../document/page");
  const { html } = await writeDesign(doc);
  return headStyleOf(html);
}

/** The head markup of a document: the design page printed, then its styles and faces taken. */
export async function headMarkup(doc: DesignDocument): Promise<string> {
  const { writeDesign } = await import("../../document/page");
  const { html } = await writeDesign(doc);
  return headMarkupOf(html);
}

async function waitForMedia(win: Document, timeoutMs: number): Promise<void> {
  const images = [...win.images].map((img) => (img.complete ? Promise.resolve() : img.decode().catch(() => undefined)));
  const fontsReady = win.fonts ? win.fonts.ready.then(() => undefined, () => undefined) : Promise.resolve();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<void>((resolve) => (timer = setTimeout(resolve, timeoutMs)));
  await Promise.race([Promise.all([fontsReady, ...images]).then(() => undefined), timeout]);
  clearTimeout(timer);
}

/** A still picture shows every element as it settles: no transition runs in the staging document. */
const SETTLED = "*, *::before, *::after { transition: none !important; }";

/** Mounts one frame alone in a hidden, sandboxed frame document and waits for its fonts and images. */
export async function stageFrame(doc: DesignDocument, frame: StageableFrame, options: { ids?: boolean; mediaTimeoutMs?: number } = {}): Promise<StagedFrame> {
  const [{ renderItem }, { classEngineFor }, { createRoot }, { flushSync }, head] = await Promise.all([
    import("../../session/canvas/render-item"),
    import("../../document/class-engine/engine"),
    import("react-dom/client"),
    import("react-dom"),
    headMarkup(doc),
  ]);
  const width = frame.item.width ?? DEFAULT_ITEM_SIZE;
  const height = frame.item.height ?? DEFAULT_ITEM_SIZE;
  const element = document.createElement("iframe");
  element.setAttribute("aria-hidden", "true");
  element.setAttribute("sandbox", "allow-same-origin");
  Object.assign(element.style, { position: "fixed", left: `${-(width + 1000)}px`, top: "0", width: `${width}px`, height: `${height}px`, border: "0", pointerEvents: "none" });
  let root: ReturnType<typeof createRoot> | null = null;
  const dispose = () => {
    try {
      root?.unmount();
    } finally {
      root = null;
      element.remove();
    }
  };
  try {
    const loaded = new Promise<void>((resolve) => element.addEventListener("load", () => resolve(), { once: true }));
    // The class styles arrive after the first layout; without this, colours with a transition class
    // (transition-colors) would be captured part-way from the browser's defaults.
    element.srcdoc = `<!doctype html><html><head><meta charset="utf-8">${head}<style>${SETTLED}</style></head><body style="margin:0"><div id="plovik-export"></div></body></html>`;
    document.body.appendChild(element);
    await loaded;
    const staging = element.contentDocument;
    if (!staging) throw new Error("The export page did not load.");
    const mount = staging.getElementById("plovik-export");
    if (!mount) throw new Error("The export page has no root.");
    const mounted = createRoot(mount);
    root = mounted;
    flushSync(() => mounted.render(renderItem(doc, { ...frame.item, x: 0, y: 0 }, { ids: options.ids ?? false })));
    await yieldToLoop();
    const classes = new Set<string>();
    for (const el of staging.querySelectorAll("[class]")) for (const c of el.classList) classes.add(c);
    const engine = await classEngineFor(printTheme(doc.theme));
    const style = staging.createElement("style");
    style.textContent = engine.css([...classes]);
    staging.head.appendChild(style);
    await yieldToLoop();
    void mount.getBoundingClientRect();
    await waitForMedia(staging, options.mediaTimeoutMs ?? MEDIA_TIMEOUT_MS);
    const shown = mount.firstElementChild;
    // Elements of the staging document belong to its own window, so the page's HTMLElement does not describe them.
    if (!shown || shown.ownerDocument !== staging) throw new Error(`Frame ${frame.name} did not render.`);
    return { frame: shown as HTMLElement, dispose };
  } catch (e) {
    dispose();
    throw e;
  }
}

/** How long the painter's blank frame may take to load before the picture fails. */
export const SANDBOX_TIMEOUT_MS = 10_000;

// The painter's blank frame lives in this page's own document: WebKit never fires the load of a
// frame made inside the (sandboxed) staging frame, and a capture waiting for it would never end.
async function loadedSandbox(): Promise<HTMLIFrameElement> {
  const sandbox = document.createElement("iframe");
  sandbox.setAttribute("aria-hidden", "true");
  Object.assign(sandbox.style, { visibility: "hidden", position: "fixed", width: "0", height: "0", border: "0" });
  let timer: ReturnType<typeof setTimeout> | undefined;
  const loaded = new Promise<void>((resolve, reject) => {
    sandbox.addEventListener("load", () => resolve(), { once: true });
    timer = setTimeout(() => reject(new Error("The picture could not be painted: its blank frame did not load.")), SANDBOX_TIMEOUT_MS);
  });
  sandbox.srcdoc = '<!DOCTYPE html><meta charset="UTF-8"><title></title><body>';
  document.body.appendChild(sandbox);
  try {
    await loaded;
  } catch (error) {
    sandbox.remove();
    throw error;
  } finally {
    clearTimeout(timer);
  }
  return sandbox;
}

/** Paints a staged frame into a picture of the asked type. */
export async function captureStage(staged: StagedFrame, options: { type: string; scale: number; width?: number; height?: number }): Promise<Blob> {
  const { createContext, destroyContext, domToBlob } = await import("modern-screenshot");
  const box = staged.frame.getBoundingClientRect();
  let last = performance.now();
  const breathe = async () => {
    last = performance.now();
    await yieldToLoop();
  };
  const maybeBreathe = async () => {
    if (performance.now() - last >= 16) await breathe();
  };
  const context = await createContext(staged.frame, {
    scale: options.scale,
    width: options.width ?? Math.ceil(box.width),
    height: options.height ?? Math.ceil(box.height),
    type: options.type,
    quality: PICTURE_QUALITY,
    backgroundColor: options.type === "image/jpeg" ? "#ffffff" : null,
    timeout: MEDIA_TIMEOUT_MS,
    onCloneEachNode: maybeBreathe,
    onCloneNode: breathe,
    onEmbedNode: breathe,
    // The picture is loaded from the drawing as an image of the drawing's document; WebKit never
    // reports images of the (sandboxed) staging frame as loaded, so the drawing moves to this page.
    onCreateForeignObjectSvg: async (svg) => {
      document.adoptNode(svg);
      await breathe();
    },
  });
  let blob: Blob;
  try {
    // The painter reads default styles from a blank frame document of its own; made lazily, that
    // frame may still be loading when the first element needs it, so it is made and loaded first.
    context.sandbox = await loadedSandbox();
    blob = await domToBlob(context);
  } finally {
    destroyContext(context);
  }
  if (blob.type !== options.type) throw new Error(`This browser cannot write ${(options.type.split("/")[1] ?? options.type).toUpperCase()} images.`);
  return blob;
}

/** A frame's file in the format, rendered in this page; a PDF is the PNG on one page of the frame's size. */
export async function renderInBrowser(doc: DesignDocument, frame: StageableFrame, format: BrowserFormat, scale: number): Promise<Uint8Array> {
  const staged = await stageFrame(doc, frame);
  try {
    const picture = await captureStage(staged, { type: MIME_OF[format], scale });
    const png = new Uint8Array(await picture.arrayBuffer());
    if (format !== "pdf") return png;
    const box = staged.frame.getBoundingClientRect();
    const width = Math.max(1, box.width);
    const height = Math.max(1, box.height);
    const { jsPDF } = await import("jspdf");
    const pdf = new jsPDF({ orientation: width > height ? "landscape" : "portrait", unit: "px", format: [width, height], hotfixes: ["px_scaling"] });
    pdf.addImage(png, "PNG", 0, 0, width, height);
    return new Uint8Array(pdf.output("arraybuffer"));
  } finally {
    staged.dispose();
  }
}
