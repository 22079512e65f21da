// A design folder file system in memory, for tests.
import type { FolderFS } from "./fs";

/** A file system in memory; directories are the paths that hold something or were made. */
export function memoryFS(initial: Record<string, string> = {}): FolderFS & { files: Map<string, string> } {
  const files = new Map(Object.entries(initial));
  const dirs = new Set<string>();
  const isDir = (p: string) => dirs.has(p) || [...files.keys()].some((f) => f.startsWith(p + "/"));
  return {
    files,
    async exists(p) { return files.has(p) || isDir(p); },
    async list(p) {
      const out = new Map<string, boolean>();
      for (const f of [...files.keys(), ...dirs]) {
        if (!f.startsWith(p + "/")) continue;
        const rest = f.slice(p.length + 1).split("/");
        out.set(rest[0], out.get(rest[0]) || rest.length > 1 || dirs.has(`${p}/${rest[0]}`));
      }
      return [...out].map(([name, directory]) => ({ name, directory }));
    },
    async read(p) {
      const t = files.get(p);
      if (t === undefined) throw new Error(`no file ${p}`);
      return t;
    },
    async write(p, text) { files.set(p, text); },
    async remove(p) { files.delete(p); },
    async makeDirectory(p) { dirs.add(p); },
  };
}

