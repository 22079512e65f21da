// The quickest of `runs` timed calls of `fn`, after one untimed call to warm it up, in milliseconds.
export function best(runs: number, fn: () => void): number {
  fn();
  let min = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn();
    min = Math.min(min, performance.now() - start);
  }
  return min;
}
