// "Import from CSS…": the custom properties of pasted CSS become the theme's tokens through the
// design API's ImportTokens, run on the tab's current page as one history entry.

import { service } from "../../shell/services";
import type { TabContext } from "../../session/design/context";
import { TOKENS_TEXTS } from "./texts";

export const IMPORT_CSS_TEXTS = {
  title: "Import tokens from CSS",
  description:
    "Paste the text of a CSS file, such as globals.css. The custom properties of :root and @theme become tokens, and those of .dark become the values of the dark mode.",
  field: "CSS",
  placeholder: ":root {\n  --color-accent: #007aff;\n}",
  cancel: "Cancel",
  import: "Import",
  label: "Import tokens",
  imported: (n: number) => `Imported ${n} ${n === 1 ? "token value" : "token values"}`,
  failed: "Could not import tokens",
} as const;
const T = IMPORT_CSS_TEXTS;

export type ImportOutcome =
  | { ok: true; count: number; warnings: string[] }
  | { ok: false; message: string };

/** How many token values an ImportTokens answer brought: its base tokens plus its dark ones, as counts or as maps. */
export function importedCount(answer: unknown): number {
  if (typeof answer !== "object" || answer === null) return 0;
  const part = (v: unknown) =>
    typeof v === "number" && Number.isFinite(v) && v >= 0 ? Math.floor(v) : typeof v === "object" && v !== null ? Object.keys(v).length : 0;
  const { tokens, dark } = answer as { tokens?: unknown; dark?: unknown };
  return part(tokens) + part(dark);
}

/** The first line of a failure, without the place in the snippet: the person importing wrote no snippet. */
export const firstLine = (error: unknown): string =>
  (error instanceof Error ? error.message : String(error)).split("\n")[0].replace(/ at line \d+ of the snippet:$/, "");

/** The snippet that imports `css`; the text goes in as a JSON string, so it is never read as code. */
export const importSnippet = (css: string): string => `return ImportTokens(${JSON.stringify(css)})`;

/** Imports the custom properties of `css` into the tab's theme; a failure gives the first line of its message. */
export async function importCSSTokens(ctx: TabContext, css: string): Promise<ImportOutcome> {
  const run = service("runDesignSnippet");
  if (!run) return { ok: false, message: TOKENS_TEXTS.notYet(T.import) };
  try {
    const answer = await run(ctx, T.label, importSnippet(css));
    const warnings = (answer.warnings ?? []).filter((w) => w.startsWith("ImportTokens:"));
    return { ok: true, count: importedCount(answer.value), warnings };
  } catch (error) {
    return { ok: false, message: firstLine(error) };
  }
}
