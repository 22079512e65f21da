// Text layers as a "p" element: the base style, then runs in spans and line breaks as br.

import type { SceneNode, StyleRun } from "../../render/scene";
import type { ConversionContext, Interim, InterimStyle, Meta } from "./interim";
import { meaningful } from "./names";
import { cssColourOf, gradientCss, round2, visiblePaint, visibleStrokes, writeEffects } from "./paint";

type TextFields = Partial<Pick<SceneNode, "fontFamily" | "fontWeight" | "italic" | "fontSize" | "letterSpacing" | "lineHeight" | "textDecoration" | "fills">>;

function fontToken(ctx: ConversionContext, family: string, base: boolean): unknown {
  const token = ctx.fontTokens.get(family);
  if (token === null) return base ? undefined : { token: "--font-sans" };
  return token ? { token } : base ? undefined : { token: "--font-sans" };
}

function writeTextStyle(ctx: ConversionContext, node: SceneNode, fields: TextFields, style: InterimStyle, base: boolean, loss: (what: string) => void): void {
  if (fields.fontFamily !== undefined) {
    const family = fontToken(ctx, fields.fontFamily, base);
    if (family) style.props.fontFamily = family;
  }
  if (fields.fontSize !== undefined) {
    const token = base ? ctx.tokens.get(node.boundVariables.fontSize ?? "") : undefined;
    style.props.fontSize = token ? { token } : round2(fields.fontSize);
  }
  if (fields.fontWeight !== undefined && (!base || fields.fontWeight !== 400)) style.props.fontWeight = Math.round(fields.fontWeight);
  if (fields.italic !== undefined) {
    if (fields.italic) style.props.fontStyle = "italic";
    else if (!base) style.props.fontStyle = "normal";
  }
  if (fields.letterSpacing !== undefined && (fields.letterSpacing !== 0 || !base)) {
    const token = base ? ctx.tokens.get(node.boundVariables.letterSpacing ?? "") : undefined;
    style.props.letterSpacing = token ? { token } : round2(fields.letterSpacing);
  }
  if (fields.lineHeight !== undefined) {
    const token = base ? ctx.tokens.get(node.boundVariables.lineHeight ?? "") : undefined;
    if (token) style.props.lineHeight = { token };
    else if (fields.lineHeight !== null && fields.lineHeight > 0) style.props.lineHeight = round2(fields.lineHeight);
    else style.css["line-height"] = "normal";
  }
  if (fields.textDecoration !== undefined) {
    if (fields.textDecoration === "UNDERLINE") style.props.textDecoration = "underline";
    else if (fields.textDecoration === "STRIKETHROUGH") style.props.textDecoration = "line-through";
    else if (!base) style.props.textDecoration = "none";
  }
  if (fields.fills !== undefined) {
    const fills = fields.fills.filter(visiblePaint);
    if (fills.length === 0) style.props.colour = "transparent";
    else {
      if (fills.length > 1) loss("text with several fills uses the top one");
      const top = fills[fills.length - 1];
      if (top.type === "SOLID") {
        const token = base ? ctx.tokens.get(node.boundVariables["fills/0/color"] ?? "") : undefined;
        style.props.colour = token && top.opacity === 1 ? { token } : cssColourOf(top.color, top.opacity, ctx.colourSpace);
      } else if (top.type.startsWith("GRADIENT_")) {
        const css = gradientCss(ctx, top, node.width, node.height, loss);
        if (css) {
          style.props.backgroundImage = css;
          style.css["background-clip"] = "text";
          style.props.colour = "transparent";
        } else {
          const mid = top.gradientStops?.[Math.floor((top.gradientStops.length - 1) / 2)];
          style.props.colour = mid ? cssColourOf(mid.color, top.opacity, ctx.colourSpace) : "currentColor";
        }
      } else loss(`${top.type.toLowerCase()} text fill`);
    }
  }
}

function baseFields(node: SceneNode): TextFields {
  return { fontFamily: node.fontFamily, fontWeight: node.fontWeight, italic: node.italic, fontSize: node.fontSize, letterSpacing: node.letterSpacing, lineHeight: node.lineHeight, textDecoration: node.textDecoration, fills: node.fills };
}

function splitLines(text: string): Interim[] {
  const parts = text.split(/\r\n|\n|\r|\u2028|\u2029/);
  const out: Interim[] = [];
  parts.forEach((p, i) => {
    if (i > 0) out.push({ kind: "element", tag: "br", style: { props: {}, css: {}, hidden: false }, parts: [], attrs: {}, children: [], meta: { source: "", name: "", key: "br", losses: [] } });
    if (p !== "") out.push({ kind: "text", value: p });
  });
  return out;
}

function runsOf(node: SceneNode): Array<{ text: string; style: StyleRun["style"] | null }> {
  const text = node.text;
  const runs = [...node.styleRuns].sort((a, b) => a.start - b.start);
  const out: Array<{ text: string; style: StyleRun["style"] | null }> = [];
  let at = 0;
  for (const run of runs) {
    if (run.start > at) out.push({ text: text.slice(at, run.start), style: null });
    const start = Math.max(run.start, at);
    const end = Math.min(text.length, run.start + run.length);
    if (end > start) out.push({ text: text.slice(start, end), style: run.style });
    at = Math.max(at, end);
  }
  if (at < text.length) out.push({ text: text.slice(at), style: null });
  // Neighbours of equal style are one run.
  const merged: typeof out = [];
  for (const r of out) {
    const last = merged[merged.length - 1];
    if (last && JSON.stringify(last.style) === JSON.stringify(r.style)) last.text += r.text;
    else merged.push({ ...r });
  }
  return merged;
}

export function writeText(ctx: ConversionContext, node: SceneNode, style: InterimStyle, meta: Meta, loss: (what: string) => void): Interim {
  writeTextStyle(ctx, node, baseFields(node), style, true, loss);
  const autoWidth = node.textAutoResize === "WIDTH_AND_HEIGHT";
  if (/\S\s{2,}/.test(node.text) || /^\s|\s$/.test(node.text) || node.text.includes("\t")) style.props.whiteSpace = autoWidth ? "pre" : "pre-wrap";
  else if (autoWidth) style.props.whiteSpace = "nowrap";
  const align: Record<string, string> = { CENTER: "center", RIGHT: "right", JUSTIFIED: "justify" };
  if (align[node.textAlignHorizontal]) style.props.textAlign = align[node.textAlignHorizontal];
  const cases: Record<string, string> = { UPPER: "uppercase", LOWER: "lowercase", TITLE: "capitalize" };
  if (cases[node.textCase]) style.props.textTransform = cases[node.textCase];
  if (node.textCase === "SMALL_CAPS") style.css["font-variant-caps"] = "small-caps";
  if (node.textCase === "SMALL_CAPS_FORCED") style.css["font-variant-caps"] = "all-small-caps";
  const stroke = visibleStrokes(node);
  if (stroke.length > 0) {
    const top = stroke[stroke.length - 1];
    if (stroke.length > 1) loss(`${stroke.length - 1} extra stroke(s) dropped`);
    style.css["-webkit-text-stroke"] = `${round2(top.weight)}px ${cssColourOf(top.color, top.opacity, ctx.colourSpace)}`;
    if (top.align !== "CENTER") loss("text stroke drawn centred");
  }
  writeEffects(ctx, node, style, false, true, loss);
  const truncated = node.textAutoResize === "TRUNCATE" || node.textTruncation === "ENDING";
  if (truncated) {
    const lh = node.lineHeight ?? 1.2 * node.fontSize;
    style.props.lineClamp = node.maxLines ?? Math.max(1, Math.floor((node.height + 0.5) / lh));
  }
  let children: Interim[] = [];
  for (const run of runsOf(node)) {
    const pieces = splitLines(run.text);
    if (!run.style) children.push(...pieces);
    else {
      const span = { props: {}, css: {}, hidden: false };
      writeTextStyle(ctx, node, run.style as TextFields, span, false, loss);
      children.push({ kind: "element", tag: "span", style: span, parts: [], attrs: {}, children: pieces, meta: { source: node.id, name: "", key: "span", losses: [] } });
    }
  }
  if ((!autoWidth || truncated) && node.textAlignVertical !== "TOP") {
    if (truncated) loss("vertical alignment of truncated text");
    else {
      style.props.display = "flex";
      style.props.flexDirection = "column";
      style.props.justifyContent = node.textAlignVertical === "CENTER" ? "center" : "end";
      if (children.length > 1) children = [{ kind: "element", tag: "span", style: { props: {}, css: {}, hidden: false }, parts: [], attrs: {}, children, meta: { source: node.id, name: "", key: "span", losses: [] } }];
    }
  }
  const attrs: Record<string, string> = {};
  if (node.textDirection === "RTL") attrs.dir = "rtl";
  if (meaningful(node.name, node.text)) attrs["data-name"] = node.name;
  return { kind: "element", tag: "p", style, parts: [], attrs, children, meta };
}
