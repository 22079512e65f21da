// Line breaks the slow, literal way, to check the capture's against: every character that can start
// a line is measured, and one more than a pixel below the line's top starts the next line.

import { MAX_MEASURED_RUN } from "../types";

const WHITE = new Set([" ", "\t", "\n", "\r", "\f"]);

export function everyCharacter(node: Text, text: string, map: number[], firstTop: number): number[] {
  const range = node.ownerDocument.createRange();
  const breaks: number[] = [];
  let lineTop = firstTop;
  for (let i = 0; i < Math.min(text.length, MAX_MEASURED_RUN); i++) {
    const code = text.charCodeAt(i);
    if (WHITE.has(text[i]) || (code >= 0xdc00 && code <= 0xdfff)) continue;
    range.setStart(node, map[i]);
    range.setEnd(node, Math.min(node.length, map[i] + (code >= 0xd800 && code <= 0xdbff ? 2 : 1)));
    const rects = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0);
    const top = rects.length > 0 ? rects[rects.length - 1].top : null;
    if (top !== null && top > lineTop + 1) {
      if (i > 0) breaks.push(i);
      lineTop = top;
    }
  }
  return breaks;
}
