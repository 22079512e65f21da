// The helpers about the app around the design: selection, its state, skill documents, and the
// helpers whose service this host does not have, each failing with the way out.

import type { HostLists } from "../search/host-documents";
import { isArchivePage, isComponentsPage } from "../../document/pages";
import { HelperError } from "../execute/errors";
import { resolveTarget, type RunState } from "../execute/state";
import type { Measurer, PictureHost } from "../pictures/types";
import { optionsOf } from "./shared";
import { ExpectedError } from "../../shell/errors";
import { readSkill as readSkillText } from "../skills/files";

export interface AppHost {
  capabilities: Record<string, unknown>;
  appState?(): Record<string, unknown>;
  /** Whether the design is stored on Plovik (comments need that, and an account). */
  onPlovik?: boolean;
  /** What draws screens and layers, when the host can. */
  pictures?: PictureHost;
  /** What measures layers, when the host lays designs out without drawing them. */
  measurer?: Measurer;
  boundsLimitMs?: number;
  /** How long one render may take (tests give less). */
  renderLimitMs?: number;
  /** The person's files and projects that `Search` looks through beside the design. */
  searchLists?(): HostLists;
}

export function select(state: RunState, targets: unknown, options: unknown = undefined): { selected: string[] } {
  const opts = optionsOf("Select", options);
  if (opts.zoom !== undefined && typeof opts.zoom !== "boolean") throw new HelperError("Select: zoom is true or false");
  const list = Array.isArray(targets) ? targets : [targets];
  const ids = list.map((t) => {
    const r = resolveTarget(state, "Select", t);
    if (r.kind === "page") throw new HelperError("Select works on layers and screens; a page is not selected");
    return r.kind === "node" ? r.node.id : r.kind === "screen" ? r.item.id : state.doc.components.get(r.component.name)?.rootId ?? r.component.name;
  });
  state.selection = { ids, zoom: opts.zoom === true };
  return { selected: ids };
}

export function appState(state: RunState, host: AppHost): Promise<Record<string, unknown>> {
  const doc = state.doc;
  return Promise.resolve({
    page: state.pageId,
    pages: doc.pages.map((p) => ({ id: p.id, name: p.name, kind: p.kind, screens: p.items.length, archive: isArchivePage(p), components: isComponentsPage(p) })),
    components: [...doc.components.keys()],
    host: "app",
    appConnected: true,
    capabilities: {
      ...host.capabilities,
      ...(host.pictures ? { render: host.pictures.health.summary() } : {}),
      ...(host.pictures?.noRender() ? { noRender: host.pictures.noRender() } : {}),
    },
    ...(host.appState?.() ?? {}),
  });
}

export function readSkill(path: unknown = undefined): string {
  if (path !== undefined && typeof path !== "string") throw new HelperError('ReadSkill takes the path of a skill document, such as ReadSkill("SKILL.md") or ReadSkill("execute.md#add-a-screen")');
  try {
    return readSkillText(path);
  } catch (error) {
    if (error instanceof ExpectedError) throw new HelperError(error.message);
    throw error;
  }
}

const ACCOUNT_DESIGNS = "works on the hosted server (or on Home in the app), and this editor's host has no Plovik account connected.";
const COMMENTS_LOCAL = "Comments need a design on Plovik, and this design is a local file. Its comments stay on this device. Use a design that is on Plovik.";

/** What each helper says on this host, where its service is missing. */
export const UNAVAILABLE: Record<string, string> = {
  UploadImage: "Sign in to Plovik to upload images",
  ImportWebPage: "ImportWebPage is not available yet.",
  ImportHTML: "ImportHTML is not available yet.",
  ImportFile: "ImportFile is not available yet.",
  ImportSimulator: "ImportSimulator is not available on Linux.",
  ImportSafari: "ImportSafari is not available on Linux.",
  OpenProject: "Code projects are not part of this build yet.",
  GetErrors: "GetErrors needs a Plovik account: sign in in the app, or use the hosted server",
  ResolveError: "ResolveError needs a Plovik account: sign in in the app, or use the hosted server",
  ArchiveDesign: `ArchiveDesign ${ACCOUNT_DESIGNS}`,
  UnarchiveDesign: `UnarchiveDesign ${ACCOUNT_DESIGNS}`,
  RenameDesign: `RenameDesign ${ACCOUNT_DESIGNS}`,
  DuplicateDesign: `DuplicateDesign ${ACCOUNT_DESIGNS}`,
  ShareDesign: `ShareDesign ${ACCOUNT_DESIGNS}`,
  ListVersions: `ListVersions ${ACCOUNT_DESIGNS}`,
  RestoreVersion: `RestoreVersion ${ACCOUNT_DESIGNS}`,
  ListComments: COMMENTS_LOCAL,
  AddComment: COMMENTS_LOCAL,
  ReplyToComment: COMMENTS_LOCAL,
  ResolveComment: COMMENTS_LOCAL,
};

/** A helper that fails, as its promise, with what this host says about it. */
export function unavailable(name: string, host: AppHost): () => Promise<never> {
  const text = UNAVAILABLE[name] === COMMENTS_LOCAL && host.onPlovik ? "Sign in to Plovik to use comments" : UNAVAILABLE[name];
  return () => Promise.reject(new HelperError(text));
}
