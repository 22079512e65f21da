// The class engine's emitting: the shortest classes that give a group's target slots, each checked by reading
// it back, else an arbitrary property.

import { arbitraryProperty, colourSuffix, escapeArbitrary, keywordClass, lengthSuffix, normaliseCss, spacingSuffix, tokenSuffix, withRoot } from "./emit";
import { formatNumber } from "./quantity";
import { collapseShadow } from "./read-css";
import { CORNERS, groupOf, isRaw, isToken, sameValue, SIDES, type SlotValue } from "./slots";
import { mix } from "./class-info";
import { FormItem, GAP_RULES, SIDE_ROOTS, SIDE_RULES, SIZE_RULES, UNCHECKED } from "./slot-tables";
import { EngineReading } from "./engine-reading";

export class EngineEmit extends EngineReading {
  sideClass(group: string, root: string, value: SlotValue): string | undefined {
    if (group === "borderWidth") {
      if (typeof value === "number") {
        if (Math.abs(value - 1) < 1e-9) return root;
        if (value >= 0 && Number.isInteger(value)) return `${root}-${value}`;
        return `${root}-[${formatNumber(value)}px]`;
      }
      if (isToken(value)) return `${root}-${tokenSuffix(value.token, ["--spacing"], this.facts, "length")}`;
      if (isRaw(value)) return `${root}-[${escapeArbitrary(value.raw)}]`;
      return undefined;
    }
    const s = lengthSuffix(value, SIDE_RULES[group], this.facts);
    return s && withRoot(root, s);
  }

  radiusSuffix(value: SlotValue): string | undefined {
    if (typeof value === "number") {
      if (value === 0) return "none";
      const key = this.facts.keyFor("--radius", (t) => {
        const q = this.facts.quantity(t);
        return !!q && q.unit === "px" && Math.abs(q.value - value) < 1e-6;
      });
      return key ?? `[${formatNumber(value)}px]`;
    }
    if (value === "full") return "full";
    if (isToken(value)) return tokenSuffix(value.token, ["--radius"], this.facts);
    if (isRaw(value)) return `[${escapeArbitrary(value.raw)}]`;
    if (typeof value === "string") return `[${escapeArbitrary(value)}]`;
    return undefined;
  }

  sizeClass(root: string, value: SlotValue) {
    const s = lengthSuffix(value, SIZE_RULES, this.facts);
    return s && withRoot(root, s);
  }

  numberClass(root: string, value: SlotValue, times: number, negative: boolean, unit = ""): string | undefined {
    if (typeof value !== "number") return isRaw(value) ? `${root}-[${escapeArbitrary(value.raw)}]` : undefined;
    const n = value * times;
    if (Math.abs(n - Math.round(n)) < 1e-9 && (n >= 0 || negative)) {
      const r = Math.round(n);
      return r < 0 ? `-${root}-${-r}` : `${root}-${r}`;
    }
    return `${root}-[${formatNumber(value)}${unit}]`;
  }

  matchNumberKey(ns: string, value: number, unit: string, scale = 1) {
    return this.facts.keyFor(ns, (t) => {
      const q = this.facts.quantity(t);
      return !!q && q.unit === unit && Math.abs(q.value * scale - value) < 1e-6;
    });
  }

  /** The class for one slot alone, or undefined when it has none. */
  slotClass(slot: string, value: SlotValue): string | undefined {
    const g = groupOf(slot);
    const part = slot.slice(g.length + 1);
    if (SIDE_ROOTS[g]) return this.sideClass(g, SIDE_ROOTS[g][part as "top"], value);
    if (g === "radius") {
      const root = { topLeft: "rounded-tl", topRight: "rounded-tr", bottomRight: "rounded-br", bottomLeft: "rounded-bl" }[part]!;
      const s = this.radiusSuffix(value);
      return s && `${root}-${s}`;
    }
    if (g === "gap") {
      const s = lengthSuffix(value, GAP_RULES, this.facts);
      return s && withRoot(part === "row" ? "gap-y" : "gap-x", s);
    }
    if (g === "overflow") return keywordClass(`overflow-${part}-`, value);
    if (g === "scale") return this.numberClass(`scale-${part}`, value, 100, true);
    if (g === "outline") {
      if (part === "width") {
        if (value === 0) return undefined;
        if (value === 1) return "outline";
        if (typeof value === "number") return value > 0 && Number.isInteger(value) ? `outline-${value}` : `outline-[${formatNumber(value)}px]`;
        return isRaw(value) ? `outline-[${escapeArbitrary(value.raw)}]` : undefined;
      }
      if (part === "offset") {
        if (value === 0) return undefined;
        if (typeof value === "number" && Number.isInteger(value)) return value < 0 ? `-outline-offset-${-value}` : `outline-offset-${value}`;
        return undefined;
      }
      if (part === "colour") {
        const s = colourSuffix(value, this.facts, "color");
        return s && `outline-${s}`;
      }
      return keywordClass("outline-", value);
    }
    switch (slot) {
      case "width": return this.sizeClass("w", value);
      case "height": return this.sizeClass("h", value);
      case "minWidth": return this.sizeClass("min-w", value);
      case "maxWidth": return this.sizeClass("max-w", value);
      case "minHeight": return this.sizeClass("min-h", value);
      case "maxHeight": return this.sizeClass("max-h", value);
      case "display": return keywordClass("", value, { none: "hidden" });
      case "position": return keywordClass("", value);
      case "flexDirection":
        return typeof value === "string"
          ? ({ row: "flex-row", column: "flex-col", "row-reverse": "flex-row-reverse", "column-reverse": "flex-col-reverse" } as Record<string, string>)[value]
          : undefined;
      case "flexWrap": return typeof value === "string" && /^[a-z-]+$/.test(value) ? `flex-${value}` : undefined;
      case "justifyContent": return keywordClass("justify-", value);
      case "alignItems": return keywordClass("items-", value);
      case "alignSelf": return keywordClass("self-", value);
      case "borderStyle": return keywordClass("border-", value);
      case "blend": return keywordClass("mix-blend-", value);
      case "objectFit": return keywordClass("object-", value);
      case "textAlign": return keywordClass("text-", value);
      case "whiteSpace": return keywordClass("whitespace-", value);
      case "fontStyle": return keywordClass("", value, { italic: "italic", normal: "not-italic" });
      case "numericFigure": case "numericSpacing": case "numericFraction": case "slashedZero": case "fontSmoothing":
        return keywordClass("", value);
      case "textTransform": return keywordClass("", value, { none: "normal-case" });
      case "textDecoration": return keywordClass("", value, { none: "no-underline" });
      case "flexGrow":
        if (value === 1) return "flex-1";
        if (typeof value === "number") return value >= 0 && Number.isInteger(value) ? `grow-${value}` : `grow-[${formatNumber(value)}]`;
        return undefined;
      case "opacity": return this.numberClass("opacity", value, 100, false);
      case "zIndex": return this.numberClass("z", value, 1, true);
      case "rotate": return this.numberClass("rotate", value, 1, true, "deg");
      case "lineClamp":
        if (isRaw(value)) return "line-clamp-none";
        return typeof value === "number" ? (Number.isInteger(value) && value >= 0 ? `line-clamp-${value}` : `line-clamp-[${formatNumber(value)}]`) : undefined;
      case "fontStretch":
        if (typeof value !== "number") return undefined;
        return Number.isInteger(value) ? `font-stretch-${value}%` : `font-stretch-[${formatNumber(value)}%]`;
      case "fontWeight": {
        if (isToken(value)) return `font-${tokenSuffix(value.token, ["--font-weight"], this.facts)}`;
        if (typeof value !== "number") return undefined;
        const key = this.matchNumberKey("--font-weight", value, "");
        return key ? `font-${key}` : `font-[${formatNumber(value)}]`;
      }
      case "background": { const s = colourSuffix(value, this.facts); return s && `bg-${s}`; }
      case "colour": { const s = colourSuffix(value, this.facts, "color"); return s && `text-${s}`; }
      case "borderColour": { const s = colourSuffix(value, this.facts, "color"); return s && `border-${s}`; }
      case "fontSize":
        if (isToken(value)) return `text-${tokenSuffix(value.token, ["--text"], this.facts, "length")}`;
        if (typeof value === "number") return `text-[${formatNumber(value)}px]`;
        if (isRaw(value)) return `text-[length:${escapeArbitrary(value.raw)}]`;
        return typeof value === "string" ? `text-[length:${escapeArbitrary(value)}]` : undefined;
      case "fontFamily":
        if (isToken(value)) return `font-${tokenSuffix(value.token, ["--font"], this.facts, "family-name")}`;
        return typeof value === "string" ? `font-[family-name:${escapeArbitrary(value)}]` : undefined;
      case "lineHeight": {
        if (isToken(value)) return `leading-${tokenSuffix(value.token, ["--leading"], this.facts)}`;
        if (typeof value === "number") return `leading-${spacingSuffix(value, this.facts)}`;
        const pct = typeof value === "string" ? /^([\d.]+)%$/.exec(value) : null;
        if (!pct) return undefined;
        const ratio = Number(pct[1]) / 100;
        if (Math.abs(ratio - 1) < 1e-9) return "leading-none";
        const key = this.matchNumberKey("--leading", ratio, "");
        return key ? `leading-${key}` : `leading-[${formatNumber(ratio)}]`;
      }
      case "letterSpacing": {
        if (isToken(value)) return `tracking-${tokenSuffix(value.token, ["--tracking"], this.facts)}`;
        if (typeof value === "number") return `tracking-${this.matchNumberKey("--tracking", value, "px") ?? `[${formatNumber(value)}px]`}`;
        const pct = typeof value === "string" ? /^(-?[\d.]+)%$/.exec(value) : null;
        if (!pct) return undefined;
        const em = Number(pct[1]) / 100;
        return `tracking-${this.matchNumberKey("--tracking", em, "em") ?? `[${formatNumber(em)}em]`}`;
      }
      case "shadows": {
        if (isRaw(value)) return `shadow-[${escapeArbitrary(value.raw)}]`;
        if (isToken(value)) return `shadow-${tokenSuffix(value.token, ["--shadow"], this.facts)}`;
        if (!Array.isArray(value)) return undefined;
        if (!value.length) return "shadow-none";
        const joined = value.map(collapseShadow).join(", ");
        const key = this.facts.keyFor("--shadow", (t) => normaliseCss(t) === normaliseCss(joined));
        return key ? `shadow-${key}` : `shadow-[${escapeArbitrary(joined)}]`;
      }
      case "blur": case "backdropBlur": {
        const root = slot === "blur" ? "blur" : "backdrop-blur";
        if (value === 0) return `${root}-none`;
        if (isToken(value)) return `${root}-${tokenSuffix(value.token, ["--blur"], this.facts)}`;
        if (isRaw(value)) return `${root}-[${escapeArbitrary(value.raw)}]`;
        if (typeof value !== "number") return undefined;
        return `${root}-${this.matchNumberKey("--blur", value, "px") ?? `[${formatNumber(value)}px]`}`;
      }
      case "backgroundImage": {
        if (isRaw(value)) return `bg-[${escapeArbitrary(value.raw)}]`;
        if (typeof value !== "string") return undefined;
        if (value === "none") return "bg-none";
        if (/^(url\(|(repeating-)?(linear|radial|conic)-gradient\()/.test(value)) return `bg-[${escapeArbitrary(value)}]`;
        return `bg-[image:${escapeArbitrary(value)}]`;
      }
      case "aspectRatio": {
        if (value === "auto") return "aspect-auto";
        if (isToken(value)) return `aspect-${tokenSuffix(value.token, ["--aspect"], this.facts)}`;
        const m = typeof value === "string" ? /^([\d.]+)\s*\/\s*([\d.]+)$/.exec(value) : null;
        if (!m) return undefined;
        const [a, b] = [Number(m[1]), Number(m[2])];
        if (a === b) return "aspect-square";
        const key = this.facts.keyFor("--aspect", (t) => normaliseCss(t) === normaliseCss(`${m[1]} / ${m[2]}`));
        if (key) return `aspect-${key}`;
        if (Number.isInteger(a) && Number.isInteger(b)) return `aspect-${a}/${b}`;
        return `aspect-[${formatNumber(a)}/${formatNumber(b)}]`;
      }
      case "fontVariationSettings": case "fontFeatureSettings":
        return undefined;
    }
    return undefined;
  }

  /** The group's shortest form: classes and the slots each stands for. */
  shortestForm(group: string, targets: Map<string, SlotValue>): FormItem[] {
    const get = (s: string) => targets.get(s);
    const eq = (a: string, b: string) => targets.has(a) && targets.has(b) && sameValue(get(a), get(b));
    const single = (slot: string): FormItem => ({ cls: this.slotClass(slot, get(slot)!), slots: [slot] });
    const items: FormItem[] = [];
    if (SIDE_ROOTS[group]) {
      const r = SIDE_ROOTS[group];
      const s = (p: string) => `${group}.${p}`;
      const sides = SIDES.map(s);
      if (sides.every((x) => targets.has(x)) && sides.every((x) => sameValue(get(x), get(sides[0])))) {
        return [{ cls: this.sideClass(group, r.all, get(sides[0])!), slots: sides }];
      }
      if (eq(s("left"), s("right"))) items.push({ cls: this.sideClass(group, r.x, get(s("left"))!), slots: [s("left"), s("right")] });
      else for (const p of ["left", "right"]) if (targets.has(s(p))) items.push(single(s(p)));
      if (eq(s("top"), s("bottom"))) items.push({ cls: this.sideClass(group, r.y, get(s("top"))!), slots: [s("top"), s("bottom")] });
      else for (const p of ["top", "bottom"]) if (targets.has(s(p))) items.push(single(s(p)));
      return items;
    }
    if (group === "radius") {
      const c = (p: string) => `radius.${p}`;
      const corners = CORNERS.map(c);
      const pair = (a: string, b: string, root: string): FormItem[] => {
        if (eq(c(a), c(b))) {
          const sfx = this.radiusSuffix(get(c(a))!);
          return [{ cls: sfx && `${root}-${sfx}`, slots: [c(a), c(b)] }];
        }
        return [a, b].filter((p) => targets.has(c(p))).map((p) => single(c(p)));
      };
      if (corners.every((x) => targets.has(x)) && corners.every((x) => sameValue(get(x), get(corners[0])))) {
        const sfx = this.radiusSuffix(get(corners[0])!);
        return [{ cls: sfx && `rounded-${sfx}`, slots: corners }];
      }
      const tb = [...pair("topLeft", "topRight", "rounded-t"), ...pair("bottomRight", "bottomLeft", "rounded-b")];
      const lr = [...pair("topLeft", "bottomLeft", "rounded-l"), ...pair("topRight", "bottomRight", "rounded-r")];
      return lr.length < tb.length ? lr : tb;
    }
    if (group === "size") {
      if (eq("width", "height")) return [{ cls: this.sizeClass("size", get("width")!), slots: ["width", "height"] }];
      return ["width", "height"].filter((s) => targets.has(s)).map(single);
    }
    if (group === "gap") {
      if (eq("gap.row", "gap.column")) {
        const s = lengthSuffix(get("gap.row")!, GAP_RULES, this.facts);
        return [{ cls: s && withRoot("gap", s), slots: ["gap.row", "gap.column"] }];
      }
      return ["gap.row", "gap.column"].filter((s) => targets.has(s)).map(single);
    }
    if (group === "overflow" && eq("overflow.x", "overflow.y")) {
      return [{ cls: keywordClass("overflow-", get("overflow.x")!), slots: ["overflow.x", "overflow.y"] }];
    }
    if (group === "scale" && eq("scale.x", "scale.y")) {
      return [{ cls: this.numberClass("scale", get("scale.x")!, 100, true), slots: ["scale.x", "scale.y"] }];
    }
    return [...targets.keys()].map(single);
  }

  prefix(variant: string, cls: string) {
    return (variant === "base" ? cls : `${variant}:${cls}`);
  }

  /** Whether the classes, under the variant, set exactly these slots of the group to these values. */
  check(classes: string[], variant: string, group: string, targets: Map<string, SlotValue>): boolean {
    const got = new Map<string, SlotValue>();
    for (const cls of classes) {
      const rec = this.classify(cls);
      if (rec.variant !== variant || rec.slots.size === 0) return false;
      for (const [slot, v] of rec.slots) {
        if (groupOf(slot) !== group) return false;
        got.set(slot, v);
      }
    }
    for (const slot of got.keys()) if (!targets.has(slot)) return false;
    for (const [slot, v] of targets) if (!this.equalFor(slot, got.get(slot), v)) return false;
    return true;
  }

  emitGroupUncached(group: string, targets: Map<string, SlotValue>, variant: string): string[] {
    const form = this.shortestForm(group, targets);
    if (form.every((f) => f.cls !== undefined || f.slots.every((s) => (s === "outline.width" || s === "outline.offset") && targets.get(s) === 0))) {
      const classes = form.filter((f) => f.cls !== undefined).map((f) => this.prefix(variant, f.cls!));
      if (form.every((f) => f.slots.every((s) => UNCHECKED.has(s)))) return classes;
      if (this.check(classes, variant, group, targets)) return classes;
    }
    const out: string[] = [];
    for (const [slot, value] of targets) {
      if ((slot === "outline.width" || slot === "outline.offset") && value === 0) continue;
      const cls = this.slotClass(slot, value);
      if (UNCHECKED.has(slot)) {
        if (cls) out.push(this.prefix(variant, cls));
        continue;
      }
      if (cls && this.check([this.prefix(variant, cls)], variant, group, new Map([[slot, value]]))) {
        out.push(this.prefix(variant, cls));
        continue;
      }
      const arbitrary = arbitraryProperty(slot, value);
      if (arbitrary) out.push(this.prefix(variant, arbitrary));
    }
    return out;
  }
}
