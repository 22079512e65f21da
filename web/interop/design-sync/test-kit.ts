// A tab stand-in for the sync tests: a real design document, the companion's answers by action.
import { emptyDocument, type DesignDocument, type Operation } from "../../document/model";
import { applyOps } from "../../document/ops";
import { readSource } from "../../document/tsx";
import { createCompanion, type SidecarRunner } from "./companion";
import type { SyncLink } from "./link";
import { linkOps, localHash } from "./screens";
import type { SyncContext } from "./sync";

export function design(source: string): DesignDocument {
  const read = readSource(source);
  return { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

export const SOURCE = (text = "Hello") => `export function Home() {
  return (
    <div className="p-4">
      <p>${text}</p>
    </div>
  )
}

export function About() {
  return <div className="p-2">About</div>
}

export const canvas = { pages: [{ name: 'Page 1', items: [{ render: Home, x: 0, y: 0, width: 400, height: 300 }, { render: About, x: 500, y: 0, width: 200, height: 100 }] }] }
`;

export const ok = (answer: unknown) => ({ code: 0, stdout: JSON.stringify(answer), stderr: "" });

/** A tab stand-in over a real document, with the companion's answers given per action. */
export function tab(doc: DesignDocument, answers: Partial<Record<string, (args: string[], input?: string) => { code: number; stdout: string; stderr: string }>>) {
  const calls: Array<{ args: string[]; input?: string }> = [];
  const run: SidecarRunner = async (args, _signal, options) => {
    calls.push({ args, input: options?.input as string | undefined });
    const answer = answers[args[1]];
    return answer ? answer(args, options?.input as string | undefined) : { code: 1, stdout: "", stderr: "Linking frames with Pencil is not available on Linux.\n" };
  };
  const entries: string[] = [];
  const failures: string[] = [];
  const placed: DesignDocument[] = [];
  let next = 0;
  const ctx: SyncContext = {
    companion: createCompanion(run),
    document: () => doc,
    apply: (label: string, ops: Operation[]) => {
      if (ops.length === 0) return false;
      doc = applyOps(doc, ops).doc;
      entries.push(label);
      return true;
    },
    previewing: () => false,
    freshId: () => `fresh${next++}`,
    render: async () => ({ frame: { type: "frame", children: [] } }),
    readPen: async () => emptyDocument(),
    place: (d) => (placed.push(d), true),
    failed: (m) => void failures.push(m),
  };
  return { ctx, calls, entries, failures, placed, doc: () => doc };
}

export function linked(doc: DesignDocument, component: string, link: Omit<SyncLink, "local">, local = localHash(doc, component)): DesignDocument {
  return applyOps(doc, linkOps(doc, component, { ...link, local })).doc;
}

export const pencil = { app: "pencil" as const, file: "-rf.pen", node: "f1", remote: "r1" };

