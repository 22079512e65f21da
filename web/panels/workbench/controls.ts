// What the workbench shows for each prop: the control its kind and value call for, the current
// component and values, and the stories the stage shows.

import { parse } from "culori";
import type { Component, DesignDocument, Literal, Prop } from "../../document/model";
import { numberRange, propDefaults, storiesOf, valuesLabel, type Story, type StoryValues } from "../../document/stories";
import type { WorkbenchState } from "./state";
import { WORKBENCH_TEXTS as T } from "./texts";

export type ControlKind = "choice" | "switch" | "range" | "number" | "colour" | "long-text" | "text";

const COLOUR_NAME = /colou?r|background|^bg|fill|stroke|tint|accent/i;
const LONG_NAME = /^(description|body|content|message|summary|bio|details)$/i;
const HEX = /^#[0-9a-f]{3,8}$/i;
const COLOUR_FUNCTION = /^(rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(/i;

/** A hex colour of 3 to 8 digits, or a colour function that parses. */
export function isColourText(value: string): boolean {
  const v = value.trim();
  if (HEX.test(v)) return true;
  return COLOUR_FUNCTION.test(v) && parse(v) !== undefined;
}

/** The control of a prop for its current value. */
export function controlKind(prop: Prop, value: Literal): ControlKind {
  switch (prop.type.kind) {
    case "variant":
      return "choice";
    case "boolean":
      return "switch";
    case "number":
      return numberRange(prop) ? "range" : "number";
    default:
      break;
  }
  const text = String(value);
  if ((COLOUR_NAME.test(prop.name) && (text === "" || isColourText(text))) || isColourText(text)) return "colour";
  if (LONG_NAME.test(prop.name) || text.length > 40 || /[\r\n]/.test(text)) return "long-text";
  return "text";
}

/** The unlocked components in locale order. */
export function workbenchComponents(doc: DesignDocument): string[] {
  return [...doc.components.values()].filter((c) => !c.locked).map((c) => c.name).sort((a, b) => a.localeCompare(b));
}

/** The names holding the filter text, ignoring case. */
export function filterComponents(names: readonly string[], filter: string): string[] {
  const needle = filter.toLowerCase();
  return names.filter((n) => n.toLowerCase().includes(needle));
}

/** The state's component while the design still has it (unlocked), else the first of the list. */
export function currentComponent(doc: DesignDocument, state: Pick<WorkbenchState, "component">): Component | undefined {
  const names = workbenchComponents(doc);
  const name = state.component !== null && names.includes(state.component) ? state.component : names[0];
  return name === undefined ? undefined : doc.components.get(name);
}

/** The component's defaults, overlaid by the state's values when the state holds this component. */
export function currentValues(component: Component, state: Pick<WorkbenchState, "component" | "values">): StoryValues {
  const defaults = propDefaults(component);
  return state.component === component.name ? { ...defaults, ...state.values } : defaults;
}

export interface StageStory extends Story {
  live: boolean;
}

/** The stage's stories: the live one first, then the component's stories over its defaults. */
export function stageStories(doc: DesignDocument, component: Component, values: StoryValues): StageStory[] {
  const defaults = propDefaults(component);
  const live: StageStory = { key: "", label: T.liveLabel(valuesLabel(component, values)), props: values, saved: false, onStoriesPage: false, live: true };
  return [live, ...storiesOf(doc, component.name).map((s) => ({ ...s, props: { ...defaults, ...s.props }, live: false }))];
}

/** The selected tile: the story whose key is the state's, else the first. */
export function selectedTile(tiles: readonly StageStory[], key: string | null): number {
  const at = key === null ? -1 : tiles.findIndex((t) => !t.live && t.key === key);
  return at < 0 ? 0 : at;
}
