// One document of the search index: what every kind of hit is built from.

import type { FontInfo } from "./font-words";
import type { SearchKind } from "./words";

export interface SearchDoc {
  key: string;
  kind: SearchKind;
  id: string;
  title: string;
  subtitle?: string;
  tags: string;
  path: string;
  /** What the index reads of the path, when shorter: the component and the named layers above. */
  pathWords?: string;
  body: string;
  code: string;
  concepts: string;
  order: number;
  /** What ranking works out once from the title and text, kept with the document (the search's own). */
  ranking?: unknown;
  /** What filters read: the layer's tag or component, classes, visible text, colours, size, owner. */
  design?: {
    component: string;
    tag?: string;
    of?: string;
    classes?: string[];
    text?: string;
    families?: string[];
    hexes?: string[];
    width?: number;
    height?: number;
    archived?: boolean;
  };
  token?: { name: string; value: string; example: string; layers: string[] };
  /** A skill section: its file, slug and whole text. */
  section?: { path: string; slug: string; text: string };
  /** A font: its family with the fallbacks `--font-sans` takes, its kind, axes and pairings. */
  font?: FontInfo;
  /** A template: the names of its sections. */
  template?: { sections: readonly string[] };
  /** One of the person's design files. */
  file?: { current: boolean; archived: boolean };
  /** A recent error of the person's apps. */
  error?: { level: string; count: number };
  /** A code project's folder, for opening it. */
  other?: { folder: string };
}
