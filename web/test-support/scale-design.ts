// Designs of a chosen size, as the page writer writes them: screens of cards (components with
// instances, each with a small image), lists and text, laid out on one canvas page in a grid.
// The generated source is read once and printed again, so the file is the app's own output.

import { readDesign } from "../document/page/read";
import { pageText } from "../document/page/write";
import { printSource } from "../document/print/printer";
import { skeletonDocument } from "../session/design/skeleton";

// A 4×4 PNG: small images are part of a real design's weight.
const PIXEL =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAYAAACp8Z5+AAAAG0lEQVR42mNgYPj/n4GBgYGJAQowMDAwMDEAADlQBAYvBNcdAAAAAElFTkSuQmCC";

const COMPONENTS = `export function Avatar({ src }: { src: string }) {
  return <img src={src} alt="" className="size-8 rounded-full object-cover" />
}

export function Tag({ label }: { label: string }) {
  return <span className="rounded bg-slate-100 px-2 py-0.5 text-xs text-slate-600">{label}</span>
}

export function Card({ title, body, src }: { title: string; body: string; src: string }) {
  return (
    <div className="flex flex-col gap-2 rounded-xl border border-slate-200 bg-white p-4 shadow-sm">
      <div className="flex items-center gap-2">
        <Avatar src={src} />
        <h3 className="text-sm font-semibold text-slate-900">{title}</h3>
      </div>
      <p className="text-sm text-slate-600">{body}</p>
      <div className="flex gap-1">
        <Tag label="Design" />
        <Tag label="Review" />
      </div>
    </div>
  )
}
`;

/** One screen: a header, `cards` cards in a grid and a list of `rows` rows. */
function screen(n: number, cards: number, rows: number): string {
  const cardLines: string[] = [];
  for (let i = 0; i < cards; i++) {
    cardLines.push(`        <Card title="Card ${n}.${i}" body="Notes for item ${i} of screen ${n}, written to fill two lines of a card." src="${PIXEL}" />`);
  }
  const rowLines: string[] = [];
  for (let i = 0; i < rows; i++) {
    rowLines.push(
      `        <li className="flex items-center justify-between border-b border-slate-100 py-2"><span className="text-sm text-slate-800">Row ${i} of screen ${n}</span><span className="text-xs text-slate-500">${i * 3} min</span></li>`,
    );
  }
  return `export function Screen${n}() {
  return (
    <div className="flex w-[1200px] flex-col gap-6 bg-slate-50 p-8">
      <header className="flex items-center justify-between">
        <h1 className="text-2xl font-bold text-slate-900">Screen ${n}</h1>
        <button className="rounded-lg bg-blue-600 px-4 py-2 text-sm text-white">New item</button>
      </header>
      <section className="grid grid-cols-4 gap-4">
${cardLines.join("\n")}
      </section>
      <ul className="flex flex-col rounded-xl bg-white px-4">
${rowLines.join("\n")}
      </ul>
    </div>
  )
}
`;
}

// Layers of one screen as the reader counts them (nodes of the document): the card and its
// parts live in the components, so a card on a screen is one instance layer.
const CARDS = 8;
const ROWS = 20;

/** The TSX source of a design of about `layers` layers. */
export function scaleSource(layers: number): string {
  const perScreen = 8 + CARDS + ROWS * 5;
  const screens = Math.max(1, Math.round(layers / perScreen));
  const parts = [COMPONENTS];
  const items: string[] = [];
  for (let n = 0; n < screens; n++) {
    parts.push(screen(n, CARDS, ROWS));
    items.push(`{ render: Screen${n}, x: ${(n % 10) * 1300}, y: ${Math.floor(n / 10) * 2000} }`);
  }
  parts.push(`export const canvas = { pages: [{ name: 'Web', items: [${items.join(", ")}] }, { name: 'Archive', items: [] }] }\n`);
  return parts.join("\n");
}

/** A design page of about `layers` layers written by the page writer, with its exact layer count. */
export function scaleDesign(layers: number): { file: string; layers: number } {
  const draft = pageText(skeletonDocument(), scaleSource(layers), { fontLine: "", runtime: "" });
  const { doc, diagnostics } = readDesign(draft);
  const errors = diagnostics.filter((d) => d.severity === "error");
  if (errors.length > 0) throw new Error(`The generated design does not read: ${errors[0].code} ${errors[0].message}`);
  return { file: pageText(doc, printSource(doc), { fontLine: "", runtime: "" }), layers: doc.nodes.size };
}
