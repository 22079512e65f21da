// What a built-in template page is made of, and the theme sheet they share the shape of.

export interface TemplateFont {
  family: string;
  weights: number[];
  italic?: boolean;
}

export interface TemplateSource {
  fonts: TemplateFont[];
  /** The theme style sheet: an `@theme` block and its `[data-theme="dark"]` mode. */
  theme: string;
  /** The TSX source with the `canvas` export. */
  source: string;
}

/** A theme sheet from its tokens and the values the dark mode changes. */
export function themeSheet(tokens: Record<string, string>, dark: Record<string, string>): string {
  const block = (entries: Record<string, string>) =>
    Object.entries(entries)
      .map(([name, value]) => `  ${name}: ${value};`)
      .join("\n");
  return `@theme {\n${block(tokens)}\n}\n[data-theme="dark"] {\n${block(dark)}\n}`;
}
