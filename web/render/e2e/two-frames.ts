// A design of two frames styled only by utility classes, for the tests that open written pages
// without a network: the classes take effect only when the page's own Tailwind build runs.
import { emptyDocument, type DesignDocument } from "../../document/model";
import { readSource } from "../../document/tsx";

export const TWO_FRAMES_SOURCE = `export function Welcome() {
  return (
    <div className="flex h-full items-center justify-center bg-[#ff0000] text-white">
      <h1 className="text-4xl font-bold">Offline</h1>
    </div>
  )
}

export function Pricing() {
  return (
    <div className="h-full bg-[#0000ff] p-4">
      <div className="size-20 bg-[#00ff00]" />
    </div>
  )
}

export const canvas = {
  pages: [
    {
      name: 'Home',
      items: [
        { render: Welcome, x: 0, y: 0, width: 320, height: 200 },
        { render: Pricing, x: 400, y: 0, width: 240, height: 160 },
      ],
    },
  ],
}
`;

export const TWO_FRAME_ROUTES = ["#/Home/Welcome", "#/Home/Pricing"];

/** Pixels of the two frames at a scale of 1, in CSS px: where, and the colour expected there. */
export const TWO_FRAME_PIXELS: Array<{ route: string; x: number; y: number; rgb: [number, number, number] }> = [
  { route: "#/Home/Welcome", x: 6, y: 6, rgb: [255, 0, 0] },
  { route: "#/Home/Welcome", x: 314, y: 194, rgb: [255, 0, 0] },
  { route: "#/Home/Pricing", x: 6, y: 6, rgb: [0, 0, 255] },
  // Inside the green square, past the 16 px padding: only a built `p-4` and `size-20` put it there.
  { route: "#/Home/Pricing", x: 40, y: 40, rgb: [0, 255, 0] },
  { route: "#/Home/Pricing", x: 120, y: 40, rgb: [0, 0, 255] },
];

export function twoFramesDocument(): DesignDocument {
  const r = readSource(TWO_FRAMES_SOURCE);
  if (r.diagnostics.some((d) => d.severity === "error")) throw new Error(`The test design does not read: ${JSON.stringify(r.diagnostics)}`);
  return { ...emptyDocument(), head: { ...emptyDocument().head, title: "Two frames" }, components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}
