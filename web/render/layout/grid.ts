// Grid tracks and placement for grid auto layout: items are placed on a row-major grid (definite
// positions first, then items locked to a row, then the rest in order), auto tracks grow to the
// items they hold, fixed tracks keep their size and flexible tracks share what is left of a
// definite size. Every input is clamped so that bad numbers never throw or allocate without bound.

export interface GridTrack {
  kind: "FIXED" | "FLEX" | "AUTO";
  value: number;
}

export interface GridItem {
  /** First line, from 1; 0 or less places the item automatically along that axis. */
  column: number;
  columnSpan: number;
  row: number;
  rowSpan: number;
  width: number;
  height: number;
  stretchWidth: boolean;
  stretchHeight: boolean;
  /** What the item asks of the auto tracks it spans on each side. */
  contentWidth: number;
  contentHeight: number;
  alignSelf: "start" | "center" | "end";
  minWidth?: number | null;
  maxWidth?: number | null;
  minHeight?: number | null;
  maxHeight?: number | null;
}

export interface GridInput {
  columns: GridTrack[];
  rows: GridTrack[];
  columnGap: number;
  rowGap: number;
  width: number;
  /** Undefined while the height is left to the content. */
  height: number | undefined;
  padding: { top: number; right: number; bottom: number; left: number };
  rtl: boolean;
  items: GridItem[];
}

export interface GridBox {
  x: number;
  y: number;
  width: number;
  height: number;
  column: number;
  row: number;
}

export interface GridResult {
  width: number;
  height: number;
  columns: number[];
  rows: number[];
  boxes: GridBox[];
}

/** No grid grows past this many tracks on either axis. */
export const MAX_TRACKS = 1000;

const finite = (v: number | null | undefined, fallback = 0) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const nonNegative = (v: number | null | undefined) => Math.max(0, finite(v));
const line = (v: number) => (finite(v) >= 1 ? Math.min(Math.floor(v), MAX_TRACKS) : 0);
const span = (v: number) => (finite(v) >= 1 ? Math.min(Math.floor(v), MAX_TRACKS) : 1);

interface Placement {
  column: number;
  row: number;
  columnSpan: number;
  rowSpan: number;
}

/** Zero-based grid areas for the items, in item order. */
export function placeItems(items: GridItem[], explicitColumns: number): { placements: Placement[]; columns: number; rows: number } {
  const spans = items.map((it) => {
    const col = line(it.column);
    const row = line(it.row);
    // A definite start caps the span so the area stays inside the largest grid.
    const columnSpan = Math.max(1, Math.min(span(it.columnSpan), MAX_TRACKS - (col > 0 ? col - 1 : 0)));
    const rowSpan = Math.max(1, Math.min(span(it.rowSpan), MAX_TRACKS - (row > 0 ? row - 1 : 0)));
    return { col: col - 1, row: row - 1, columnSpan, rowSpan };
  });
  const occupied = new Set<number>();
  const key = (r: number, c: number) => r * (MAX_TRACKS + 1) + c;
  const fits = (r: number, c: number, rs: number, cs: number) => {
    for (let i = r; i < r + rs; i++) for (let j = c; j < c + cs; j++) if (occupied.has(key(i, j))) return false;
    return true;
  };
  const placements: Array<Placement | null> = items.map(() => null);
  const put = (i: number, r: number, c: number) => {
    const s = spans[i];
    for (let a = r; a < r + s.rowSpan; a++) for (let b = c; b < c + s.columnSpan; b++) occupied.add(key(a, b));
    placements[i] = { row: r, column: c, rowSpan: s.rowSpan, columnSpan: s.columnSpan };
  };
  // Items with both lines given.
  spans.forEach((s, i) => {
    if (s.col >= 0 && s.row >= 0) put(i, s.row, s.col);
  });
  // Items locked to a row take the first free columns of that row.
  const rowCursor = new Map<number, number>();
  spans.forEach((s, i) => {
    if (s.row < 0 || s.col >= 0) return;
    let c = rowCursor.get(s.row) ?? 0;
    while (c + s.columnSpan < MAX_TRACKS && !fits(s.row, c, s.rowSpan, s.columnSpan)) c++;
    put(i, s.row, c);
    rowCursor.set(s.row, c + s.columnSpan);
  });
  let columns = Math.min(Math.max(0, Math.floor(finite(explicitColumns))), MAX_TRACKS);
  spans.forEach((s, i) => {
    const p = placements[i];
    if (p) columns = Math.max(columns, p.column + p.columnSpan);
    else if (s.col >= 0) columns = Math.max(columns, s.col + s.columnSpan);
    else columns = Math.max(columns, s.columnSpan);
  });
  // The rest in order, from a cursor that only moves forward.
  let cursorRow = 0;
  let cursorColumn = 0;
  spans.forEach((s, i) => {
    if (placements[i]) return;
    if (s.col >= 0) {
      if (s.col < cursorColumn) cursorRow++;
      while (!fits(cursorRow, s.col, s.rowSpan, s.columnSpan)) cursorRow++;
      put(i, cursorRow, s.col);
      cursorColumn = s.col + s.columnSpan;
      return;
    }
    for (;;) {
      while (cursorColumn + s.columnSpan <= columns && !fits(cursorRow, cursorColumn, s.rowSpan, s.columnSpan)) cursorColumn++;
      if (cursorColumn + s.columnSpan <= columns) break;
      cursorRow++;
      cursorColumn = 0;
    }
    put(i, cursorRow, cursorColumn);
    cursorColumn += s.columnSpan;
  });
  let rows = 0;
  for (const p of placements) if (p) rows = Math.max(rows, p.row + p.rowSpan);
  return { placements: placements as Placement[], columns, rows };
}

/** Sizes of `count` tracks: fixed ones as given, auto ones to their items, flexible ones share the rest. */
export function sizeTracks(templates: GridTrack[], count: number, gap: number, available: number | undefined, spans: Array<{ start: number; span: number; size: number }>): number[] {
  const kind = (i: number) => templates[i]?.kind ?? "AUTO";
  const sizes = Array.from({ length: count }, (_, i) => (kind(i) === "FIXED" ? nonNegative(templates[i].value) : 0));
  const g = nonNegative(gap);
  const crossesFlex = (s: { start: number; span: number }) => {
    for (let i = s.start; i < s.start + s.span; i++) if (kind(i) === "FLEX") return true;
    return false;
  };
  for (const s of spans) if (s.span === 1 && kind(s.start) === "AUTO") sizes[s.start] = Math.max(sizes[s.start], nonNegative(s.size));
  const wide = spans.filter((s) => s.span > 1 && !crossesFlex(s)).sort((a, b) => a.span - b.span);
  for (const s of wide) {
    const autos: number[] = [];
    let covered = g * (s.span - 1);
    for (let i = s.start; i < s.start + s.span; i++) {
      covered += sizes[i];
      if (kind(i) === "AUTO") autos.push(i);
    }
    const need = nonNegative(s.size) - covered;
    if (need > 0 && autos.length > 0) for (const i of autos) sizes[i] += need / autos.length;
  }
  const flex = sizes.map((_, i) => i).filter((i) => kind(i) === "FLEX");
  if (flex.length > 0) {
    const factor = (i: number) => nonNegative(templates[i].value);
    let unit = 0;
    if (available !== undefined) {
      const used = sizes.reduce((sum, v, i) => (kind(i) === "FLEX" ? sum : sum + v), 0) + g * Math.max(0, count - 1);
      const left = nonNegative(available) - used;
      const sum = flex.reduce((t, i) => t + factor(i), 0);
      unit = left > 0 ? left / Math.max(sum, 1) : 0;
    } else {
      for (const s of spans) if (s.span === 1 && kind(s.start) === "FLEX" && factor(s.start) > 0) unit = Math.max(unit, nonNegative(s.size) / factor(s.start));
    }
    for (const i of flex) sizes[i] = unit * factor(i);
  }
  return sizes;
}

function clamp(v: number, min: number | null | undefined, max: number | null | undefined): number {
  let out = v;
  if (max !== null && max !== undefined && Number.isFinite(max)) out = Math.min(out, max);
  if (min !== null && min !== undefined && Number.isFinite(min)) out = Math.max(out, min);
  return Math.max(0, out);
}

const offsets = (sizes: number[], gap: number) => {
  const out: number[] = [];
  let at = 0;
  for (const s of sizes) {
    out.push(at);
    at += s + gap;
  }
  return out;
};

/** Places and sizes the items of one grid container. */
export function layoutGrid(input: GridInput): GridResult {
  const pad = { top: nonNegative(input.padding.top), right: nonNegative(input.padding.right), bottom: nonNegative(input.padding.bottom), left: nonNegative(input.padding.left) };
  const width = nonNegative(input.width);
  const columnGap = nonNegative(input.columnGap);
  const rowGap = nonNegative(input.rowGap);
  const columnTemplates = input.columns.slice(0, MAX_TRACKS);
  const rowTemplates = input.rows.slice(0, MAX_TRACKS);
  const { placements, columns, rows: placedRows } = placeItems(input.items, columnTemplates.length);
  const rowCount = Math.min(MAX_TRACKS, Math.max(rowTemplates.length, placedRows));
  const innerWidth = Math.max(0, width - pad.left - pad.right);
  const columnSizes = sizeTracks(columnTemplates, columns, columnGap, innerWidth,
    placements.map((p, i) => ({ start: p.column, span: p.columnSpan, size: input.items[i].contentWidth })));
  const definiteHeight = input.height !== undefined && Number.isFinite(input.height) ? Math.max(0, input.height) : undefined;
  const innerHeight = definiteHeight === undefined ? undefined : Math.max(0, definiteHeight - pad.top - pad.bottom);
  const inRows = placements.map((p, i) => ({ start: p.row, span: p.rowSpan, size: input.items[i].contentHeight })).filter((s) => s.start < rowCount);
  const rowSizes = sizeTracks(rowTemplates, rowCount, rowGap, innerHeight, inRows);
  const columnAt = offsets(columnSizes, columnGap);
  const rowAt = offsets(rowSizes, rowGap);
  const extent = (sizes: number[], at: number[], start: number, count: number, gap: number) => {
    const end = Math.min(sizes.length, start + count);
    if (start >= sizes.length) return { from: at.length > 0 ? at[at.length - 1] + sizes[sizes.length - 1] + gap : 0, size: 0 };
    return { from: at[start], size: at[end - 1] + sizes[end - 1] - at[start] };
  };
  const boxes = placements.map((p, i): GridBox => {
    const item = input.items[i];
    const col = extent(columnSizes, columnAt, p.column, p.columnSpan, columnGap);
    const row = extent(rowSizes, rowAt, p.row, p.rowSpan, rowGap);
    const w = item.stretchWidth ? clamp(col.size, item.minWidth, item.maxWidth) : nonNegative(item.width);
    const h = item.stretchHeight ? clamp(row.size, item.minHeight, item.maxHeight) : nonNegative(item.height);
    const x = input.rtl ? width - pad.right - col.from - w : pad.left + col.from;
    const free = row.size - h;
    const y = pad.top + row.from + (item.stretchHeight || item.alignSelf === "start" ? 0 : item.alignSelf === "center" ? free / 2 : free);
    return { x, y, width: w, height: h, column: p.column + 1, row: p.row + 1 };
  });
  const sum = (sizes: number[], gap: number) => sizes.reduce((t, v) => t + v, 0) + gap * Math.max(0, sizes.length - 1);
  const height = definiteHeight ?? pad.top + pad.bottom + sum(rowSizes, rowGap);
  return { width, height, columns: columnSizes, rows: rowSizes, boxes };
}
