// Text as CanvasKit paragraphs: the node's style and its runs pushed over it, the family chain
// with Inter and the script fallbacks, truncation with an ellipsis, and the widths text lays
// out at. The caller deletes the paragraph.

import type { CanvasKit, Paragraph, TextStyle, TypefaceFontProvider } from "canvaskit-wasm";
import { applyTextCase } from "../fonts/text";
import { isBuiltInFamily } from "../fonts/names";
import { textDirection } from "../svg/writer";
import type { Paint, SceneNode } from "../scene-types";
import { colourArray, finite } from "./paint";

export const DEFAULT_FONT_SIZE = 14;
export const ELLIPSIS = "…";
/** Wide enough for any line: text without a width of its own lays out on one line per paragraph. */
export const UNBOUNDED_WIDTH = 1_000_000;

export const textTexts = { noProvider: "Font provider not initialized" } as const;

type Styled = Pick<SceneNode, "fontFamily" | "fontSize" | "fontWeight" | "italic" | "letterSpacing" | "lineHeight" | "textDecoration" | "textDecorationStyle" | "textDecorationThickness" | "textDecorationFills" | "fontVariations" | "fontFeatures" | "fills" | "textCase" | "textLanguage">;

function firstSolid(paints: readonly Paint[]): Paint | undefined {
  return paints.find((p) => p.visible && p.type === "SOLID");
}

const DECORATION_STYLE: Record<string, "Solid" | "Double" | "Dotted" | "Dashed" | "Wavy"> = { SOLID: "Solid", DOUBLE: "Double", DOTTED: "Dotted", DASHED: "Dashed", WAVY: "Wavy", WAVE: "Wavy" };

function fontSize(s: Pick<SceneNode, "fontSize">): number {
  const size = finite(s.fontSize);
  return size > 0 ? Math.min(size, 10_000) : DEFAULT_FONT_SIZE;
}

/** The family chain: the node's family, Inter unless it is Inter, then the fallback families. */
export function familyChain(family: string, fallbacks: readonly string[]): string[] {
  const own = family && family.trim() ? family : "Inter";
  return [...new Set([own, ...(isBuiltInFamily(own) ? [] : ["Inter"]), ...fallbacks])];
}

function textStyle(ck: CanvasKit, s: Styled, fallbacks: readonly string[]): TextStyle {
  const size = fontSize(s);
  const fill = firstSolid(s.fills);
  const colour = fill ? colourArray(ck, fill.color, fill.opacity) : ck.Color4f(0, 0, 0, 0);
  const decoration = s.textDecoration === "UNDERLINE" ? ck.UnderlineDecoration : s.textDecoration === "STRIKETHROUGH" ? ck.LineThroughDecoration : ck.NoDecoration;
  const decorationFill = firstSolid(s.textDecorationFills ?? []);
  const weight = Math.min(1000, Math.max(1, finite(s.fontWeight, 400)));
  const lineHeight = s.lineHeight !== null && finite(s.lineHeight) > 0 ? s.lineHeight : null;
  return new ck.TextStyle({
    color: colour,
    fontFamilies: familyChain(s.fontFamily, fallbacks),
    fontSize: size,
    fontStyle: { weight: { value: weight }, slant: s.italic ? ck.FontSlant.Italic : ck.FontSlant.Upright },
    fontVariations: [{ axis: "wght", value: weight }, ...(s.fontVariations ?? []).filter((v) => v && /^[ -~]{4}$/.test(v.axis) && Number.isFinite(v.value)).map((v) => ({ axis: v.axis, value: v.value }))],
    fontFeatures: (s.fontFeatures ?? []).filter((f) => f && /^[ -~]{4}$/.test(f.tag)).map((f) => ({ name: f.tag, value: f.on ? 1 : 0 })),
    letterSpacing: finite(s.letterSpacing),
    locale: s.textLanguage ?? undefined,
    decoration,
    decorationStyle: ck.DecorationStyle[DECORATION_STYLE[s.textDecorationStyle] ?? "Solid"],
    decorationThickness: s.textDecorationThickness !== null && finite(s.textDecorationThickness) > 0 ? s.textDecorationThickness / Math.max(1, size / 16) : 1,
    decorationColor: decorationFill ? colourArray(ck, decorationFill.color, decorationFill.opacity) : colour,
    ...(lineHeight !== null ? { heightMultiplier: lineHeight / size, halfLeading: true } : {}),
  });
}

/** The most lines a truncated text shows: its own, else as many lines as fit its height, at least one. */
export function truncatedLines(node: SceneNode): number | undefined {
  if (node.textTruncation !== "ENDING") return node.maxLines !== null && node.maxLines > 0 ? Math.floor(node.maxLines) : undefined;
  if (node.maxLines !== null && node.maxLines > 0) return Math.floor(node.maxLines);
  const line = node.lineHeight !== null && node.lineHeight > 0 ? node.lineHeight : 1.2 * fontSize(node);
  return Math.max(1, Math.floor(finite(node.height) / line));
}

const ALIGN = { LEFT: "Left", CENTER: "Center", RIGHT: "Right", JUSTIFIED: "Justify" } as const;

/** The node's text as a paragraph, not yet laid out. */
export function buildParagraph(ck: CanvasKit, provider: TypefaceFontProvider | null, node: SceneNode, fallbacks: readonly string[] = []): Paragraph {
  if (!provider) throw new Error(textTexts.noProvider);
  const lines = truncatedLines(node);
  const style = new ck.ParagraphStyle({
    textAlign: ck.TextAlign[ALIGN[node.textAlignHorizontal] ?? "Left"],
    textDirection: textDirection(node) === "rtl" ? ck.TextDirection.RTL : ck.TextDirection.LTR,
    textStyle: textStyle(ck, node, fallbacks),
    ...(lines !== undefined ? { maxLines: lines } : {}),
    ...(node.textTruncation === "ENDING" ? { ellipsis: ELLIPSIS } : {}),
    // A cap-height trim drops the extra line-height space above the first line and below the last.
    ...(node.leadingTrim === "CAP_HEIGHT" ? { textHeightBehavior: ck.TextHeightBehavior.DisableAll } : {}),
  });
  const builder = ck.ParagraphBuilder.MakeFromFontProvider(style, provider);
  try {
    const text = String(node.text ?? "");
    const runs = [...(node.styleRuns ?? [])].filter((r) => r && r.style && Number.isFinite(r.start) && Number.isFinite(r.length) && r.length > 0).sort((a, b) => a.start - b.start);
    // Run offsets count UTF-16 units, as the text's own indices do; each piece takes its own case.
    let at = 0;
    const plain = (to: number) => {
      if (to > at) builder.addText(applyTextCase(text.slice(at, to), node.textCase));
    };
    for (const run of runs) {
      const start = Math.max(at, Math.min(text.length, run.start));
      const end = Math.max(start, Math.min(text.length, run.start + run.length));
      plain(start);
      if (end > start) {
        builder.pushStyle(textStyle(ck, { ...node, ...run.style }, fallbacks));
        builder.addText(applyTextCase(text.slice(start, end), run.style.textCase ?? node.textCase));
        builder.pop();
      }
      at = end;
    }
    if (at < text.length) plain(text.length);
    else if (text.length === 0) builder.addText("");
    return builder.build();
  } finally {
    builder.delete();
  }
}

/** Lays the paragraph out at the width the node's sizing asks for. */
export function layoutParagraph(paragraph: Paragraph, node: SceneNode): void {
  const own = finite(node.width);
  if (node.textAutoResize === "WIDTH_AND_HEIGHT") {
    paragraph.layout(UNBOUNDED_WIDTH);
    paragraph.layout(Math.max(own > 0 ? own : 1, Math.ceil(paragraph.getLongestLine())));
    return;
  }
  paragraph.layout(own > 0 ? own : UNBOUNDED_WIDTH);
}

/** Where the paragraph's top sits in the node's box. */
export function paragraphTop(paragraph: Paragraph, node: SceneNode): number {
  const room = finite(node.height) - paragraph.getHeight();
  if (node.textAlignVertical === "CENTER") return room / 2;
  if (node.textAlignVertical === "BOTTOM") return room;
  return 0;
}
