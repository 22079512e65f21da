// What the browser tests of a design tab's context drive, in one script (they run offline).
import { el, item, makeDoc, page, comp } from "../../../document/test-docs";
import { createSession } from "../session";
import { createTabContext } from "../context";

/** A two-by-two checker of four colours, which shows at once whether it is drawn as pixels or smoothed. */
function checker(): string {
  const canvas = document.createElement("canvas");
  canvas.width = 2;
  canvas.height = 2;
  const g = canvas.getContext("2d")!;
  [["#e11d48", 0, 0], ["#2563eb", 1, 0], ["#16a34a", 0, 1], ["#facc15", 1, 1]].forEach(([colour, x, y]) => {
    g.fillStyle = colour as string;
    g.fillRect(x as number, y as number, 1, 1);
  });
  return canvas.toDataURL("image/png");
}

const literal = (name: string, value: string) => ({ name, value: { kind: "literal" as const, value } });

/** A tab context over a design with one frame holding a small image shown large, its surface shown in `host`. */
async function showContext(host: HTMLElement) {
  const image = { ...el("img", "Photo", null, [], "img"), attrs: [literal("src", checker()), literal("alt", "Photo"), literal("width", "160"), literal("height", "160")] };
  const doc = makeDoc([comp("Photo", "img")], [image], [page("p1", [item("i1", "Photo", 0, 0, { width: 160, height: 160 })])]);
  const context = createTabContext(createSession({ doc, storage: null }));
  context.surface.mount(host);
  await context.surface.loaded;
  return context;
}

(window as unknown as Record<string, unknown>).plovikTabContext = { showContext };
