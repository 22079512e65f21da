// A design tab for the vector tests without a canvas: frame f1's root "r" holds the given layers, each drawn as
// a DOM element (jsdom) with the given host box and inline style; notices are collected.
import type { ClassEngine } from "../../document/class-engine";
import { createHistory } from "../../document/history";
import type { DesignDocument, Literal, Node } from "../../document/model";
import { createStore } from "../../document/store";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { createUiStore } from "../canvas/ui-store";
import type { Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { configureDesignServices } from "../design/services";
import { withAttrs } from "./fixtures.test-support";

export const notices: string[] = [];
let restore = () => {};
/** Puts the notices back as they were; call after each test. */
export const restoreNotices = () => restore();

export interface Layer {
  id: string;
  tag: string;
  attrs?: Record<string, Literal>;
  /** Host box, at scale 1 and no offset, so canvas units. */
  box?: Rect;
  style?: Partial<CSSStyleDeclaration>;
  children?: Layer[];
}

/** A tab over frame f1 whose root "r" holds the layers, each drawn as a DOM element with the given box and style. */
export function vectorTab(engine: ClassEngine, layers: Layer[]): TabContext {
  const nodes: Node[] = [el("r", "Home", null, layers.map((l) => l.id))];
  const root = document.createElement("div");
  root.setAttribute("data-pv", "r");
  document.body.append(root);
  const elements = new Map<string, Element>();
  const boxes = new Map<Element, Rect>();
  const add = (l: Layer, parent: string, parentDom: Element) => {
    nodes.push(withAttrs(el(l.id, "Home", parent, (l.children ?? []).map((c) => c.id), l.tag), l.attrs ?? {}));
    const dom = document.createElementNS(l.tag === "div" ? "http://www.w3.org/1999/xhtml" : "http://www.w3.org/2000/svg", l.tag);
    Object.assign((dom as HTMLElement).style, l.style ?? {});
    dom.setAttribute("data-pv", l.id);
    parentDom.append(dom);
    elements.set(l.id, dom);
    boxes.set(dom, l.box ?? { x: 0, y: 0, width: 0, height: 0 });
    for (const c of l.children ?? []) add(c, l.id, dom);
  };
  for (const l of layers) add(l, "r", root);
  elements.set("r", root);
  boxes.set(root, { x: 0, y: 0, width: 100, height: 100 });
  const doc: DesignDocument = makeDoc([comp("Home", "r")], nodes, [page("p1", [item("f1", "Home", 0, 0, { width: 100, height: 100 })])]);
  const store = createStore(doc);
  const ui = createUiStore();
  ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
  const surface = {
    elementFor: (id: string) => elements.get(id) ?? null,
    hostBox: (e: Element) => boxes.get(e)!,
    styles: { engineNow: () => engine },
  };
  notices.length = 0;
  restore = configureDesignServices({ notices: { info: (m: string) => void notices.push(m), warning: () => {}, error: () => {} } });
  return { session: { store, history: createHistory(store) }, ui, surface, unlink: () => {} } as unknown as TabContext;
}

