// The scene renderer: one per surface, holding CanvasKit's reusable paints, the font provider and
// the caches of decoded images, paths, pictures and filters. It draws render-scene pages and
// nodes; the drawing itself lives in draw.ts and text in text.ts.

import type { Canvas, CanvasKit, Image, ImageFilter, MaskFilter, Paint as CkPaint, Paragraph, Path, Surface, TypefaceFontProvider } from "canvaskit-wasm";
import { createLogger } from "../../shell/log";
import { computeAllLayouts, getTextMeasurer, setTextMeasurer } from "../layout/layout";
import { fonts } from "../fonts/manager";
import { packsForText } from "../fonts/fallbacks";
import { styleName } from "../fonts/names";
import type { SceneGraph } from "../scene";
import type { SceneNode } from "../scene-types";
import type { Box } from "../geometry/bounds";
import { loadCanvasKit } from "./canvaskit";
import { FONT_FALLBACK_CACHE_SIZE } from "./constants";
import { drawNode, type DrawState, type KeptPicture } from "./draw";
import { buildParagraph as makeParagraph, layoutParagraph } from "./text";

const log = createLogger("Renderer");

export const rendererTexts = { noSurface: "Failed to create CanvasKit surface" } as const;

export * from "./constants";

export type FontReadiness = "ready" | "pending" | "exhausted";

interface Picture {
  generation: number;
  kept: KeptPicture;
}

function deletePicture(kept: KeptPicture): void {
  kept.picture.delete();
  kept.behind?.picture.delete();
}

export class SceneRenderer {
  readonly paints: { fill: CkPaint; stroke: CkPaint; auxFill: CkPaint; auxStroke: CkPaint; opacity: CkPaint; effect: CkPaint };
  readonly provider: TypefaceFontProvider;
  fontsLoaded = false;
  fontGeneration = 0;
  zoom = 1;
  dpr = 1;
  viewport = { width: 1, height: 1 };
  pageColor = { r: 0.118, g: 0.118, b: 0.118, a: 1 };
  /** The part of the page in view; null draws everything. */
  worldViewport: Box | null = null;
  /** Nodes skipped as out of view in the last drawing. */
  culled = 0;
  /** Called when a text's fonts arrive and what was drawn without them should be drawn again. */
  onFontsArrived: (() => void) | null = null;

  readonly images = new Map<string, Image | null>();
  readonly vectorPaths = new Map<string, Path>();
  readonly pictures = new Map<string, Picture>();
  readonly imageFilters = new Map<string, ImageFilter>();
  readonly maskFilters = new Map<string, MaskFilter>();
  private readonly fontLoads = new Map<string, Promise<unknown>>();
  private readonly fontsFailed = new Set<string>();
  private readonly waitingForFonts = new Set<string>();
  private readonly fallbackChains = new Map<string, string[]>();
  private readonly registered = new Set<Uint8Array>();
  private scene: SceneGraph | null = null;
  private unsubscribe: (() => void) | null = null;
  private unsubscribeFonts: (() => void) | null = null;
  private destroyed = false;

  private constructor(readonly ck: CanvasKit, readonly surface: Surface) {
    const paint = () => {
      const p = new ck.Paint();
      p.setAntiAlias(true);
      return p;
    };
    this.paints = { fill: paint(), stroke: paint(), auxFill: paint(), auxStroke: paint(), opacity: paint(), effect: paint() };
    this.provider = ck.TypefaceFontProvider.Make();
    fonts.attachProvider(this, {
      registerFont: (bytes, family) => {
        if (this.destroyed) return;
        this.provider.registerFont(bytes.slice(), family);
        this.registered.add(bytes);
        this.fontsChanged();
      },
    });
    this.unsubscribeFonts = fonts.subscribe(() => this.fontsChanged());
  }

  /** A renderer on a 1 × 1 surface of its own, with Inter Regular as its default text font. */
  static async create(ck?: CanvasKit): Promise<SceneRenderer> {
    const kit = ck ?? (await loadCanvasKit());
    const surface = kit.MakeSurface(1, 1);
    if (!surface) throw new Error(rendererTexts.noSurface);
    const renderer = new SceneRenderer(kit, surface);
    await renderer.loadFonts();
    return renderer;
  }

  /** Loads the default text font; answers whether it is there. */
  async loadFonts(): Promise<boolean> {
    const bytes = await fonts.loadFont("Inter", "Regular").catch(() => null);
    this.fontsLoaded = bytes !== null;
    return this.fontsLoaded;
  }

  private fontsChanged(): void {
    this.fontGeneration++;
    this.fallbackChains.clear();
  }

  /** Follows the scene's changes, dropping what was cached of the nodes that changed. */
  private watch(scene: SceneGraph): void {
    if (this.scene === scene) return;
    this.unsubscribe?.();
    this.invalidateAllPictures();
    this.scene = scene;
    this.unsubscribe = scene.onNodeEvents({
      updated: (id) => {
        this.invalidateNodePicture(id);
        this.invalidateVectorPath(id);
      },
      deleted: (id) => {
        this.invalidateNodePicture(id);
        this.invalidateVectorPath(id);
      },
    });
  }

  /** What drawing the scene needs; `hardClip` when the canvas's clip is a rectangle on whole device pixels. */
  state(scene: SceneGraph, hardClip = false): DrawState {
    this.watch(scene);
    return { renderer: this, scene, ck: this.ck, path: new Set(), hardClip };
  }

  /** Draws the page's children in order, nothing culled. */
  renderSceneToCanvas(canvas: Canvas, scene: SceneGraph, pageId: string): void {
    const page = scene.nodes.get(pageId);
    if (!page) return;
    const viewport = this.worldViewport;
    this.worldViewport = null;
    this.culled = 0;
    try {
      const state = this.state(scene);
      for (const id of page.childIds) drawNode(state, canvas, id);
    } finally {
      this.worldViewport = viewport;
    }
  }

  /**
   * Lays the chosen nodes out with this renderer's text measurer once their fonts are loaded; the
   * answer puts the previous measurer back.
   */
  async prepareForExport(scene: SceneGraph, rootId: string, nodeIds: readonly string[]): Promise<() => void> {
    const previous = getTextMeasurer();
    setTextMeasurer((node, width) => this.measureTextNode(node, width));
    const restore = () => setTextMeasurer(previous);
    try {
      const keys = fonts.collectFontKeys(scene, nodeIds);
      const texts = new Map<string, string>();
      const chars: string[] = [];
      const walk = (id: string, seen: Set<string>) => {
        const node = scene.nodes.get(id);
        if (!node || seen.has(id)) return;
        seen.add(id);
        if (node.type === "TEXT") {
          chars.push(node.text);
          const key = `${node.fontFamily}|${styleName(node.fontWeight, node.italic)}`;
          texts.set(key, (texts.get(key) ?? "") + node.text);
        }
        for (const c of node.childIds) walk(c, seen);
      };
      const seen = new Set<string>();
      for (const id of nodeIds) walk(id, seen);
      await Promise.all(keys.map(([family, style]) => this.loadFace(family, style, texts.get(`${family}|${style}`) ?? "")));
      const all = chars.join("");
      const packs = packsForText(all);
      if (packs.length > 0) {
        await fonts.ensureFallbackPack([...new Set(packs.map((p) => (p === "arabic" ? "arabic" : "cjk")))] as Array<"cjk" | "arabic">, all).catch((e) => log.warn("Fallback fonts failed:", e));
      }
      await fonts.awaitRegistrations();
      const tops = new Set<string>();
      for (const id of nodeIds) {
        let top = scene.nodes.get(id);
        const guard = new Set<string>();
        while (top && top.parentId && top.parentId !== rootId && scene.nodes.get(top.parentId)?.type !== "CANVAS" && !guard.has(top.id)) {
          guard.add(top.id);
          top = scene.nodes.get(top.parentId);
        }
        if (top) tops.add(top.id);
      }
      for (const id of tops) computeAllLayouts(scene, id);
      this.invalidateAllPictures();
    } catch (e) {
      restore();
      throw e;
    }
    return restore;
  }

  private faceKey(family: string, style: string): string {
    return `${family}|${style}`;
  }

  private loadFace(family: string, style: string, text: string): Promise<unknown> {
    const key = this.faceKey(family, style);
    const known = this.fontLoads.get(key);
    if (known && !text) return known;
    const load = fonts.loadFont(family, style, text).then(
      (bytes) => {
        if (!bytes) this.fontsFailed.add(key);
      },
      (e) => {
        this.fontsFailed.add(key);
        log.warn(`Font load failed for "${family}" ${style}:`, e);
      },
    );
    this.fontLoads.set(key, load);
    return load;
  }

  /** Whether the text's faces are here, still being fetched, or found nowhere (the fallbacks draw it). */
  nodeFontReadiness(node: SceneNode): FontReadiness {
    if (node.type !== "TEXT") return "ready";
    const faces = [[node.fontFamily, styleName(node.fontWeight, node.italic)], ...(node.styleRuns ?? []).map((r) => [r.style.fontFamily ?? node.fontFamily, styleName(r.style.fontWeight ?? node.fontWeight, r.style.italic ?? node.italic)])];
    let state: FontReadiness = "ready";
    for (const [family, style] of faces) {
      if (fonts.isStyleLoaded(family, style)) continue;
      const key = this.faceKey(family, style);
      if (this.fontsFailed.has(key)) {
        state = "exhausted";
        continue;
      }
      if (!this.fontLoads.has(key)) {
        this.waitingForFonts.add(node.id);
        void this.loadFace(family, style, node.text).then(() => {
          if (this.destroyed) return;
          this.waitingForFonts.delete(node.id);
          this.invalidateNodePicture(node.id);
          this.onFontsArrived?.();
        });
      }
      if (state === "ready") state = "pending";
    }
    return state;
  }

  /** The fallback families for a text's characters: the Arabic and the CJK ones the font manager found. */
  fallbackFamilies(text: string): string[] {
    const packs = packsForText(text);
    const key = packs.join(",");
    const known = this.fallbackChains.get(key);
    if (known) return known;
    const families: string[] = [];
    for (const f of fonts.registeredFamilies()) if (/naskh|arabic|cjk|noto sans (sc|tc|jp|kr)|pingfang|hiragino|yu gothic|malgun|microsoft (yahei|jhenghei)/i.test(f)) families.push(f);
    if (this.fallbackChains.size >= FONT_FALLBACK_CACHE_SIZE) this.fallbackChains.delete(this.fallbackChains.keys().next().value!);
    this.fallbackChains.set(key, families);
    return families;
  }

  buildParagraph(node: SceneNode): Paragraph {
    return makeParagraph(this.ck, this.provider, node, this.fallbackFamilies(node.text));
  }

  /** The text's size: laid out at `width` when given, else as its sizing asks. */
  measureTextNode(node: SceneNode, width?: number): { width: number; height: number } {
    const paragraph = this.buildParagraph(node);
    try {
      if (width !== undefined && Number.isFinite(width) && width > 0) paragraph.layout(width);
      else if (node.textAutoResize === "WIDTH_AND_HEIGHT" || !(node.width > 0)) paragraph.layout(1_000_000);
      else layoutParagraph(paragraph, node);
      const longest = paragraph.getLongestLine();
      return { width: Math.ceil(Number.isFinite(longest) ? longest : 0), height: Math.ceil(paragraph.getHeight()) };
    } finally {
      paragraph.delete();
    }
  }

  /** The decoded image of stored bytes, kept per hash; null when they do not decode or are too large. */
  image(scene: SceneGraph, hash: string | undefined): Image | null {
    if (!hash) return null;
    if (this.images.has(hash)) return this.images.get(hash)!;
    const bytes = scene.images.get(hash);
    let image: Image | null = null;
    if (bytes && bytes.length > 0) {
      try {
        image = this.ck.MakeImageFromEncoded(bytes);
        if (image && image.width() * image.height() * 4 > 268_435_456) {
          image.delete();
          image = null;
        }
      } catch {
        image = null;
      }
    }
    this.images.set(hash, image);
    return image;
  }

  picture(id: string): KeptPicture | null {
    const kept = this.pictures.get(id);
    if (!kept) return null;
    if (kept.generation === this.fontGeneration) return kept.kept;
    deletePicture(kept.kept);
    this.pictures.delete(id);
    return null;
  }

  keepPicture(id: string, kept: KeptPicture): void {
    const old = this.pictures.get(id);
    if (old) deletePicture(old.kept);
    this.pictures.set(id, { generation: this.fontGeneration, kept });
  }

  /** A filter kept by its parameters. */
  filter(key: string, make: () => ImageFilter): ImageFilter {
    let f = this.imageFilters.get(key);
    if (!f) {
      f = make();
      this.imageFilters.set(key, f);
    }
    return f;
  }

  maskFilter(key: string, make: () => MaskFilter): MaskFilter {
    let f = this.maskFilters.get(key);
    if (!f) {
      f = make();
      this.maskFilters.set(key, f);
    }
    return f;
  }

  invalidateAllPictures(): void {
    for (const p of this.pictures.values()) deletePicture(p.kept);
    this.pictures.clear();
    for (const p of this.vectorPaths.values()) p.delete();
    this.vectorPaths.clear();
  }

  invalidateNodePicture(id: string): void {
    const old = this.pictures.get(id);
    if (old) deletePicture(old.kept);
    this.pictures.delete(id);
  }

  invalidateVectorPath(id: string): void {
    this.vectorPaths.get(id)?.delete();
    this.vectorPaths.delete(id);
  }

  /** Frees every CanvasKit object the renderer holds; it draws nothing afterwards. */
  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    this.unsubscribe?.();
    this.unsubscribeFonts?.();
    fonts.detachProvider(this);
    this.invalidateAllPictures();
    for (const image of this.images.values()) image?.delete();
    this.images.clear();
    for (const f of this.imageFilters.values()) f.delete();
    this.imageFilters.clear();
    for (const f of this.maskFilters.values()) f.delete();
    this.maskFilters.clear();
    for (const p of Object.values(this.paints)) p.delete();
    this.provider.delete();
    this.surface.dispose();
  }

  get isDestroyed(): boolean {
    return this.destroyed;
  }
}
