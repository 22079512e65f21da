// The generated style sheet and the web fonts of the canvas frame. Both outlive a
// remount of the frame and are attached to each new frame document.

import { classEngineFor, type ClassEngine } from "../../document/class-engine";
import type { DesignDocument, HeadFont } from "../../document/model";
import { printFontFaces, printTheme, webFontStylesheet } from "../../document/theme";
import { createLogger } from "../../shell/log";
import { planAppend, type AppendPlan } from "./sheet-append";
import { patchSheet } from "./sheet-patch";

const log = createLogger("CanvasSurface");

export const GENERATED_STYLE_ID = "plovik-generated";

/** Past this many appended sheets in a frame, the next change writes the text whole and drops them. */
export const MAX_APPENDED_SHEETS = 128;

/** What one generated style element's sheet holds, with the sheets appended after it for new classes. */
interface Held {
  text: string;
  engine: ClassEngine | null;
  appended: HTMLStyleElement[];
  /** Elements on which the appended sheets would show otherwise than the text: once one exists, they are folded into the sheet. */
  guards: string[];
}

export interface CanvasStyles {
  /**
   * Puts the generated style element into a frame document (once) and fills it. Classes met later under the same
   * theme reach the frame as sheets appended after it or as rules inserted into its sheet, so `cssText`, not the
   * element's text, is what the frame's sheets hold together.
   */
  attach(doc: Document): void;
  sync(design: DesignDocument): void;
  subscribe(listener: () => void): () => void;
  readonly cssText: string;
  /** The engine for the current theme, built on demand. */
  classEngine(): Promise<ClassEngine>;
  /** Resolves once the engine of the latest theme is built and its CSS written. */
  settled(): Promise<void>;
  engineNow(): ClassEngine | null;
  need(classNames: Iterable<string>): void;
}

export interface CanvasStylesOptions {
  /** Builds the class engine of a theme; the shared cached engine by default. */
  engineFor?: (themeCss: string) => Promise<ClassEngine>;
  /** The text of the frame's other style sheets, put before the generated one; none by default. */
  beside?: string;
}

export function createCanvasStyles(options: CanvasStylesOptions = {}): CanvasStyles {
  const engineFor = options.engineFor ?? classEngineFor;
  const beside = options.beside ?? "";
  // Attributes the other sheets' selectors test: a change of one may bring a guarded rule onto an element.
  const besideAttributes = [...new Set([...beside.matchAll(/\[\s*([-\w]+)/g)].map((m) => m[1]))];
  let besideRules: CSSRule[] | null | undefined;
  let themeText: string | null = null;
  let building: Promise<ClassEngine> | null = null;
  let ready: { engine: ClassEngine; theme: string } | null = null;
  const known = new Set<string>();
  let flushPending = false;
  let cssText = "";
  const elements = new Set<HTMLStyleElement>();
  const listeners = new Set<() => void>();

  // The text each element's sheets hold and the engine that made it. Classes the same engine adds reach the frame
  // as appended sheets or inserted rules; a first fill and a new theme write it whole, so the element's text is
  // then the sheet's.
  const holds = new WeakMap<HTMLStyleElement, Held>();
  const write = (el: HTMLStyleElement, text: string) => {
    const held = holds.get(el);
    for (const extra of held?.appended ?? []) extra.remove();
    el.textContent = text;
    holds.set(el, { text, engine: ready?.engine ?? null, appended: [], guards: [] });
  };
  const append = (el: HTMLStyleElement, held: Held, plan: AppendPlan, text: string) => {
    const doc = el.ownerDocument;
    const extra = doc.createElement("style");
    extra.dataset.plovikGenerated = "";
    extra.textContent = plan.rules.join("\n");
    // At the end of the head: an engine that takes an appended sheet cheaply may not take one put between others.
    doc.head.appendChild(extra);
    holds.set(el, { text, engine: held.engine, appended: [...held.appended, extra], guards: [...held.guards, ...plan.guards] });
    watch(doc);
  };
  // Brings the appended rules into the element's own sheet at their places in the text, and drops those sheets.
  const fold = (el: HTMLStyleElement, held: Held, rules: CSSRuleList | null) => {
    if (rules && el.sheet && patchSheet(el.sheet, rules)) {
      for (const extra of held.appended) extra.remove();
      holds.set(el, { ...held, appended: [], guards: [] });
    } else write(el, held.text);
  };
  /** Whether some element of the frame matches a guard (an unreadable guard counts as matched). */
  const guarded = (doc: Document, guards: readonly string[]) => {
    if (!guards.length) return false;
    try {
      return doc.querySelector(guards.join(", ")) !== null;
    } catch {
      return true;
    }
  };
  // Class changes in a frame that could bring an appended rule onto an element where the text orders it otherwise.
  // Mutation records arrive before the frame is painted, so no frame shows such an element. The guards were
  // checked against the whole frame when their sheets were appended, so only the elements changed since can
  // have come to match them.
  const watching = new WeakSet<Document>();
  const watch = (doc: Document) => {
    if (watching.has(doc) || !doc.documentElement) return;
    watching.add(doc);
    const View = doc.defaultView?.MutationObserver ?? MutationObserver;
    new View((records) => {
      let touched: Element[] | null = null;
      for (const el of elements) {
        if (el.ownerDocument !== doc) continue;
        const held = holds.get(el);
        if (!held?.guards.length) continue;
        touched ??= changedElements(records);
        if (guardedAmong(doc, touched, held.guards)) fold(el, held, lastParsed?.text === held.text ? lastParsed.rules : null);
      }
    }).observe(doc.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ["class", ...besideAttributes] });
  };
  // The rules of the text last brought to the frames, to compare the next one with.
  let lastParsed: { text: string; rules: CSSRuleList } | null = null;

  const flush = () => {
    flushPending = false;
    if (!ready) return;
    const next = `${ready.engine.css([...known])}\n${ready.theme}`;
    if (next === cssText) return;
    const was = cssText;
    cssText = next;
    let parsed: CSSRuleList | null | undefined;
    let previous: CSSRuleList | null | undefined;
    let plan: AppendPlan | null | undefined;
    for (const el of elements) {
      if (!el.isConnected) {
        elements.delete(el);
        continue;
      }
      const held = holds.get(el);
      if (was && held?.text === was && held.engine === ready.engine && el.sheet) {
        parsed ??= parsedRules(el, next);
        if (parsed && held.appended.length < MAX_APPENDED_SHEETS) {
          previous ??= lastParsed?.text === was ? lastParsed.rules : parsedRules(el, was);
          if (besideRules === undefined) {
            const rules = beside ? parsedRules(el, beside) : null;
            besideRules = !beside ? [] : rules ? [...rules] : null;
          }
          plan ??= previous && besideRules ? planAppend(previous, parsed, besideRules) : null;
          if (plan && !guarded(el.ownerDocument, plan.guards)) {
            append(el, held, plan, next);
            continue;
          }
        }
        if (parsed) {
          fold(el, { ...held, text: next }, parsed);
          continue;
        }
      }
      write(el, next);
    }
    lastParsed = parsed ? { text: next, rules: parsed } : null;
    for (const l of [...listeners]) l();
  };

  const scheduleFlush = () => {
    if (flushPending) return;
    flushPending = true;
    queueMicrotask(flush);
  };

  const rebuild = (theme: string) => {
    const promise = engineFor(theme);
    building = promise;
    promise.then(
      (engine) => {
        // A theme that changed again meanwhile makes this engine stale.
        if (themeText !== theme) return;
        ready = { engine, theme };
        scheduleFlush();
      },
      (error) => {
        if (themeText === theme) log.error("Could not build the canvas CSS:", error);
      },
    );
  };

  const styles: CanvasStyles = {
    attach(doc) {
      let el = doc.getElementById(GENERATED_STYLE_ID) as HTMLStyleElement | null;
      if (!el) {
        el = doc.createElement("style");
        el.id = GENERATED_STYLE_ID;
        doc.head.appendChild(el);
      }
      write(el, cssText);
      elements.add(el);
    },
    sync(design) {
      const theme = printTheme(design.theme);
      if (theme !== themeText) {
        themeText = theme;
        rebuild(theme);
      }
      const classes: string[] = [];
      for (const comp of design.components.values()) {
        for (const map of comp.variantMaps) for (const value of Object.values(map.classes)) classes.push(...value.split(/\s+/));
      }
      styles.need(classes);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    get cssText() {
      return cssText;
    },
    classEngine() {
      if (themeText === null) {
        themeText = printTheme({ tokens: [], modes: [], extraCss: "" });
        rebuild(themeText);
      }
      return building!;
    },
    async settled() {
      for (;;) {
        const waited = building;
        if (!waited) return;
        try {
          await waited;
        } catch {
          // Logged where it was built; the previous CSS stays.
        }
        if (building === waited) break;
      }
      flush();
    },
    engineNow: () => ready?.engine ?? null,
    need(classNames) {
      let added = false;
      for (const name of classNames) {
        if (!name || known.has(name)) continue;
        known.add(name);
        added = true;
      }
      if (added) scheduleFlush();
    },
  };
  return styles;
}

/** The elements whose attributes changed and those put into the document, each once. */
function changedElements(records: readonly MutationRecord[]): Element[] {
  const out = new Set<Element>();
  const add = (node: Node) => {
    if (node.nodeType === 1 && node.isConnected) out.add(node as Element);
  };
  for (const r of records) {
    if (r.type === "attributes") add(r.target);
    else for (const node of r.addedNodes) add(node);
  }
  return [...out];
}

/**
 * Whether one of `changed` or an element inside one matches a guard (an unreadable guard counts as matched). A
 * change can bring a selector onto the changed element and those within it only, unless the selector looks at
 * siblings; such guards are checked against the whole document.
 */
function guardedAmong(doc: Document, changed: readonly Element[], guards: readonly string[]): boolean {
  const selector = guards.join(", ");
  try {
    if (/[~+]/.test(selector)) return doc.querySelector(selector) !== null;
    return changed.some((el) => el.matches(selector) || el.querySelector(selector) !== null);
  } catch {
    return true;
  }
}

/** The rules of `text` as the frame's engine parses them, without applying them anywhere; null where it cannot. */
function parsedRules(el: HTMLStyleElement, text: string): CSSRuleList | null {
  const Sheet = el.ownerDocument.defaultView?.CSSStyleSheet;
  // A constructed sheet leaves imports out, so a text with them is written whole.
  if (!Sheet || /@import/i.test(text)) return null;
  try {
    const sheet = new Sheet();
    sheet.replaceSync(text);
    return sheet.cssRules;
  } catch {
    return null;
  }
}

/** The web-font link and the font-face rules of the design's head fonts. */
export interface CanvasFonts {
  attach(doc: Document): void;
  sync(fonts: readonly HeadFont[]): void;
}

export function createCanvasFonts(): CanvasFonts {
  let current: readonly HeadFont[] | null = null;
  let href: string | undefined;
  let faces = "";
  let link: HTMLLinkElement | null = null;
  let style: HTMLStyleElement | null = null;

  const apply = () => {
    if (link) {
      if (href === undefined) link.removeAttribute("href");
      else if (link.getAttribute("href") !== href) link.setAttribute("href", href);
    }
    if (style && style.textContent !== faces) style.textContent = faces;
  };

  return {
    attach(doc) {
      link = doc.createElement("link");
      link.rel = "stylesheet";
      style = doc.createElement("style");
      doc.head.append(link, style);
      apply();
    },
    sync(fonts) {
      if (fonts === current) return;
      current = fonts;
      href = webFontStylesheet(fonts);
      faces = printFontFaces(fonts);
      apply();
    },
  };
}
