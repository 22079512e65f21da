// The right and left ends of the top bar: the Autosave switch, and the window controls
// drawn while the window is in full screen (its own title bar is hidden then).

import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { Maximize2, Minus, X } from "lucide-react";
import { invokeHost } from "./bridge";
import { hostPresent } from "./env";
import { HOST_COMMANDS } from "./host-commands";
import { Icon } from "./kit/icon";
import { Switch } from "./kit/primitives";
import { toasts } from "./kit/toasts";
import { WithTooltip } from "./kit/tooltip";
import { preferences, setAutosave } from "./preferences";

export const CONTROL_TEXTS = {
  autosave: "Autosave",
  autosaveOn: "Autosave is on. A design saves 3 seconds after your last edit.",
  autosaveOff: "Autosave is off. Save a design yourself.",
  close: "Close",
  minimise: "Minimise",
  exitFullScreen: "Exit Full Screen",
  windowFailed: "Could not change the window",
} as const;

export function AutosaveSwitch() {
  const on = useStore(preferences, (p) => p.autosave.enabled);
  return (
    <WithTooltip label={on ? CONTROL_TEXTS.autosaveOn : CONTROL_TEXTS.autosaveOff}>
      <label className="flex shrink-0 items-center gap-1.5 px-1 text-xs text-neutral-400">
        {CONTROL_TEXTS.autosave}
        <Switch.Root
          aria-label={CONTROL_TEXTS.autosave}
          checked={on}
          onCheckedChange={(next) => setAutosave(next)}
          className="relative inline-flex h-4 w-7 rounded-full bg-neutral-700 transition-colors data-[checked]:bg-sky-600"
        >
          <Switch.Thumb className="block size-3 translate-x-0.5 translate-y-0.5 rounded-full bg-white transition-transform data-[checked]:translate-x-3.5" />
        </Switch.Root>
      </label>
    </WithTooltip>
  );
}

/** Whether the host window is in full screen: asked at start and after every resize, which a change of it causes. */
export function useFullScreen(ask: () => Promise<boolean> = () => invokeHost<boolean>(HOST_COMMANDS.isFullScreen)): boolean {
  const [full, setFull] = useState(false);
  useEffect(() => {
    if (!hostPresent) return;
    let live = true;
    const check = () => void ask().then((v) => live && setFull(v === true), () => undefined);
    check();
    window.addEventListener("resize", check);
    return () => {
      live = false;
      window.removeEventListener("resize", check);
    };
  }, [ask]);
  return full;
}

async function windowAction(run: () => Promise<unknown>): Promise<void> {
  try {
    await run();
  } catch (error) {
    toasts.error(CONTROL_TEXTS.windowFailed, error);
  }
}

const closeWindow = async () => (await import("./host/window")).getCurrentWindow().close();
const leaveFullScreen = () => invokeHost(HOST_COMMANDS.toggleFullScreen);

export function WindowControls() {
  const dot = "flex size-3 items-center justify-center rounded-full text-black/60 disabled:opacity-50";
  return (
    <div role="group" className="group/controls mr-2 flex shrink-0 items-center gap-2 px-1">
      <button type="button" aria-label={CONTROL_TEXTS.close} onClick={() => void windowAction(closeWindow)} className={dot} style={{ background: "#ff5f57" }}>
        <Icon icon={X} size={8} className="opacity-0 group-hover/controls:opacity-100" />
      </button>
      <button type="button" aria-label={CONTROL_TEXTS.minimise} disabled className={dot} style={{ background: "#febc2e" }}>
        <Icon icon={Minus} size={8} className="opacity-0 group-hover/controls:opacity-100" />
      </button>
      <button type="button" aria-label={CONTROL_TEXTS.exitFullScreen} onClick={() => void windowAction(leaveFullScreen)} className={dot} style={{ background: "#28c840" }}>
        <Icon icon={Maximize2} size={8} className="opacity-0 group-hover/controls:opacity-100" />
      </button>
    </div>
  );
}
