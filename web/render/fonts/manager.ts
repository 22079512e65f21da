// The page's one font manager: finds the files behind family and style names (shipped faces,
// registered data, the host, the machine, the download cache, online catalogues), decodes them,
// keeps them per face and hands them to the renderers, with script fallbacks for CJK and Arabic.

import { createLogger } from "../../shell/log";
import type { SceneCore, SceneNode } from "../scene-types";
import { decodeFont, fontKind } from "./decode";
import { cleanFamily, faceKey, isBuiltInFamily, readStyleName, styleName } from "./names";
import { applyTextCase, coverageWith, featureTags, HIDDEN_FEATURES, measureWith, outlinesWith, parsedFont, variationFor, type GlyphOutline } from "./text";
import { axesOf, googleFamilies } from "./catalogue";
import { FEATURE_NAMES } from "./feature-names";
import { fetchOnlineFace, subsetsForText, type OnlineProvider } from "./online";
import { fallbackCandidates, packsForText, type FallbackPack } from "./fallbacks";
import { installHostFontLoader, type HostFontLoader } from "./host-loader";

export type { HostFontLoader };

const log = createLogger("Text");

export type FontSource = "bundled" | "local" | "cache" | "fallback" | "user" | "registered" | OnlineProvider;

export interface RendererProvider {
  registerFont(bytes: Uint8Array, family: string): void;
}

export interface DownloadedFontCache {
  read(key: string): Promise<Uint8Array | null>;
  write(key: string, bytes: Uint8Array): Promise<void>;
}


/** The shipped faces: family → style → site path. */
const SHIPPED: Record<string, Record<string, string>> = {
  Inter: {
    Regular: "/Inter-Regular.ttf", Medium: "/Inter-Medium.ttf", SemiBold: "/Inter-SemiBold.ttf", Bold: "/Inter-Bold.ttf", ExtraBold: "/Inter-ExtraBold.ttf",
  },
  "Noto Naskh Arabic": { Regular: "/NotoNaskhArabic-Regular.ttf" },
};
const INTER_VARIABLE = { upright: "/InterVariable.ttf", italic: "/InterVariable-Italic.ttf" };

export interface FamilyOption {
  family: string;
  source: FontSource;
  variable: boolean;
  styles: string[];
}

const INTER_STYLES = [100, 200, 300, 400, 500, 600, 700, 800, 900].flatMap((w) => [styleName(w, false), styleName(w, true)]);

interface Face {
  bytes: Uint8Array;
  source: FontSource;
}

export class FontManager {
  private faces = new Map<string, Face>();
  private supplemental = new Map<string, Uint8Array[]>();
  private shippedLoads = new Map<string, Promise<Uint8Array | null>>();
  private renderers = new Map<object, { provider: RendererProvider; given: WeakSet<Uint8Array> }>();
  private listeners = new Set<() => void>();
  private blocked = new Set<string>();
  private registrations: Promise<unknown>[] = [];
  private failedOnline = new Set<string>();
  private coveredSubsets = new Map<string, Set<string>>();
  private fallbackFamilies = new Map<FallbackPack, string[]>();
  private hostLoader: HostFontLoader | null = null;
  private cache: DownloadedFontCache | null = null;
  private webFetch: typeof fetch | null = null;
  private providers: OnlineProvider[] = ["google", "fontsource"];
  private userAgent = typeof navigator !== "undefined" ? navigator.userAgent : "";
  private localState: "prompt" | "granted" | "denied" | "unsupported" =
    typeof window !== "undefined" && "queryLocalFonts" in window ? "prompt" : "unsupported";
  generation = 0;

  // Configuration

  setHostFontLoader(loader: HostFontLoader | null): void { this.hostLoader = loader; }
  setDownloadedFontCache(cache: DownloadedFontCache | null): void { this.cache = cache; }
  setWebFontFetch(fetcher: typeof fetch | null): void { this.webFetch = fetcher; }
  setOnlineFontProviders(providers: OnlineProvider[]): void { this.providers = [...providers]; }
  enabledOnlineFontProviders(): OnlineProvider[] { return [...this.providers]; }
  setFallbackUserAgent(userAgent: string): void { this.userAgent = userAgent; }
  localAccessState(): "prompt" | "granted" | "denied" | "unsupported" { return this.localState; }

  async awaitRegistrations(): Promise<void> {
    while (this.registrations.length > 0) {
      const pending = this.registrations.splice(0);
      await Promise.allSettled(pending);
    }
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    this.generation++;
    for (const l of [...this.listeners]) l();
  }

  reset(): void {
    this.faces.clear();
    this.supplemental.clear();
    this.shippedLoads.clear();
    this.failedOnline.clear();
    this.coveredSubsets.clear();
    this.fallbackFamilies.clear();
    this.blocked.clear();
    this.changed();
  }

  // Renderers

  attachProvider(renderer: object, provider: RendererProvider): void {
    this.renderers.set(renderer, { provider, given: new WeakSet() });
    for (const [key, face] of this.faces) this.give(key, face.bytes);
  }

  detachProvider(renderer: object): void { this.renderers.delete(renderer); }
  provider(renderer: object): RendererProvider | undefined { return this.renderers.get(renderer)?.provider; }

  private give(key: string, bytes: Uint8Array): void {
    const family = key.slice(0, key.indexOf("|"));
    for (const r of this.renderers.values()) {
      if (r.given.has(bytes)) continue;
      r.given.add(bytes);
      r.provider.registerFont(bytes, family);
    }
  }

  // The face table

  loadedData(family: string, style = "Regular"): Uint8Array | null { return this.faces.get(faceKey(family, style))?.bytes ?? null; }
  supplementalData(family: string, style = "Regular"): Uint8Array[] { return [...(this.supplemental.get(faceKey(family, style)) ?? [])]; }
  isLoaded(family: string): boolean { return [...this.faces.keys()].some((k) => k.startsWith(`${family}|`)); }
  isStyleLoaded(family: string, style: string): boolean { return this.faces.has(faceKey(family, style)); }
  loadedFontSource(family: string, style = "Regular"): FontSource | null { return this.faces.get(faceKey(family, style))?.source ?? null; }
  registeredFamilies(): string[] { return [...new Set([...this.faces.keys()].map((k) => k.slice(0, k.indexOf("|"))))].sort(); }

  /** Keeps the face under its key; bytes it replaces stay as a supplemental face. */
  markLoaded(family: string, style: string, bytes: Uint8Array, source: FontSource): void {
    const key = faceKey(family, style);
    const old = this.faces.get(key);
    if (old && old.bytes !== bytes) this.supplemental.set(key, [...(this.supplemental.get(key) ?? []), old.bytes]);
    this.faces.set(key, { bytes, source });
    this.give(key, bytes);
    this.addFontFace(family, style, bytes);
    this.changed();
  }

  private addFontFace(family: string, style: string, bytes: Uint8Array): void {
    if (typeof FontFace === "undefined" || typeof document === "undefined") return;
    const { weight, italic } = readStyleName(style);
    const font = parsedFont(bytes);
    const variable = font ? axesOf(font).some((a) => a.tag === "wght") : false;
    try {
      const face = new FontFace(family, bytes.slice().buffer, { weight: variable ? "100 900" : String(weight), style: italic ? "italic" : "normal" });
      document.fonts.add(face);
      void face.load().catch(() => log.warn(`Failed to load font "${family}" (${weight})`));
    } catch {
      log.warn(`Failed to load font "${family}" (${weight})`);
    }
  }

  /** Takes font data given by the user or a design; a weight range registers every hundred in it. */
  async registerFontData(entry: { family: string; data: Uint8Array; weight: number | [number, number]; italic: boolean; source?: FontSource }): Promise<boolean> {
    const work = (async () => {
      if (!fontKind(entry.data)) return false;
      let bytes: Uint8Array;
      try {
        bytes = await decodeFont(entry.data);
        if (!parsedFont(bytes)) throw new Error("no font tables");
      } catch (e) {
        log.warn(`Font decode failed for "${entry.family}":`, e);
        return false;
      }
      const [lo, hi] = Array.isArray(entry.weight) ? entry.weight : [entry.weight, entry.weight];
      const from = Math.min(900, Math.max(100, Math.ceil(Math.min(lo, hi) / 100) * 100));
      const to = Math.max(from, Math.min(900, Math.floor(Math.max(lo, hi) / 100) * 100));
      for (let w = from; w <= to; w += 100) this.markLoaded(entry.family, styleName(w, entry.italic), bytes, entry.source ?? "registered");
      return true;
    })();
    this.registrations.push(work);
    return work;
  }

  // Loading

  /** The bytes of a face, found in the load order; null when nothing has it. */
  async loadFont(family: string, style = "Regular", text = ""): Promise<Uint8Array | null> {
    const key = faceKey(family, style);
    const known = this.faces.get(key);
    if (known) {
      this.give(key, known.bytes);
      if (text) await this.loadMissingSubsets(family, style, text);
      return known.bytes;
    }
    await this.awaitRegistrations();
    const primary = this.faces.get(key);
    if (primary) return primary.bytes;
    const { weight, italic } = readStyleName(style);
    const sibling = this.variableSibling(family, weight, italic);
    if (sibling) {
      this.markLoaded(family, style, sibling, this.faces.get(this.siblingKey(family, sibling)!)?.source ?? "registered");
      return sibling;
    }
    if (isBuiltInFamily(family)) {
      const bytes = await this.loadShipped(italic ? INTER_VARIABLE.italic : INTER_VARIABLE.upright);
      if (bytes) return this.keep(family, style, bytes, "bundled");
    }
    const fromHost = await this.loadFromHost(family, style);
    if (fromHost) return this.keep(family, style, fromHost, "local");
    const local = await this.loadLocalFont(family, style);
    if (local) return local;
    const shipped = SHIPPED[cleanFamily(family)]?.[style];
    if (shipped) {
      const bytes = await this.loadShipped(shipped);
      if (bytes) return this.keep(family, style, bytes, "bundled");
    }
    const cached = await this.loadCachedFont(family, style);
    if (cached) return cached;
    return this.loadRemoteFont(family, style, text);
  }

  private keep(family: string, style: string, bytes: Uint8Array, source: FontSource): Uint8Array {
    this.markLoaded(family, style, bytes, source);
    return bytes;
  }

  private siblingKey(family: string, bytes: Uint8Array): string | undefined {
    return [...this.faces.entries()].find(([k, f]) => k.startsWith(`${family}|`) && f.bytes === bytes)?.[0];
  }

  /** A loaded variable face of the family with the same italic whose weight axis covers the weight. */
  variableSibling(family: string, weight: number, italic: boolean): Uint8Array | null {
    for (const [key, face] of this.faces) {
      if (!key.startsWith(`${family}|`) || readStyleName(key.slice(family.length + 1)).italic !== italic) continue;
      const font = parsedFont(face.bytes);
      const wght = font ? axesOf(font).find((a) => a.tag === "wght") : undefined;
      if (wght && weight >= wght.min && weight <= wght.max) return face.bytes;
    }
    return null;
  }

  private loadShipped(path: string): Promise<Uint8Array | null> {
    let load = this.shippedLoads.get(path);
    if (!load) {
      load = (async () => {
        try {
          const response = await fetch(path);
          if (!response.ok) throw new Error(`HTTP ${response.status}`);
          return await decodeFont(new Uint8Array(await response.arrayBuffer()));
        } catch (e) {
          log.warn(`Bundled font load failed for ${path}:`, e);
          this.shippedLoads.delete(path);
          return null;
        }
      })();
      this.shippedLoads.set(path, load);
    }
    return load;
  }

  private async loadFromHost(family: string, style: string): Promise<Uint8Array | null> {
    if (!this.hostLoader) return null;
    try {
      const bytes = await this.hostLoader(family, style);
      return bytes && bytes.length > 0 ? await decodeFont(bytes) : null;
    } catch (e) {
      log.warn(`Host fallback font load failed for "${family}" ${style}:`, e);
      return null;
    }
  }

  async requestLocalFontAccess(): Promise<boolean> {
    if (this.localState === "unsupported") return false;
    try {
      await (window as unknown as { queryLocalFonts(): Promise<unknown[]> }).queryLocalFonts();
      this.localState = "granted";
      return true;
    } catch {
      this.localState = "denied";
      return false;
    }
  }

  /** The machine's face through Local Font Access: the exact style, else the same weight and italic, else the same italic, else the first. */
  async loadLocalFont(family: string, style = "Regular"): Promise<Uint8Array | null> {
    if (this.localState !== "granted") return null;
    try {
      type LocalFace = { family: string; style: string; blob(): Promise<Blob> };
      const all = (await (window as unknown as { queryLocalFonts(): Promise<LocalFace[]> }).queryLocalFonts());
      const want = readStyleName(style);
      for (const name of [family, cleanFamily(family)]) {
        const faces = all.filter((f) => f.family === name);
        if (faces.length === 0) continue;
        const pick = faces.find((f) => f.style === style)
          ?? faces.find((f) => { const s = readStyleName(f.style); return s.weight === want.weight && s.italic === want.italic; })
          ?? faces.find((f) => readStyleName(f.style).italic === want.italic)
          ?? faces[0];
        const bytes = await decodeFont(new Uint8Array(await (await pick.blob()).arrayBuffer()));
        return this.keep(family, style, bytes, "local");
      }
    } catch (e) {
      log.warn(`Local font access failed for "${family}" ${style}:`, e);
    }
    return null;
  }

  async loadCachedFont(family: string, style = "Regular"): Promise<Uint8Array | null> {
    if (!this.cache) return null;
    try {
      const bytes = await this.cache.read(faceKey(family, style));
      return bytes ? this.keep(family, style, await decodeFont(bytes), "cache") : null;
    } catch (e) {
      log.warn(`Downloaded font cache read failed for "${family}" ${style}:`, e);
      return null;
    }
  }

  private onlineAllowed(): boolean {
    return this.webFetch !== null || typeof window === "undefined";
  }

  /** The face from the enabled online catalogues, in order; the first file is the face, the others supplemental. */
  async loadRemoteFont(family: string, style = "Regular", text = ""): Promise<Uint8Array | null> {
    if (!this.onlineAllowed()) return null;
    const { weight, italic } = readStyleName(style);
    const subsets = subsetsForText(text);
    for (const provider of this.providers) {
      for (const name of [...new Set([family, cleanFamily(family)])]) {
        const failure = `${provider}|${name}|${style}`;
        if (this.failedOnline.has(failure)) continue;
        try {
          const files = await fetchOnlineFace(this.webFetch ?? fetch, provider, name, weight, italic, subsets);
          if (files.length === 0) {
            this.failedOnline.add(failure);
            continue;
          }
          const decoded = await Promise.all(files.map((f) => decodeFont(f)));
          this.keep(family, style, decoded[0], provider);
          const key = faceKey(family, style);
          if (decoded.length > 1) this.supplemental.set(key, [...(this.supplemental.get(key) ?? []), ...decoded.slice(1)]);
          for (const extra of decoded.slice(1)) this.give(key, extra);
          this.coveredSubsets.set(key, new Set(subsets));
          await this.writeCache(family, style, files[0]);
          return decoded[0];
        } catch (e) {
          this.failedOnline.add(failure);
          log.warn(`Web font fetch failed for "${name}" ${style}:`, e);
        }
      }
    }
    return null;
  }

  /** A face fetched by subsets fetches further subsets only when a text holds characters of new ones. */
  private async loadMissingSubsets(family: string, style: string, text: string): Promise<void> {
    const key = faceKey(family, style);
    const covered = this.coveredSubsets.get(key);
    const source = this.faces.get(key)?.source;
    if (!covered || !source || !this.providers.includes(source as OnlineProvider) || !this.onlineAllowed()) return;
    const missing = subsetsForText(text).filter((s) => !covered.has(s));
    if (missing.length === 0) return;
    for (const s of missing) covered.add(s);
    const { weight, italic } = readStyleName(style);
    try {
      const files = await fetchOnlineFace(this.webFetch ?? fetch, source as OnlineProvider, family, weight, italic, missing);
      for (const f of files) {
        const bytes = await decodeFont(f);
        this.supplemental.set(key, [...(this.supplemental.get(key) ?? []), bytes]);
        this.give(key, bytes);
      }
      if (files.length > 0) this.changed();
    } catch (e) {
      log.warn(`Web font fetch failed for "${family}" ${style}:`, e);
    }
  }

  private async writeCache(family: string, style: string, bytes: Uint8Array): Promise<void> {
    if (!this.cache) return;
    try {
      await this.cache.write(faceKey(family, style), bytes);
    } catch (e) {
      log.warn(`Downloaded font cache write failed for "${family}" ${style}:`, e);
    }
  }

  // Fallbacks

  getFallbackFamilies(pack: FallbackPack): string[] { return [...(this.fallbackFamilies.get(pack) ?? [])]; }
  getCJKFallbackFamilies(): string[] { return ["cjk-sc", "cjk-tc", "cjk-jp", "cjk-kr", "cjk"].flatMap((p) => this.getFallbackFamilies(p as FallbackPack)); }
  getArabicFallbackFamilies(): string[] { return this.getFallbackFamilies("arabic"); }
  setCJKFallbackFamily(pack: Exclude<FallbackPack, "arabic">, family: string): void { this.fallbackFamilies.set(pack, [family]); this.changed(); }
  setCJKFallbackFamilies(families: Partial<Record<Exclude<FallbackPack, "arabic">, string[]>>): void {
    for (const [pack, list] of Object.entries(families)) this.fallbackFamilies.set(pack as FallbackPack, [...(list ?? [])]);
    this.changed();
  }
  setArabicFallbackFamily(family: string): void { this.fallbackFamilies.set("arabic", [family]); this.changed(); }
  ensureCJKFallback(text = "", language?: string): Promise<string[]> { return this.ensureFallbackPack(["cjk"], text, language); }
  ensureArabicFallback(text = ""): Promise<string[]> { return this.ensureFallbackPack(["arabic"], text); }

  /** Loads the fallback faces the text needs (or the packs' when no text is given) and answers their families. */
  async ensureFallbackPack(packs: Array<"cjk" | "arabic">, text = "", language?: string): Promise<string[]> {
    const wanted = text ? packsForText(text, language).filter((p) => packs.includes(p === "arabic" ? "arabic" : "cjk")) : packs.map((p) => p as FallbackPack);
    const out: string[] = [];
    for (const pack of wanted) {
      const known = this.fallbackFamilies.get(pack);
      if (known && known.length > 0 && !text) {
        out.push(...known);
        continue;
      }
      const { local, remote } = fallbackCandidates(pack, this.userAgent);
      const found: string[] = [];
      for (const family of local) {
        if (this.isStyleLoaded(family, "Regular")) {
          found.push(family);
          break;
        }
        const bytes = (await this.loadFromHost(family, "Regular")) ?? (SHIPPED[family]?.Regular ? await this.loadShipped(SHIPPED[family].Regular) : null);
        if (bytes) {
          this.markLoaded(family, "Regular", bytes, "fallback");
          found.push(family);
          break;
        }
      }
      if (found.length === 0 || text) {
        for (const family of remote) {
          if (found.includes(family)) continue;
          if (await this.loadRemoteFont(family, "Regular", text)) {
            found.push(family);
            break;
          }
        }
      }
      this.fallbackFamilies.set(pack, found);
      out.push(...found);
    }
    return [...new Set(out)];
  }

  // The scene's fonts

  /** The [family, style] pairs the text nodes under the ids use, runs included. */
  collectFontKeys(scene: Pick<SceneCore, "nodes" | "getChildren">, ids: readonly string[]): Array<[string, string]> {
    const keys = new Map<string, [string, string]>();
    const seen = new Set<string>();
    const add = (family: string, weight: number, italic: boolean) => {
      const style = styleName(weight, italic);
      keys.set(faceKey(family, style), [family, style]);
    };
    const walk = (node: SceneNode | undefined) => {
      if (!node || seen.has(node.id)) return;
      seen.add(node.id);
      if (node.type === "TEXT") {
        add(node.fontFamily, node.fontWeight, node.italic);
        for (const run of node.styleRuns) add(run.style.fontFamily ?? node.fontFamily, run.style.fontWeight ?? node.fontWeight, run.style.italic ?? node.italic);
      }
      for (const child of scene.getChildren(node.id)) walk(child);
    };
    for (const id of ids) walk(scene.nodes.get(id));
    return [...keys.values()];
  }

  blockNodesUntilFontsResolve(ids: readonly string[], fonts: Promise<unknown>): void {
    for (const id of ids) this.blocked.add(id);
    this.changed();
    void fonts.finally(() => this.unblockNodes(ids));
  }

  unblockNodes(ids: readonly string[]): void {
    for (const id of ids) this.blocked.delete(id);
    this.changed();
  }

  isNodeBlocked(id: string): boolean { return this.blocked.has(id); }

  // Families for pickers

  /** Inter, the catalogue's families, the machine's and the registered ones, by name. */
  async listFamilyOptions(): Promise<FamilyOption[]> {
    const options = new Map<string, FamilyOption>();
    options.set("Inter", { family: "Inter", source: "bundled", variable: true, styles: INTER_STYLES });
    if (this.providers.includes("google")) {
      for (const e of await googleFamilies()) {
        if (options.has(e.family)) continue;
        const styles = [...e.normal.map((w) => styleName(w, false)), ...e.italic.map((w) => styleName(w, true))];
        options.set(e.family, { family: e.family, source: "google", variable: e.axes.length > 0, styles });
      }
    }
    for (const family of this.registeredFamilies()) {
      if (options.has(family)) continue;
      const styles = [...this.faces.keys()].filter((k) => k.startsWith(`${family}|`)).map((k) => k.slice(family.length + 1));
      options.set(family, { family, source: this.faces.get(faceKey(family, styles[0]))?.source ?? "registered", variable: this.isVariableFamily(family), styles });
    }
    return [...options.values()].sort((a, b) => a.family.localeCompare(b.family));
  }

  async listFamilies(): Promise<string[]> {
    return (await this.listFamilyOptions()).map((o) => o.family);
  }

  async knownFamilyOption(family: string): Promise<FamilyOption | null> {
    return (await this.listFamilyOptions()).find((o) => o.family === family) ?? null;
  }

  fontFeatureTags(family: string, style = "Regular"): string[] {
    const font = this.font(family, style);
    return font ? featureTags(font).filter((t) => !HIDDEN_FEATURES.has(t)) : [];
  }

  fontFeatures(family: string, style = "Regular"): Array<{ tag: string; name: string }> {
    return this.fontFeatureTags(family, style).map((tag) => ({ tag, name: FEATURE_NAMES[tag] ?? tag }));
  }

  isVariableFamily(family: string): boolean {
    if (isBuiltInFamily(family)) return true;
    return [...this.faces.entries()].some(([k, f]) => k.startsWith(`${family}|`) && axesOf(parsedFont(f.bytes) ?? ({ tables: {} } as never)).length > 0);
  }

  fontAxes(family: string, style = "Regular") {
    const font = this.font(family, style);
    return font ? axesOf(font) : [];
  }

  fontInstances(family: string, style = "Regular"): Array<{ name: string; coordinates: Record<string, number> }> {
    const font = this.font(family, style);
    return (font?.tables.fvar?.instances ?? []).map((i) => ({ name: i.name?.en ?? "", coordinates: i.coordinates }));
  }

  private font(family: string, style: string) {
    const bytes = this.loadedData(family, style);
    return bytes ? parsedFont(bytes) : null;
  }

  // Text

  measure(text: string, fontSize: number, family: string, style = "Regular", maxWidth?: number, lineHeight?: number): { width: number; height: number } | null {
    const font = this.font(family, style);
    if (!font) return null;
    const { weight, italic } = readStyleName(style);
    return measureWith(font, text, fontSize, maxWidth, lineHeight, { variation: variationFor(font, weight, italic, fontSize) });
  }

  glyphCoverage(family: string, style: string, char: string): "has" | "missing" | "unknown" {
    return coverageWith(this.font(family, style), char);
  }

  glyphOutlines(family: string, style: string, text: string, fontSize: number): GlyphOutline[] {
    const font = this.font(family, style);
    if (!font) return [];
    const { weight, italic } = readStyleName(style);
    return outlinesWith(font, text, fontSize, { variation: variationFor(font, weight, italic, fontSize) });
  }

  textCase = applyTextCase;
}

/** The page's font manager; in the desktop host it reads the machine's fonts through the host. */
export const fonts = new FontManager();
installHostFontLoader(fonts);
