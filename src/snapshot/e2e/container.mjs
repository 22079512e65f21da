// Reads the "PLR1" container `render_frames` answers with, for the end-to-end tests and the export
// benches (the page's own reader is tested in web/render): the magic, a count, then route, MIME
// type and data per file, each field a little-endian length and its bytes.
import assert from "node:assert/strict";

/** The files of the container `bytes` (a Buffer, typed array or list of byte values), in order. */
export function readContainer(bytes) {
  const buf = Buffer.from(bytes);
  assert.equal(buf.subarray(0, 4).toString("latin1"), "PLR1");
  let at = 8;
  const field = () => {
    const n = buf.readUInt32LE(at);
    at += 4;
    const value = buf.subarray(at, at + n);
    at += n;
    return value;
  };
  const files = [];
  for (let i = 0, count = buf.readUInt32LE(4); i < count; i++) files.push({ route: field().toString("utf8"), mime: field().toString(), data: field() });
  return files;
}
