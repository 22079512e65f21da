// Stories of a component: the props a story can set, their defaults, the stories read from
// the document (its variants and its canvas items), and the edits of the "Stories" page
// where saved stories live as canvas items.

import { newId } from "./ids";
import type { Component, DesignDocument, Item, Literal, Operation, Page, Prop } from "./model";

export const STORIES_PAGE = "Stories";
const STORY_GAP = 80;
/** An item without a width is placed as if it were this wide. */
const ASSUMED_STORY_WIDTH = 320;

export const STORY_TEXTS = {
  noComponent: (name: string) => `There is no component ${name}.`,
  notOnPage: "That story is not on the Stories page.",
  defaultLabel: "Default",
} as const;

export type StoryValues = Record<string, Literal>;

export interface Story {
  /** The canvas item's id when it has one, else the label. */
  key: string;
  label: string;
  props: StoryValues;
  /** A canvas item of the component. */
  saved: boolean;
  itemId?: string;
  /** The item lies on the Stories page, so it can be renamed, updated and deleted. */
  onStoriesPage: boolean;
}

export interface NumberRange {
  min: number;
  max: number;
  step: number;
}

/** The props a story sets: every declared prop but `className` and those taking nodes. */
export function editableProps(component: Component): Prop[] {
  return component.props.filter((p) => p.name !== "className" && p.type.kind !== "node");
}

/** A prop's default: its declared one when that is a plain value, else the kind's own. */
export function propDefault(prop: Prop): Literal {
  const declared = prop.default;
  if (declared !== undefined && (typeof declared !== "object" || declared === null)) return declared as Literal;
  switch (prop.type.kind) {
    case "boolean":
      return false;
    case "number":
      return 0;
    case "variant":
      return prop.type.options[0] ?? "";
    default:
      return "";
  }
}

export function propDefaults(component: Component): StoryValues {
  const out: StoryValues = {};
  for (const prop of editableProps(component)) out[prop.name] = propDefault(prop);
  return out;
}

const docNumber = (comment: string, tag: string): number | undefined => {
  const m = new RegExp(`@${tag}\\s+(-?(?:\\d+(?:\\.\\d+)?|\\.\\d+))`).exec(comment);
  return m ? Number(m[1]) : undefined;
};

/** A number prop's slider range from its doc comment's @min, @max and @step; nothing without a proper range. */
export function numberRange(prop: Prop): NumberRange | undefined {
  if (prop.type.kind !== "number" || !prop.comment) return undefined;
  const min = docNumber(prop.comment, "min");
  const max = docNumber(prop.comment, "max");
  if (min === undefined || max === undefined || !(max > min)) return undefined;
  const step = docNumber(prop.comment, "step");
  return { min, max, step: step !== undefined && step > 0 ? step : 1 };
}

/** The values that differ from the component's defaults, in the order of its props. */
export function nonDefaultValues(component: Component, values: StoryValues): StoryValues {
  const out: StoryValues = {};
  for (const prop of editableProps(component)) {
    if (!Object.hasOwn(values, prop.name)) continue;
    const value = values[prop.name];
    if (value !== propDefault(prop)) out[prop.name] = value;
  }
  return out;
}

/** "name: value" for each non-default value, joined by ", "; "Default" when there is none. */
export function valuesLabel(component: Component, values: StoryValues): string {
  const entries = Object.entries(nonDefaultValues(component, values));
  return entries.length === 0 ? STORY_TEXTS.defaultLabel : entries.map(([k, v]) => `${k}: ${String(v)}`).join(", ");
}

const isComponentsPage = (page: Page) => page.kind === "components" || page.name === "Components";

export function storiesPage(doc: DesignDocument): Page | undefined {
  return doc.pages.find((p) => p.kind === "canvas" && p.name === STORIES_PAGE);
}

const canonical = (component: Component, props: StoryValues) => {
  const values = nonDefaultValues(component, props);
  return JSON.stringify(Object.keys(values).sort().map((k) => [k, values[k]]));
};

/** The stories of a component: "Default", one per other variant option, then its canvas items. */
export function storiesOf(doc: DesignDocument, name: string): Story[] {
  const component = doc.components.get(name);
  if (!component) return [];
  const found: Story[] = [{ key: STORY_TEXTS.defaultLabel, label: STORY_TEXTS.defaultLabel, props: {}, saved: false, onStoriesPage: false }];
  for (const prop of editableProps(component)) {
    if (prop.type.kind !== "variant") continue;
    const fallback = propDefault(prop);
    for (const option of prop.type.options) {
      if (option === fallback) continue;
      const label = `${prop.name}: ${option}`;
      found.push({ key: label, label, props: { [prop.name]: option }, saved: false, onStoriesPage: false });
    }
  }
  const stories = storiesPage(doc);
  for (const page of doc.pages) {
    if (isComponentsPage(page)) continue;
    for (const item of page.items) {
      if (item.component !== name) continue;
      const label = item.name ?? valuesLabel(component, item.props);
      found.push({ key: item.id, label, props: { ...item.props }, saved: true, itemId: item.id, onStoriesPage: page === stories });
    }
  }
  const seen = new Set<string>();
  return found.filter((story) => {
    const key = canonical(component, story.props);
    const named = story.itemId !== undefined && doc.pages.some((p) => p.items.some((it) => it.id === story.itemId && it.name !== undefined));
    if (seen.has(key) && !named) return false;
    seen.add(key);
    return true;
  });
}

function takenIds(doc: DesignDocument): Set<string> {
  const taken = new Set<string>();
  for (const page of doc.pages) {
    taken.add(page.id);
    for (const item of page.items) taken.add(item.id);
  }
  return taken;
}

/** Where the next story goes: 80 right of the page's rightmost item, at its smallest y; 0, 0 on an empty page. */
export function nextStoryPlace(page: Page | undefined): { x: number; y: number } {
  if (!page || page.items.length === 0) return { x: 0, y: 0 };
  const right = Math.max(...page.items.map((it) => it.x + (it.width ?? ASSUMED_STORY_WIDTH)));
  const top = Math.min(...page.items.map((it) => it.y));
  return { x: right + STORY_GAP, y: top };
}

/** "Save story": the component with these props as a new item of the Stories page, made when missing. */
export function saveStory(doc: DesignDocument, component: string, props: StoryValues, name?: string): Operation[] {
  if (!doc.components.has(component)) throw new Error(STORY_TEXTS.noComponent(component));
  const taken = takenIds(doc);
  const fresh = () => {
    const id = newId((c) => taken.has(c));
    taken.add(id);
    return id;
  };
  const ops: Operation[] = [];
  let page = storiesPage(doc);
  if (!page) {
    page = { id: fresh(), name: STORIES_PAGE, kind: "canvas", items: [] };
    ops.push({ op: "page", index: doc.pages.length, set: page });
  }
  const trimmed = name?.trim() ?? "";
  const item: Item = { id: fresh(), component, props: { ...props }, ...nextStoryPlace(page), ...(trimmed ? { name: trimmed } : {}) };
  ops.push({ op: "item", pageId: page.id, index: page.items.length, set: item });
  return ops;
}

function storyItem(doc: DesignDocument, itemId: string): { page: Page; index: number; item: Item } {
  const page = storiesPage(doc);
  const index = page ? page.items.findIndex((it) => it.id === itemId) : -1;
  if (!page || index < 0) throw new Error(STORY_TEXTS.notOnPage);
  return { page, index, item: page.items[index] };
}

/** "Rename story": a blank name removes the item's name. */
export function renameStory(doc: DesignDocument, itemId: string, name: string): Operation[] {
  const { page, index, item } = storyItem(doc, itemId);
  const trimmed = name.trim();
  const { name: _old, ...rest } = item;
  const set: Item = trimmed ? { ...rest, name: trimmed } : rest;
  if (set.name === item.name) return [];
  return [{ op: "item", pageId: page.id, index, set }];
}

/** "Update story": the item's props replaced. */
export function updateStory(doc: DesignDocument, itemId: string, props: StoryValues): Operation[] {
  const { page, index, item } = storyItem(doc, itemId);
  return [{ op: "item", pageId: page.id, index, set: { ...item, props: { ...props } } }];
}

/** "Delete story": the item removed; the page stays. */
export function deleteStory(doc: DesignDocument, itemId: string): Operation[] {
  const { page, index } = storyItem(doc, itemId);
  return [{ op: "item", pageId: page.id, index, set: null }];
}
