// The workbench's state for this window (open, the component, the chosen story, the filter and
// the control values) and its stage settings, which persist under "plovik:workbench".

import { createStore } from "zustand/vanilla";
import type { Literal } from "../../document/model";
import { persistentStore } from "../../shell/preferences";

export interface WorkbenchState {
  open: boolean;
  component: string | null;
  story: string | null;
  filter: string;
  values: Record<string, Literal>;
}

const CLOSED: WorkbenchState = { open: false, component: null, story: null, filter: "", values: {} };

export const workbench = createStore<WorkbenchState>(() => CLOSED);

const change = (patch: Partial<WorkbenchState>) => workbench.setState(patch);

/** Opens the workbench; with a component it also shows that component with these values and no story. */
export function openWorkbench(component?: string, values: Record<string, Literal> = {}): void {
  if (component === undefined) change({ open: true });
  else change({ open: true, component, story: null, values: { ...values } });
}

export function closeWorkbench(): void {
  change({ open: false });
}

export function selectStory(component: string, values: Record<string, Literal>, storyKey: string | null = null): void {
  change({ component, values: { ...values }, story: storyKey });
}

export function setControl(name: string, value: Literal): void {
  change({ values: { ...workbench.getState().values, [name]: value } });
}

export function setComponentFilter(text: string): void {
  change({ filter: text });
}

export function setStoryKey(key: string | null): void {
  change({ story: key });
}

export const STAGE_WIDTHS = [
  { id: "fill", label: "Fill", px: null },
  { id: "mobile", label: "Mobile 390", px: 390 },
  { id: "tablet", label: "Tablet 768", px: 768 },
  { id: "desktop", label: "Desktop 1280", px: 1280 },
] as const;

export const STAGE_BACKGROUNDS = [
  { id: "canvas", label: "Canvas" },
  { id: "light", label: "Light" },
  { id: "dark", label: "Dark" },
  { id: "transparent", label: "Transparent" },
] as const;

export type StageWidth = (typeof STAGE_WIDTHS)[number]["id"];
export type StageBackground = (typeof STAGE_BACKGROUNDS)[number]["id"];

export interface StageSettings {
  width: StageWidth;
  background: StageBackground;
  fullScreen: boolean;
}

export const STAGE_DEFAULTS: StageSettings = { width: "fill", background: "canvas", fullScreen: false };

const oneOf = <T extends string>(list: readonly { id: T }[], value: unknown, fallback: T): T =>
  list.some((o) => o.id === value) ? (value as T) : fallback;

/** Stage settings from a stored value of any shape: each field that is not one of its options reads as its default. */
export function parseStageSettings(stored: unknown): StageSettings {
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return { ...STAGE_DEFAULTS };
  const s = stored as Record<string, unknown>;
  return {
    width: oneOf(STAGE_WIDTHS, s.width, STAGE_DEFAULTS.width),
    background: oneOf(STAGE_BACKGROUNDS, s.background, STAGE_DEFAULTS.background),
    fullScreen: typeof s.fullScreen === "boolean" ? s.fullScreen : STAGE_DEFAULTS.fullScreen,
  };
}

export const WORKBENCH_KEY = "plovik:workbench";
export const stageSettings = persistentStore(WORKBENCH_KEY, parseStageSettings);

export function setStageSettings(patch: Partial<StageSettings>): void {
  stageSettings.setState({ ...stageSettings.getState(), ...patch }, true);
}
