// Designs for the chat's tests, read from TSX.

import { emptyDocument, type DesignDocument } from "../../document/model";
import { readSource } from "../../document/tsx";

export function docFrom(source: string): DesignDocument {
  const read = readSource(source);
  if (read.diagnostics.length) throw new Error(`the fixture has diagnostics: ${JSON.stringify(read.diagnostics)}`);
  return { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

/** A screen with a named heading, paragraph and link. */
export function heroDoc(): DesignDocument {
  return docFrom(`export function Hero() {
  return (
    <main data-name="Hero">
      <h1 data-name="Title">Hi</h1>
      <p data-name="Lead">Text</p>
      <a data-name="Link">Link</a>
    </main>
  )
}

export const canvas = { pages: [{ name: 'Web', items: [{ render: Hero, x: 0, y: 0 }] }] }
`);
}
