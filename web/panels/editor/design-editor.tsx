// The frame around the canvas of a design tab: the left sidebar, the tool rail, the insert
// panel, the top slot, the properties aside and the code aside, all floating over the
// canvas, which fills the frame underneath.

import { lazy, Suspense, useState, type CSSProperties, type ReactNode, type Ref } from "react";
import { useStore } from "zustand";
import { CanvasView } from "../../session/canvas/view/canvas-view";
import type { TabContext } from "../../session/design/context";
import { canvasMenuEntries } from "../../session/editor/canvas-menu";
import { ImageSourceDialog } from "../../session/drawing/image-dialog";
import { DesignSyncDialog } from "../../interop/design-sync/dialog";
import { QuickInsertDialog } from "../../session/quick-insert";
import { TokenNameDialog } from "../tokens";
import { WorkbenchDialog } from "../workbench";
import { menuActions } from "../../shell/menus/actions";
import { ContextMenuArea } from "../../shell/kit/context-menu-area";
import { cn } from "../../shell/kit/cn";
import { CanvasCompanions } from "../selection-path";
import { layoutVariables } from "./layout";
import { Pending } from "./pending";
import { PropertiesAside, type EditorSection } from "./properties-aside";
import { usePropertiesWidth } from "./properties-width";
import { EDITOR_TEXTS } from "./texts";
import { InsertPanel } from "./insert-panel";
import { LayersPanel } from "../layers";
import { ToolRail } from "./tool-rail";
import { AgentMarks } from "../../agents/chat/agent-marks";
import { AskBox } from "../../agents/chat/ask-box";

export type EditorTab = EditorSection;

// The chat under the layers, loaded the first time a design editor shows.
const ChatPanel = lazy(() => import("../../agents/chat/chat-panel"));

export interface EditorExtras {
  /** More tabs after "Layers". */
  leftTabs?: EditorTab[];
  /** The top slot's content when no version is previewed. */
  top?: ReactNode;
  /** Shown instead of the canvas view. */
  canvas?: ReactNode;
  /** More inspector sections at the end of the properties aside. */
  rightSections?: EditorSection[];
  /** The source shown at the top of the inspector. */
  inspectorTop?: ReactNode;
  /** False hides the versions panel. */
  versions?: boolean;
}

export interface DesignEditorProps {
  ctx: TabContext;
  /** The agent chat shown under the layers. */
  chat?: unknown;
  extras?: EditorExtras;
  /** Given the element around the canvas view (the canvas's own gestures attach there). */
  canvasRef?: Ref<HTMLDivElement>;
}

function LeftSidebar({ ctx, tabs }: { ctx: TabContext; tabs: EditorTab[] }) {
  const hidden = useStore(ctx.ui, (s) => s.sidebarHidden);
  const locked = useStore(ctx.ui, (s) => s.readOnly !== null);
  const [active, setActive] = useState(tabs[0]?.value);
  const current = tabs.find((t) => t.value === active) ?? tabs[0];
  return (
    // Hidden, not removed: its tabs and the chat keep their state.
    <div
      hidden={hidden}
      data-canvas-cover=""
      style={{ width: "var(--sidebar-w)" }}
      className="absolute inset-y-0 left-0 z-20 flex flex-col border-r border-neutral-800 bg-neutral-900"
    >
      {tabs.length > 1 ? (
        <div role="tablist" aria-label={EDITOR_TEXTS.leftTabs} className="flex h-10 shrink-0 items-center gap-1 border-b border-neutral-800 px-2">
          {tabs.map((t) => (
            <button
              key={t.value}
              type="button"
              role="tab"
              aria-selected={t === current}
              onClick={() => setActive(t.value)}
              className={cn("h-7 rounded px-2 text-xs", t === current ? "bg-neutral-800 text-neutral-100" : "text-neutral-400 hover:text-neutral-100")}
            >
              {t.label}
            </button>
          ))}
        </div>
      ) : null}
      {tabs.map((t) => (
        <div
          key={t.value}
          role={tabs.length > 1 ? "tabpanel" : undefined}
          aria-label={t.label}
          hidden={t !== current}
          inert={t.value === "layers" && locked}
          className="min-h-0 flex-1 overflow-y-auto"
        >
          {t.content}
        </div>
      ))}
      <div className="flex h-1/2 min-h-0 shrink-0 flex-col border-t border-neutral-800">
        <Suspense fallback={null}>
          <ChatPanel ctx={ctx} />
        </Suspense>
      </div>
    </div>
  );
}

function TopSlot({ ctx, top }: { ctx: TabContext; top?: ReactNode }) {
  const previewing = useStore(ctx.ui, (s) => s.readOnly !== null);
  const content = previewing ? <Pending title={EDITOR_TEXTS.versions} className="rounded-md bg-neutral-900 px-3 py-2" /> : top;
  if (!content) return null;
  return (
    <div
      style={{ top: "var(--edge)", left: "var(--left-slot)", right: "var(--right-slot)" }}
      className="pointer-events-none absolute z-20 flex justify-center"
    >
      <div className="pointer-events-auto">{content}</div>
    </div>
  );
}

function CodeAside({ ctx }: { ctx: TabContext }) {
  const locked = useStore(ctx.ui, (s) => s.readOnly !== null);
  return (
    <aside
      aria-label={EDITOR_TEXTS.code}
      data-canvas-cover=""
      data-locked={locked ? "" : undefined}
      inert={locked}
      style={{ top: locked ? "var(--below-bar)" : "var(--edge)", bottom: "var(--edge)", left: "var(--left-slot)", right: "var(--right-slot)" }}
      className="absolute z-20 rounded-lg border border-neutral-800 bg-neutral-900 shadow-xl"
    >
      <Pending title={EDITOR_TEXTS.code} />
    </aside>
  );
}

const layersTab = (ctx: TabContext): EditorTab => ({ value: "layers", label: EDITOR_TEXTS.layers, content: <LayersPanel ctx={ctx} /> });

export function DesignEditor({ ctx, extras = {}, canvasRef }: DesignEditorProps) {
  const { ui } = ctx;
  const sidebarHidden = useStore(ui, (s) => s.sidebarHidden);
  const inspectorHidden = useStore(ui, (s) => s.inspectorHidden);
  const insertPanel = useStore(ui, (s) => s.insertPanel);
  const width = usePropertiesWidth();
  const [codeShown, setCodeShown] = useState(false);
  // The versions panel comes with the versions of a design; until then it is never open.
  const versionsOpen = false;
  const leftOpen = !sidebarHidden;
  const rightOpen = !inspectorHidden || versionsOpen;
  const style = layoutVariables(leftOpen, rightOpen, width) as CSSProperties;

  return (
    <section
      aria-label={EDITOR_TEXTS.editor}
      data-plovik-keep=""
      data-left={leftOpen ? "open" : "closed"}
      data-right={rightOpen ? "open" : "closed"}
      style={style}
      className="relative h-full min-h-0 w-full min-w-0 flex-1 overflow-hidden"
    >
      {extras.canvas ?? (
        <ContextMenuArea ref={canvasRef} entries={() => canvasMenuEntries(menuActions.getState())} menuClassName="min-w-[13rem]" className="absolute inset-0">
          <CanvasView context={ctx} />
        </ContextMenuArea>
      )}
      {extras.canvas ? null : <CanvasCompanions ctx={ctx} />}
      {extras.canvas ? null : <AgentMarks ctx={ctx} />}
      {extras.canvas ? null : <AskBox ctx={ctx} />}
      <LeftSidebar ctx={ctx} tabs={[layersTab(ctx), ...(extras.leftTabs ?? [])]} />
      <ToolRail ctx={ctx} codeShown={codeShown} toggleCode={() => setCodeShown((shown) => !shown)} />
      {insertPanel === "components" || insertPanel === "icons" ? <InsertPanel key={insertPanel} ctx={ctx} panel={insertPanel} /> : null}
      <TopSlot ctx={ctx} top={extras.top} />
      {!inspectorHidden && !versionsOpen ? <PropertiesAside ctx={ctx} sections={extras.rightSections} top={extras.inspectorTop} /> : null}
      {codeShown ? <CodeAside ctx={ctx} /> : null}
      <ImageSourceDialog />
      <QuickInsertDialog ctx={ctx} />
      <WorkbenchDialog ctx={ctx} />
      <TokenNameDialog />
      <DesignSyncDialog />
    </section>
  );
}
