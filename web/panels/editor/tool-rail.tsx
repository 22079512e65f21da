// The vertical tool rail: file and history buttons, the canvas tools, the insert panels,
// preview, code and presenting, and the zoom control at the bottom.

import { useSyncExternalStore } from "react";
import { useStore } from "zustand";
import {
  Code2, Component, Eye, EyeOff, FolderOpen, Frame, Hand, Image, MessageCircle, MousePointer2, PenTool, Pencil, Presentation, Redo2, Save,
  Smile, Type, Undo2, type LucideIcon,
} from "lucide-react";
import type { Tool } from "../../session/canvas/ui-store";
import type { TabContext } from "../../session/design/context";
import { chooseTool } from "../../session/editor/actions";
import { switchPreview } from "../../session/editor/view";
import { runMenuAction } from "../../shell/menus/actions";
import { commandInfo, commandTooltip, describeCommand } from "../../shell/menus/commands";
import { menuShortcutLabel } from "../../shell/menus/model";
import { RailButton, RailSeparator } from "./rail-button";
import { ShapesButton, toolLabel } from "./shapes-button";
import { EDITOR_TEXTS } from "./texts";
import { ZoomControl } from "./zoom-control";

const TOOL_ICONS: Partial<Record<Tool, LucideIcon>> = {
  select: MousePointer2, frame: Frame, pen: PenTool, pencil: Pencil, text: Type, image: Image, hand: Hand, comment: MessageCircle,
};
/** The tools of the rail in order; "shapes" is the shapes button. */
export const RAIL_TOOLS: ReadonlyArray<Tool | "shapes"> = ["select", "frame", "shapes", "pen", "pencil", "text", "image", "hand", "comment"];

export type InsertPanel = "components" | "icons";

function ToolButton({ ctx, tool }: { ctx: TabContext; tool: Tool }) {
  const preview = useStore(ctx.ui, (s) => s.mode === "preview");
  const pressed = useStore(ctx.ui, (s) => s.mode === "design" && s.tool === tool);
  return (
    <RailButton
      label={toolLabel(tool)}
      tooltip={preview ? EDITOR_TEXTS.leavePreview : (commandTooltip(`tool.${tool}`) ?? toolLabel(tool))}
      icon={TOOL_ICONS[tool] ?? MousePointer2}
      pressed={pressed}
      accent
      disabled={preview}
      onClick={() => chooseTool(ctx, tool)}
    />
  );
}

function HistoryButton({ ctx, id, icon }: { ctx: TabContext; id: "edit.undo" | "edit.redo"; icon: LucideIcon }) {
  const { history } = ctx.session;
  const can = useSyncExternalStore(history.subscribe, () => (id === "edit.undo" ? history.canUndo() : history.canRedo()));
  const locked = useStore(ctx.ui, (s) => s.readOnly !== null);
  const label = commandInfo(id)?.label ?? id;
  return <RailButton label={label} tooltip={commandTooltip(id) ?? label} icon={icon} disabled={!can || locked} onClick={() => runMenuAction(id)} />;
}

function InsertButton({ ctx, panel, label, hint, icon }: { ctx: TabContext; panel: InsertPanel; label: string; hint: string; icon: LucideIcon }) {
  const open = useStore(ctx.ui, (s) => s.insertPanel === panel);
  const toggle = () => ctx.ui.setState({ insertPanel: ctx.ui.getState().insertPanel === panel ? null : panel });
  return <RailButton label={label} tooltip={describeCommand(label, menuShortcutLabel(`panel-${panel}`), hint)} icon={icon} pressed={open} onClick={toggle} />;
}

export function ToolRail({ ctx, codeShown, toggleCode }: { ctx: TabContext; codeShown: boolean; toggleCode: () => void }) {
  const preview = useStore(ctx.ui, (s) => s.mode === "preview");
  return (
    <div
      role="toolbar"
      aria-label={EDITOR_TEXTS.tools}
      aria-orientation="vertical"
      data-canvas-cover=""
      style={{ top: "var(--gap)", bottom: "var(--gap)", left: "var(--rail-left)", width: "var(--rail-w)" }}
      className="absolute z-20 flex flex-col items-center gap-1 overflow-y-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden rounded-lg border border-neutral-800 bg-neutral-900 py-1.5 shadow-xl"
    >
      <RailButton
        label={EDITOR_TEXTS.openDesign}
        tooltip={describeCommand(EDITOR_TEXTS.openDesign, menuShortcutLabel("open"), EDITOR_TEXTS.openHint)}
        icon={FolderOpen}
        onClick={() => runMenuAction("open")}
      />
      <RailButton
        label={EDITOR_TEXTS.saveDesign}
        tooltip={describeCommand(EDITOR_TEXTS.saveDesign, menuShortcutLabel("save"), EDITOR_TEXTS.saveHint)}
        icon={Save}
        onClick={() => runMenuAction("save")}
      />
      <HistoryButton ctx={ctx} id="edit.undo" icon={Undo2} />
      <HistoryButton ctx={ctx} id="edit.redo" icon={Redo2} />
      <RailSeparator />
      {RAIL_TOOLS.map((tool) => (tool === "shapes" ? <ShapesButton key={tool} ctx={ctx} /> : <ToolButton key={tool} ctx={ctx} tool={tool} />))}
      <RailSeparator />
      <InsertButton ctx={ctx} panel="components" label={EDITOR_TEXTS.components} hint={EDITOR_TEXTS.componentsHint} icon={Component} />
      <InsertButton ctx={ctx} panel="icons" label={EDITOR_TEXTS.icons} hint={EDITOR_TEXTS.iconsHint} icon={Smile} />
      <RailSeparator />
      <RailButton
        label={EDITOR_TEXTS.preview}
        tooltip={commandTooltip("view.togglePreview") ?? EDITOR_TEXTS.preview}
        icon={preview ? EyeOff : Eye}
        pressed={preview}
        accent
        onClick={() => switchPreview(ctx)}
      />
      <RailButton
        label={EDITOR_TEXTS.code}
        tooltip={describeCommand(EDITOR_TEXTS.code, undefined, EDITOR_TEXTS.codeHint)}
        icon={Code2}
        pressed={codeShown}
        onClick={toggleCode}
      />
      <RailButton
        label={EDITOR_TEXTS.present}
        tooltip={describeCommand(EDITOR_TEXTS.present, menuShortcutLabel("start-presentation"), EDITOR_TEXTS.presentHint)}
        icon={Presentation}
        onClick={() => runMenuAction("start-presentation")}
      />
      <div className="mt-auto w-full px-1 pt-1">
        <ZoomControl ctx={ctx} />
      </div>
    </div>
  );
}
