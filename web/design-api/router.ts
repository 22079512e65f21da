// The agent command router: picks the open design tab a command is meant for and runs it through
// that design's handler.

import type { DesignTab } from "../session/tabs/store";
import { activeTab, designTabs, projectTabs } from "../session/tabs/store";
import { displayName, type DesignSession } from "../session/design/session";
import { selectLayers } from "../session/canvas/ui-store";
import { ExpectedError } from "../shell/errors";
import { trackAgentCall } from "../shell/quit";

export const PROJECT_SUPPORT = { supports: ["Vite", "Next.js", "TanStack Start", "Expo web"], start: 'execute({ project: "<folder path>", input: "return await Screens()" })' };

type HandlerModule = typeof import("./handler");
const handlers = new WeakMap<DesignSession, ReturnType<HandlerModule["createDesignHandler"]>>();
// The handler brings the sandbox, its parsers and the helpers; the first agent command loads them.
let handlerModule: Promise<HandlerModule> | undefined;
let handlerLoaded: HandlerModule | null = null;
const loadHandler = (): Promise<HandlerModule> =>
  (handlerModule ??= import("./handler").then(
    (loaded) => (handlerLoaded = loaded),
    (error: unknown) => {
      handlerModule = undefined;
      throw error;
    },
  ));

function fileIdOf(tab: DesignTab): string | null {
  return tab.fileId ?? tab.session.base.storage?.documentId ?? null;
}

function designList(): Array<{ documentId: string; name: string; fileId: string | null; active: boolean }> {
  const active = activeTab();
  return designTabs().map((t) => ({ documentId: t.id, name: displayName(t.session), fileId: fileIdOf(t), active: active.id === t.id }));
}

function openDesigns(): string {
  const list = designList();
  if (list.length === 0) return "No design is open in the Plovik app. Ask the person to open one.";
  return `Open designs: ${list.map((d) => `"${d.name}" (document_id "${d.documentId}")`).join(", ")}.`;
}

const projectList = () => projectTabs().map((t) => ({ id: t.id, name: t.project.status.getState().name, folder: t.project.location, open: true }));

function pickDesign(args: Record<string, unknown>): DesignTab {
  const tabs = designTabs();
  const target = args.target as { clientId?: unknown } | undefined;
  if (target && typeof target === "object" && typeof target.clientId === "string") {
    const tab = tabs.find((t) => fileIdOf(t) === target.clientId);
    if (!tab) throw new ExpectedError("That design is no longer open in the Plovik app.");
    return tab;
  }
  if (typeof args.document_id === "string" && args.document_id) {
    const id = args.document_id;
    const tab = tabs.find((t) => t.id === id) ?? tabs.find((t) => fileIdOf(t) === id) ?? tabs.find((t) => t.session.base.path === id);
    if (!tab) throw new ExpectedError(`No open design has the id "${id}". ${openDesigns()}`);
    return tab;
  }
  const active = activeTab();
  if (active.kind === "design") return active;
  if (tabs.length === 1) return tabs[0];
  throw new ExpectedError(`No design shows in the Plovik app, so pass document_id. ${openDesigns()}`);
}

/** Runs one agent command on the design it names; the answer is {ok: true, result} or a thrown error. */
export async function routeAgentCommand(command: string, rawArgs: unknown): Promise<{ ok: true; result: unknown }> {
  const args: Record<string, unknown> = rawArgs && typeof rawArgs === "object" && !Array.isArray(rawArgs) ? { ...(rawArgs as Record<string, unknown>) } : {};
  if (command === "get_app_state" && designTabs().length === 0) {
    return { ok: true, result: { app: "plovik", mode: "app", document: null, designs: [], projects: projectList(), projectSupport: PROJECT_SUPPORT } };
  }
  const tab = pickDesign(args);
  if (handlerLoaded) return answerWith(handlerLoaded, tab, command, args);
  // The design shows the agent at work from the call's start, also while the handler is still loading.
  const answer = loadHandler().then((loaded) => answerWith(loaded, tab, command, args));
  return command === "execute" || command === "search" ? trackAgentCall(tab.session.id, answer) : answer;
}

async function answerWith(loaded: HandlerModule, tab: DesignTab, command: string, args: Record<string, unknown>): Promise<{ ok: true; result: unknown }> {
  const { createDesignHandler, designSource } = loaded;
  let handler = handlers.get(tab.session);
  if (!handler) {
    handler = createDesignHandler(tab.session, {
      pageId: () => tab.ctx.ui.getState().pageId,
      appState: () => ({ documentId: tab.id, designs: designList() }),
      select: (ids) => selectLayers(tab.ctx.ui, ids),
    });
    handlers.set(tab.session, handler);
  }
  const answer = await handler(command, args);
  if (command === "get_app_state") {
    const result = answer.result as Record<string, unknown>;
    answer.result = { ...result, documentId: tab.id, designs: designList(), projects: projectList(), projectSupport: PROJECT_SUPPORT, sources: designTabs().map((t) => ({ name: displayName(t.session), source: designSource(t.session) })) };
  }
  return answer;
}
