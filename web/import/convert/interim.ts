// The intermediate tree an import builds before ids exist, and the context every layer converts in.

import type { ClassPart, Condition, Literal } from "../../document/model";
import type { ClassEngine } from "../../document/class-engine";
import type { SceneGraph, SceneNode } from "../../render/scene";
import type { AssetTable } from "./assets";
import type { ReportBuilder } from "./report";

export interface InterimStyle {
  props: Record<string, unknown>;
  css: Record<string, string>;
  hidden: boolean;
}

export interface Meta {
  source: string;
  name: string;
  key: string;
  losses: string[];
}

export type Interim =
  | { kind: "element"; tag: string; style: InterimStyle; parts: ClassPart[]; attrs: Record<string, Literal>; children: Interim[]; meta: Meta }
  | { kind: "instance"; component: string; props: Record<string, Literal>; className: InterimStyle; important: string[]; meta: Meta }
  | { kind: "text"; value: string }
  | { kind: "ref"; prop: string; text?: string }
  | { kind: "if"; when: Condition; children: Interim[] }
  | { kind: "fragment"; children: Interim[] }
  | { kind: "comment"; text: string };

export type InterimElement = Extract<Interim, { kind: "element" }>;

export function emptyInterimStyle(): InterimStyle {
  return { props: {}, css: {}, hidden: false };
}

export interface ConversionContext {
  scene: SceneGraph;
  engine: ClassEngine;
  colourSpace: "srgb" | "display-p3";
  source: "fig" | "pen" | null;
  assets: AssetTable;
  report: ReportBuilder;
  /** Variable id → token name. */
  tokens: Map<string, string>;
  /** Family → the token its text writes; the main family writes none. */
  fontTokens: Map<string, string | null>;
  mainFamily: string;
  /** Image hash → the MIME type sniffed from its bytes. */
  imageTypes: Map<string, string>;
  /** Image hash → the SHA-256 of its bytes, the key it is stored under. */
  imageKeys: Map<string, string>;
  writesBasis: boolean;
  fontSmoothing: Map<string, string>;
  /** A child instance bound to its component, or its detached drawing; null converts it as a plain layer. */
  instance(node: SceneNode, parentStyle: (style: InterimStyle) => void): Interim | null;
}

export function layerPath(scene: SceneGraph, node: SceneNode): string {
  const names: string[] = [];
  for (let n: SceneNode | undefined = node; n; n = n.parentId ? scene.nodes.get(n.parentId) : undefined) {
    if (n.id === scene.rootId) break;
    names.unshift(n.name || n.type.toLowerCase());
    if (n.type === "CANVAS") break;
  }
  return names.join(" / ");
}
