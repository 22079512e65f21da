// The context block a chat message carries: one line per mentioned or selected layer, each
// with its TSX while the budget lasts, and the way back from a sent message to its parts.

import type { DesignDocument } from "../../document/model";
import { printNode } from "../../document/print/printer";
import { findLayer, givenName, layerLabel, printedRoot } from "./layers";

export const CONTEXT_OPEN = "<plovik-context>";
export const CONTEXT_CLOSE = "</plovik-context>";
export const CONTEXT_DEPTH = 3;
export const LAYER_TSX_LIMIT = 4000;
export const CONTEXT_TSX_BUDGET = 16000;

export const SELECTION_CONTEXT_LEAD =
  "Here are layers from my Plovik design, as TSX with Tailwind classes. Each `data-pv` value is the id of the layer in Plovik. Use them as the context for what I ask next.";

// A layer's own text may hold the closing tag; written with an escaped slash it still reads
// the same to the agent (and as JSON), but can no longer end the block early.
const guardTag = (text: string) => text.split(CONTEXT_CLOSE).join("<\\/plovik-context>");

/** A fence longer than any run of backticks inside, so the layer's text cannot close it. */
function fenceFor(text: string): string {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  return "`".repeat(Math.max(3, longest + 1));
}

function layerTsx(doc: DesignDocument, id: string): string | null {
  const root = printedRoot(doc, id);
  if (!root || !doc.nodes.has(root)) return null;
  const printed = printNode(doc, root, { ids: true, depth: CONTEXT_DEPTH });
  if (printed.length <= LAYER_TSX_LIMIT) return printed;
  return `${printed.slice(0, LAYER_TSX_LIMIT)}\n{/* … cut; Get(${JSON.stringify(id)}) for the rest */}`;
}

/** The block appended to a user message; "" when none of the layers exists. */
export function contextBlock(doc: DesignDocument, mentions: readonly string[], selectedIds: readonly string[]): string {
  const entries: { id: string; how: "mentioned" | "selected" }[] = [];
  const seen = new Set<string>();
  for (const id of mentions) if (!seen.has(id) && findLayer(doc, id)) (seen.add(id), entries.push({ id, how: "mentioned" }));
  for (const id of selectedIds) if (!seen.has(id) && findLayer(doc, id)) (seen.add(id), entries.push({ id, how: "selected" }));
  if (entries.length === 0) return "";
  let used = 0;
  let budgetLeft = true;
  const lines = entries.map(({ id, how }) => {
    const line = guardTag(`- ${how} ${JSON.stringify(layerLabel(doc, id))} id ${JSON.stringify(id)}`);
    if (!budgetLeft) return line;
    const tsx = layerTsx(doc, id);
    if (tsx === null) return line;
    if (used + tsx.length > CONTEXT_TSX_BUDGET) {
      budgetLeft = false;
      return line;
    }
    used += tsx.length;
    const guarded = guardTag(tsx);
    const fence = fenceFor(guarded);
    return `${line}\n${fence}tsx\n${guarded}\n${fence}`;
  });
  return `\n\n${CONTEXT_OPEN}\n${lines.join("\n")}\n${CONTEXT_CLOSE}`;
}

/** What "copy as a prompt" copies for an outside agent; "" without selected layers. */
export function selectionContext(doc: DesignDocument, selectedIds: readonly string[]): string {
  const block = contextBlock(doc, [], selectedIds);
  return block ? `${SELECTION_CONTEXT_LEAD}${block}` : "";
}

export interface ContextLayer {
  id: string;
  name: string;
}

export interface ParsedMessage {
  text: string;
  mentions: ContextLayer[];
  selected: ContextLayer[];
}

const ENTRY_LINE = /^- (mentioned|selected) ("(?:[^"\\]|\\.)*") id ("(?:[^"\\]|\\.)*")$/;

/** The entries of a block body, or null when the body is not one the block writer made. */
function readBody(body: string): { mentions: ContextLayer[]; selected: ContextLayer[] } | null {
  const mentions: ContextLayer[] = [];
  const selected: ContextLayer[] = [];
  let fence: string | null = null;
  for (const line of body.split("\n")) {
    if (fence !== null) {
      if (line === fence) fence = null;
      continue;
    }
    const opening = /^(`{3,})tsx$/.exec(line);
    if (opening) {
      fence = opening[1];
      continue;
    }
    const entry = ENTRY_LINE.exec(line);
    if (!entry) return null;
    try {
      const layer = { name: String(JSON.parse(entry[2])), id: String(JSON.parse(entry[3])) };
      (entry[1] === "mentioned" ? mentions : selected).push(layer);
    } catch {
      return null;
    }
  }
  return fence === null ? { mentions, selected } : null;
}

/** Splits a sent message back into the typed text and the layers its block names. */
export function parseContext(message: string): ParsedMessage {
  const opening = `\n\n${CONTEXT_OPEN}\n`;
  const closing = `\n${CONTEXT_CLOSE}`;
  if (message.endsWith(closing)) {
    // The typed text may itself hold the opening tag: the block is the first opening whose body reads whole.
    for (let at = message.indexOf(opening); at !== -1; at = message.indexOf(opening, at + 1)) {
      const bodyStart = at + opening.length;
      const bodyEnd = message.length - closing.length;
      if (bodyEnd < bodyStart) break;
      const read = readBody(message.slice(bodyStart, bodyEnd));
      if (read) return { text: message.slice(0, at), ...read };
    }
  }
  return { text: message, mentions: [], selected: [] };
}

/** "@{name} … {text}": the typed question with the layers it is about. */
export function mentionText(doc: DesignDocument, ids: readonly string[], text: string): string {
  const names = ids.filter((id) => findLayer(doc, id)).map((id) => `@${layerLabel(doc, id)}`);
  return names.length ? `${names.join(" ")} ${text}` : text;
}

export const MENTION_LIMIT = 8;

/** Up to 8 named layers (screens, elements and instances) whose names hold the query, best first. */
export function mentionMatches(doc: DesignDocument, query: string): ContextLayer[] {
  const q = query.toLowerCase();
  const found: ContextLayer[] = [];
  for (const page of doc.pages) for (const item of page.items) found.push({ id: item.id, name: item.name ?? item.component });
  for (const node of doc.nodes.values()) {
    if (node.kind !== "element" && node.kind !== "instance") continue;
    const name = givenName(doc, node.id);
    if (name) found.push({ id: node.id, name });
  }
  const matching = found.filter((layer) => layer.name.toLowerCase().includes(q));
  const starts = (layer: ContextLayer) => (layer.name.toLowerCase().startsWith(q) ? 0 : 1);
  return matching
    .map((layer, index) => ({ layer, index }))
    .sort((a, b) => starts(a.layer) - starts(b.layer) || a.layer.name.length - b.layer.name.length || a.index - b.index)
    .slice(0, MENTION_LIMIT)
    .map(({ layer }) => layer);
}
