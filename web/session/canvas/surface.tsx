// The canvas surface owns the frame that shows the current page of a design as real
// DOM: it builds the frame's document, keeps the design's generated CSS and fonts in
// it, says when it is ready to be looked at, and maps points and layer ids to DOM.

import { useLayoutEffect, useMemo, useSyncExternalStore } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { ClassEngine } from "../../document/class-engine";
import type { Node } from "../../document/model";
import type { DocumentStore } from "../../document/store";
import { installContextMenuRouting, installNavigationKeyGuard } from "../../shell/context-menu";
import { hostPresent } from "../../shell/env";
import { createLogger } from "../../shell/log";
import { renderItem, type NodeReader } from "./render-item";
import { createAssetImages, type AssetImages } from "./assets";
import { followShaderPause } from "./shaders";
import { createCanvasFonts, createCanvasStyles, type CanvasFonts, type CanvasStyles } from "./styles";
import type { CanvasInputEvent } from "./gestures";
import { CANVAS_INPUT_EVENTS } from "./gestures";
import type { UiStore } from "./ui-store";
import type { Point, Rect, Size } from "./viewport";

const log = createLogger("CanvasSurface");

export const WORLD_ID = "plovik-world";
export const FRAME_TITLE = "Design canvas";
export const FRAME_SANDBOX = "allow-same-origin allow-scripts";
/** The editor renders into the frame from outside; nothing may run inside it. */
export const FRAME_CSP = "script-src 'none'";
export const FRAME_SRCDOC =
  `<!doctype html><html><head><meta http-equiv="Content-Security-Policy" content="${FRAME_CSP}"></head>` +
  `<body><div id="${WORLD_ID}"></div></body></html>`;

export const BASE_CSS = [
  "html,body{margin:0;overflow:hidden;width:100%;height:100%}",
  "body{font-family:Inter,ui-sans-serif,system-ui,sans-serif}",
  `#${WORLD_ID}{position:absolute;left:0;top:0;width:0;height:0;transform-origin:0 0}`,
  `#${WORLD_ID}[data-gesture],#${WORLD_ID}[data-moving]{will-change:transform}`,
  `#${WORLD_ID}[data-pixel-preview],#${WORLD_ID}[data-pixel-preview] *{image-rendering:pixelated}`,
  "[data-pv-item]{content-visibility:auto;contain-intrinsic-size:auto 1440px auto 900px}",
  "[data-pv-editing]{outline:none;cursor:text}",
].join("\n");

/** How long `data-moving` stays after the last viewport change. */
export const MOVING_HOLD_MS = 150;
/** Fonts that never load stop blocking readiness after this long. */
export const FONT_WAIT_MS = 1500;

/** What the surface needs of a design session. */
export interface SurfaceSession {
  store: DocumentStore;
}

export interface SurfaceOptions {
  /** The `view.pixelPreview` preference. */
  pixelPreview?: Pick<StoreApi<boolean>, "getState" | "subscribe">;
}

export type FrameInput = (event: CanvasInputEvent, offset: Point) => void;

export interface CanvasSurface {
  readonly styles: CanvasStyles;
  readonly fonts: CanvasFonts;
  readonly assets: AssetImages;
  /** True while the canvas should stay invisible. */
  readonly covered: StoreApi<boolean>;
  /** Resolves when the frame's document of the current mount is set up. */
  readonly loaded: Promise<void>;
  readonly document: Document | null;
  readonly hostSize: Size;
  mount(host: HTMLElement): void;
  unmount(): void;
  showWhenReady(callback?: () => void): void;
  ready(): Promise<void>;
  subscribe(listener: () => void): () => void;
  visibleArea(): Rect;
  clientToHost(x: number, y: number): Point;
  notePick(layerId: string, instanceId: string | null): void;
  elementFor(id: string): Element | null;
  hostBox(element: Element): Rect;
  hostBoxOf(id: string): Rect | null;
  hitElements(point: Point): Element[];
  /** The frame's topmost element under a host point, of any kind; null where the frame cannot say. */
  hitTop(point: Point): Element | null;
  chainAt(point: Point, skip?: (element: Element) => boolean): string[];
  setFrameInput(handler: FrameInput | null | undefined): void;
  rendered(): void;
}

const selectorValue = (value: string) => `"${value.replace(/["\\]/g, "\\$&")}"`;

/** The layer ids an element stands for: the instances it is the root of, then its own node. */
function layerIds(el: Element): string[] {
  const ids = (el.getAttribute("data-pv-i") ?? "").split(" ").filter(Boolean);
  const own = el.getAttribute("data-pv");
  if (own) ids.push(own);
  return ids;
}

/** What a commit of the canvas page drew: the page asked for and the document's list of pages. */
interface Drawn {
  pageId: string | null;
  pages: readonly unknown[];
}

function CanvasPage({ store, ui, styles, fonts, node, onRendered, onCommitted }: {
  store: DocumentStore; ui: UiStore; styles: CanvasStyles; fonts: CanvasFonts; node: NodeReader; onRendered: () => void; onCommitted: (drawn: Drawn) => void;
}) {
  const pages = useSyncExternalStore((l) => store.subscribeDocument(l), () => store.document().pages);
  const components = useSyncExternalStore((l) => store.subscribeDocument(l), () => store.document().components);
  const head = useSyncExternalStore((l) => store.subscribeDocument(l), () => store.document().head);
  const theme = useSyncExternalStore((l) => store.subscribeDocument(l), () => store.document().theme);
  const pageId = useSyncExternalStore((l) => ui.subscribe(l), () => ui.getState().pageId);
  // The styles read the theme and variant maps, so they follow those rather than every node change.
  useMemo(() => styles.sync(store.document()), [styles, store, components, theme]);
  useMemo(() => fonts.sync(head.fonts), [fonts, head.fonts]);
  useLayoutEffect(() => queueMicrotask(onRendered));
  useLayoutEffect(() => onCommitted({ pageId, pages }), [onCommitted, pageId, pages]);
  const page = pages.find((p) => p.id === pageId) ?? pages[0];
  if (!page) return null;
  const doc = store.document();
  return <>{page.items.map((item) => renderItem(doc, item, { ids: true, node }))}</>;
}

export function createCanvasSurface(session: SurfaceSession, ui: UiStore, options: SurfaceOptions = {}): CanvasSurface {
  const styles = createCanvasStyles({ beside: BASE_CSS });
  const fonts = createCanvasFonts();
  const assets = createAssetImages();
  const covered = createStore<boolean>(() => true);
  const listeners = new Set<() => void>();
  const picks = new Map<string, string>();
  let frameInput: FrameInput | null = null;
  let turn = 0;
  let host: HTMLElement | null = null;
  let frame: HTMLIFrameElement | null = null;
  let world: HTMLElement | null = null;
  let root: Root | null = null;
  let cleanups: (() => void)[] = [];
  let movingTimer: ReturnType<typeof setTimeout> | null = null;
  let resolveLoaded: () => void = () => {};
  let loaded = new Promise<void>((r) => (resolveLoaded = r));
  // React commits the page in a task of its own after the frame has loaded, and again after a page
  // change; until it has, the layers asked for are not in the frame's DOM.
  let drawn: Drawn | null = null;
  const commitWaiters = new Set<() => void>();
  const onCommitted = (now: Drawn) => {
    drawn = now;
    for (const w of [...commitWaiters]) w();
  };
  const isDrawn = () => drawn !== null && drawn.pageId === ui.getState().pageId && drawn.pages === session.store.document().pages;
  const committed = () =>
    new Promise<void>((resolve) => {
      const check = () => {
        if (!isDrawn() && root) return;
        commitWaiters.delete(check);
        resolve();
      };
      commitWaiters.add(check);
      check();
    });

  const notify = () => {
    for (const l of [...listeners]) {
      try {
        l();
      } catch (error) {
        log.error("A canvas change listener failed:", error);
      }
    }
  };

  // Only the previewed layer listens for the state preview and for the engine it needs.
  const previewListeners = new Map<string, Set<() => void>>();
  const tellPreview = (id: string | undefined) => {
    if (id) for (const l of [...(previewListeners.get(id) ?? [])]) l();
  };
  ui.subscribe((state, prev) => {
    if (state.statePreview === prev.statePreview) return;
    tellPreview(prev.statePreview?.id);
    if (state.statePreview?.id !== prev.statePreview?.id) tellPreview(state.statePreview?.id);
  });
  let engineSeen = styles.engineNow();
  styles.subscribe(() => {
    if (styles.engineNow() === engineSeen) return;
    engineSeen = styles.engineNow();
    tellPreview(ui.getState().statePreview?.id);
  });
  const previewed = new WeakMap<Node, { key: string; node: Node }>();
  const withPreview = (n: Node, state: string | null, engine: ClassEngine | null): Node => {
    if (n.kind !== "element" || state === null || !engine) return n;
    const key = `${state}`;
    const cached = previewed.get(n);
    if (cached?.key === key) return cached.node;
    let out: Node = n;
    try {
      const props = engine.read(n.className.classes).byVariant[state];
      if (props && Object.keys(props).length > 0) out = { ...n, className: { ...n.className, classes: engine.write(n.className.classes, props) } };
    } catch (error) {
      log.warn("Could not preview the state of a layer:", error);
    }
    previewed.set(n, { key, node: out });
    return out;
  };
  // One subscription per layer: to its node in the store and, for the previewed layer, to the preview and its engine.
  const subscribers = new Map<string, (onChange: () => void) => () => void>();
  const subscribeLayer = (id: string) => {
    let subscribe = subscribers.get(id);
    if (!subscribe) {
      subscribe = (onChange) => {
        const stopNode = session.store.subscribeNode(id, () => onChange());
        let set = previewListeners.get(id);
        if (!set) previewListeners.set(id, (set = new Set()));
        set.add(onChange);
        return () => {
          stopNode();
          set.delete(onChange);
          if (set.size === 0 && previewListeners.get(id) === set) previewListeners.delete(id);
        };
      };
      subscribers.set(id, subscribe);
    }
    return subscribe;
  };
  // What a layer shows: its node, with the previewed state's classes once the engine for them is built.
  const shownNode = (id: string): Node | undefined => {
    const n = session.store.node(id);
    if (n?.kind !== "element") return n;
    const p = ui.getState().statePreview;
    return p?.id === id ? withPreview(n, p.state, styles.engineNow()) : n;
  };
  // Nodes are immutable: one whose classes were declared never needs declaring again.
  const declared = new WeakSet<Node>();
  const declare = (n: Node) => {
    if (n.kind !== "element" || declared.has(n)) return;
    declared.add(n);
    const { classes, parts } = n.className;
    styles.need(classes);
    for (const part of parts) if (part.kind === "toggle") styles.need([...part.on.split(/\s+/), ...part.off.split(/\s+/)]);
  };
  // Called once per layer render, as a hook; every element drawn declares its classes, so the generated CSS covers what is in use.
  const node: NodeReader = (id) => {
    const shown = useSyncExternalStore(subscribeLayer(id), () => shownNode(id));
    if (shown?.kind !== "element") return shown;
    const base = session.store.node(id);
    if (base && base !== shown) declare(base);
    declare(shown);
    return shown;
  };

  const applyTransform = () => {
    if (!world) return;
    const { x, y, scale } = ui.getState().viewport;
    const transform = `translate(${x}px, ${y}px) scale(${scale})`;
    if (world.style.transform !== transform) world.style.transform = transform;
  };

  const applyPointerMode = () => {
    if (!frame) return;
    const { mode, editingText } = ui.getState();
    frame.style.pointerEvents = mode === "preview" || editingText !== null ? "auto" : "none";
  };

  // Only real changes are written: setting an attribute again still costs a mutation record and a style check.
  const toggleAttr = (name: string, on: boolean) => {
    if (!world || world.hasAttribute(name) === on) return;
    if (on) world.setAttribute(name, "");
    else world.removeAttribute(name);
  };

  const applyPixelPreview = () => toggleAttr("data-pixel-preview", options.pixelPreview?.getState() ?? false);

  // One timer per run of viewport changes rather than one per change: when it fires early it waits for the rest.
  let lastMove = 0;
  const endMoving = () => {
    const left = lastMove + MOVING_HOLD_MS - performance.now();
    if (left > 0) {
      movingTimer = setTimeout(endMoving, left);
      return;
    }
    movingTimer = null;
    toggleAttr("data-moving", false);
  };
  const markMoving = () => {
    lastMove = performance.now();
    toggleAttr("data-moving", true);
    if (movingTimer === null) movingTimer = setTimeout(endMoving, MOVING_HOLD_MS);
  };

  const frameOffset = (): Point => {
    if (!host || !frame) return { x: 0, y: 0 };
    const h = host.getBoundingClientRect();
    const f = frame.getBoundingClientRect();
    return { x: f.left - h.left, y: f.top - h.top };
  };

  const setUpFrame = (el: HTMLIFrameElement) => {
    const doc = el.contentDocument;
    const win = el.contentWindow;
    const w = doc?.getElementById(WORLD_ID);
    if (!doc || !win || !w || el !== frame) return;
    world = w;
    const base = doc.createElement("style");
    base.textContent = BASE_CSS;
    doc.head.appendChild(base);
    styles.attach(doc);
    fonts.attach(doc);
    cleanups.push(followShaderPause(win));
    cleanups.push(styles.subscribe(notify));
    const onFontsDone = () => notify();
    doc.fonts?.addEventListener("loadingdone", onFontsDone);
    cleanups.push(() => doc.fonts?.removeEventListener("loadingdone", onFontsDone));

    const r = createRoot(w);
    root = r;
    r.render(<CanvasPage store={session.store} ui={ui} styles={styles} fonts={fonts} node={node} onRendered={() => surface.rendered()} onCommitted={onCommitted} />);

    assets.attach(w);
    cleanups.push(() => assets.detach());
    // The world's own attributes (its transform and the marks above) are the surface's, not the design's: they
    // follow the UI store, whose listeners hear of them there, and they hold no image. A viewport change, which
    // writes the transform in every frame of a pan or zoom, thus neither rescans the images nor notifies.
    const observer = new MutationObserver((records) => {
      if (records.every((r) => r.type === "attributes" && r.target === w)) return;
      assets.apply();
      notify();
    });
    observer.observe(w, { subtree: true, childList: true, attributes: true, characterData: true });
    cleanups.push(() => observer.disconnect());

    const forward = (e: Event) => {
      const rect = el.getBoundingClientRect();
      frameInput?.(e as unknown as CanvasInputEvent, { x: rect.left, y: rect.top });
    };
    for (const name of CANVAS_INPUT_EVENTS) doc.addEventListener(name, forward, { passive: false });
    // Designs never navigate, in preview mode neither.
    const guardLinks = (e: Event) => {
      const target = e.target as Element | null;
      if (target && typeof target.closest === "function" && target.closest("a[href]")) e.preventDefault();
    };
    doc.addEventListener("click", guardLinks, true);
    // The frame is a window of its own: its keys and right clicks would otherwise reach the web view untouched.
    cleanups.push(installNavigationKeyGuard(win));
    if (hostPresent) cleanups.push(installContextMenuRouting(win));
    cleanups.push(() => {
      for (const name of CANVAS_INPUT_EVENTS) doc.removeEventListener(name, forward);
      doc.removeEventListener("click", guardLinks, true);
    });

    applyTransform();
    applyPointerMode();
    applyPixelPreview();
    toggleAttr("data-gesture", ui.getState().gesture);
    notify();
    resolveLoaded();
  };

  const surface: CanvasSurface = {
    styles,
    fonts,
    assets,
    covered,
    get loaded() {
      return loaded;
    },
    get document() {
      return world ? world.ownerDocument : null;
    },
    get hostSize() {
      return host ? { width: host.clientWidth, height: host.clientHeight } : { width: 0, height: 0 };
    },
    mount(el) {
      if (host) surface.unmount();
      host = el;
      loaded = new Promise<void>((r) => (resolveLoaded = r));
      const f = el.ownerDocument.createElement("iframe");
      f.title = FRAME_TITLE;
      f.setAttribute("sandbox", FRAME_SANDBOX);
      Object.assign(f.style, { position: "absolute", inset: "0", width: "100%", height: "100%", border: "0" });
      frame = f;
      f.addEventListener("load", () => setUpFrame(f), { once: true });
      f.srcdoc = FRAME_SRCDOC;
      el.replaceChildren(f);
      surface.showWhenReady();
      cleanups.push(ui.subscribe((state, prev) => {
        if (state.viewport !== prev.viewport) {
          applyTransform();
          markMoving();
        }
        if (state.gesture !== prev.gesture) toggleAttr("data-gesture", state.gesture);
        if (state.mode !== prev.mode || state.editingText !== prev.editingText) applyPointerMode();
      }));
      if (options.pixelPreview) cleanups.push(options.pixelPreview.subscribe(applyPixelPreview));
    },
    unmount() {
      turn++;
      drawn = null;
      for (const c of cleanups.splice(0)) c();
      if (movingTimer !== null) clearTimeout(movingTimer);
      movingTimer = null;
      const r = root;
      root = null;
      // React may still be rendering this frame; let it finish first.
      if (r) queueMicrotask(() => r.unmount());
      for (const w of [...commitWaiters]) w();
      world = null;
      frame = null;
      host?.replaceChildren();
      host = null;
    },
    showWhenReady(callback) {
      const mine = ++turn;
      covered.setState(true, true);
      surface.ready()
        .catch((error) => log.error("Could not get the design ready:", error))
        .then(() => {
          if (mine !== turn || !world) return;
          try {
            callback?.();
          } finally {
            covered.setState(false, true);
          }
        });
    },
    async ready() {
      await loaded;
      await committed();
      const win = world?.ownerDocument.defaultView ?? window;
      await new Promise<void>((r) => win.requestAnimationFrame(() => r()));
      await styles.settled();
      const doc = world?.ownerDocument;
      if (doc?.fonts) {
        let timer: ReturnType<typeof setTimeout> | undefined;
        await Promise.race([doc.fonts.ready, new Promise<void>((r) => (timer = setTimeout(r, FONT_WAIT_MS)))]);
        clearTimeout(timer);
      }
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    visibleArea() {
      const size = surface.hostSize;
      if (!host) return { x: 0, y: 0, ...size };
      const h = host.getBoundingClientRect();
      let left = 0;
      let right = size.width;
      for (const cover of host.ownerDocument.querySelectorAll("[data-canvas-cover]")) {
        const c = cover.getBoundingClientRect();
        if (c.width <= 0 || c.bottom <= h.top || c.top >= h.bottom || c.right <= h.left || c.left >= h.right) continue;
        if (c.left + c.width / 2 < h.left + h.width / 2) left = Math.max(left, c.right - h.left);
        else right = Math.min(right, c.left - h.left);
      }
      if (right - left < size.width / 4) return { x: 0, y: 0, ...size };
      return { x: left, y: 0, width: right - left, height: size.height };
    },
    clientToHost(x, y) {
      if (!host) return { x, y };
      const h = host.getBoundingClientRect();
      return { x: x - h.left, y: y - h.top };
    },
    notePick(layerId, instanceId) {
      if (instanceId) picks.set(layerId, instanceId);
      else picks.delete(layerId);
    },
    elementFor(id) {
      const doc = surface.document;
      if (!doc) return null;
      const v = selectorValue(id);
      const item = doc.querySelector(`[data-pv-item=${v}]`);
      if (item) return item;
      const picked = picks.get(id);
      if (picked) {
        for (const inst of doc.querySelectorAll(`[data-pv-i~=${selectorValue(picked)}]`)) {
          if (inst.getAttribute("data-pv") === id) return inst;
          const inner = inst.querySelector(`[data-pv=${v}]`);
          if (inner) return inner;
        }
      }
      return doc.querySelector(`[data-pv=${v}]:not([data-pv-i])`) ?? doc.querySelector(`[data-pv-i~=${v}]`);
    },
    hostBox(element) {
      const r = element.getBoundingClientRect();
      const o = frameOffset();
      return { x: r.left + o.x, y: r.top + o.y, width: r.width, height: r.height };
    },
    hostBoxOf(id) {
      const el = surface.elementFor(id);
      return el ? surface.hostBox(el) : null;
    },
    hitElements(point) {
      const doc = surface.document;
      const win = doc?.defaultView;
      if (!doc || !win) return [];
      const o = frameOffset();
      return doc.elementsFromPoint(point.x - o.x, point.y - o.y).filter((el) => el instanceof win.HTMLElement || el instanceof win.SVGElement);
    },
    hitTop(point) {
      const doc = surface.document;
      if (!doc || typeof doc.elementFromPoint !== "function") return null;
      const o = frameOffset();
      return doc.elementFromPoint(point.x - o.x, point.y - o.y);
    },
    chainAt(point, skip) {
      const top = surface.hitElements(point).find((el) => el.closest("[data-pv-item]") && !skip?.(el));
      if (!top) return [];
      const chain: string[] = [];
      for (let el: Element | null = top; el; el = el.parentElement) {
        const itemId = el.getAttribute("data-pv-item");
        if (itemId !== null) {
          chain.unshift(itemId);
          break;
        }
        // The component's root stands for the item, so only the instances it draws count.
        if (el.parentElement?.hasAttribute("data-pv-item")) {
          const inst = el.getAttribute("data-pv-i");
          const own = el.getAttribute("data-pv");
          chain.unshift(...(inst ? inst.split(" ").filter(Boolean) : own ? [own] : []));
        } else {
          chain.unshift(...layerIds(el));
        }
      }
      return chain;
    },
    setFrameInput(handler) {
      frameInput = handler ?? null;
    },
    rendered: notify,
  };
  return surface;
}
