// The documents of the design search: one for each layer, instance, screen, component, page and
// token of a design, and the built-in ones (style presets, the app's places and, once fetched, the
// brand logos; catalogues.ts has the rest).

import type { DesignDocument, Node } from "../../document/model";
import { isArchivePage } from "../../document/pages";
import { describeNode } from "../execute/state";
import { PLACES } from "../../shell/places";
import type { Logo } from "../helpers/logos";
import { STYLE_PRESETS } from "../helpers/style-presets";
import { coloursOfClasses } from "./colours";
import { skillDocuments } from "./skills";
import { skillFilesReady } from "../skills/files";
import { conceptTokens, tokenize, type SearchKind } from "./words";
import type { SearchDoc } from "./search-doc";

export type { SearchDoc } from "./search-doc";

const ROLE_WORDS: Record<string, string> = {
  h1: "heading title", h2: "heading title", h3: "heading title", h4: "heading", h5: "heading", h6: "heading",
  button: "button", a: "link", img: "image picture", input: "input field", textarea: "input field", select: "select dropdown",
  nav: "navigation", header: "header", footer: "footer", form: "form", ul: "list", ol: "list", li: "item", table: "table",
  p: "text paragraph", section: "section", svg: "icon vector", label: "label", aside: "sidebar", main: "main", article: "article card",
  blockquote: "quote", video: "video", dialog: "dialog",
};
const BUTTONISH = /^(?:bg-|px-|rounded|border)/;

const cut = (text: string, n: number) => (text.length > n ? `${text.slice(0, n - 1)}…` : text);
const nameOf = (node: Node) => {
  if (node.kind !== "element") return undefined;
  const a = node.attrs.find((x) => x.name === "data-name" && x.value.kind === "literal");
  return a && a.value.kind === "literal" ? String(a.value.value) : undefined;
};

/** A document with its concepts, every one with the same fields in the same order (so reading them stays quick). */
export function finish(doc: Omit<SearchDoc, "concepts">): SearchDoc {
  return {
    key: doc.key, kind: doc.kind, id: doc.id, title: doc.title, subtitle: doc.subtitle, tags: doc.tags, path: doc.path, pathWords: doc.pathWords, body: doc.body, code: doc.code,
    concepts: conceptTokens(tokenize(`${doc.title} ${doc.tags} ${doc.body}`)).join(" "), order: doc.order, design: doc.design, token: doc.token, font: doc.font, section: doc.section,
    template: doc.template, file: doc.file, error: doc.error, other: doc.other, ranking: undefined,
  };
}

/** The documents of one design, in document order. */
export function designDocuments(doc: DesignDocument): SearchDoc[] {
  const out: SearchDoc[] = [];
  let order = 0;
  const tokenValue = new Map(doc.theme.tokens.map((t) => [t.name, t.value.trim()]));
  const tokenColour = (name: string) => tokenValue.get(`--color-${name}`);
  const archivedComponents = new Set<string>();
  for (const page of doc.pages) {
    const archived = isArchivePage(page);
    out.push(finish({ key: `page:${page.id}`, kind: "page", id: page.id, title: page.name, tags: page.kind === "components" ? "components page" : "canvas page", path: page.name, body: `${page.items.length} screen${page.items.length === 1 ? "" : "s"}`, code: "", order: order++ }));
    for (const item of page.items) {
      if (archived) archivedComponents.add(item.component);
      const size = item.width !== undefined && item.height !== undefined ? `${item.width}×${item.height}` : item.width !== undefined ? `${item.width} wide` : "";
      out.push(finish({
        key: `screen:${item.id}`, kind: "screen", id: item.id, title: item.component, subtitle: page.name, tags: `screen ${size}`, path: `${page.name} > ${item.component}`,
        body: `${size} at (${item.x}, ${item.y}) on ${page.name}`, code: "", order: order++,
        design: { component: item.component, width: item.width, height: item.height, archived },
      }));
    }
  }
  const screens = new Map<string, number>();
  const instances = new Map<string, number>();
  for (const page of doc.pages) for (const item of page.items) screens.set(item.component, (screens.get(item.component) ?? 0) + 1);
  for (const n of doc.nodes.values()) if (n.kind === "instance") instances.set(n.of, (instances.get(n.of) ?? 0) + 1);
  for (const c of doc.components.values()) {
    const props = c.props.map((p) => (p.type.kind === "variant" ? `${p.name}: ${p.type.options.join("|")}` : p.name)).join(", ");
    out.push(finish({
      key: `component:${c.name}`, kind: "component", id: c.name, title: c.name, tags: "component", path: c.name,
      body: `${props ? `props ${props}. ` : ""}${screens.get(c.name) ?? 0} screen(s), ${instances.get(c.name) ?? 0} instance(s)`, code: "", order: order++,
      design: { component: c.name, archived: archivedComponents.has(c.name) },
    }));
  }
  // Visible text and paths, once per node, parents before children.
  const text = new Map<string, string>();
  const textOf = (node: Node): string => {
    const known = text.get(node.id);
    if (known !== undefined) return known;
    let t = "";
    if (node.kind === "text") t = node.value.trim();
    else if ("childIds" in node) {
      // Its own text; an element around a single layer shows that layer's text.
      const children = node.childIds.map((id) => doc.nodes.get(id)).filter((n): n is Node => !!n);
      const own = children.filter((c) => c.kind === "text");
      t = own.length ? own.map(textOf).join(" ") : children.length === 1 ? textOf(children[0]) : "";
    }
    t = cut(t.replace(/\s+/g, " "), 57);
    text.set(node.id, t);
    return t;
  };
  const named = new Map<string, string>();
  const namedPathOf = (node: Node): string => {
    const known = named.get(node.id);
    if (known !== undefined) return known;
    const parent = node.parentId ? doc.nodes.get(node.parentId) : undefined;
    const own = nameOf(node) ?? (node.kind === "instance" ? node.of : "");
    const p = `${parent ? namedPathOf(parent) : node.component}${own ? ` ${own}` : ""}`;
    named.set(node.id, p);
    return p;
  };
  const paths = new Map<string, string>();
  const pathOf = (node: Node): string => {
    const known = paths.get(node.id);
    if (known !== undefined) return known;
    const parent = node.parentId ? doc.nodes.get(node.parentId) : undefined;
    const p = `${parent ? pathOf(parent) : node.component} > ${describeNode(doc, node)}`;
    paths.set(node.id, p);
    return p;
  };
  for (const node of doc.nodes.values()) {
    if (node.kind !== "element" && node.kind !== "instance") continue;
    const archived = archivedComponents.has(node.component);
    const children = "childIds" in node ? node.childIds.map((id) => doc.nodes.get(id)).flatMap((n) => (n ? [nameOf(n) ?? (n.kind === "instance" ? n.of : "")] : [])).filter(Boolean) : [];
    if (node.kind === "element") {
      const name = nameOf(node);
      const classes = node.className.classes;
      let role = ROLE_WORDS[node.tag] ?? "";
      if (node.tag === "a" && classes.some((c) => BUTTONISH.test(c))) role = "button link";
      const colours = coloursOfClasses(classes, tokenColour);
      const visible = textOf(node);
      out.push(finish({
        key: `layer:${node.id}`, kind: "layer", id: node.id, title: name ?? describeNode(doc, node), subtitle: node.component,
        tags: `${node.tag} ${role} ${colours.families.join(" ")}`.trim(), path: pathOf(node), pathWords: namedPathOf(node), body: `${visible} ${children.join(" ")}`.trim(), code: classes.slice(0, 6).join(" "), order: order++,
        design: { component: node.component, tag: node.tag, classes, text: visible, families: colours.families, hexes: colours.hexes, archived },
      }));
    } else {
      const props = node.props.flatMap((p) => (p.value.kind === "literal" && typeof p.value.value === "string" && p.name !== "className" ? [p.value.value] : []));
      const classProp = node.props.find((p) => p.name === "className" && p.value.kind === "literal");
      const classes = classProp && classProp.value.kind === "literal" ? String(classProp.value.value).split(/\s+/).filter(Boolean) : [];
      out.push(finish({
        key: `instance:${node.id}`, kind: "instance", id: node.id, title: node.of, subtitle: node.component, tags: `instance ${node.of}`, path: pathOf(node), pathWords: namedPathOf(node),
        body: cut(props.join(" "), 120), code: classes.slice(0, 6).join(" "), order: order++,
        design: { component: node.component, of: node.of, classes, text: cut(props.join(" "), 57), archived },
      }));
    }
  }
  // Tokens with the layers that use them, by class name.
  const uses = new Map<string, string[]>();
  const classToken = new Map<string, string>();
  for (const t of doc.theme.tokens) {
    const m = /^--([a-z]+)-(.+)$/.exec(t.name);
    if (m) for (const prefix of m[1] === "color" ? ["bg", "text", "border", "fill", "stroke", "ring"] : m[1] === "radius" ? ["rounded"] : m[1] === "font" ? ["font"] : m[1] === "text" ? ["text"] : m[1] === "shadow" ? ["shadow"] : [m[1]]) classToken.set(`${prefix}-${m[2]}`, t.name);
  }
  for (const node of doc.nodes.values()) {
    if (node.kind !== "element") continue;
    for (const c of node.className.classes) {
      const token = classToken.get(c.slice(c.lastIndexOf(":") + 1));
      if (token) {
        const list = uses.get(token) ?? [];
        if (list.at(-1) !== node.id) list.push(node.id);
        uses.set(token, list);
      }
    }
  }
  for (const t of doc.theme.tokens) {
    const m = /^--([a-z]+)-(.+)$/.exec(t.name);
    const example = [...classToken].find(([, name]) => name === t.name)?.[0] ?? "";
    const modes = doc.theme.modes.flatMap((set) => set.modes.flatMap((mode) => mode.overrides.filter((x) => x.name === t.name).map((x) => `${mode.value} ${x.value}`)));
    const layers = uses.get(t.name) ?? [];
    const family = coloursOfClasses([`bg-[${t.value.trim()}]`], () => undefined);
    out.push(finish({
      key: `token:${t.name}`, kind: "token", id: t.name, title: t.name, subtitle: t.value, tags: `token ${m ? `${m[1]} ${m[2]}` : ""} ${family.families.join(" ")}`.trim(), path: "theme",
      body: `${t.value} ${modes.join(" ")} used by ${layers.length} layer(s)`, code: example, order: order++,
      token: { name: t.name, value: t.value.trim(), example, layers },
      design: { component: "", hexes: family.hexes, families: family.families },
    }));
  }
  return out;
}

let builtIn: SearchDoc[] | null = null;
let builtInSkills = false;

/** The documents every search has: the skill sections (once loaded), the style presets and the app's places. */
export function builtInDocuments(): SearchDoc[] {
  if (builtIn && builtInSkills === skillFilesReady()) return builtIn;
  builtInSkills = skillFilesReady();
  // Through `finish`, so skill sections have the same fields in the same order as every other document.
  const skills = skillDocuments(0).map(finish);
  let order = skills.length;
  builtIn = [
    ...skills,
    ...STYLE_PRESETS.map((p) => finish({ key: `style:${p.name}`, kind: "style", id: p.name, title: p.name, subtitle: p.bestFor, tags: `style preset ${p.fonts.display.family} ${p.fonts.body.family}`, path: "styles", body: `${p.summary} Best for ${p.bestFor}. ${p.imagery} ${p.layout}`, code: "", order: order++ })),
    ...PLACES.map((p) => finish({ key: `place:${p.id}`, kind: "place", id: p.id, title: p.title, subtitle: p.where, tags: p.words, path: p.where, body: p.summary, code: "", order: order++ })),
  ];
  return builtIn;
}

/** The documents of the brand-logo service's list. */
export function logoDocuments(logos: readonly Logo[]): SearchDoc[] {
  return logos.map((l, order) => {
    const flags = [typeof l.route === "string" ? "" : "dark light", l.wordmark ? "wordmark" : ""].filter(Boolean).join(" ");
    return finish({ key: `logo:${l.id}`, kind: "logo", id: l.id, title: l.title, subtitle: l.category.join(", ") || undefined, tags: `logo brand ${l.category.join(" ")} ${flags}`.trim(), path: "logos", body: "", code: "", order });
  });
}
