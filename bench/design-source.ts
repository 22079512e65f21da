// The benchmark behind bench/design-source.

import { createClassEngine } from "../web/document/class-engine";
import type { StyleProps } from "../web/document/class-engine/slots";
import { loadTailwind } from "../web/document/class-engine/tailwind";
import { emptyDocument, type DesignDocument } from "../web/document/model";
import { printSource } from "../web/document/print";
import { parseDesignSource, readSource } from "../web/document/tsx";

const POOL = [
  "flex", "grid", "block", "items-center", "justify-between", "gap-2", "gap-4", "p-2", "p-4", "px-3", "py-1",
  "m-0", "mt-2", "mx-auto", "w-full", "h-10", "size-8", "min-w-0", "max-w-md", "rounded", "rounded-lg",
  "rounded-full", "border", "border-gray-200", "bg-white", "bg-brand", "bg-red-500/50", "text-sm", "text-lg",
  "font-bold", "font-medium", "leading-6", "tracking-wide", "text-gray-700", "text-center", "uppercase",
  "shadow-md", "opacity-90", "overflow-hidden", "relative", "absolute", "top-0", "left-1/2", "z-10",
  "hover:bg-gray-100", "focus:ring-2", "@3xl:p-8", "@md:flex-row", "w-[327px]", "bg-[#0f172a]", "p-[7px]",
  "text-[13px]", "grow", "flex-col", "italic", "underline", "truncate", "md:hidden", "blur-sm",
];

function rand(seed: number) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}

/** A design of `layers` layers over several components with variants and conditions. */
function generate(layers: number): string {
  const r = rand(42);
  const classes = () => {
    const out = new Set<string>();
    while (out.size < 20) out.add(POOL[Math.floor(r() * POOL.length)]);
    return [...out].join(" ");
  };
  const parts: string[] = [];
  const components = 8;
  const per = Math.floor(layers / components);
  for (let c = 0; c < components; c++) {
    const name = `Section${c}`;
    parts.push(`const section${c}Tone = { primary: '${classes()}', ghost: '${classes()}' }`);
    let count = 0;
    const tree = (depth: number): string => {
      const kids: string[] = [];
      while (count < per && kids.length < 4) {
        count++;
        const k = r();
        if (depth < 4 && k < 0.35) kids.push(`<div className="${classes()}">${tree(depth + 1)}</div>`);
        else if (k < 0.5) kids.push(`{show && <p className="${classes()}">Shown text</p>}`);
        else if (k < 0.6) kids.push(`<span className={\`${classes()} \${section${c}Tone[tone]}\`}>{label}</span>`);
        else if (k < 0.7) kids.push(`{tone === 'ghost' ? <b className="${classes()}">Ghost</b> : <i className="${classes()}">Solid</i>}`);
        else kids.push(`<p className="${classes()}">Some words of text for layer ${count}</p>`);
      }
      return kids.join("\n");
    };
    const body = [];
    while (count < per) body.push(`<div className="${classes()}">${tree(1)}</div>`);
    parts.push(
      `type ${name}Props = { label: string; tone?: 'primary' | 'ghost'; show?: boolean }\n\nexport function ${name}({ label, tone = 'primary', show = true }: ${name}Props) {\n  return (\n    <section className="${classes()}">\n${body.join("\n")}\n    </section>\n  )\n}`,
    );
  }
  parts.push(`export const canvas = { pages: [{ name: 'Web', items: [${Array.from({ length: components }, (_, c) => `{ render: Section${c}, x: ${c * 1600}, y: 0, props: { label: 'L' } }`).join(", ")}] }] }`);
  return parts.join("\n\n") + "\n";
}

/** One timed run from a collected heap (when node runs with --expose-gc), so garbage left by one contender does not bill the next. */
function timed(fn: () => void): number {
  (globalThis as { gc?: () => void }).gc?.();
  const start = performance.now();
  fn();
  return performance.now() - start;
}

/** A padding for list `i` that differs from what it reads, so every edit is a change. */
function editedPadding(props: StyleProps, i: number): number {
  const n = (i % 8) * 4;
  const p = props.padding;
  return p && p.top === n && p.right === n && p.bottom === n && p.left === n ? n + 2 : n;
}

/**
 * The lists the engine rounds write, by an engine of their own that is dropped on return: an engine
 * kept alive next to the timed ones changes how V8 optimises them (about 2× on the engine rounds).
 */
async function writtenLists(work: readonly string[][]): Promise<Written> {
  const engine = await createClassEngine(THEME);
  const built = work.map((list) => engine.write([], engine.read(list).props));
  const edited = work.map((list, i) => engine.write(list, { padding: editedPadding(engine.read(list).props, i) }));
  const restated = work.map((list, i) => {
    const props = engine.read(list).props;
    return engine.write(list, { ...props, padding: editedPadding(props, i) });
  });
  // What is timed must be real work: each built list holds the properties it was built from, as the engine
  // compares them (a token equals the value it stands for), so writing them again changes nothing.
  work.forEach((list, i) => {
    if (engine.write(built[i], engine.read(list).props) !== built[i]) {
      throw new Error(`the class list ${JSON.stringify(list)} was built as ${JSON.stringify(built[i])}, which reads otherwise`);
    }
  });
  for (let i = 0; i < work.length; i++) {
    if (edited[i] === work[i] || restated[i] === work[i]) throw new Error(`the edit of ${JSON.stringify(work[i])} changed nothing`);
  }
  return { built, edited, restated };
}

/** The lists the engine wrote: built from properties alone, edited by one property, edited with every property restated. */
interface Written {
  built: readonly string[][];
  edited: readonly string[][];
  restated: readonly string[][];
}

const THEME = "@theme {\n  --color-brand: #1d4ed8;\n}";

export async function main() {
  const text = generate(780);
  const read = readSource(text);
  const doc: DesignDocument = { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
  const layers = read.nodes.size;
  const errors = read.diagnostics.filter((d) => d.severity === "error");
  if (errors.length) throw new Error(`the generated design does not read: ${errors[0].message}`);

  // Interleaved rounds after a warm-up, so a busy machine slows all three alike.
  for (let i = 0; i < 5; i++) (parseDesignSource(text), readSource(text), printSource(doc));
  const rounds: [number, number, number][] = [];
  for (let i = 0; i < 25; i++) {
    rounds.push([timed(() => parseDesignSource(text)), timed(() => readSource(text)), timed(() => printSource(doc))]);
  }
  const mid = (k: 0 | 1 | 2) => rounds.map((r) => r[k]).sort((a, b) => a - b)[Math.floor(rounds.length / 2)];
  const [parseMs, readMs, printMs] = [mid(0), mid(1), mid(2)];

  // Class lists of the design, cycled to 10,000.
  const lists: string[][] = [];
  for (const n of read.nodes.values()) if (n.kind === "element" && n.className.classes.length) lists.push(n.className.classes);
  const work = Array.from({ length: 10_000 }, (_, i) => lists[i % lists.length]);

  // Each list read, then its class list built by the engine from the properties alone (an empty list given, so
  // nothing can be handed back as it came); then each list read and its padding written, changed, as the
  // inspector writes an edit of one property; then the same edit with every property read given back beside it.
  const collect = () => (globalThis as { gc?: () => void }).gc?.();
  const none: string[] = [];
  const engineRound = async () => {
    const start = performance.now();
    const engine = await createClassEngine(THEME);
    const buildMs = performance.now() - start;
    collect();
    const runStart = performance.now();
    for (let i = 0; i < work.length; i++) engine.write(none, engine.read(work[i]).props);
    const ms = performance.now() - runStart;
    collect();
    const editStart = performance.now();
    for (let i = 0; i < work.length; i++) engine.write(work[i], { padding: editedPadding(engine.read(work[i]).props, i) });
    const editMs = performance.now() - editStart;
    collect();
    const restatedStart = performance.now();
    for (let i = 0; i < work.length; i++) {
      const props = engine.read(work[i]).props;
      engine.write(work[i], { ...props, padding: editedPadding(props, i) });
    }
    return { buildMs, ms, editMs, restatedMs: performance.now() - restatedStart };
  };
  // Tailwind building CSS for the lists the engine wrote, as the engine meets them: a fresh compiler given each of
  // the 10,000 lists in turn (it builds incrementally, so a list of classes it has seen costs it a look-up), once
  // for the lists built from properties and once, fresh again, for each kind of edited list. Printed beside: one
  // build of all the distinct classes at once, which needs no work per list at all.
  let written: Written = { built: [], edited: [], restated: [] };
  const compilerRound = async () => {
    const { compiler: whole } = await loadTailwind(THEME);
    collect();
    const buildStart = performance.now();
    whole.build([...new Set(written.built.flat())]);
    const buildMs = performance.now() - buildStart;
    const { compiler } = await loadTailwind(THEME);
    collect();
    const start = performance.now();
    for (const list of written.built) compiler.build(list);
    const ms = performance.now() - start;
    const { compiler: forEdits } = await loadTailwind(THEME);
    collect();
    const editStart = performance.now();
    for (const list of written.edited) forEdits.build(list);
    const editMs = performance.now() - editStart;
    const { compiler: forRestated } = await loadTailwind(THEME);
    collect();
    const restatedStart = performance.now();
    for (const list of written.restated) forRestated.build(list);
    return { buildMs, ms, editMs, restatedMs: performance.now() - restatedStart };
  };
  // The first run of each, as a cold start meets them; then interleaved rounds, each with a fresh engine
  // and fresh compilers so every round pays for first sight again, of which the medians count.
  const first = await engineRound();
  written = await writtenLists(work);
  const classes = [...new Set(written.built.flat())];
  const firstCompiler = await compilerRound();
  const classRounds: number[][] = [];
  for (let i = 0; i < 15; i++) {
    const e = await engineRound();
    const c = await compilerRound();
    classRounds.push([e.ms, e.editMs, c.buildMs, c.ms, c.editMs, e.restatedMs, c.restatedMs]);
  }
  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const classMid = (k: number) => median(classRounds.map((r) => r[k]));
  const [engineMs, editMs, buildMs, perListMs, perListEditMs, restatedMs, perListRestatedMs] = [0, 1, 2, 3, 4, 5, 6].map(classMid);
  // Ratios are taken within each round, whose engine and compiler ran back to back, then their median:
  // a machine slowing down for a while slows both sides of a round alike.
  const ratioMid = (a: number, b: number) => median(classRounds.map((r) => r[a] / r[b]));
  const engineBuildMs = first.buildMs;

  const readRatio = readMs / parseMs;
  const printRatio = printMs / parseMs;
  const engineRatio = ratioMid(0, 3);
  const singleRatio = ratioMid(0, 2);
  const editRatio = ratioMid(1, 4);
  const restatedRatio = ratioMid(5, 6);
  console.log(`design: ${layers} layers, ${read.components.size} components, ${text.length} characters`);
  console.log(`Babel parse alone: ${parseMs.toFixed(2)} ms`);
  console.log(`readSource: ${readMs.toFixed(2)} ms (${readRatio.toFixed(2)}× the parse; goal ≤ 1.5×)`);
  console.log(`printSource: ${printMs.toFixed(2)} ms (${printRatio.toFixed(2)}× the parse; goal ≤ 1×)`);
  console.log(`class engine built in ${engineBuildMs.toFixed(0)} ms; 10,000 class lists read, each list then built from its properties alone: ${engineMs.toFixed(1)} ms (median of ${classRounds.length} rounds, each with a fresh engine)`);
  console.log(`Tailwind building CSS for those 10,000 written lists in turn, fresh compiler: ${perListMs.toFixed(1)} ms (engine ${engineRatio.toFixed(2)}× of it; goal ≤ 1×)`);
  console.log(`  (one build of their ${classes.length} distinct classes at once, fresh compiler: ${buildMs.toFixed(1)} ms; engine ${singleRatio.toFixed(2)}× of it)`);
  console.log(`each list read, then its padding written, changed: ${editMs.toFixed(1)} ms; Tailwind given the 10,000 lists those writes produce: ${perListEditMs.toFixed(1)} ms (engine ${editRatio.toFixed(2)}× of it; goal ≤ 1.5×)`);
  console.log(`  the same edit with every property read given back beside it: ${restatedMs.toFixed(1)} ms; Tailwind given the lists those writes produce: ${perListRestatedMs.toFixed(1)} ms (engine ${restatedRatio.toFixed(2)}× of it)`);
  console.log(`first runs: class engine ${first.ms.toFixed(1)} ms, with edits ${first.editMs.toFixed(1)} ms; Tailwind's build ${firstCompiler.buildMs.toFixed(1)} ms, per list ${firstCompiler.ms.toFixed(1)} ms, edited lists ${firstCompiler.editMs.toFixed(1)} ms`);
  console.log(
    JSON.stringify({
      bench: "design-source",
      figures: {
        layers,
        parse_ms: +parseMs.toFixed(3),
        read_ms: +readMs.toFixed(3),
        print_ms: +printMs.toFixed(3),
        read_over_parse: +readRatio.toFixed(3),
        print_over_parse: +printRatio.toFixed(3),
        engine_10000_lists_ms: +engineMs.toFixed(2),
        tailwind_10000_list_builds_ms: +perListMs.toFixed(2),
        engine_over_tailwind: +engineRatio.toFixed(3),
        tailwind_single_build_ms: +buildMs.toFixed(2),
        engine_over_tailwind_single_build: +singleRatio.toFixed(3),
        engine_10000_edits_ms: +editMs.toFixed(2),
        tailwind_10000_edited_list_builds_ms: +perListEditMs.toFixed(2),
        engine_edits_over_tailwind_edited_list_builds: +editRatio.toFixed(3),
        engine_10000_restated_edits_ms: +restatedMs.toFixed(2),
        tailwind_10000_restated_list_builds_ms: +perListRestatedMs.toFixed(2),
        engine_restated_edits_over_tailwind_restated_list_builds: +restatedRatio.toFixed(3),
        engine_first_run_ms: +first.ms.toFixed(2),
        tailwind_first_build_ms: +firstCompiler.buildMs.toFixed(2),
        tailwind_first_list_builds_ms: +firstCompiler.ms.toFixed(2),
        engine_create_ms: +engineBuildMs.toFixed(1),
      },
      goal: "read at most 1.5× and print at most 1× Babel's parse of the same text; the class engine reading 10,000 class lists and building each from its properties at least as fast as Tailwind's compiler building CSS for the lists written, and reading them and writing one property of each changed at most 1.5× Tailwind building the edited lists",
    }),
  );
}

