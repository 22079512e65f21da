// Frames whose export is easy to get wrong: transparent corners, a half-transparent background,
// CSS filters (which printing cannot draw) beside plain text, a bordered card and a small badge.
import { emptyDocument, type DesignDocument } from "../../document/model";
import { readSource } from "../../document/tsx";

export const FIDELITY_SOURCE = `export function Corners() {
  return <div className="h-full rounded-[24px] bg-[#00bb7e]" />
}

export function Glass() {
  return <div className="h-full bg-[rgba(0,187,126,0.5)]" />
}

export function Shadow() {
  return (
    <div className="h-full bg-white p-6">
      <h1 className="text-4xl font-bold text-[#222222] drop-shadow-[0_4px_6px_rgba(0,0,0,0.5)]">Shadowed heading</h1>
      <p className="mt-4 text-lg text-[#333333]">Plain words under the heading</p>
    </div>
  )
}

export function Blur() {
  return (
    <div className="h-full bg-[#f0f4ff] p-6">
      <div className="h-24 w-48 rounded-xl bg-[#3366ff] blur-[6px]" />
      <p className="mt-6 text-lg text-[#222222]">Sharp caption below the blur</p>
    </div>
  )
}

export function Card() {
  return (
    <div className="h-full rounded-2xl border-2 border-[#d0d4dc] bg-white p-6 text-[#1d2430]">
      <h2 className="text-2xl font-semibold">Team plan</h2>
      <ul className="mt-4 list-disc space-y-2 pl-6">
        <li>Unlimited designs</li>
        <li>Shared libraries</li>
        <li>Version history</li>
      </ul>
      <p className="mt-6 text-sm text-[#5a6270]">Billed yearly, cancel any time.</p>
    </div>
  )
}

export function Badge() {
  return <div className="flex h-full items-center justify-center rounded-full bg-[rgba(0,187,126,0.5)] text-sm font-semibold text-[#063d2a]">New</div>
}

export const canvas = {
  pages: [
    {
      name: 'Fidelity',
      items: [
        { render: Corners, x: 0, y: 0, width: 200, height: 120 },
        { render: Glass, x: 240, y: 0, width: 160, height: 100 },
        { render: Shadow, x: 0, y: 200, width: 480, height: 200 },
        { render: Blur, x: 520, y: 200, width: 400, height: 260 },
        { render: Card, x: 0, y: 500, width: 400, height: 520 },
        { render: Badge, x: 440, y: 500, width: 120, height: 40 },
      ],
    },
  ],
}
`;

export const route = (name: string) => `#/Fidelity/${name}`;

/** The words of each frame that a PDF must keep as text. */
export const FRAME_TEXT: Record<string, string[]> = {
  Shadow: ["Plain words under the heading"],
  Blur: ["Sharp caption below the blur"],
  Card: ["Team plan", "Unlimited designs", "Shared libraries", "Version history", "Billed yearly, cancel any time."],
  Badge: ["New"],
};

export function fidelityDocument(): DesignDocument {
  const r = readSource(FIDELITY_SOURCE);
  if (r.diagnostics.some((d) => d.severity === "error")) throw new Error(`The test design does not read: ${JSON.stringify(r.diagnostics)}`);
  return { ...emptyDocument(), head: { ...emptyDocument().head, title: "Fidelity" }, components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}
