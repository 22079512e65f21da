// Designs and helpers shared by the tests of design pages and folders.
import type { DesignDocument, NodeId } from "../model";
import { emptyDocument, type HeadFont } from "../model";
import { readSource } from "../tsx";

// A font served from its own address, as a design written elsewhere may carry it.
const SELF_HOSTED_INTER: HeadFont = {
  family: "Inter",
  weights: [100, 200, 300, 400, 500, 600, 700, 800, 900],
  italic: true,
  source: {
    faces: [
      { url: "https://rsms.me/inter/font-files/InterVariable.woff2", weight: 100, maxWeight: 900, style: "normal" },
      { url: "https://rsms.me/inter/font-files/InterVariable-Italic.woff2", weight: 100, maxWeight: 900, style: "italic" },
    ],
  },
};

/** A clean design that uses every construct of the source: it reads without a diagnostic. */
export const CLEAN_SOURCE = `import type { ReactNode } from 'react'

// Shared pieces.

type ButtonProps = {
  /** The text on the button. */
  label: string
  tone?: 'primary' | 'ghost'
  wide?: boolean
  icon?: ReactNode
}

const buttonTone = { primary: 'bg-blue-600 text-white', ghost: 'bg-transparent' }

/** A button with a tone. */
export function Button({ label, tone = 'primary', wide = false, icon = <Dot /> }: ButtonProps) {
  return (
    <button type="button" className={\`inline-flex items-center \${buttonTone[tone]} \${wide ? 'w-full' : 'w-auto'}\`}>
      {icon}
      {label}
    </button>
  )
}

export function Dot() {
  return <span className="inline-block size-2 rounded-full bg-current" />
}

type CardProps = { title: string; count?: number; note?: string; open?: boolean }

export function Card({ title, count = 3, note = 'none', open = true }: CardProps) {
  return (
    <section className="rounded-lg p-4" data-note={'</script> and <!-- here'}>
      <h2 className="text-lg font-semibold">{title}</h2>
      {open && <Button label="Open" tone="ghost" icon={<svg viewBox="0 0 10 10"><path d="M0 0h10v10z" /></svg>} />}
      {note === 'none' ? null : <p>{note}</p>}
      <p>
        Count: {count} items &amp; more, with {'</script>'} inside
      </p>
      {/* A comment in the markup. */}
      <img src="https://example.com/a.png" alt="" style={{ width: 40, opacity: 0.5 }} />
      <>
        <i>One</i>
        <b>Two</b>
      </>
    </section>
  )
}

export function Home({ title = 'Welcome' }: { title?: string }) {
  return (
    <main className="flex flex-col gap-4">
      <Card title={title} open />
      <Card title="Second" count={5} note="A note" open={false} />
    </main>
  )
}

export const canvas = {
  pages: [
    { name: 'Web', items: [{ render: Home, name: 'Desktop', x: 0, y: 0, width: 1440, height: 900, modes: { theme: 'dark' } }, { render: Home, x: 1600, y: 0, props: { title: 'Hi' } }] },
    { name: 'Parts', kind: 'components', items: [{ render: Button, x: 0, y: 0, props: { label: 'Go', tone: 'ghost' } }] },
  ],
}
`;

/** A document read from source, with a head and theme that use every field. */
export function cleanDocument(source = CLEAN_SOURCE): DesignDocument {
  const read = readSource(source);
  if (read.diagnostics.length) throw new Error(`the fixture source has diagnostics: ${JSON.stringify(read.diagnostics)}`);
  return {
    ...emptyDocument(),
    head: {
      title: "Shop & <Co>",
      lang: "de-CH",
      fonts: [
        { family: "Roboto Mono", weights: [400, 700], italic: false, source: "google" },
        SELF_HOSTED_INTER,
      ],
      extra: ['<link rel="icon" href="/favicon.png" />', "<style>body { margin: 0 }</style>"],
    },
    theme: {
      tokens: [
        { name: "--color-brand", value: "#3355ff" },
        { name: "--font-sans", value: "Inter, sans-serif" },
      ],
      modes: [{ attribute: "theme", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: "#99aaff" }] }] }],
      extraCss: ".note { color: red; }",
    },
    components: read.components,
    order: read.order,
    pages: read.pages,
    nodes: read.nodes,
  };
}

/**
 * Names every node by its place in a walk from the components' roots and node-valued props, so
 * two readings of one design, which mint different ids, name the same node alike.
 */
export function renameByPosition(doc: DesignDocument): (id: NodeId) => string {
  const names = new Map<string, string>();
  let n = 0;
  const visit = (id: NodeId) => {
    if (names.has(id)) return;
    names.set(id, `n${n++}`);
    const node = doc.nodes.get(id);
    if (!node) return;
    if (node.kind === "instance") for (const p of node.props) if (p.value.kind === "node") visit(p.value.id);
    if ("childIds" in node) node.childIds.forEach(visit);
  };
  for (const c of doc.components.values()) {
    if (c.rootId) visit(c.rootId);
    for (const p of c.props) if (typeof p.default === "object") visit(p.default.instance);
  }
  return (id: NodeId) => names.get(id) ?? `missing:${id}`;
}

/** The document with every id renamed by position, so two readings compare equal. */
export function canonical(doc: DesignDocument): unknown {
  const rename = renameByPosition(doc);
  const nodes = [...doc.nodes.values()].map((node) => {
    const copy: Record<string, unknown> = { ...node, id: rename(node.id), parentId: node.parentId && rename(node.parentId) };
    if ("childIds" in node) copy.childIds = node.childIds.map(rename);
    if (node.kind === "instance") {
      copy.props = node.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: rename(p.value.id) } } : p));
    }
    return copy;
  });
  nodes.sort((a, b) => String(a.id).localeCompare(String(b.id)));
  const components = [...doc.components.values()].map((c) => ({
    ...c,
    rootId: c.rootId && rename(c.rootId),
    props: c.props.map((p) => (typeof p.default === "object" ? { ...p, default: { instance: rename(p.default.instance) } } : p)),
  }));
  const order = doc.order.map((e) => (e.kind === "raw" ? { kind: "raw", source: e.source } : e));
  const pages = doc.pages.map((p) => ({ ...p, id: "", items: p.items.map((i) => ({ ...i, id: "" })) }));
  return JSON.parse(JSON.stringify({ format: doc.format, head: doc.head, theme: doc.theme, components, order, pages, nodes }));
}
