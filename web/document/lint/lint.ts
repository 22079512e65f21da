// The design lint: problems that reading a design does not catch, found per layer.
import { createClassEngine } from "../class-engine";
import type { Component, DesignDocument, Diagnostic, ElementNode, Node, NodeId, Theme } from "../model";
import { asDiagnostic, ClassChecker, type ClassFinding } from "./class-checks";

/** The theme as the class engine reads it: tokens, the modes that differ from their default, other CSS. */
export function lintThemeText(theme: Theme): string {
  const lines = ["@theme {", ...theme.tokens.map((t) => `  ${t.name}: ${t.value};`), "}"];
  for (const set of theme.modes) {
    for (const mode of set.modes) {
      if (mode.value === set.defaultValue || !mode.overrides.length) continue;
      lines.push(`[data-${set.attribute}='${mode.value}'] {`, ...mode.overrides.map((t) => `  ${t.name}: ${t.value};`), "}");
    }
  }
  lines.push(theme.extraCss);
  return lines.join("\n");
}

interface Entry {
  checker: ClassChecker;
  /** Set when the theme did not compile and the default theme stands in. */
  failure?: string;
}

const MAX_ENGINES = 4;
const engines = new Map<string, Promise<Entry>>();
const byTheme = new WeakMap<Theme, Promise<Entry>>();

async function build(text: string): Promise<Entry> {
  try {
    return { checker: new ClassChecker(await createClassEngine(text), text) };
  } catch (err) {
    const message = err instanceof Error ? err.message : String(err);
    return { checker: new ClassChecker(await createClassEngine(""), ""), failure: message };
  }
}

function entryFor(theme: Theme): Promise<Entry> {
  const direct = byTheme.get(theme);
  const text = lintThemeText(theme);
  let entry = engines.get(text);
  if (entry) engines.delete(text);
  else entry = direct ?? build(text);
  // The newest use goes last; the oldest beyond four are dropped.
  engines.set(text, entry);
  while (engines.size > MAX_ENGINES) engines.delete(engines.keys().next().value!);
  byTheme.set(theme, entry);
  return entry;
}

const CLOCK = /^\d{1,2}:\d{2}$/;
const TOP_PADDING = /^pt-\[(\d+(?:\.\d+)?)px\]$/;
const TOP_HEIGHT = /^(?:min-)?h-\[(\d+(?:\.\d+)?)px\]$/;
const inBand = (n: number) => n >= 40 && n <= 64;

function childrenOf(doc: DesignDocument, node: Node): Node[] {
  if (!("childIds" in node)) return [];
  return node.childIds.map((id) => doc.nodes.get(id)).filter((n): n is Node => !!n && n.kind !== "comment");
}

function isClock(doc: DesignDocument, node: Node): boolean {
  if (node.kind === "text") return CLOCK.test(node.value.trim());
  if (node.kind !== "element") return false;
  const kids = childrenOf(doc, node);
  return kids.length === 1 && kids[0].kind === "text" && CLOCK.test(kids[0].value.trim());
}

/** Only elements below, comments aside: shapes, not content. */
function onlyElementsBelow(doc: DesignDocument, node: Node): boolean {
  return childrenOf(doc, node).every((c) => c.kind === "element" && onlyElementsBelow(doc, c));
}

function looksLikeStatusBar(doc: DesignDocument, el: ElementNode): boolean {
  const kids = childrenOf(doc, el);
  if (kids.length < 2 || !isClock(doc, kids[0])) return false;
  return kids.slice(1).every((k) => k.kind === "element" && onlyElementsBelow(doc, k));
}

function topBandClass(doc: DesignDocument, root: ElementNode): string | undefined {
  const padding = root.className.classes.find((c) => {
    const m = TOP_PADDING.exec(c);
    return m && inBand(Number(m[1]));
  });
  if (padding) return padding;
  const first = childrenOf(doc, root)[0];
  if (!first || first.kind !== "element" || childrenOf(doc, first).length) return undefined;
  return first.className.classes.find((c) => {
    const m = TOP_HEIGHT.exec(c);
    return m && inBand(Number(m[1]));
  });
}

const IMG_ALT =
  '`img` has no `alt`. Add `alt` text that says what the image shows, or `alt=""` when it is only decoration.';
const STATUS_BAR =
  "This row looks like a phone status bar: a time such as 9:41 with signal or battery shapes. Do not draw a status bar, because the device draws it. Remove the row, and start the content at the top of the screen with no empty band.";
const topBand = (cls: string) =>
  `\`${cls}\` makes an empty band at the top of the screen. Do not keep space for a status bar: start the content (the navigation bar or the large title) at the top, and draw no status bar.`;

const words = (s: string) => s.split(/\s+/).filter(Boolean);

function warning(code: string, message: string, nodeId: NodeId, component: string): Diagnostic {
  return { severity: "warning", code, message, line: 0, column: 0, endLine: 0, endColumn: 0, nodeId, component };
}

async function lintComponent(doc: DesignDocument, c: Component, checker: ClassChecker, out: Diagnostic[]) {
  const seen = new Set<NodeId>();
  const checkedMaps = new Set<string>();
  const classes = async (list: string[], nodeId: NodeId) => {
    for (const cls of list) for (const f of await checker.check(cls)) out.push(asDiagnostic(f as ClassFinding, nodeId, c.name));
  };
  const visit = async (id: NodeId) => {
    if (seen.has(id)) return;
    seen.add(id);
    const node = doc.nodes.get(id);
    if (!node) return;
    if (node.kind === "element") {
      await classes(node.className.classes, id);
      for (const part of node.className.parts) {
        if (part.kind === "toggle") await classes([...words(part.on), ...words(part.off)], id);
        else if (part.kind === "variant" && !checkedMaps.has(part.map)) {
          checkedMaps.add(part.map);
          const map = doc.components.get(c.name)?.variantMaps.find((m) => m.name === part.map) ??
            [...doc.components.values()].flatMap((x) => x.variantMaps).find((m) => m.name === part.map);
          if (map) await classes(Object.values(map.classes).flatMap(words), id);
        }
      }
      if (node.tag === "img" && !node.attrs.some((a) => a.name === "alt")) out.push(warning("lint/img-alt", IMG_ALT, id, c.name));
      if (looksLikeStatusBar(doc, node)) out.push(warning("lint/status-bar", STATUS_BAR, id, c.name));
      if (id === c.rootId) {
        const band = topBandClass(doc, node);
        if (band) out.push(warning("lint/top-band", topBand(band), id, c.name));
      }
    } else if (node.kind === "instance") {
      const className = node.props.find((p) => p.name === "className");
      if (className && className.value.kind === "literal" && typeof className.value.value === "string") {
        await classes(words(className.value.value), id);
      }
    }
    if ("childIds" in node) for (const child of node.childIds) await visit(child);
    if (node.kind === "instance") for (const p of node.props) if (p.value.kind === "node") await visit(p.value.id);
  };
  if (c.rootId) await visit(c.rootId);
  for (const p of c.props) if (p.default && typeof p.default === "object") await visit(p.default.instance);
}

/** Lints a design; the class engine for its theme loads on first use. */
export async function lintDocument(doc: DesignDocument): Promise<Diagnostic[]> {
  const entry = await entryFor(doc.theme);
  const out: Diagnostic[] = [];
  if (entry.failure !== undefined) {
    out.push({
      severity: "error",
      code: "lint/theme",
      message: `The theme does not compile, so classes are checked against Tailwind's default theme. ${entry.failure}`,
      line: 0, column: 0, endLine: 0, endColumn: 0,
    });
  }
  for (const c of doc.components.values()) {
    if (c.locked) {
      for (const d of c.locked.diagnostics) out.push({ ...d, line: 0, column: 0, endLine: 0, endColumn: 0, component: c.name });
      continue;
    }
    await lintComponent(doc, c, entry.checker, out);
  }
  return out;
}
