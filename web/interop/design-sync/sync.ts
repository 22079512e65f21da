// Checking linked screens against their frames and the three ways to bring them in step: send the
// design's screen to the app, take the app's frame into the screen, or keep both as two screens.

import type { DesignDocument, NodeId, Operation } from "../../document/model";
import { runJob } from "../../shell/jobs/store";
import { SYNC_APP_NAMES, syncState, type SyncApp, type SyncLink, type SyncState } from "./link";
import type { Companion } from "./companion";
import { linkedScreens, linkOps, localHash, replaceContentOps, screenDocument, unlinkOps, withLink, type Pull } from "./screens";

export const SYNC_TEXTS = {
  previewFirst: "Leave the version preview first.",
  couldNotSync: (component: string) => `Could not sync ${component}`,
  unreachable: (app: string) => `Plovik cannot reach ${app}`,
} as const;

/** What the sync needs of the design's tab. */
export interface SyncContext {
  companion: Companion;
  document(): DesignDocument;
  /** Records the operations as one history entry; false when nothing was recorded. */
  apply(label: string, ops: Operation[]): boolean;
  /** Whether the editor shows a version preview (nothing may change then). */
  previewing(): boolean;
  freshId(): NodeId;
  /** The screen as the app takes it: a Pencil frame object, or Paper's styles and markup. */
  render(component: string, app: SyncApp): Promise<unknown>;
  /** A .pen text read as a design. */
  readPen(text: string, name: string): Promise<DesignDocument>;
  /** Places an imported design's screens on the current page; false when nothing was placed. */
  place(doc: DesignDocument, label: string): boolean;
  /** Tells the person a sync failed. */
  failed(message: string): void;
}

export interface SyncEntry {
  component: string;
  link: SyncLink;
  state: SyncState;
}

/** Every linked screen with its state against its frame now; a failed check marks only that screen. */
export async function checkLinks(ctx: SyncContext, signal?: AbortSignal): Promise<SyncEntry[]> {
  const doc = ctx.document();
  return Promise.all(
    linkedScreens(doc).map(async ({ component, link }) => {
      let remote: string | Error;
      try {
        remote = await ctx.companion.hash(link.app, link.file, link.node, signal);
      } catch (error) {
        remote = error instanceof Error && error.message ? error : new Error(SYNC_TEXTS.unreachable(SYNC_APP_NAMES[link.app]));
      }
      return { component, link, state: syncState(link, localHash(doc, component), remote) };
    }),
  );
}

/** What a state reads as in the dialog, after "{App} · ". */
export function stateText(entry: SyncEntry): string {
  const app = SYNC_APP_NAMES[entry.link.app];
  switch (entry.state.state) {
    case "same": return "Up to date";
    case "plovik": return "Changed in Plovik";
    case "theirs": return `Changed in ${app}`;
    case "both": return `Changed in Plovik and in ${app}`;
    case "error": return entry.state.message || SYNC_TEXTS.unreachable(app);
  }
}

/** The pulled frame as a design: markup as one screen, a .pen text through the .pen reader. */
export async function pulledDesign(ctx: SyncContext, pull: Pull, name: string): Promise<DesignDocument> {
  if (pull.kind === "tsx") return screenDocument(pull.name || name, pull.tsx ?? "", pull);
  return ctx.readPen(pull.pen ?? "", pull.name || name);
}

function guard(ctx: SyncContext): void {
  if (ctx.previewing()) throw new Error(SYNC_TEXTS.previewFirst);
}

async function asJob(ctx: SyncContext, component: string, title: string, steps: string[], run: (step: (i: number) => void, signal: AbortSignal) => Promise<void>): Promise<boolean> {
  try {
    guard(ctx);
  } catch (error) {
    ctx.failed((error as Error).message);
    return false;
  }
  const done = await runJob({ title, steps, retry: false, run: async ({ step, signal }) => (await run(step, signal), true) });
  if (done !== true) ctx.failed(SYNC_TEXTS.couldNotSync(component));
  return done === true;
}

/** Sends the design's screen to the app and records the app's answer in the link as "Sync {C}". */
export function sendScreen(ctx: SyncContext, entry: Pick<SyncEntry, "component" | "link">): Promise<boolean> {
  const { component, link } = entry;
  const app = SYNC_APP_NAMES[link.app];
  return asJob(ctx, component, `Send ${component} to ${app}`, ["Render", `Write to ${app}`], async (step, signal) => {
    step(0);
    const payload = await ctx.render(component, link.app);
    step(1);
    const answer = await ctx.companion.push(link.app, link.file, link.node, payload, signal);
    guard(ctx);
    const doc = ctx.document();
    const ops = linkOps(doc, component, { ...link, node: answer.node, remote: answer.remote, local: localHash(doc, component) });
    if (!ctx.apply(`Sync ${component}`, ops)) throw new Error(SYNC_TEXTS.couldNotSync(component));
  });
}

/** Replaces the screen's content with the app's frame, as "Take {C} from {App}". */
export function takeScreen(ctx: SyncContext, entry: Pick<SyncEntry, "component" | "link">): Promise<boolean> {
  const { component, link } = entry;
  const app = SYNC_APP_NAMES[link.app];
  return asJob(ctx, component, `Take ${component} from ${app}`, [`Read ${app}`, "Replace"], async (step, signal) => {
    step(0);
    const pull = await ctx.companion.pull(link.app, link.file, link.node, signal);
    const pulled = await pulledDesign(ctx, pull, component);
    step(1);
    guard(ctx);
    const ops = replaceContentOps(ctx.document(), component, pulled, { ...link, remote: pull.remote }, ctx.freshId);
    if (!ops || !ctx.apply(`Take ${component} from ${app}`, ops)) throw new Error(SYNC_TEXTS.couldNotSync(component));
  });
}

/** Unlinks the screen and places the app's frame beside it as a new linked screen. */
export function keepBoth(ctx: SyncContext, entry: Pick<SyncEntry, "component" | "link">): Promise<boolean> {
  const { component, link } = entry;
  const app = SYNC_APP_NAMES[link.app];
  return asJob(ctx, component, `Keep both copies of ${component}`, [`Read ${app}`, "Place"], async (step, signal) => {
    step(0);
    const pull = await ctx.companion.pull(link.app, link.file, link.node, signal);
    const linked = withLink(await pulledDesign(ctx, pull, component), { app: link.app, file: link.file, node: link.node, remote: pull.remote });
    step(1);
    guard(ctx);
    ctx.apply(`Unlink ${component}`, unlinkOps(ctx.document(), component));
    if (!ctx.place(linked.doc, `Import ${pull.name || component} from ${app}`)) throw new Error(SYNC_TEXTS.couldNotSync(component));
  });
}

/** Imports frames of one of the app's files as linked screens, one job per frame; how many came in. */
export async function importFrames(ctx: SyncContext, app: SyncApp, file: string, frames: Array<{ id: string; name: string }>): Promise<number> {
  if (ctx.previewing()) {
    ctx.failed(SYNC_TEXTS.previewFirst);
    return 0;
  }
  const name = SYNC_APP_NAMES[app];
  let imported = 0;
  for (const frame of frames) {
    const done = await runJob({
      title: `Import ${frame.name} from ${name}`,
      steps: [`Reading ${name}`, "Converting"],
      retry: false,
      run: async ({ step, signal }) => {
        step(0);
        const pull = await ctx.companion.pull(app, file, frame.id, signal);
        step(1);
        const linked = withLink(await pulledDesign(ctx, pull, frame.name), { app, file, node: frame.id, remote: pull.remote });
        guard(ctx);
        if (!ctx.place(linked.doc, `Import ${frame.name} from ${name}`)) throw new Error("Could not import");
        return true;
      },
    });
    if (done === true) imported++;
  }
  return imported;
}
