// The command registry: one constant table naming every user-level action of a design tab, with
// the shortcut the user sees, the keys the canvas binds and a hint, and the conversions between the
// three shortcut notations (display, binding, native-menu accelerator).
import table from "../../../menus/commands.json";

export type Platform = "mac" | "windows" | "linux";

export interface CommandRecord {
  label: string;
  /** Display notation, e.g. "MOD+SHIFT+Z". */
  shortcut?: string;
  /** Binding notation, e.g. "$mod+Shift+KeyZ"; the first stands in for a missing shortcut. */
  keybinding?: string[];
  hint?: string;
  /** Replaces `shortcut` where MOD is Control, because there the shortcut would share a chord with another action. */
  controlShortcut?: string;
}

const records = new Map<string, CommandRecord>(
  (table as Array<CommandRecord & { id: string }>).map(({ id, ...record }) => [id, record]),
);

/** Every command id, in registry order. */
export const COMMAND_IDS: readonly string[] = [...records.keys()];

export function commandInfo(id: string): CommandRecord | undefined {
  return records.get(id);
}

export function detectPlatform(userAgent: string): Platform {
  if (/Mac|iPhone|iPad|iPod/.test(userAgent)) return "mac";
  if (userAgent.includes("Win")) return "windows";
  return "linux";
}

/** The running page's platform; the desktop host's WebKitGTK reports Linux. */
export const platform: Platform = detectPlatform(typeof navigator === "undefined" ? "" : (navigator.userAgent ?? ""));

/** Where MOD is Control, so MOD and CTRL are one key. */
export function modIsControl(on: Platform = platform): boolean {
  return on !== "mac";
}

/** A holder's shortcut as the platform shows it: the Control-platform replacement where there is one. */
export function ownShortcut(holder: { shortcut?: string; controlShortcut?: string } | undefined, on: Platform = platform): string | undefined {
  if (!holder?.shortcut) return undefined;
  return modIsControl(on) && holder.controlShortcut ? holder.controlShortcut : holder.shortcut;
}

const MODIFIER_TEXT: Record<"mac" | "other", Record<string, string>> = {
  mac: { MOD: "⌘", SHIFT: "⇧", ALT: "⌥", CTRL: "⌃" },
  other: { MOD: "Ctrl", SHIFT: "Shift", ALT: "Alt", CTRL: "Ctrl" },
};
const MODIFIER_ORDER: Record<"mac" | "other", string[]> = {
  mac: ["CTRL", "ALT", "SHIFT", "MOD"],
  other: ["MOD", "CTRL", "ALT", "SHIFT"],
};

const chords = (shortcut: string) => shortcut.split(" ");
const tokens = (chord: string) => chord.split("+").filter((part) => part !== "");

/** The display text of a display-notation shortcut: ⇧⌘Z on a Mac, Ctrl+Shift+Z elsewhere. */
export function formatShortcut(shortcut: string | undefined, on: Platform = platform): string | undefined {
  if (!shortcut) return undefined;
  const style = on === "mac" ? "mac" : "other";
  const order = MODIFIER_ORDER[style];
  return chords(shortcut)
    .map((chord) => {
      const parts = tokens(chord);
      const modifiers = parts.filter((t) => order.includes(t)).sort((a, b) => order.indexOf(a) - order.indexOf(b));
      const rest = parts.filter((t) => !order.includes(t));
      return [...modifiers.map((m) => MODIFIER_TEXT[style][m]), ...rest].join(style === "mac" ? "" : "+");
    })
    .join(" ");
}

const BINDING_TO_DISPLAY: Record<string, string> = {
  $mod: "MOD",
  Meta: "MOD",
  Shift: "SHIFT",
  Alt: "ALT",
  Control: "CTRL",
  BracketLeft: "[",
  BracketRight: "]",
  Slash: "/",
  Enter: "ENTER",
  Escape: "ESC",
  Tab: "TAB",
};

/** Binding notation to display notation: "$mod+Digit0" is "MOD+0". */
export function bindingToDisplay(binding: string): string {
  return chords(binding)
    .map((chord) =>
      chord
        .split("+")
        .map((t) => BINDING_TO_DISPLAY[t] ?? /^(?:Key|Digit)([A-Za-z0-9_])$/.exec(t)?.[1] ?? t)
        .join("+"),
    )
    .join(" ");
}

const DISPLAY_MODIFIER_TO_BINDING: Record<string, string> = { MOD: "$mod", SHIFT: "Shift", ALT: "Alt", CTRL: "Control" };

/** Display notation to binding notation; letters and digits by physical key, so Alt+A is bound as "Alt+KeyA". */
export function displayToBinding(shortcut: string): string {
  if (shortcut === "⌫") return "Backspace";
  return chords(shortcut)
    .map((chord) => {
      const parts = tokens(chord);
      const key = parts.pop() ?? "";
      const modifiers = parts.map((m) => DISPLAY_MODIFIER_TO_BINDING[m] ?? m);
      let code = key;
      if (/^[A-Za-z]$/.test(key)) code = `Key${key.toUpperCase()}`;
      else if (/^[0-9]$/.test(key)) code = `Digit${key}`;
      else if (key === "[") code = "BracketLeft";
      else if (key === "]") code = "BracketRight";
      return [...modifiers, code].join("+");
    })
    .join(" ");
}

const DISPLAY_TO_ACCELERATOR: Record<string, string> = { MOD: "CmdOrCtrl", SHIFT: "Shift", ALT: "Alt", CTRL: "Ctrl", "⌫": "Backspace" };

/** Display notation to native-menu accelerator notation: "MOD+SHIFT+Z" is "CmdOrCtrl+Shift+Z". */
export function displayToAccelerator(shortcut: string): string {
  return chords(shortcut)
    .map((chord) => tokens(chord).map((t) => DISPLAY_TO_ACCELERATOR[t] ?? t).join("+"))
    .join(" ");
}

/** The command's display shortcut: its own, else its first key binding in display notation. */
export function commandShortcut(id: string, on: Platform = platform): string | undefined {
  const record = records.get(id);
  if (!record) return undefined;
  const own = ownShortcut(record, on);
  if (own) return own;
  const first = record.keybinding?.[0];
  return first ? bindingToDisplay(first) : undefined;
}

/** The keys the canvas binds for the command; a binding of a remapped shortcut follows the remap. */
export function commandBindings(id: string, on: Platform = platform): string[] {
  const record = records.get(id);
  if (!record?.keybinding) return [];
  const own = ownShortcut(record, on);
  if (!record.shortcut || own === record.shortcut) return [...record.keybinding];
  const replaced = displayToBinding(record.shortcut);
  return record.keybinding.map((binding) => (binding === replaced ? displayToBinding(own!) : binding));
}

/** "Pen (P): click to add points, drag to make curves". */
export function describeCommand(label: string, shortcut?: string, hint?: string): string {
  return `${label}${shortcut ? ` (${shortcut})` : ""}${hint ? `: ${hint}` : ""}`;
}

export function commandTooltip(id: string, on: Platform = platform): string | undefined {
  const record = records.get(id);
  if (!record) return undefined;
  return describeCommand(record.label, formatShortcut(commandShortcut(id, on), on), record.hint);
}
