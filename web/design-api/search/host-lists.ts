// What this window knows of the person's files and code projects, as the design search takes them:
// the designs Home lists, the recent designs, the recent projects and the open project tabs.
// Captures and errors have no list in the page, so the search gets none of them.

import { CLOUD_PROVIDER, MAC_PROVIDER } from "../../document/storage";
import { shownDocuments, type HomeDocument } from "../../shell/home/listing";
import { lastComponent, recentDocuments, type RecentDocument } from "../../session/design/recent";
import { projectKey, projectName, recentProjects, type ProjectLocation } from "../../session/tabs/projects";
import { projectTabs } from "../../session/tabs/store";
import type { HostFile, HostLists, HostProject } from "./host-documents";

const whereOf = (providerId: string) => (providerId === CLOUD_PROVIDER ? "Plovik cloud" : providerId === MAC_PROVIDER ? "This Mac" : providerId);
const folderOf = (path: string) => path.slice(0, Math.max(1, path.lastIndexOf("/")));

/** The open design's identity: its stored file id, else its path. */
export interface OpenDesign {
  fileId?: string | null;
  path?: string | null;
}

export interface ListSources {
  listed(): readonly HomeDocument[];
  recent(): readonly RecentDocument[];
  projects(): ReadonlyArray<{ location: ProjectLocation; name: string; openedAt?: string }>;
  openProjects(): readonly ProjectLocation[];
}

const pageSources: ListSources = {
  listed: () => shownDocuments(),
  recent: () => recentDocuments(),
  projects: () => recentProjects.getState(),
  openProjects: () => projectTabs().map((t) => t.project.location),
};

/** The files (each once, Home's listing first) and projects (the open ones first) the page knows. */
export function hostLists(open: OpenDesign, sources: ListSources = pageSources): HostLists {
  const files = new Map<string, HostFile>();
  const isCurrent = (id: string) => id === open.fileId || id === open.path;
  for (const d of sources.listed()) {
    files.set(d.id, { id: d.id, name: d.name, updatedAt: d.updatedAt, where: whereOf(d.providerId), current: isCurrent(d.id), archived: d.archivedAt !== undefined });
  }
  for (const r of sources.recent()) {
    const id = r.kind === "local" ? r.path : r.documentId;
    if (files.has(id)) continue;
    files.set(id, { id, name: r.kind === "local" ? r.name || lastComponent(r.path) : r.name, updatedAt: r.updatedAt, where: r.kind === "local" ? folderOf(r.path) : whereOf(r.providerId), current: isCurrent(id) });
  }
  const projects = new Map<string, HostProject>();
  const idOf = (location: ProjectLocation) => (location.kind === "local" ? location.folder : projectKey(location));
  for (const location of sources.openProjects()) projects.set(idOf(location), { id: idOf(location), name: projectName(location), folder: location.folder, open: true });
  for (const p of sources.projects()) {
    const id = idOf(p.location);
    if (!projects.has(id)) projects.set(id, { id, name: p.name, folder: p.location.folder, openedAt: p.openedAt });
  }
  return { files: [...files.values()], projects: [...projects.values()] };
}
