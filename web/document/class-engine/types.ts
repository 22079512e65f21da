// What the class engine answers: the reading of one class and of a class list, theme namespaces, and the engine itself.

import type { Decl } from "./read-css";
import type { SlotValue, StyleProps, WriteProps } from "./slots";
import type { DesignSystem } from "./tailwind";

export type Candidate = ReturnType<DesignSystem["parseCandidate"]>[number];
export type AstNode = ReturnType<DesignSystem["candidatesToAst"]>[number][number];

export interface ClassRecord {
  raw: string;
  /** "base", a container variant such as "@3xl", a state, or undefined when not editable as style. */
  variant?: string;
  slots: Map<string, SlotValue>;
  known: boolean;
  candidate: Candidate | null;
  declarations: Decl[];
}

export interface ReadResult {
  props: StyleProps;
  byVariant: Record<string, StyleProps>;
  provenance: Record<string, string[]>;
  passthrough: string[];
}

export interface NamespaceEntry {
  key: string;
  value: string;
  isDefault: boolean;
}

export interface ClassEngine {
  read(classes: readonly string[]): ReadResult;
  write(classes: readonly string[], props: WriteProps, options?: { variant?: string }): string[];
  token(name: string): string | undefined;
  sort(classes: readonly string[]): string[];
  css(classes: readonly string[]): string;
  classify(cls: string): ClassRecord;
  namespace(namespace: string): NamespaceEntry[];
  readonly spacing: number;
}
