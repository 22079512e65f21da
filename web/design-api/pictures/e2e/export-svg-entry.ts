// What the SVG export's browser test drives: the Export helper over the desktop host's pictures,
// with the host's folders and its fs plugin played by the page, so the files it writes can be read back.

import { emptyDocument, type DesignDocument } from "../../../document/model";
import { readSource } from "../../../document/tsx";
import { installFakeInternals } from "../../../shell/host/fake-internals";
import { createRunState } from "../../execute/state";
import { helperFunctions } from "../../helpers";
import { hostPictures } from "../webkit";

export const SOURCE = `export function Plan() {
  return (
    <div className="h-full bg-[#f1f5f9] p-6">
      <div className="rounded-2xl border-2 border-[#6366f1] bg-white p-4">
        <h2 className="text-xl font-bold text-[#0f172a]">Team plan</h2>
        <div className="mt-4 flex gap-3">
          <div className="h-10 w-24 rounded-lg bg-[#4f46e5]" />
          <svg viewBox="0 0 24 24" className="h-10 w-10 text-[#16a34a]">
            <path d="M4 12l5 5L20 6" fill="none" stroke="currentColor" strokeWidth="3" />
          </svg>
        </div>
      </div>
    </div>
  )
}

export function Badge() {
  return <span className="inline-block rounded-full bg-[#dc2626] px-3 py-1 text-sm text-white">Sale</span>
}

export const canvas = { pages: [{ name: 'Pricing', items: [{ render: Plan, x: 0, y: 0, width: 360, height: 240 }, { render: Badge, x: 400, y: 0, width: 120, height: 40 }] }] }
`;

const written = new Map<string, string>();
const made: string[] = [];
const refused = new Set<string>();

const host = installFakeInternals((cmd, args) => {
  if (cmd === "plugin:path|resolve_directory") {
    if (args.directory === "home") return "/home/me";
    if (args.directory === "download") return "/home/me/Downloads";
    throw new Error(`unexpected folder ${String(args.directory)}`);
  }
  // Nothing is there yet but what the export wrote; a path the test marks is a link.
  if (cmd === "plugin:fs|stat") {
    const path = String(args.path);
    if (refused.has(path)) return { isFile: false, isDirectory: false, isSymlink: true, size: 0, mtime: null, atime: null, birthtime: null, readonly: false, mode: 0o120777 };
    if (written.has(path) || made.includes(path)) return { isFile: written.has(path), isDirectory: !written.has(path), isSymlink: false, size: 0, mtime: null, atime: null, birthtime: null, readonly: false, mode: 0o644 };
    throw new Error(`failed to stat ${path}: No such file or directory`);
  }
  if (cmd === "plugin:fs|mkdir") return void made.push(String(args.path));
  if (cmd === "plugin:fs|write_file") {
    const data = args.data as { base64: string };
    written.set(String(args.path), new TextDecoder().decode(Uint8Array.from(atob(data.base64), (c) => c.charCodeAt(0))));
    return null;
  }
  throw new Error(`unexpected ${cmd}`);
});

function designOf(source: string): DesignDocument {
  const read = readSource(source);
  return { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

async function exportSvg(snippetTargets: string[], folder: string | undefined, links: string[] = []) {
  written.clear();
  made.length = 0;
  refused.clear();
  links.forEach((l) => refused.add(l));
  host.calls.length = 0;
  const doc = designOf(SOURCE);
  const state = createRunState(doc, doc.pages[0].id, {}, fetch);
  const h = helperFunctions(state, { capabilities: { layout: true, screenshot: true, export: ["png", "jpg", "pdf", "svg"] }, pictures: hostPictures() }) as Record<string, (...a: unknown[]) => unknown>;
  let value: unknown;
  let failure: string | null = null;
  try {
    value = await h.Export(snippetTargets, "svg", folder);
    // The files come after the snippet, as the runtime runs its deferred work.
    if (written.size > 0) throw new Error("files were written before the snippet ended");
    for (const d of state.deferred) await d.task();
  } catch (error) {
    failure = error instanceof Error ? error.message : String(error);
  }
  const files = [...written].map(([path, text]) => {
    const parsed = new DOMParser().parseFromString(text, "image/svg+xml");
    return { path, text, root: parsed.documentElement.localName, parseError: parsed.getElementsByTagName("parsererror").length > 0 };
  });
  return { value, failure, files, made: [...made], activity: state.entries.map((a) => a.line), exports: state.exports, commands: host.calls.map((c) => c.cmd) };
}

(window as unknown as Record<string, unknown>).plovikExportSvg = { exportSvg };
