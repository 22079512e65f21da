// Reading the `canvas` export: the pages and the items placed on them.

import type * as t from "@babel/types";
import type { Item, Literal, Page } from "../model";
import { MESSAGES as M } from "./diagnostics";
import { Reader, keyName, literalValue, spanOf, stringOf, unwrapTS } from "./read-core";

export function readCanvas(rd: Reader, init: t.Node): Page[] | undefined {
  const value = unwrapTS(init);
  const warn = (message: string, node: t.Node) => rd.r.report("warning", "canvas/item", message, spanOf(node));
  const error = (message: string, node: t.Node) => rd.r.report("error", "canvas/item", message, spanOf(node));
  const pagesProp = value.type === "ObjectExpression"
    ? value.properties.find((p): p is t.ObjectProperty => p.type === "ObjectProperty" && keyName(p.key, p.computed) === "pages")
    : undefined;
  const pagesValue = pagesProp ? unwrapTS(pagesProp.value) : undefined;
  if (value.type !== "ObjectExpression" || !pagesValue || pagesValue.type !== "ArrayExpression") {
    error(M.canvasShape, value);
    return undefined;
  }
  for (const p of value.properties) {
    if (p === pagesProp) continue;
    const k = p.type === "ObjectProperty" ? keyName(p.key, p.computed) ?? "…" : "…";
    warn(M.canvasKey(k), p);
  }
  const pages: Page[] = [];
  pagesValue.elements.forEach((el, i) => {
    const pageNode = el ? unwrapTS(el) : null;
    if (!pageNode || pageNode.type !== "ObjectExpression") {
      error(M.pageShape, el ?? pagesValue);
      return;
    }
    const page: Page = { id: rd.ids.next(), name: `Page ${i + 1}`, kind: "canvas", items: [] };
    let hasName = false;
    for (const p of pageNode.properties) {
      if (p.type !== "ObjectProperty") {
        error(M.pageShape, p);
        continue;
      }
      const k = keyName(p.key, p.computed);
      const v = unwrapTS(p.value);
      if (k === "name") {
        const s = stringOf(v);
        if (s === undefined) error(M.field("name", "a string"), p);
        else {
          page.name = s;
          hasName = true;
        }
      } else if (k === "kind") {
        const s = stringOf(v);
        if (s === "components") page.kind = "components";
        else if (s !== "canvas") warn(M.field("kind", "'components'"), p);
      } else if (k === "items") {
        if (v.type !== "ArrayExpression") error(M.field("items", "an array"), p);
        else for (const item of v.elements) {
          const read = item ? readItem(rd, unwrapTS(item), warn, error) : undefined;
          if (read) page.items.push(read);
        }
      } else warn(M.canvasKey(k ?? "…"), p);
    }
    if (!hasName && !pageNode.properties.some((p) => p.type === "ObjectProperty" && keyName(p.key, p.computed) === "name")) {
      error(M.field("name", "a string"), pageNode);
    }
    pages.push(page);
  });
  return pages;
}

function readItem(rd: Reader, node: t.Node, warn: (m: string, n: t.Node) => void, error: (m: string, n: t.Node) => void): Item | undefined {
  if (node.type !== "ObjectExpression") {
    error(M.pageShape, node);
    return undefined;
  }
  const fields = new Map<string, t.ObjectProperty>();
  for (const p of node.properties) {
    if (p.type !== "ObjectProperty") {
      error(M.pageShape, p);
      continue;
    }
    const k = keyName(p.key, p.computed);
    if (k === undefined) {
      warn(M.canvasKey("…"), p);
      continue;
    }
    fields.set(k, p);
  }
  const render = fields.get("render");
  const renderValue = render ? unwrapTS(render.value) : undefined;
  if (!renderValue || renderValue.type !== "Identifier" || !rd.componentNames.has(renderValue.name)) {
    error(M.render, render ?? node);
    return undefined;
  }
  const item: Item = { id: rd.ids.next(), component: renderValue.name, props: {}, x: 0, y: 0 };
  const num = (p: t.ObjectProperty): number | undefined => {
    const v = literalValue(p.value);
    return typeof v === "number" && Number.isFinite(v) ? v : undefined;
  };
  for (const [k, p] of fields) {
    switch (k) {
      case "render": break;
      case "x": case "y": case "width": case "height": {
        const v = num(p);
        if (v === undefined) error(M.field(k, "a number"), p);
        else item[k] = v;
        break;
      }
      case "name": {
        const s = stringOf(unwrapTS(p.value));
        if (s === undefined) error(M.field(k, "a string"), p);
        else item.name = s;
        break;
      }
      case "props": {
        const v = literalValue(p.value);
        if (!v || typeof v !== "object" || Array.isArray(v) || Object.values(v).some((x) => typeof x !== "string" && typeof x !== "number" && typeof x !== "boolean")) {
          error(M.field(k, "an object of literals"), p);
        } else item.props = v as Record<string, Literal>;
        break;
      }
      case "modes": {
        const v = literalValue(p.value);
        if (!v || typeof v !== "object" || Array.isArray(v) || Object.values(v).some((x) => typeof x !== "string")) {
          error(M.field(k, "an object of literals"), p);
        } else item.modes = v as Record<string, string>;
        break;
      }
      default:
        warn(M.canvasKey(k), p);
    }
  }
  for (const k of ["x", "y"] as const) if (!fields.has(k)) error(M.field(k, "a number"), node);
  return item;
}
