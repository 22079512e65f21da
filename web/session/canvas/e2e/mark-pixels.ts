// Reads what the snap marks' canvas shows, for the browser tests: runs in the page.

/**
 * The runs of mark-coloured pixels along one row of the snap marks' canvas, in host pixels ([first, last] x of each
 * run); the labels' white text splits a run.
 */
export function markRuns(row: number): [number, number][] {
  const canvas = document.querySelector('[data-overlay="snap-marks"]') as HTMLCanvasElement | null;
  const g = canvas?.getContext("2d");
  if (!canvas || !g) return [];
  const ratio = canvas.width / canvas.getBoundingClientRect().width;
  const y = Math.floor((row + 0.5) * ratio);
  const data = g.getImageData(0, y, canvas.width, 1).data;
  const runs: [number, number][] = [];
  for (let x = 0; x < canvas.width; x++) {
    const [r, gr, b, a] = [data[x * 4], data[x * 4 + 1], data[x * 4 + 2], data[x * 4 + 3]];
    if (!(a > 200 && r > 200 && gr < 120 && b < 90)) continue;
    const at = Math.floor(x / ratio);
    const last = runs[runs.length - 1];
    if (last && at - last[1] <= 1) last[1] = at;
    else runs.push([at, at]);
  }
  return runs;
}
