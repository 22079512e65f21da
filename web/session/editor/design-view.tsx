// The view of a design tab: its editor while the design can be shown, else the reason
// it cannot. While it is the active tab its File commands act on its design.

import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { Button } from "../../shell/kit/button";
import { notAvailable } from "../../shell/services";
import { createLogger } from "../../shell/log";
import { DesignEditor as EditorFrame } from "../../panels/editor/design-editor";
import { registerFileCommands, type DesignSession } from "../design";
import { designTabs, retryCloudDesign, tabProblems, tabsLoading, tabStore, type DesignTab, type TabProblem } from "../tabs";
import { fitPage } from "./fit";
import { registerDesignPalette } from "./palette-sections";
import { LinkDialog } from "../text";
import { installEditorWiring } from "./wiring";

const log = createLogger("Editor");

export const PROBLEM_TEXTS: Record<TabProblem, { title: string; text: string }> = {
  "sign-in": { title: "Sign in to open this design", text: "This design is in a Plovik account. Sign in to that account to open it." },
  other: { title: "This design is in another Plovik account", text: "You are signed in to a different account. Sign in to the account that has this design to open it." },
  missing: { title: "This design was not found", text: "The link is not correct, or the design was deleted." },
};
export const TRY_AGAIN = "Try again";
export const SWITCH_ACCOUNT = "Switch account";

// How many loads each session's canvas has been fitted to, so a design loaded while its tab
// was in the background is fitted when the tab shows, and a tab shown again keeps its view.
const fittedLoads = new WeakMap<DesignSession, number>();

function ProblemPanel({ tab, problem }: { tab: DesignTab; problem: TabProblem }) {
  const { title, text } = PROBLEM_TEXTS[problem];
  const retry = () => void retryCloudDesign(tab.id).catch((error) => log.warn("Could not open the design again:", error));
  return (
    <div role="alert" className="flex h-full flex-1 flex-col items-center justify-center gap-3 p-8 text-center">
      <h1 className="text-lg font-semibold text-neutral-100">{title}</h1>
      <p className="max-w-md text-sm text-neutral-400">{text}</p>
      <div className="flex flex-wrap justify-center gap-2">
        {problem === "other" ? (
          <Button onClick={() => notAvailable("Switching accounts")}>{SWITCH_ACCOUNT}</Button>
        ) : null}
        <Button variant={problem === "other" ? "outline" : "default"} onClick={retry}>
          {TRY_AGAIN}
        </Button>
      </div>
    </div>
  );
}

function DesignEditor({ tab, active }: { tab: DesignTab; active: boolean }) {
  const { session, ctx } = tab;
  const opened = useStore(session.opened, (s) => s.count);

  // The File commands follow the visible design: registered while this tab is the active one.
  useEffect(() => (active ? registerFileCommands(session) : undefined), [session, active]);
  // Its tools, layers and pages are in the command palette while it is the active tab.
  useEffect(() => (active ? registerDesignPalette(ctx) : undefined), [ctx, active]);

  // Selecting, moving, resizing and smart zoom on the canvas, for as long as the editor is there.
  const viewRef = useRef<HTMLDivElement>(null);
  useEffect(() => installEditorWiring(ctx, viewRef.current), [ctx]);

  // Every design loaded into the session is shown fitted once it is ready. This runs after the
  // canvas has mounted its frame, so it replaces the plain wait for readiness of the mount.
  useEffect(() => {
    if ((fittedLoads.get(session) ?? 0) >= opened) return;
    ctx.surface.showWhenReady(() => {
      fitPage(ctx);
      fittedLoads.set(session, opened);
    });
  }, [ctx, session, opened]);

  return (
    <div data-design-tab={tab.id} className="relative flex min-h-0 min-w-0 flex-1">
      <EditorFrame ctx={ctx} canvasRef={viewRef} />
      <LinkDialog />
    </div>
  );
}

/** The editor of one design tab, found by its id in this window's tab store. */
export function DesignView({ tabId }: { tabId: string }) {
  const tab = useStore(tabStore, (s) => designTabs(s).find((t) => t.id === tabId) ?? null);
  const active = useStore(tabStore, (s) => s.activeId === tabId);
  const problem = useStore(tabProblems, (s) => s[tabId] ?? null);
  const loading = useStore(tabsLoading, (s) => s.has(tabId));
  if (!tab) return null;
  if (problem) return <ProblemPanel tab={tab} problem={problem} />;
  if (loading) return <div aria-busy="true" className="relative flex min-h-0 min-w-0 flex-1" />;
  return <DesignEditor key={tab.id} tab={tab} active={active} />;
}
