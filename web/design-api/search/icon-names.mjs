#!/usr/bin/env node
// Writes icon-names.txt: the bundled Lucide set's names without their drawings, one icon a line,
// its name first and then the other names that point to it, so the design search can index every
// icon without loading the set. The search test checks the file against the package.
// Usage (from web/): node design-api/search/icon-names.mjs
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";

const require = createRequire(import.meta.url);

/** The file's text for the icon set in the package's own form. */
export function iconNamesText(json) {
  const aliases = new Map();
  const table = json.aliases ?? {};
  // An alias may point at another alias; it belongs to the icon at the end of the chain.
  const rootOf = (name) => {
    const seen = new Set();
    let at = name;
    while (!(at in json.icons)) {
      const parent = table[at]?.parent;
      if (!parent || seen.has(at)) return null;
      seen.add(at);
      at = parent;
    }
    return at;
  };
  for (const alias of Object.keys(table)) {
    const root = rootOf(alias);
    if (root !== null) aliases.set(root, [...(aliases.get(root) ?? []), alias]);
  }
  return `${Object.keys(json.icons).map((name) => [name, ...(aliases.get(name) ?? [])].join(" ")).join("\n")}\n`;
}

export const ICON_NAMES_FILE = resolve(import.meta.dirname, "icon-names.txt");
export const packageIconSet = () => JSON.parse(readFileSync(require.resolve("@iconify-json/lucide/icons.json"), "utf8"));

if (process.argv[1] && resolve(process.argv[1]) === resolve(import.meta.filename)) {
  writeFileSync(ICON_NAMES_FILE, iconNamesText(packageIconSet()));
}
