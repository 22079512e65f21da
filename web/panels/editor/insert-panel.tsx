// The floating insert panel beside the rail: Components or Icons.

import { lazy, Suspense, type KeyboardEvent } from "react";
import { X } from "lucide-react";
import type { TabContext } from "../../session/design/context";
import { Icon } from "../../shell/kit/icon";
import { closeLabel, EDITOR_TEXTS } from "./texts";
import type { InsertPanel as Panel } from "./tool-rail";

// The icon set and its panel load when Icons first opens.
const IconsPanel = lazy(() => import("../icons").then((m) => ({ default: m.IconsPanel })));
const ComponentsPanel = lazy(() => import("../components").then((m) => ({ default: m.ComponentsPanel })));

export function InsertPanel({ ctx, panel }: { ctx: TabContext; panel: Panel }) {
  const title = panel === "components" ? EDITOR_TEXTS.components : EDITOR_TEXTS.icons;
  const close = () => ctx.ui.setState({ insertPanel: null });
  // An Escape that a control inside already handled stays with that control.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || event.defaultPrevented) return;
    event.preventDefault();
    close();
  };
  return (
    <aside
      aria-label={title}
      data-canvas-cover=""
      onKeyDown={onKeyDown}
      style={{ top: "var(--gap)", left: "var(--beside-rail)", maxHeight: "calc(100% - 2 * var(--gap))" }}
      className="absolute z-30 flex w-72 flex-col rounded-lg border border-neutral-800 bg-neutral-900 shadow-xl"
    >
      <header className="flex h-10 shrink-0 items-center justify-between border-b border-neutral-800 px-3">
        <h2 className="text-xs font-semibold text-neutral-100">{title}</h2>
        <button
          type="button"
          aria-label={closeLabel(title)}
          onClick={close}
          className="flex size-6 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100"
        >
          <Icon icon={X} />
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {panel === "icons" ? (
          <Suspense fallback={null}>
            <IconsPanel ctx={ctx} />
          </Suspense>
        ) : (
          <Suspense fallback={null}>
            <ComponentsPanel ctx={ctx} />
          </Suspense>
        )}
      </div>
    </aside>
  );
}
