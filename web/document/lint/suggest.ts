// Close names for a misspelt class or variant.

/** Optimal string alignment distance: edits, with a swap of two neighbours counting one. */
export function osaDistance(a: string, b: string, limit = Infinity): number {
  const n = a.length;
  const m = b.length;
  if (Math.abs(n - m) > limit) return limit + 1;
  let prev2 = new Array<number>(m + 1).fill(0);
  let prev = Array.from({ length: m + 1 }, (_, j) => j);
  let cur = new Array<number>(m + 1).fill(0);
  for (let i = 1; i <= n; i++) {
    cur[0] = i;
    let rowMin = cur[0];
    for (let j = 1; j <= m; j++) {
      const cost = a[i - 1] === b[j - 1] ? 0 : 1;
      let v = Math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost);
      if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) v = Math.min(v, prev2[j - 2] + 1);
      cur[j] = v;
      if (v < rowMin) rowMin = v;
    }
    if (rowMin > limit) return limit + 1;
    [prev2, prev, cur] = [prev, cur, prev2];
  }
  return prev[m];
}

const head = (s: string) => s.split("-")[0];

/** Known names by length, so that a lookup compares only names near enough in length. */
export class Suggester {
  private byLength = new Map<number, string[]>();
  constructor(known: readonly string[]) {
    for (const name of known) {
      let bucket = this.byLength.get(name.length);
      if (!bucket) this.byLength.set(name.length, (bucket = []));
      bucket.push(name);
    }
  }

  /** The best known name for an unknown one, or undefined when none is close enough. */
  suggest(unknown: string): string | undefined {
    const bound = boundOf(unknown);
    const near: string[] = [];
    for (let n = unknown.length - bound; n <= unknown.length + bound; n++) near.push(...(this.byLength.get(n) ?? []));
    return suggest(unknown, near);
  }
}

const boundOf = (word: string) => (word.length <= 4 ? 1 : 2);

/** The best known name for an unknown one, or undefined when none is close enough. */
export function suggest(unknown: string, known: readonly string[]): string | undefined {
  const bound = boundOf(unknown);
  let best: { name: string; score: number } | undefined;
  for (const name of known) {
    if (Math.abs(name.length - unknown.length) > bound || name === unknown) continue;
    const d = osaDistance(unknown, name, bound);
    if (d > bound) continue;
    const score = 4 * d + (head(name) !== head(unknown) ? 2 : 0);
    if (
      !best ||
      score < best.score ||
      (score === best.score && (name.length < best.name.length || (name.length === best.name.length && name < best.name)))
    ) {
      best = { name, score };
    }
  }
  return best?.name;
}
