// Ranked lists of the inspector's pickers: the items a rank keeps, best rank first, ties in list order.

export function ranked<T>(items: readonly T[], rank: (item: T) => number | null): T[] {
  const kept: Array<[number, number, T]> = [];
  items.forEach((item, index) => {
    const r = rank(item);
    if (r !== null) kept.push([r, index, item]);
  });
  return kept.sort((a, b) => a[0] - b[0] || a[1] - b[1]).map(([, , item]) => item);
}
