// Build step for fonts: the shipped faces as TrueType files at the site's root (decoded from the
// WOFF2 files of inter-ui and @fontsource/noto-naskh-arabic) and the list of the online catalogue's
// families from the locked google-font-metadata, as the module "virtual:plovik-font-list".
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";

const require = createRequire(import.meta.url);
// The package exports no data paths: its files are read beside its entry.
const metadataDir = join(dirname(require.resolve("google-font-metadata")), "..", "data");
const metadata = (name) => JSON.parse(readFileSync(join(metadataDir, name), "utf8"));

/** Site path → WOFF2 source inside node_modules. */
export const SHIPPED_FACES = {
  "/InterVariable.ttf": "inter-ui/variable/InterVariable.woff2",
  "/InterVariable-Italic.ttf": "inter-ui/variable/InterVariable-Italic.woff2",
  "/Inter-Regular.ttf": "inter-ui/web/Inter-Regular.woff2",
  "/Inter-Medium.ttf": "inter-ui/web/Inter-Medium.woff2",
  "/Inter-SemiBold.ttf": "inter-ui/web/Inter-SemiBold.woff2",
  "/Inter-Bold.ttf": "inter-ui/web/Inter-Bold.woff2",
  "/Inter-ExtraBold.ttf": "inter-ui/web/Inter-ExtraBold.woff2",
  "/NotoNaskhArabic-Regular.ttf": "@fontsource/noto-naskh-arabic/files/noto-naskh-arabic-arabic-400-normal.woff2",
};

const CATEGORY = { "sans-serif": "s", serif: "r", monospace: "m", display: "d", handwriting: "h" };

/** One line per family: family, flags (base 36), category and axes, joined by colons. */
export function fontListLines() {
  const families = metadata("google-fonts-v2.json");
  const variable = Object.fromEntries(metadata("variable-response.json").map((v) => [v.id, v]));
  const lines = [];
  for (const [id, entry] of Object.entries(families)) {
    let flags = 0;
    for (const [weight, styles] of Object.entries(entry.variants ?? {})) {
      const bit = Number(weight) / 100 - 1;
      if (!(bit >= 0 && bit <= 8)) continue;
      if (styles.normal) flags |= 1 << bit;
      if (styles.italic) flags |= 1 << (bit + 9);
    }
    const axes = Object.entries(variable[id]?.axes ?? {}).filter(([tag]) => tag.length === 4).map(([tag, a]) => `${tag}${a.min}..${a.max}=${a.default}`);
    lines.push([entry.family, flags.toString(36), CATEGORY[entry.category] ?? "s", ...(axes.length > 0 ? [axes.join(",")] : [])].join(":"));
  }
  return lines.sort();
}

const decoded = new Map();
async function ttf(path) {
  if (!decoded.has(path)) {
    const decompress = require("wawoff2/decompress.js");
    decoded.set(path, decompress(readFileSync(require.resolve(SHIPPED_FACES[path]))).then((b) => Buffer.from(b)));
  }
  return decoded.get(path);
}

export function fontAssets() {
  const virtualId = "virtual:plovik-font-list";
  return {
    name: "plovik-font-assets",
    resolveId(id) {
      return id === virtualId ? `\0${virtualId}` : null;
    },
    load(id) {
      return id === `\0${virtualId}` ? `export default ${JSON.stringify(fontListLines().join("\n"))};` : null;
    },
    configureServer(server) {
      server.middlewares.use(async (req, res, next) => {
        const path = (req.url ?? "").split("?")[0];
        if (!(path in SHIPPED_FACES)) return next();
        res.setHeader("Content-Type", "font/ttf");
        res.end(await ttf(path));
      });
    },
    async generateBundle() {
      for (const path of Object.keys(SHIPPED_FACES)) this.emitFile({ type: "asset", fileName: path.slice(1), source: await ttf(path) });
    },
  };
}
