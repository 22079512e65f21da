// The story a component came from (the library import marks its root element), and the link that opens it.

import type { DesignDocument, ElementNode } from "../../document/model";

export interface StorySource {
  name: string;
  link: string;
}

function literalAttr(node: ElementNode, name: string): string | undefined {
  const attr = node.attrs.find((a) => a.name === name);
  return attr?.value.kind === "literal" ? String(attr.value.value) : undefined;
}

/** The story source of a component: a title or story name and the story's address in its Storybook. */
export function storySourceOf(doc: DesignDocument, component: string): StorySource | null {
  const rootId = doc.components.get(component)?.rootId;
  const root = rootId ? doc.nodes.get(rootId) : undefined;
  if (root?.kind !== "element") return null;
  const base = literalAttr(root, "data-pv-storybook");
  const story = literalAttr(root, "data-pv-story");
  const name = literalAttr(root, "data-pv-title") ?? story;
  if (!base || !story || !name) return null;
  return { name, link: `${base.replace(/\/+$/, "")}/?path=/story/${encodeURIComponent(story)}` };
}

/**
 * The link to hand to the system opener, or null: a design file can carry any text here, and only a web
 * address is a story; a file, script or custom-scheme link would make the opener run something else.
 */
export function openableStoryLink(link: string): string | null {
  try {
    const url = new URL(link);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}
