// The import graph of the page's own sources, read with the TypeScript parser: which
// module imports which, the loops among them and the imports that run against the layers.

import { readdirSync, readFileSync, existsSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import ts from "typescript";

const SOURCE = /\.(ts|tsx)$/;
const SKIPPED_DIRS = new Set(["node_modules", "dist", "e2e", "test-support", "public"]);

/** Tests and the helpers only tests use may reach anywhere; the graph is of what ships. */
export function isTestOnly(file: string): boolean {
  return /\.test\.tsx?$/.test(file) || /(^|\/)testing\.ts$/.test(file) || /(^|\/)fixtures\.ts$/.test(file) || file.endsWith(".d.ts");
}

function sources(root: string, dir = root): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir)) {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) {
      if (!SKIPPED_DIRS.has(name)) out.push(...sources(root, full));
    } else if (SOURCE.test(name) && !isTestOnly(name)) out.push(relative(root, full));
  }
  return out;
}

function resolveImport(root: string, from: string, spec: string): string | null {
  if (!spec.startsWith(".")) return null;
  const base = resolve(root, dirname(from), spec.replace(/\?.*$/, ""));
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    if (existsSync(candidate) && statSync(candidate).isFile()) return relative(root, candidate);
  }
  return null;
}

/** Each shipped module and the shipped modules it imports, type-only imports included. */
export function importGraph(root: string): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const file of sources(root)) {
    const info = ts.preProcessFile(readFileSync(join(root, file), "utf8"), true, true);
    const targets = info.importedFiles.map((i) => resolveImport(root, file, i.fileName)).filter((t): t is string => t !== null && SOURCE.test(t) && !isTestOnly(t));
    graph.set(file, [...new Set(targets)]);
  }
  return graph;
}

/** The loops of the graph: each group of modules that reach one another, as a path round it. */
export function importLoops(graph: Map<string, string[]>): string[][] {
  let index = 0;
  const indices = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const loops: string[][] = [];
  const visit = (v: string) => {
    indices.set(v, index);
    low.set(v, index++);
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) ?? []) {
      if (!indices.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v)!, indices.get(w)!));
    }
    if (low.get(v) === indices.get(v)) {
      const group: string[] = [];
      let w: string;
      do {
        w = stack.pop()!;
        onStack.delete(w);
        group.push(w);
      } while (w !== v);
      if (group.length > 1 || (graph.get(v) ?? []).includes(v)) loops.push(group.sort());
    }
  };
  for (const v of [...graph.keys()].sort()) if (!indices.has(v)) visit(v);
  return loops;
}

/** The layers a folder of the page may not import from. */
export const FORBIDDEN: Record<string, string[]> = {
  document: ["shell", "session", "render", "panels"],
  shell: ["session", "panels"],
};

/** Imports that run up the layers: "from -> to". */
export function upwardImports(graph: Map<string, string[]>): string[] {
  const out: string[] = [];
  for (const [from, targets] of graph) {
    const layer = from.split("/")[0];
    const banned = FORBIDDEN[layer];
    if (!banned) continue;
    for (const to of targets) if (banned.includes(to.split("/")[0])) out.push(`${from} -> ${to}`);
  }
  return out.sort();
}
