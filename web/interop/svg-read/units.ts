// SVG lengths in pixels: no unit and px 1, pt 96/72, pc 16, in 96, cm 96/2.54, mm 96/25.4, q 96/101.6;
// em and rem 16 where asked (the vector road).

const UNITS: Record<string, number> = { "": 1, px: 1, pt: 96 / 72, pc: 16, in: 96, cm: 96 / 2.54, mm: 96 / 25.4, q: 96 / 101.6 };

/** Pixels of a length; null for none, a percentage or anything that does not read. */
export function lengthPx(value: string | null | undefined, withEm = false): number | null {
  if (value === null || value === undefined) return null;
  const m = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*([a-z]*)\s*$/i.exec(value);
  if (!m) return null;
  const unit = m[2].toLowerCase();
  const factor = UNITS[unit] ?? (withEm && (unit === "em" || unit === "rem") ? 16 : undefined);
  if (factor === undefined) return null;
  const n = Number(m[1]) * factor;
  return Number.isFinite(n) ? n : null;
}
