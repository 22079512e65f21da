// Makes the pictures of the built-in templates (web/public/templates/{id}.jpg) with the app's own
// export: each template page is rendered by the host's `render_frames` as JPEG, then fitted to a
// 16:10 card picture with ImageMagick. Run after `make`: node scripts/template-pictures.mjs build/plovik
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchTools, renderFrames, withHost } from "../bench/lib/render-frames.mjs";

const plovik = process.argv[2];
if (!plovik) throw new Error("usage: node scripts/template-pictures.mjs <path to the built plovik>");
const { bench: pages } = await benchTools(new URL("../web/shell/templates/pictures.ts", import.meta.url));
const out = new URL("../web/public/templates/", import.meta.url).pathname;
mkdirSync(out, { recursive: true });
const work = mkdtempSync(join(tmpdir(), "plovik-template-pictures-"));
try {
  await withHost(plovik, async (session) => {
    for (const { id, html, phone, background } of await pages.picturePages()) {
      // Every frame is rendered; the first on the canvas is the template's main screen.
      const got = await renderFrames(session, html, [], 1, "jpg", true);
      if (got.files.length === 0) throw new Error(`${id}: render_frames gave no files`);
      const raw = join(work, `${id}.jpg`);
      writeFileSync(raw, got.files[0]);
      // Wide frames show their top at the card's width; phone screens stand whole in the middle.
      const fit = phone ? ["-resize", "x560", "-background", background, "-gravity", "center", "-extent", "896x560"] : ["-resize", "896x", "-gravity", "north", "-crop", "896x560+0+0", "+repage"];
      execFileSync("convert", [raw, ...fit, "-strip", "-quality", "82", join(out, `${id}.jpg`)]);
      console.log(`${id}: ${join(out, `${id}.jpg`)}`);
    }
  });
} finally {
  rmSync(work, { recursive: true, force: true });
}
