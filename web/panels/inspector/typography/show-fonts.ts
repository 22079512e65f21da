// "Show Fonts" in the desktop host: the system font panel opened on the inspected text, its answers
// written into every selected element at `base`, one undo step per panel gesture.

import type { WriteProps } from "../../../document/class-engine";
import type { Token } from "../../../document/model";
import { stylePatch } from "../../../session/styles";
import type { ElementView } from "../element-view";
import { showFontPanel, type FontPanelChange } from "../fonts-panel";
import { firstFamily } from "./families";
import { TYPOGRAPHY_LABELS as L } from "./texts";

const DEFAULT_FONT = { family: "Inter", size: 16 };

/** A theme token "--font-{family}" when the theme has one, else the family as text. */
export function fontValue(family: string, tokens: readonly Pick<Token, "name">[]): WriteProps["fontFamily"] {
  const name = `--font-${family}`;
  return tokens.some((t) => t.name === name) ? { token: name } : family;
}

/** A CSS length in px as a number rounded to two decimals; undefined for anything else. */
export function pixels(text: string | undefined): number | undefined {
  const m = /^(-?\d+(?:\.\d+)?)px$/.exec((text ?? "").trim());
  return m ? Math.round(Number(m[1]) * 100) / 100 : undefined;
}

/** The writes of one answer of the panel: only what it changed. */
export function panelWrite(change: FontPanelChange, tokens: readonly Pick<Token, "name">[]): WriteProps {
  const props: WriteProps = {};
  if (change.family) props.fontFamily = fontValue(change.family, tokens);
  if (change.size !== null && Number.isFinite(change.size) && change.size > 0) props.fontSize = change.size;
  return props;
}

let detach: (() => void) | null = null;

export function showFonts(view: ElementView): void {
  detach?.();
  const family = (view.computed?.fontFamily && firstFamily(view.computed.fontFamily)) || DEFAULT_FONT.family;
  const size = pixels(view.computed?.fontSize) ?? DEFAULT_FONT.size;
  detach = showFontPanel(family, size, (change, gesture) => {
    const props = panelWrite(change, view.doc().theme.tokens);
    if (Object.keys(props).length === 0) return;
    view.edit(L.changeFont, (e) => stylePatch(view.engine, e, props, "base"), `font-panel:${gesture}`);
  });
}
