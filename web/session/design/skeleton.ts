// The design a new tab starts from: "Design 1" with the accent colour, Inter as the
// sans-serif font and two empty pages. Inter comes with the app, so a new design
// shows its font without a network.

import interUpright from "inter-ui/variable/InterVariable.woff2?url";
import interItalic from "inter-ui/variable/InterVariable-Italic.woff2?url";
import type { DesignDocument, HeadFont } from "../../document/model";
import { emptyDocument } from "../../document/model";
import { printSource } from "../../document/print/printer";
import { pageText } from "../../document/page/write";

/** Inter's two variable faces, served from the app's own bundle. */
export const BUNDLED_INTER: HeadFont = {
  family: "Inter",
  weights: [100, 200, 300, 400, 500, 600, 700, 800, 900],
  italic: true,
  source: {
    faces: [
      { url: interUpright, weight: 100, maxWeight: 900, style: "normal" },
      { url: interItalic, weight: 100, maxWeight: 900, style: "italic" },
    ],
  },
};

export const SKELETON_TITLE = "Design 1";

export function skeletonDocument(): DesignDocument {
  const doc = emptyDocument();
  return {
    ...doc,
    head: { ...doc.head, title: SKELETON_TITLE, fonts: [BUNDLED_INTER] },
    theme: {
      ...doc.theme,
      tokens: [
        { name: "--color-accent", value: "#007aff" },
        { name: "--font-sans", value: "Inter, sans-serif" },
      ],
    },
    pages: [
      { id: "web", name: "Web", kind: "canvas", items: [] },
      { id: "archive", name: "Archive", kind: "canvas", items: [] },
    ],
  };
}

/** The design page of a document without fetching anything (no classes to sort in a skeleton). */
export function skeletonPage(doc: DesignDocument): string {
  return pageText(doc, printSource(doc), { fontLine: "", runtime: "" });
}
