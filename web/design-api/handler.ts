// The per-design handler of agent commands: execute, search, get_app_state and read_skill on one
// design session, one call after another.

import type { DesignSession } from "../session/design/session";
import { designName } from "../session/design/session";
import { trackAgentCall } from "../shell/quit";
import { ExpectedError } from "../shell/errors";
import { createExecuteRuntime, type ExecuteHost } from "./execute/runtime";
import { hostDownload } from "./execute/host-download";
import { hostPresent } from "../shell/env";
import { createLogger } from "../shell/log";
import { hostPictures } from "./pictures/webkit";
import type { Measurer, PictureHost } from "./pictures/types";
import { loadSearchCatalogues, searchDesign, searchReadsSizes, sizedLayers, type Box } from "./search";
import { hostLists } from "./search/host-lists";
import { recentIdsFromOps } from "./search/recent";
import { CHECK_BOUNDS_MS, measureBoxes, measuringUnavailable, type BoundsHost } from "./helpers/bounds";
import type { DesignDocument } from "../document/model";
import { loadSkillFiles, readSkill } from "./skills/files";
import { joinExecuteSource } from "./execute/source";
import { failureOutcome, OutcomeUnknownError, outcomeLine, patchSnippet, type SnippetEdit } from "./repair";

const log = createLogger("Automation");

export interface DesignHandlerOptions {
  /** The tab's current page. */
  pageId(): string | null;
  /** Extra `get_app_state` fields. */
  appState(): Record<string, unknown>;
  openProject?(path: string): Promise<unknown>;
  select?(ids: string[], options?: { zoom?: boolean }): void;
  /** Extra helpers for an agent, with their output (used by code-project tabs). */
  helpers?(agent: string | undefined): { helpers: Record<string, unknown>; output?: () => { prints?: string[]; warnings?: string[]; activity?: string[]; images?: unknown[] } } | null;
  /** The now, in epoch ms (tests move it). */
  now?(): number;
  /** Failure reports of the runtime. */
  report?(error: Error): void;
  /** What draws pictures (the desktop host's export view by default). */
  pictures?: PictureHost;
}

let pictures: PictureHost | null = null;
/** Boxes from a hidden canvas of the page, whose modules load with the first measurement. */
const canvasMeasurer: Measurer = { measure: async (doc, targets) => (await import("./pictures/measure")).measureOnCanvas(doc, targets) };
/** One picture host per window, so that its render health covers every design's calls. */
const sharedPictures = () => (pictures ??= hostPictures());

/** The measured boxes on the page of every screen and shown layer, for a search with a size; none when they cannot be measured. */
async function measuredSizes(host: BoundsHost, doc: DesignDocument): Promise<Map<string, Box> | undefined> {
  if (measuringUnavailable(host) !== null) return undefined;
  try {
    const measured = await measureBoxes(host, doc, sizedLayers(doc), CHECK_BOUNDS_MS);
    return new Map([...measured].map(([id, m]) => [id, m.page]));
  } catch (error) {
    log.warn(`A search could not measure sizes: ${error instanceof Error ? error.message : String(error)}`);
    return undefined;
  }
}

export type DesignSource = { clientId: string } | { path: string } | null;

export function designSource(session: DesignSession): DesignSource {
  const storage = session.base.storage;
  if (storage && storage.providerId === "plovik-cloud") return { clientId: storage.documentId };
  if (session.base.path) return { path: session.base.path };
  return null;
}

interface HandlerState {
  globals: Record<string, unknown>;
  queue: Promise<unknown>;
  server: "local" | "hosted";
  runtime: ReturnType<typeof createExecuteRuntime>;
}

const FAILED_KEPT = 20;
const FAILED_KEPT_MINUTES = 30;

/** The sources of recent failed calls by edit id, so that an agent can repair one with edits. */
function failedSources(now: () => number) {
  const kept = new Map<string, { source: string; at: number }>();
  const fresh = () => {
    for (const [id, entry] of kept) if (now() - entry.at > FAILED_KEPT_MINUTES * 60_000) kept.delete(id);
  };
  return {
    keep(source: string): string {
      fresh();
      const id = crypto.randomUUID().replace(/-/g, "").slice(0, 8);
      kept.set(id, { source, at: now() });
      while (kept.size > FAILED_KEPT) kept.delete(kept.keys().next().value!);
      return id;
    },
    get(id: string): string | null {
      fresh();
      return kept.get(id)?.source ?? null;
    },
  };
}

/** The failure with the retry line at its end: whether the call was rolled back, and the edit id to repair it with. */
function withOutcome(error: unknown, editId: string): Error {
  const failure = error instanceof Error ? error : new ExpectedError(String(error));
  failure.message = `${failure.message}\n\n${outcomeLine(failureOutcome(failure), editId)}`;
  return failure;
}

const clientIdOf = (args: Record<string, unknown>) => {
  const target = args.target;
  return target && typeof target === "object" && typeof (target as { clientId?: unknown }).clientId === "string" ? (target as { clientId: string }).clientId : undefined;
};

export function createDesignHandler(session: DesignSession, options: DesignHandlerOptions) {
  const now = options.now ?? Date.now;
  const host: ExecuteHost = {
    kind: "app",
    // Inside the desktop host screens render in its export view; a browser draws no pictures, but
    // lays designs out on a hidden canvas as the host does, so layers can be measured there too.
    capabilities: hostPresent
      ? { layout: true, screenshot: true, export: ["png", "jpg", "pdf", "svg"], browser: false, simulator: false }
      : { layout: true, screenshot: false, export: [], browser: false, simulator: false },
    ...(hostPresent ? { pictures: options.pictures ?? sharedPictures() } : { measurer: canvasMeasurer }),
    onFailure: (error) => options.report?.(error),
    // Inside the host, logos, photos and images come through the host's own download, which
    // refuses private addresses at connect; elsewhere the page's fetch behind the run's guard.
    ...(hostPresent ? { fetch: hostDownload(), fetchChecksAddresses: true } : {}),
    appState: () => options.appState(),
    searchLists: () => hostLists({ fileId: session.base.storage?.documentId, path: session.base.path }),
    onPlovik: () => {
      const source = designSource(session);
      return source !== null && "clientId" in source;
    },
  };
  const state: HandlerState = { globals: {}, queue: Promise.resolve(), server: "local", runtime: createExecuteRuntime(host) };

  let calls = 0;
  const failed = failedSources(now);

  /** The source to run: the input (with its tsx blocks and dry-run mark), or a failed call's source repaired by edits. */
  function executeSource(args: Record<string, unknown>): { source: string; notes: string[] } {
    const input = typeof args.input === "string" ? args.input : typeof args.source === "string" ? args.source : "";
    if (args.edits === undefined) {
      const blocks = args.tsx;
      if (blocks !== undefined && (blocks === null || typeof blocks !== "object" || Array.isArray(blocks) || !Object.values(blocks).every((b) => typeof b === "string"))) {
        throw new ExpectedError('tsx must be an object from block name to TSX text, such as {"Hero": "<div>…</div>"}.');
      }
      const source = blocks ? joinExecuteSource(input, blocks as Record<string, string>) : input;
      if (!source.trim()) throw new ExpectedError("Pass an execute snippet in `input`.");
      return { source, notes: [] };
    }
    if (input.trim() || args.tsx !== undefined) throw new ExpectedError("Pass either a snippet (input and tsx) or edits with the editId of a failed call, not both: edits apply to the failed call's snippet and tsx blocks.");
    const editId = typeof args.editId === "string" ? args.editId : "";
    if (!editId) throw new ExpectedError('edits need the editId of the failed call they repair, such as {editId: "a1b2c3d4", edits: [{find, replace}]}.');
    const earlier = failed.get(editId);
    if (earlier === null) throw new ExpectedError(`No failed call has the editId "${editId}" any more (the last ${FAILED_KEPT} failures are kept for ${FAILED_KEPT_MINUTES} minutes); send the whole snippet in input.`);
    try {
      return patchSnippet(earlier, args.edits as SnippetEdit[]);
    } catch (error) {
      throw withOutcome(error, editId);
    }
  }

  async function work(command: string, args: Record<string, unknown>): Promise<{ ok: true; result: unknown }> {
    const doc = session.store.document();
    const wanted = [typeof args.page_id === "string" ? args.page_id : null, options.pageId()];
    const page = wanted.map((id) => doc.pages.find((p) => p.id === id)).find(Boolean) ?? doc.pages[0];
    if (!page) throw new ExpectedError("The open design has no page.");
    switch (command) {
      case "execute": {
        state.server = clientIdOf(args) ? "hosted" : "local";
        const { source, notes } = executeSource(args);
        const agent = typeof args.agent === "string" && args.agent ? args.agent : undefined;
        const extra = options.helpers?.(agent) ?? null;
        let result: Awaited<ReturnType<typeof state.runtime.run>>;
        try {
          result = await state.runtime.run({ source, doc, pageId: page.id, globals: { ...state.globals, ...(extra?.helpers ?? {}) }, dryRun: args.dryRun === true });
          if (typeof args.deadline === "number" && now() > args.deadline) throw new ExpectedError("The snippet ran past the time limit, so its changes were not applied.");
          const kept: Record<string, unknown> = {};
          for (const [k, v] of Object.entries(result.globals)) if (!extra || !(k in extra.helpers)) kept[k] = v;
          state.globals = kept;
          if (result.ops.length > 0) {
            try {
              // A key of its own, so that quick calls that patch the same fields are never merged into one step.
              session.history.apply({ label: result.label || "Agent edit", origin: "agent", ...(agent ? { agent } : {}), ops: result.ops }, { key: `agent-call:${++calls}` });
            } catch (error) {
              throw new OutcomeUnknownError(`The changes of this call could not be applied: ${error instanceof Error ? error.message : String(error)}`, { cause: error });
            }
          }
        } catch (error) {
          throw withOutcome(error, failed.keep(source));
        }
        if (result.selection && options.select) options.select(result.selection.ids, { zoom: result.selection.zoom });
        const output = extra?.output?.() ?? {};
        const { globals: _globals, ops: _ops, selection: _selection, ...answer } = result;
        void _globals;
        void _ops;
        void _selection;
        return {
          ok: true,
          result: {
            ...answer,
            notes: [...answer.notes, ...notes],
            prints: [...answer.prints, ...(output.prints ?? [])],
            warnings: [...answer.warnings, ...(output.warnings ?? [])],
            activity: [...answer.activity, ...(output.activity ?? [])],
            images: [...answer.images, ...(output.images ?? [])],
          },
        };
      }
      case "search": {
        // Without the catalogues the design, the presets and the skill documents are still searched.
        await Promise.all([loadSkillFiles(), loadSearchCatalogues().catch(() => undefined)]);
        const request = { query: args.query, kinds: args.kinds, scope: args.scope, limit: args.limit, cursor: args.cursor, compact: args.compact };
        const bounds = searchReadsSizes(request) ? await measuredSizes(host, doc) : undefined;
        const answer = searchDesign(
          {
            doc, fileId: session.base.storage?.documentId, selection: session.selected.getState().ids, ...(bounds ? { bounds } : {}),
            // What the last change touched is likely what is asked about next.
            recent: recentIdsFromOps(session.history.peekUndo()?.ops ?? []),
            ...host.searchLists?.(),
            onZeroResults: (info) => log.info(`A search found nothing: ${JSON.stringify(info.query)} in ${info.kinds.length} kind(s).`),
          },
          request,
        );
        return { ok: true, result: answer };
      }
      case "get_app_state": {
        const item = page;
        return {
          ok: true,
          result: {
            app: "plovik",
            mode: "app",
            server: state.server,
            document: { title: designName(session), pages: doc.pages.length, components: doc.components.size },
            page: item ? { id: item.id, name: item.name, items: item.items.length } : null,
            selection: session.selected.getState().id,
            source: designSource(session),
            ...options.appState(),
          },
        };
      }
      case "read_skill": {
        await loadSkillFiles();
        return { ok: true, result: readSkill(typeof args.path === "string" ? args.path : undefined) };
      }
      default:
        throw new ExpectedError(`Unsupported local design command: ${command}`);
    }
  }

  return (command: string, args: Record<string, unknown>): Promise<{ ok: true; result: unknown }> => {
    const clientId = clientIdOf(args);
    if (clientId !== undefined) {
      const source = designSource(session);
      if (!source || !("clientId" in source) || source.clientId !== clientId) return Promise.reject(new ExpectedError("That design is no longer open in the Plovik app."));
    }
    const run = state.queue.then(() => work(command, args));
    state.queue = run.catch(() => undefined);
    return command === "execute" || command === "search" ? trackAgentCall(session.id, run) : run;
  };
}
