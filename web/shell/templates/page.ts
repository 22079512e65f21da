// The design pages of the built-in templates, loaded on first use.

import { escapeAttribute, escapeSource, escapeStyle, escapeText } from "../../document/page/escape";
import { googleFontsURL } from "../../document/theme/theme";
import type { TemplateSource } from "./pages/kit";
import { TEMPLATES } from "./catalogue";

const LOADERS: Record<string, () => Promise<{ template: TemplateSource }>> = {
  "landing-page": () => import("./pages/landing-page"),
  pricing: () => import("./pages/pricing"),
  dashboard: () => import("./pages/dashboard"),
  "mobile-app": () => import("./pages/mobile-app"),
  "expo-swiftui": () => import("./pages/expo-swiftui"),
  "blog-post": () => import("./pages/blog-post"),
  portfolio: () => import("./pages/portfolio"),
  settings: () => import("./pages/settings"),
  "slide-deck": () => import("./pages/slide-deck"),
};

/** A template's parts as one design page. */
export function pageOf(name: string, template: TemplateSource): string {
  const fonts = googleFontsURL(template.fonts.map((f) => ({ family: f.family, weights: f.weights, italic: f.italic ?? false, source: "google" as const })));
  return [
    "<!doctype html>",
    '<html lang="en">',
    "<head>",
    '  <meta charset="utf-8" />',
    '  <meta name="viewport" content="width=device-width, initial-scale=1" />',
    '  <meta name="generator" content="Plovik" />',
    '  <meta name="plovik-format" content="1" />',
    `  <title>${escapeText(name)}</title>`,
    fonts ? `  <link rel="stylesheet" href="${escapeAttribute(fonts)}" />` : "",
    `  <style type="text/tailwindcss" id="plovik-theme">${escapeStyle(template.theme)}</style>`,
    "</head>",
    "<body>",
    `  <script type="text/tsx" id="plovik-source">\n${escapeSource(template.source)}</script>`,
    '  <div id="plovik-root"></div>',
    "</body>",
    "</html>",
    "",
  ].join("\n");
}

/** The design page of a built-in template; null for an id that is not one. */
export async function templateHTML(id: string): Promise<string | null> {
  const load = LOADERS[id];
  const entry = TEMPLATES.find((t) => t.id === id);
  if (!load || !entry) return null;
  return pageOf(entry.name, (await load()).template);
}
