// The composer's rules apart from its view: the "@" query at the caret, which pictures may be
// attached, what a send carries and the make-a-design request.

import type { DesignDocument } from "../../document/model";
import { contextBlock, designFromScreenshot, designFromWebPage, layerLabel, findLayer } from "../prompts";
import type { ChatImage, Effort } from "../sessions/types";
import { CHAT_TEXTS } from "./texts";

export const PICTURE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"];
export const PICTURE_LIMIT = 5_242_880;
export const EDIT_LENGTH = 200;

export interface Mention {
  id: string;
  name: string;
}

export interface Picture extends ChatImage {
  public: boolean;
}

/** The "@…" typed just before the caret (the text after "@", with no blanks), or null. */
export function mentionQuery(text: string, caret: number): { start: number; query: string } | null {
  const match = /(^|\s)@(\S*)$/.exec(text.slice(0, caret));
  if (!match) return null;
  return { start: caret - match[2].length - 1, query: match[2] };
}

/** Replaces the "@…" before the caret with "@{name} "; gives the new text and caret. */
export function pickMention(text: string, caret: number, name: string): { text: string; caret: number } | null {
  const query = mentionQuery(text, caret);
  if (!query) return null;
  const inserted = `@${name} `;
  return { text: text.slice(0, query.start) + inserted + text.slice(caret), caret: query.start + inserted.length };
}

/** "@{name}" for each selected layer, inserted at the caret. */
export function insertSelection(doc: DesignDocument, text: string, caret: number, ids: readonly string[]): { text: string; caret: number; mentions: Mention[] } {
  const mentions = ids.filter((id) => findLayer(doc, id)).map((id) => ({ id, name: layerLabel(doc, id) }));
  if (mentions.length === 0) return { text, caret, mentions };
  const before = text.slice(0, caret);
  const lead = before && !/\s$/.test(before) ? " " : "";
  const inserted = `${lead}${mentions.map((m) => `@${m.name}`).join(" ")} `;
  return { text: before + inserted + text.slice(caret), caret: caret + inserted.length, mentions };
}

/** A warning for a file that cannot be attached, or null when it can. */
export function pictureProblem(file: { name: string; type: string; size: number }): string | null {
  if (!PICTURE_TYPES.includes(file.type)) return CHAT_TEXTS.wrongType(file.name);
  if (file.size > PICTURE_LIMIT) return CHAT_TEXTS.tooLarge(file.name);
  return null;
}

/** A pasted or dropped web address: http or https, with no blanks. */
export function webAddress(text: string): string | null {
  const trimmed = text.trim();
  if (!/^https?:\/\/\S+$/i.test(trimmed)) return null;
  try {
    const url = new URL(trimmed);
    return url.protocol === "http:" || url.protocol === "https:" ? trimmed : null;
  } catch {
    return null;
  }
}

/** The mentions whose "@{name}" is still in the text, each layer once. */
export function liveMentions(text: string, mentions: readonly Mention[]): Mention[] {
  const seen = new Set<string>();
  return mentions.filter((m) => {
    if (seen.has(m.id) || !text.includes(`@${m.name}`)) return false;
    seen.add(m.id);
    return true;
  });
}

export interface Outgoing {
  text: string;
  images: ChatImage[];
  effort: Effort;
  label: string;
}

export interface EffortTable {
  design: Effort;
  edit: Effort;
}

/** What one press of Enter sends: the typed text with the context block, at the edit or design effort. */
export function outgoing(doc: DesignDocument, typed: string, mentions: readonly Mention[], selection: readonly string[], pictures: readonly Picture[], efforts: EffortTable): Outgoing | null {
  const text = typed.trim();
  if (!text && pictures.length === 0) return null;
  const live = liveMentions(text, mentions).map((m) => m.id);
  const block = contextBlock(doc, live, selection);
  const edit = (live.length > 0 || selection.length > 0) && text.length <= EDIT_LENGTH;
  return { text: text + block, images: pictures.map(({ name, mimeType, data }) => ({ name, mimeType, data })), effort: edit ? efforts.edit : efforts.design, label: text };
}

/** The make-a-design request: from the remembered page (its address taken out of the text), else from the screenshot. */
export function makeDesignRequest(typed: string, address: string | null, pictures: readonly Picture[], efforts: EffortTable): Outgoing | null {
  if (address && typed.includes(address)) {
    const also = typed.replace(address, "").replace(/\s+/g, " ").trim();
    return { text: designFromWebPage(address, also), images: [], effort: efforts.design, label: typed.trim() };
  }
  if (pictures.length > 0) {
    const also = typed.trim();
    return { text: designFromScreenshot(also), images: pictures.map(({ name, mimeType, data }) => ({ name, mimeType, data })), effort: efforts.design, label: also || CHAT_TEXTS.pictures(pictures.length) };
  }
  return null;
}
