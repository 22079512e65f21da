// The search documents of what the caller knows beside the open design: the person's design files,
// code projects, captures and recent errors. They are made for each query from the lists given.

import { finish, type SearchDoc } from "./documents";

export interface HostFile {
  /** The file id of a stored design, or the path of a local file. */
  id: string;
  name: string;
  /** ISO time of the last change. */
  updatedAt?: string;
  /** Where it is kept, such as "Plovik cloud" or a folder. */
  where?: string;
  current?: boolean;
  archived?: boolean;
}

export interface HostProject {
  id: string;
  name: string;
  /** The folder (or "device: folder") that `OpenProject` takes. */
  folder: string;
  openedAt?: string;
  open?: boolean;
}

export interface HostCapture {
  /** The screen the capture became in the open design. */
  id: string;
  title: string;
  kind: "web page" | "screen";
  url?: string;
  capturedAt?: string;
}

export interface HostError {
  id: string;
  message: string;
  runtime: string;
  level: string;
  count: number;
  lastSeen: string;
}

export interface HostLists {
  files?: readonly HostFile[];
  projects?: readonly HostProject[];
  captures?: readonly HostCapture[];
  errors?: readonly HostError[];
}

export const ARCHIVED_FILE = "archived: do not edit unless the user asks";

const cut = (text: string, n: number) => (text.length > n ? `${text.slice(0, n - 1)}…` : text);
const day = (iso: string | undefined) => (iso && !Number.isNaN(Date.parse(iso)) ? new Date(iso).toISOString().slice(0, 16).replace("T", " ") : "");

/** The documents of the lists, files first, then projects, captures and errors. */
export function hostDocuments(lists: HostLists): SearchDoc[] {
  const out: SearchDoc[] = [];
  let order = 0;
  for (const f of lists.files ?? []) {
    const archived = f.archived === true;
    const current = f.current === true;
    const updated = day(f.updatedAt);
    out.push(finish({
      key: `file:${f.id}`, kind: "file", id: f.id, title: f.name, subtitle: current ? "current" : archived ? ARCHIVED_FILE : undefined,
      tags: ["file design", current ? "current open" : "", archived ? "archived" : ""].filter(Boolean).join(" "), path: f.where ?? "",
      body: [updated ? `Updated ${updated}.` : "", current ? "The design open now." : "", archived ? "Archived: do not edit unless the user asks." : ""].filter(Boolean).join(" "), code: "", order: order++,
      design: { component: "", archived }, file: { current, archived },
    }));
  }
  for (const p of lists.projects ?? []) {
    const opened = day(p.openedAt);
    out.push(finish({
      key: `project:${p.id}`, kind: "project", id: p.id, title: p.name, subtitle: p.open ? `${p.folder} (open)` : p.folder, tags: `project code${p.open ? " open" : ""}`, path: p.folder,
      body: opened ? `Opened ${opened}.` : "", code: "", order: order++, other: { folder: p.folder },
    }));
  }
  for (const c of lists.captures ?? []) {
    const when = day(c.capturedAt);
    out.push(finish({
      key: `capture:${c.id}`, kind: "capture", id: c.id, title: c.title, subtitle: c.kind, tags: `capture captured import ${c.kind}`, path: c.url ?? "",
      body: [c.url ?? "", when ? `Captured ${when}.` : ""].filter(Boolean).join(" "), code: "", order: order++,
    }));
  }
  for (const e of lists.errors ?? []) {
    const seen = day(e.lastSeen);
    out.push(finish({
      key: `error:${e.id}`, kind: "error", id: e.id, title: cut(e.message, 120), subtitle: `${e.level} · ${e.runtime}`, tags: `error ${e.level} ${e.runtime}`, path: e.runtime,
      body: `${e.message} ${e.count} time${e.count === 1 ? "" : "s"}${seen ? `, last seen ${seen}` : ""}.`, code: "", order: order++, error: { level: e.level, count: e.count },
    }));
  }
  return out;
}
