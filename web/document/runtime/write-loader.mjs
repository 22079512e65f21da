#!/usr/bin/env node
// Writes loader.min.js.txt: the script a design page carries, made from the viewer (chrome and input)
// and the loader (boot, stage and page API) in that order, minified so saved designs stay small.
// Usage (from web/): node document/runtime/write-loader.mjs
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { minifySync } from "rolldown/utils";

const here = (name) => fileURLToPath(new URL(`./${name}`, import.meta.url));
const target = here("loader.min.js.txt");

/** The viewer and the loader as one script: readable, before minifying. */
export function loaderSource() {
  return `${readFileSync(here("viewer.js.txt"), "utf8")}\n${readFileSync(here("loader.js.txt"), "utf8")}`;
}

export function minifiedLoader() {
  const result = minifySync("loader.js", loaderSource(), { compress: true, mangle: { toplevel: true }, module: true });
  if (result.errors?.length) throw new Error(`The loader did not minify: ${result.errors.map((e) => e.message).join("; ")}`);
  return `${result.code.trimEnd()}\n`;
}

/** Why loader.min.js.txt is out of date, or "" when it is the minified sources. */
export function checkLoaderFile() {
  if (existsSync(target) && readFileSync(target, "utf8") === minifiedLoader()) return "";
  return "document/runtime/loader.min.js.txt does not match viewer.js.txt and loader.js.txt: run node document/runtime/write-loader.mjs in web.";
}

if (process.argv[1] === fileURLToPath(import.meta.url)) writeFileSync(target, minifiedLoader());
