// Making a new stored design from a template: the page read, named with the next free
// "Design {n}", given the app's own Inter and an archive page, and saved to the provider
// new designs go to.

import { newId } from "../../document/ids";
import type { DesignDocument } from "../../document/model";
import { readDesign, writeDesign } from "../../document/page";
import { service, type DesignStorage } from "../services";
import { accountTemplatePage, isAccountTemplate } from "./account";
import { nextDesignName, templatePicture, type Template } from "./catalogue";
import { templateHTML } from "./page";

export const MAKE_TEXTS = {
  noTemplate: (id: string) => `There is no template "${id}".`,
  doesNotRead: (code: string, message: string) => `The template does not read: ${code} ${message}`,
  noStorage: "Storage is not available in this window.",
} as const;

export interface MadeDesign {
  providerId: string;
  documentId: string;
  name: string;
}

export interface MakeDeps {
  storage(): DesignStorage | null;
  /** The bytes at an address of the app's assets; null when it cannot be fetched. */
  fetchPicture(address: string): Promise<Uint8Array | null>;
}

async function fetchPicture(address: string): Promise<Uint8Array | null> {
  try {
    const answer = await fetch(address);
    if (!answer.ok) return null;
    const bytes = new Uint8Array(await answer.arrayBuffer());
    return bytes.byteLength > 0 ? bytes : null;
  } catch {
    return null;
  }
}

const defaultDeps: MakeDeps = { storage: () => service("designStorage")?.() ?? null, fetchPicture };

// Names handed out to designs still being written, so that two made at once do not share one.
const handedOut = new Set<string>();

/** The template's page with the new name, the app's Inter and an archive page. */
export function prepareDesign(doc: DesignDocument, name: string, inter: DesignDocument["head"]["fonts"][number]): DesignDocument {
  const fonts = doc.head.fonts.map((f) => (f.family.toLowerCase() === "inter" && f.source === "google" ? inter : f));
  const hasArchive = doc.pages.some((p) => p.name.toLowerCase() === "archive");
  return {
    ...doc,
    head: { ...doc.head, title: name, fonts },
    pages: hasArchive ? doc.pages : [...doc.pages, { id: newId(), name: "Archive", kind: "canvas", items: [] }],
  };
}

/** Makes a stored design from a built-in template (its id) or an account one ("custom:" id), and notes it as recent. */
export async function newDesignFrom(template: string | Template, deps: MakeDeps = defaultDeps): Promise<MadeDesign> {
  const id = typeof template === "string" ? template : template.id;
  const storage = deps.storage();
  if (!storage) throw new Error(MAKE_TEXTS.noStorage);
  let html: string | null;
  let picture: Uint8Array | null = null;
  if (isAccountTemplate(id)) html = await accountTemplatePage(id);
  else {
    html = await templateHTML(id);
    if (html === null) throw new Error(MAKE_TEXTS.noTemplate(id));
    picture = await deps.fetchPicture(templatePicture(id));
  }
  const read = readDesign(html);
  const first = read.diagnostics.find((d) => d.severity === "error");
  if (first) throw new Error(MAKE_TEXTS.doesNotRead(first.code, first.message));
  const { engine } = storage;
  const stored = (await engine.mirror.listMetas()).map((r) => r.name);
  const name = nextDesignName([...storage.recentDesignNames(), ...stored, ...handedOut]);
  handedOut.add(name);
  try {
    const doc = prepareDesign(read.doc, name, storage.bundledInter);
    const { html: page } = await writeDesign(doc);
    const providerId = storage.preferredProvider();
    const documentId = newId();
    const fileName = `${name}.html`;
    await engine.writeAndQueue({ providerId, canvasId: documentId, name: fileName, figBytes: new TextEncoder().encode(page), thumbBytes: picture ?? undefined });
    storage.noteStored(providerId, documentId, fileName);
    return { providerId, documentId, name: fileName };
  } finally {
    handedOut.delete(name);
  }
}
