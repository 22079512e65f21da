// Reads what the gesture marks' canvas shows, for the browser tests: runs in the page.

/**
 * The runs of pixels of one colour (the guides' red unless told) along one row of the gesture marks' canvas, in host
 * pixels ([first, last] x of each run); the labels' white text splits a run.
 */
export function markRuns({ row, rgb = [242, 72, 34] }: { row: number; rgb?: [number, number, number] }): [number, number][] {
  const canvas = document.querySelector('[data-overlay="gesture-marks"]') as HTMLCanvasElement | null;
  const g = canvas?.getContext("2d");
  if (!canvas || !g) return [];
  const ratio = canvas.width / canvas.getBoundingClientRect().width;
  const y = Math.floor((row + 0.5) * ratio);
  const data = g.getImageData(0, y, canvas.width, 1).data;
  const runs: [number, number][] = [];
  for (let x = 0; x < canvas.width; x++) {
    const [r, gr, b, a] = [data[x * 4], data[x * 4 + 1], data[x * 4 + 2], data[x * 4 + 3]];
    if (a < 200 || Math.abs(r - rgb[0]) > 40 || Math.abs(gr - rgb[1]) > 40 || Math.abs(b - rgb[2]) > 40) continue;
    const at = Math.floor(x / ratio);
    const last = runs[runs.length - 1];
    if (last && at - last[1] <= 1) last[1] = at;
    else runs.push([at, at]);
  }
  return runs;
}
