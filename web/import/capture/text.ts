// The inline content of a block: text runs with the engine's white-space collapsing and line breaks,
// gathered into segments that each become one text node.

import { boxStyleOf, clipName, clipsToText, elementName, px, readBackgrounds, textStyleOf, type Computed } from "./style";
import { MAX_MEASURED_RUN, showsBox, type InlineBox, type Rect, type TextBlock, type TextRun, type TextStyle } from "./types";

export interface Walker {
  win: Window;
  scrollX: number;
  scrollY: number;
  loaded(url: string): { width: number; height: number } | undefined;
  style(el: Element, pseudo?: string): Computed;
  /** The element's border box in the viewport, read from layout once per capture. */
  box(el: Element): DOMRect;
  /** The one range every text measurement of the capture moves around. */
  range: Range;
  /** Notes that a limit cut something short. */
  limit(what: string): void;
}

export interface Segment {
  runs: TextRun[];
  rects: DOMRect[];
  lastTop: number | null;
  inlineBoxes: InlineBox[];
}

export type InlineItem = { kind: "text"; segment: Segment } | { kind: "element"; el: Element };

const SKIPPED_INLINE = new Set(["script", "style", "link", "meta", "template", "noscript", "wbr", "option", "optgroup", "datalist", "source", "track", "map", "area", "param"]);
const ATOMIC_TAGS = new Set(["img", "svg", "video", "canvas", "iframe", "input", "select", "textarea", "button", "object", "embed", "audio", "picture", "progress", "meter"]);
const ATOMIC_DISPLAY = new Set(["inline-block", "inline-flex", "inline-grid", "inline-table"]);

/** White space that collapsing changes: a blank other than a space (a no-break space is no blank), or two spaces in a row. */
const FOLDS = /(?![ \u00a0])\s| {2}/;
const FOLDS_PRE_LINE = /[\t\r\f]| {2}/;

export function keepsWhiteSpace(ws: string): boolean {
  return ws === "pre" || ws === "pre-wrap" || ws === "break-spaces";
}

/** The text as the engine shows it, and for each of its characters the offset in the raw text. */
export function collapse(raw: string, ws: string): { text: string; map: number[] } {
  // Most texts have nothing to fold: no blank other than single spaces.
  if (keepsWhiteSpace(ws) || !(ws === "pre-line" ? FOLDS_PRE_LINE : FOLDS).test(raw)) {
    const map = new Array<number>(raw.length);
    for (let i = 0; i < raw.length; i++) map[i] = i;
    return { text: raw, map };
  }
  let text = "";
  const map: number[] = [];
  let inSpace = false;
  for (let i = 0; i < raw.length; i++) {
    const ch = raw[i];
    const space = ws === "pre-line" ? ch === " " || ch === "\t" || ch === "\r" || ch === "\f" : /\s/.test(ch) && ch !== "\u00a0";
    if (space) {
      if (!inSpace) {
        text += " ";
        map.push(i);
      }
      inSpace = true;
    } else {
      text += ch;
      map.push(i);
      inSpace = false;
    }
  }
  return { text, map };
}

function newSegment(): Segment {
  return { runs: [], rects: [], lastTop: null, inlineBoxes: [] };
}

export function isAtomic(el: Element, cs: Computed): boolean {
  const tag = el.tagName.toLowerCase();
  return ATOMIC_TAGS.has(tag) || ATOMIC_DISPLAY.has(cs.display) || cs.position === "absolute" || cs.position === "fixed" || (cs.cssFloat !== "" && cs.cssFloat !== "none");
}

function rectsOf(range: Range): DOMRect[] {
  const list = range.getClientRects();
  const rects: DOMRect[] = [];
  for (let i = 0; i < list.length; i++) {
    const r = list[i];
    if (r.width > 0 && r.height > 0) rects.push(r);
  }
  return rects;
}

/** Decodes a quoted CSS content string with its hexadecimal escapes; null when it is not one. */
export function contentString(content: string): string | null {
  const m = /^(["'])(.*)\1$/s.exec(content.trim());
  if (!m) return null;
  return m[2].replace(/\\([0-9a-fA-F]{1,6})\s?|\\(.)/gs, (_, hex: string | undefined, other: string | undefined) =>
    hex ? String.fromCodePoint(parseInt(hex, 16)) : (other ?? ""),
  );
}

function isWhite(ch: string): boolean {
  return ch === " " || ch === "\t" || ch === "\n" || ch === "\r" || ch === "\f";
}

/** Characters that always draw a box of their own: letters, digits, punctuation and symbols, but not the blank fillers among them. */
const INKED = /^[\p{L}\p{N}\p{P}\p{S}]$/u;
const BLANK_LETTERS = new Set([0x115f, 0x1160, 0x3164, 0xffa0]);

function inked(text: string, i: number): boolean {
  const code = text.codePointAt(i)!;
  return !BLANK_LETTERS.has(code) && INKED.test(String.fromCodePoint(code));
}

/** The most boxes below a line for which a guessed line start is checked by one range to the text's end. */
const FEW_LINES = 16;

/** The widths of a run's lines from its rectangles, top to bottom: one more than a pixel below the line's top starts the next. */
function lineWidths(rects: DOMRect[]): number[] {
  const widths: number[] = [];
  let top = -Infinity;
  for (const r of rects) {
    if (r.top > top + 1) {
      widths.push(0);
      top = r.top;
    }
    widths[widths.length - 1] += r.width;
  }
  return widths;
}

/** The first index in [lo, hi) whose key is at least `value`; hi when none is. */
function firstAtLeast(key: (i: number) => number, value: number, lo: number, hi: number): number {
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (key(mid) < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * Break offsets of a run spanning several lines: the characters where the top moves down by more
 * than a pixel, for as many lines as the run's rectangles show. Measuring one character is costly,
 * so each line start is guessed and checked rather than searched: tops only grow along a run, so the
 * start is the first character below the line. The guess is the word start nearest to the line's
 * width at the run's characters per pixel so far; it is right when it is below the line and the
 * character before it is not, which one range to the end of the text tells (or one over the pair).
 * Otherwise steps that double over word starts bracket the start, and halving finds it.
 */
export function measureBreaks(walker: Walker, node: Text, text: string, map: number[], firstTop: number, rects: DOMRect[], letterSpacing = 0): number[] {
  // Letters drawn closer than their width may have no box to measure.
  const pairs = letterSpacing >= 0;
  if (text.length > MAX_MEASURED_RUN) {
    walker.limit(`a text of ${text.length} characters keeps its line breaks only in its first ${MAX_MEASURED_RUN} characters`);
  }
  const end = Math.min(text.length, MAX_MEASURED_RUN);
  // The characters that can start a line: not white space, not the second half of a pair; and those of them that start a word.
  const starts: number[] = [];
  const words: number[] = [];
  for (let i = 0; i < end; i++) {
    const code = text.charCodeAt(i);
    if (isWhite(text[i]) || (code >= 0xdc00 && code <= 0xdfff)) continue;
    if (i === 0 || isWhite(text[i - 1])) words.push(starts.length);
    starts.push(i);
  }
  if (starts.length === 0) return [];
  const range = walker.range;
  const tops: Array<number | null | undefined> = new Array(starts.length);
  const topOf = (k: number): number | null => {
    const known = tops[k];
    if (known !== undefined) return known;
    const i = starts[k];
    const code = text.charCodeAt(i);
    const raw = map[i];
    range.setStart(node, raw);
    range.setEnd(node, Math.min(node.length, raw + (code >= 0xd800 && code <= 0xdbff ? 2 : 1)));
    const rects = rectsOf(range);
    const top = rects.length > 0 ? rects[rects.length - 1].top : null;
    tops[k] = top;
    return top;
  };
  // Whether start k and the one before it are both unmeasured and both draw a box of their own.
  const twoInked = (k: number) => pairs && k >= 1 && tops[k] === undefined && tops[k - 1] === undefined && inked(text, starts[k - 1]) && inked(text, starts[k]);
  // Two neighbouring starts measured as one range: tops only grow along the run, so the lowest box
  // is the first character's and the highest the second's, as long as both have a box of their own.
  const measurePair = (k: number): void => {
    if (!twoInked(k)) return;
    const second = starts[k];
    const code = text.charCodeAt(second);
    range.setStart(node, map[starts[k - 1]]);
    range.setEnd(node, Math.min(node.length, map[second] + (code >= 0xd800 && code <= 0xdbff ? 2 : 1)));
    const rects = rectsOf(range);
    if (rects.length === 0) return;
    let low = Infinity;
    let high = -Infinity;
    for (const r of rects) {
      if (r.top < low) low = r.top;
      if (r.top > high) high = r.top;
    }
    tops[k - 1] = low;
    tops[k] = high;
  };
  let lineTop = firstTop;
  // The run's first box below the line; the line only moves down, so this only moves on.
  let firstBelow = 0;
  // A guessed line start checked by the range from it to the end of the text, which engines measure
  // without shaping any text when it starts where a box starts. When that range draws exactly the
  // run's boxes below the line, the start is below the line (it draws a box, and every box there is
  // below) and the character before it is not (it draws a box of its own, which the range would then
  // hold whole or cut short). Only for a few lines below: the range draws each of them.
  const startsLine = (k: number): boolean => {
    if (!twoInked(k)) return false;
    while (firstBelow < rects.length && !(rects[firstBelow].top > lineTop + 1)) firstBelow++;
    const first = firstBelow;
    const lower = rects.length - first;
    if (lower === 0 || lower > FEW_LINES) return false;
    // Boxes below in line order, those of the next line at one top: the start's box is among them.
    const top = rects[first].top;
    for (let i = first; i < rects.length; i++) {
      const at = rects[i].top;
      if ((i > first && at < rects[i - 1].top) || (at <= top + 1 && at !== top)) return false;
    }
    range.setStart(node, map[starts[k]]);
    range.setEnd(node, node.length);
    const drawn = rectsOf(range);
    if (drawn.length !== lower) return false;
    for (let i = 0; i < lower; i++) {
      const a = drawn[i];
      const b = rects[first + i];
      if (a.left !== b.left || a.top !== b.top || a.width !== b.width || a.height !== b.height) return false;
    }
    tops[k] = top;
    return true;
  };
  // Characters without a box count with the line.
  const below = (k: number) => {
    const top = topOf(k);
    return top !== null && top > lineTop + 1;
  };
  const wordOffset = (w: number) => starts[words[w]];
  const last = starts.length - 1;
  // Where the line after the current one starts, narrowed from the guess: [lo, hi] with hi below the line (or
  // one past the last start). Steps that double over word starts bracket it, then most lines start at a word,
  // which the character before tells.
  const bracket = (from: number, guess: number): [number, number] => {
    let lo = from;
    let hi = last + 1;
    if (guess > from) measurePair(guess);
    if (below(guess)) {
      hi = guess;
      if (hi > lo && below(hi - 1)) {
        hi -= 1;
        for (let w = firstAtLeast((i) => words[i], hi, 0, words.length) - 1, step = 1; w >= 0 && words[w] >= lo; w -= step, step *= 2) {
          if (!below(words[w])) {
            lo = words[w] + 1;
            break;
          }
          hi = words[w];
        }
      } else lo = hi;
    } else {
      lo = guess + 1;
      for (let w = firstAtLeast((i) => words[i], lo, 0, words.length), step = 1; w < words.length; w += step, step *= 2) {
        if (below(words[w])) {
          hi = words[w];
          break;
        }
        lo = words[w] + 1;
      }
    }
    if (hi > lo) {
      if (below(hi - 1)) hi -= 1;
      else lo = hi;
    }
    return [lo, hi];
  };
  const widths = lineWidths(rects);
  const total = widths.reduce((a, b) => a + b, 0);
  const breaks: number[] = [];
  let from = 0;
  let lineStart = starts[0];
  // The width of the lines found so far.
  let done = 0;
  for (let line = 0; line < widths.length - 1 && from <= last; line++) {
    const perPx = line > 0 ? (done > 0 ? (lineStart - starts[0]) / done : 0) : total > 0 ? (text.length - starts[0]) / total : 0;
    const estimate = lineStart + widths[line] * perPx;
    const firstWord = firstAtLeast((w) => words[w], from, 0, words.length);
    let guess: number;
    if (perPx > 0 && firstWord < words.length) {
      let w = firstAtLeast(wordOffset, estimate, firstWord, words.length);
      if (w === words.length || (w > firstWord && estimate - wordOffset(w - 1) < wordOffset(w) - estimate)) w--;
      guess = words[w];
    } else guess = perPx > 0 ? Math.min(last, firstAtLeast((k) => starts[k], estimate, from, last + 1)) : (from + last) >> 1;

    // The next line starts in [lo, hi]: hi is below the line, or one past the last start.
    let [lo, hi] = guess > from && startsLine(guess) ? [guess, guess] : bracket(from, guess);
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (below(mid)) hi = mid;
      else lo = mid + 1;
    }
    if (lo > last) break;
    if (starts[lo] > 0) breaks.push(starts[lo]);
    lineTop = topOf(lo)!;
    done += widths[line];
    lineStart = starts[lo];
    from = lo + 1;
  }
  return breaks;
}

export class InlineReader {
  items: InlineItem[] = [];
  private current: Segment = newSegment();

  constructor(private walker: Walker) {}

  private close(): void {
    if (this.current.runs.length > 0 && this.current.runs.some((r) => r.text.trim() !== "" || r.text === "\n")) {
      if (this.current.runs.some((r) => r.text.trim() !== "")) this.items.push({ kind: "text", segment: this.current });
    }
    this.current = newSegment();
  }

  finish(): InlineItem[] {
    this.close();
    return this.items;
  }

  private startsNewPiece(first: DOMRect): void {
    const last = this.current.lastTop;
    if (last !== null && first.top < last - first.height / 2) this.close();
  }

  private styles = new Map<Element, TextStyle>();

  private textStyle(el: Element): TextStyle {
    let style = this.styles.get(el);
    if (!style) this.styles.set(el, (style = textStyleOf(this.walker.style(el))));
    return style;
  }

  addText(node: Text, parent: Element): void {
    const cs = this.walker.style(parent);
    const style = this.textStyle(parent);
    if (style.fontSize === 0) return;
    const ws = cs.whiteSpace;
    let { text, map } = collapse(node.data, ws);
    if (text === "") return;
    const range = this.walker.range;
    let start = 0;
    if (!keepsWhiteSpace(ws) && this.current.runs.length === 0) {
      while (start < text.length && text[start] === " ") start++;
    }
    range.setStart(node, start < map.length ? map[start] : node.length);
    range.setEnd(node, node.length);
    const rects = rectsOf(range);
    if (rects.length === 0) {
      if (text.trim() === "") return;
    } else this.startsNewPiece(rects[0]);
    const run: TextRun = { text, style };
    if (rects.length > 0) {
      const tops = new Set(rects.map((r) => Math.round(r.top)));
      const breaks = tops.size > 1 ? measureBreaks(this.walker, node, text, map, rects[0].top, rects, style.letterSpacing) : [];
      if (this.current.lastTop !== null && rects[0].top > this.current.lastTop + 1) breaks.unshift(0);
      if (breaks.length > 0) run.breaks = [...new Set(breaks)].sort((a, b) => a - b);
      this.current.rects.push(...rects);
      this.current.lastTop = rects[rects.length - 1].top;
    }
    this.current.runs.push(run);
    void map;
  }

  addBreak(parent: Element): void {
    this.current.runs.push({ text: "\n", style: this.textStyle(parent) });
  }

  /** A pseudo-element's quoted content as a run with its own style; false when it has none. */
  addPseudo(el: Element, which: "::before" | "::after"): void {
    const cs = this.walker.style(el, which);
    const text = contentString(cs.content);
    if (text === null || text === "" || cs.display === "none" || cs.position === "absolute" || cs.position === "fixed") return;
    this.current.runs.push({ text, style: textStyleOf(cs) });
  }

  /** Widens the last glyph of the segment by an inline element's margin, border and padding on one side. */
  private widen(extra: number): void {
    if (extra < 0.5) return;
    const runs = this.current.runs;
    const last = runs[runs.length - 1];
    if (!last || last.text === "\n" || last.text.length === 0) return;
    const chars = [...last.text];
    const glyph = chars.pop()!;
    const head = chars.join("");
    const widened: TextRun = { text: glyph, style: { ...last.style, letterSpacing: last.style.letterSpacing + extra } };
    if (head === "") runs[runs.length - 1] = widened;
    else {
      const breaks = last.breaks?.filter((b) => b < head.length);
      runs[runs.length - 1] = { text: head, style: last.style, ...(breaks && breaks.length ? { breaks } : {}) };
      runs.push(widened);
    }
  }

  walk(parent: Element): void {
    for (const child of parent.childNodes) {
      if (child.nodeType === 3) {
        this.addText(child as Text, parent);
        continue;
      }
      if (child.nodeType !== 1) continue;
      const el = child as Element;
      const tag = el.tagName.toLowerCase();
      if (tag === "br") {
        this.addBreak(parent);
        continue;
      }
      if (SKIPPED_INLINE.has(tag)) continue;
      const cs = this.walker.style(el);
      if (cs.display === "none" || cs.visibility === "hidden") continue;
      if (cs.display === "contents") {
        this.walk(el);
        continue;
      }
      const atomic = isAtomic(el, cs);
      if (!atomic && cs.display === "inline") {
        this.inline(el, cs);
        continue;
      }
      if (!atomic && !cs.display.startsWith("inline")) this.close();
      this.items.push({ kind: "element", el });
      if (!atomic && !cs.display.startsWith("inline")) this.current = newSegment();
    }
  }

  private inline(el: Element, cs: Computed): void {
    const boxes = [...el.getClientRects()];
    if (boxes.length === 0) return;
    const text = clipsToText(cs);
    if (text) {
      // Text painted with its background: its lines are segments of their own, carrying that background.
      this.close();
      const before = this.items.length;
      this.walk(el);
      this.close();
      const textBackground = { backgroundColor: cs.backgroundColor, backgrounds: readBackgrounds(cs, this.walker.loaded) };
      for (const item of this.items.slice(before)) if (item.kind === "text") for (const run of item.segment.runs) run.style = { ...run.style, textBackground };
      return;
    }
    this.widen(px(cs.marginLeft) + px(cs.borderLeftWidth) + px(cs.paddingLeft));
    this.addPseudo(el, "::before");
    this.walk(el);
    this.addPseudo(el, "::after");
    this.widen(px(cs.marginRight) + px(cs.borderRightWidth) + px(cs.paddingRight));
    const style = boxStyleOf(cs, boxes[0].width, boxes[0].height, this.walker.loaded);
    if (showsBox(style)) {
      for (const b of boxes) {
        this.current.inlineBoxes.push({ rect: { x: b.left + this.walker.scrollX, y: b.top + this.walker.scrollY, width: b.width, height: b.height }, style, name: elementName(el) });
      }
    }
  }
}

/** Blanks at line starts and the trailing blanks of the text go, unless white space is kept. */
function trimRuns(runs: TextRun[], keep: boolean): TextRun[] {
  if (keep) return runs.filter((r) => r.text !== "");
  const out: TextRun[] = [];
  let atLineStart = true;
  for (const run of runs) {
    if (run.text === "\n") {
      out.push(run);
      atLineStart = true;
      continue;
    }
    let text = run.text;
    let breaks = run.breaks ? [...run.breaks] : undefined;
    if (atLineStart) {
      const cut = text.length - text.replace(/^ +/, "").length;
      text = text.slice(cut);
      breaks = breaks?.map((b) => b - cut).filter((b) => b >= 0);
    }
    if (text === "") continue;
    atLineStart = false;
    out.push({ ...run, text, ...(breaks && breaks.length ? { breaks } : { breaks: undefined }) });
    if (!out[out.length - 1].breaks) delete out[out.length - 1].breaks;
  }
  while (out.length > 0) {
    const last = out[out.length - 1];
    if (last.text === "\n") break;
    const text = last.text.replace(/ +$/, "");
    if (text === "") {
      out.pop();
      continue;
    }
    const breaks = last.breaks?.filter((b) => b < text.length);
    out[out.length - 1] = { ...last, text, ...(breaks && breaks.length ? { breaks } : {}) };
    if (!breaks?.length) delete out[out.length - 1].breaks;
    break;
  }
  return out;
}

function union(rects: DOMRect[], sx: number, sy: number): Rect {
  const left = Math.min(...rects.map((r) => r.left));
  const top = Math.min(...rects.map((r) => r.top));
  const right = Math.max(...rects.map((r) => r.right));
  const bottom = Math.max(...rects.map((r) => r.bottom));
  return { x: left + sx, y: top + sy, width: right - left, height: bottom - top };
}

export interface ContentBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The content box of an element in page coordinates: its box minus border and padding. */
export function contentBox(walker: Walker, el: Element, cs: Computed): ContentBox {
  const r = walker.box(el);
  const sx = walker.scrollX;
  const sy = walker.scrollY;
  const left = px(cs.borderLeftWidth) + px(cs.paddingLeft);
  const top = px(cs.borderTopWidth) + px(cs.paddingTop);
  const right = px(cs.borderRightWidth) + px(cs.paddingRight);
  const bottom = px(cs.borderBottomWidth) + px(cs.paddingBottom);
  return { x: r.left + sx + left, y: r.top + sy + top, width: Math.max(0, r.width - left - right), height: Math.max(0, r.height - top - bottom) };
}

export function alignOf(value: string): TextBlock["align"] {
  if (value === "center" || value === "-webkit-center") return "center";
  if (value === "right" || value === "end" || value === "-webkit-right") return "right";
  if (value === "justify") return "justify";
  return "left";
}

/** The text block of a segment laid out inside its block element; null when nothing shows. */
export function textBlockOf(walker: Walker, segment: Segment, block: Element, cs: Computed): TextBlock | null {
  const keep = keepsWhiteSpace(cs.whiteSpace);
  const runs = trimRuns(segment.runs, keep);
  if (runs.length === 0 || runs.every((r) => r.text === "\n")) return null;
  const first = runs.find((r) => r.text !== "\n") ?? runs[0];
  const firstRect = segment.rects[0];
  const lineHeight = first.style.lineHeight && first.style.lineHeight > 0 ? first.style.lineHeight : firstRect ? firstRect.height : 1.2 * first.style.fontSize;
  const lineCount = Math.max(1, new Set(segment.rects.map((r) => Math.round(r.top))).size);
  const align = alignOf(cs.textAlign);
  const content = contentBox(walker, block, cs);
  if (!firstRect) return null;
  const glyph = union(segment.rects, walker.scrollX, walker.scrollY);
  const top = glyph.y - (lineHeight - firstRect.height) / 2;
  const justified = align === "justify" && lineCount > 1;
  const rect: Rect = { x: justified ? content.x : glyph.x, y: top, width: justified ? content.width : glyph.width, height: lineCount * lineHeight };
  if (!(rect.width > 0 && rect.height > 0)) return null;
  // The style tests come first: reading the scroll width is the costly part.
  const ellipsis = cs.whiteSpace === "nowrap" && (cs.overflowX === "hidden" || cs.overflowX === "clip") && cs.textOverflow === "ellipsis" && block.scrollWidth > block.clientWidth + 1;
  return {
    runs,
    align,
    whiteSpace: cs.whiteSpace,
    lineHeight,
    lineCount,
    rect,
    glyphRect: glyph,
    ellipsis,
    direction: cs.direction === "rtl" ? "rtl" : "ltr",
    inlineBoxes: segment.inlineBoxes,
  };
}

/** A form field's one line of text, without layout rectangles: centred in its content box. */
export function fieldTextBlock(walker: Walker, el: Element, cs: Computed, text: string, style: TextStyle): TextBlock | null {
  if (text === "") return null;
  const content = contentBox(walker, el, cs);
  const lineHeight = style.lineHeight && style.lineHeight > 0 ? style.lineHeight : 1.2 * style.fontSize;
  const area = el.tagName.toLowerCase() === "textarea";
  const height = area ? Math.max(lineHeight, content.height) : lineHeight;
  const rect: Rect = { x: content.x, y: area ? content.y : content.y + (content.height - lineHeight) / 2, width: content.width, height };
  if (!(rect.width > 0 && rect.height > 0)) return null;
  return {
    runs: [{ text, style }],
    align: alignOf(cs.textAlign),
    whiteSpace: area ? "pre-wrap" : "nowrap",
    lineHeight,
    lineCount: 1,
    rect,
    ellipsis: false,
    direction: cs.direction === "rtl" ? "rtl" : "ltr",
    inlineBoxes: [],
  };
}

export function textName(block: TextBlock): string {
  return clipName(block.runs.map((r) => r.text).join(""));
}
