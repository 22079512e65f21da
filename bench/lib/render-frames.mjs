// What the export benches share: `render_frames` sent from the host's app page, its "PLR1"
// container read back as the files' bytes.

/** The files of a "PLR1" container given as base64 text, in order. */
export function decodeFiles(base64) {
  const buf = Buffer.from(base64, "base64");
  let at = 8;
  const field = () => {
    const n = buf.readUInt32LE(at);
    at += 4;
    const value = buf.subarray(at, at + n);
    at += n;
    return value;
  };
  const files = [];
  for (let i = 0, count = buf.readUInt32LE(4); i < count; i++) {
    field();
    field();
    files.push(field());
  }
  return files;
}

/** Renders in the host; answers the milliseconds, the container's size, its file count and (with `keep`) its files. */
export async function renderFrames(session, html, frames, scale, format, keep) {
  const got = await session.run(`const t = performance.now();
    const buf = new Uint8Array(await window.__PLOVIK_INTERNALS__.invoke("render_frames", { request: { html: args[0], frames: args[1], scale: args[2], format: args[3] } }));
    const ms = performance.now() - t;
    let text = "";
    if (args[4]) for (let i = 0; i < buf.length; i += 0x8000) text += String.fromCharCode(...buf.subarray(i, i + 0x8000));
    return { ms, bytes: buf.length, count: new DataView(buf.buffer).getUint32(4, true), data: btoa(text) };`, html, frames, scale, format, keep);
  if (!got.value) throw new Error(`render_frames failed: ${JSON.stringify(got.rejected)}`);
  return { ...got.value, files: keep ? decodeFiles(got.value.data) : [] };
}
