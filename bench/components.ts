// The benchmark behind bench/components.

import { classEngineFor } from "../web/document/class-engine";
import { groupComponents, insertableComponents } from "../web/document/components";
import { generateDocument, seededRandom } from "../web/document/generate";
import type { DesignDocument, ElementNode, Node, Token } from "../web/document/model";
import { applyOps } from "../web/document/ops";
import { printTheme } from "../web/document/theme";
import { usageMap, usageReader } from "../web/panels/tokens/model";

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timed(runs: number, fn: (i: number) => void): number[] {
  for (let i = 0; i < 3; i++) fn(i);
  return Array.from({ length: runs }, (_, i) => {
    const start = performance.now();
    fn(i);
    return performance.now() - start;
  });
}

const NAMESPACES = [["color", 100], ["spacing", 50], ["radius", 50], ["text", 50], ["shadow", 25], ["brand", 25]] as const;

function tokens(): Token[] {
  return NAMESPACES.flatMap(([ns, n]) => Array.from({ length: n }, (_, i) => ({
    name: `--${ns}-t${i}`,
    value: ns === "color" ? `#${(i * 2654435).toString(16).padStart(6, "0").slice(-6)}` : ns === "shadow" ? `0 1px ${i}px rgb(0 0 0 / 0.2)` : `${4 + i}px`,
  })));
}

/** Classes of an element: a few utilities, most of them naming tokens. */
function classesFor(rand: () => number): string[] {
  const pick = (n: number) => Math.floor(rand() * n);
  return [
    `bg-t${pick(100)}`, `text-t${pick(100)}`, `p-t${pick(50)}`, `rounded-t${pick(50)}`, `text-t${pick(50)}`,
    rand() < 0.3 ? `shadow-t${pick(25)}` : "flex", rand() < 0.2 ? `[--brand-t${pick(25)}:1]` : "gap-2", "items-center",
  ];
}

function design(): DesignDocument {
  const base = generateDocument({ seed: 5, nodes: 5200, components: 200, maxDepth: 6 });
  const rand = seededRandom(11);
  const nodes = new Map<string, Node>();
  let elements = 0;
  for (const [id, node] of base.nodes) {
    if (node.kind === "element" && elements < 2000) {
      elements++;
      nodes.set(id, { ...node, className: { classes: classesFor(rand), parts: [] } } as ElementNode);
    } else nodes.set(id, node);
  }
  return { ...base, nodes, theme: { tokens: tokens(), modes: [], extraCss: "" } };
}

/** What the shader part measured in headless Chromium: medians in ms, and whether a colour change kept the mount. */
export interface ShaderFigures {
  idle: number;
  colour: number;
  kind: number;
  kept: boolean;
}

export async function main(shaders?: ShaderFigures): Promise<void> {
  const doc = design();
  const elements = [...doc.nodes.values()].filter((n): n is ElementNode => n.kind === "element");
  const engine = await classEngineFor(printTheme(doc.theme));

  // A keystroke in the Components search groups the panel's entries again (the entries stay memoised by document).
  const entries = insertableComponents(doc);
  const queries = ["c", "co", "com", "comp", "comp1", "comp12", "comp1", "comp", "com", "co"];
  const searchMs = median(timed(200, (i) => void groupComponents(entries, queries[i % queries.length])));
  const entriesMs = median(timed(50, () => void insertableComponents(doc)));

  // The usage map after an edit: one element's classes change, every other class list is read from the cache.
  const rand = seededRandom(3);
  const read = usageReader(engine);
  let current = doc;
  usageMap(current, read);
  const edited: DesignDocument[] = [];
  for (let i = 0; i < 103; i++) {
    const target = elements[Math.floor(rand() * elements.length)];
    current = applyOps(current, [{ op: "patch", id: target.id, set: { className: { classes: classesFor(rand), parts: [] } } }]).doc;
    edited.push(current);
  }
  const usageMs = median(timed(100, (i) => void usageMap(edited[i], read)));
  // The peer: the same map with no cache, as right after the theme changed.
  const coldMs = median(timed(5, () => void usageMap(current, usageReader(engine))));
  const map = usageMap(current, read);
  const tokenUses = doc.theme.tokens.reduce((n, t) => n + (map.get(t.name)?.length ?? 0), 0);

  console.log(`design: ${elements.length} elements with classes, ${doc.components.size} components, ${doc.theme.tokens.length} tokens`);
  console.log(`Components search keystroke (grouping ${entries.length} entries): ${searchMs.toFixed(3)} ms median`);
  console.log(`insertable components of the design (when the document changes): ${entriesMs.toFixed(3)} ms median`);
  console.log(`token usage map after one edit: ${usageMs.toFixed(3)} ms median (${tokenUses} uses of the theme's tokens)`);
  console.log(`token usage map read from nothing: ${coldMs.toFixed(1)} ms median (${(coldMs / usageMs).toFixed(0)}× the one after an edit)`);
  if (shaders) {
    console.log(`headless Chromium: a frame that changes nothing, to its painted frame: ${shaders.idle.toFixed(2)} ms median`);
    console.log(`headless Chromium: a shader colour change to the next painted frame: ${shaders.colour.toFixed(2)} ms median (the same mount kept: ${shaders.kept})`);
    console.log(`headless Chromium: a shader kind change (a new mount) to its painted frame: ${shaders.kind.toFixed(2)} ms median (${(shaders.kind / shaders.colour).toFixed(1)}× the colour change)`);
  }
  const shaderFigures = shaders
    ? {
        shader_unchanged_frame_ms: +shaders.idle.toFixed(3),
        shader_colour_to_frame_ms: +shaders.colour.toFixed(3),
        shader_kind_to_frame_ms: +shaders.kind.toFixed(3),
        kind_over_colour: +(shaders.kind / shaders.colour).toFixed(1),
        colour_keeps_mount: shaders.kept,
      }
    : {};
  console.log(
    JSON.stringify({
      bench: "components",
      figures: {
        elements: elements.length,
        components: doc.components.size,
        tokens: doc.theme.tokens.length,
        search_keystroke_ms: +searchMs.toFixed(4),
        insertable_components_ms: +entriesMs.toFixed(4),
        usage_map_after_edit_ms: +usageMs.toFixed(4),
        usage_map_cold_ms: +coldMs.toFixed(3),
        cold_over_after_edit: +(coldMs / usageMs).toFixed(1),
        ...shaderFigures,
      },
      goal: "a Components search keystroke and the token usage map after an edit each under 16 ms median with 2,000 elements, 200 components and 300 tokens; a shader colour change to the next painted frame under 16 ms in headless Chromium",
    }),
  );
}
