// What the host-window tests of opening, saving, following and crash recovery share:
// design files written the way another program would, and the host process behind a
// WebDriver session, to kill it the hard way.

import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import type { HostHarness, HostSession } from "../../../test-support/host";
import { readSource } from "../../tsx";
import { applyOps } from "../../ops";
import { readDesign } from "../../page";
import type { DesignDocument } from "../../model";
import { documentNodes } from "../../walk";
import { skeletonDocument, skeletonPage } from "../../../session/design/skeleton";

/** A design of one frame: a headline and the given paragraphs, then `filler` sections that only add weight. */
export function designSource(headline: string, paragraphs: string[], filler = 0): string {
  const lines = [`      <h1 className="text-3xl font-semibold">${headline}</h1>`, ...paragraphs.map((p) => `      <p className="text-base">${p}</p>`)];
  for (let i = 0; i < filler; i++) {
    lines.push(`      <section className="rounded-lg p-4 shadow-sm"><h2 className="text-lg font-semibold">Section ${i}</h2><p className="text-sm text-gray-600">Body of section ${i}: a paragraph long enough to weigh something in the file.</p></section>`);
  }
  return `export function Home() {
  return (
    <main className="flex flex-col gap-4 p-8">
${lines.join("\n")}
    </main>
  )
}

export const canvas = {
  pages: [{ name: 'Web', items: [{ render: Home, name: 'Desktop', x: 0, y: 0, width: 1440, height: 900 }] }],
}
`;
}

export function designDocument(source: string, title: string): DesignDocument {
  const read = readSource(source);
  if (read.diagnostics.some((d) => d.severity === "error")) throw new Error(`the test design does not read: ${JSON.stringify(read.diagnostics)}`);
  const skeleton = skeletonDocument();
  return { ...skeleton, head: { ...skeleton.head, title }, components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

/** The page of a design, as a file on disk holds it. */
export const designPage = (source: string, title: string) => skeletonPage(designDocument(source, title));

/** The page with some text layers changed, as an outside editor or an agent would write it. */
export function withTexts(page: string, changes: Record<string, string>): string {
  const doc = readDesign(page).doc;
  const ops = [...doc.nodes.values()].flatMap((n) => (n.kind === "text" && n.value in changes ? [{ op: "patch" as const, id: n.id, set: { value: changes[n.value] } }] : []));
  if (ops.length !== Object.keys(changes).length) throw new Error(`not every text to change is in the design: ${Object.keys(changes).join(", ")}`);
  return skeletonPage(applyOps(doc, ops).doc);
}

/** The text layers of a design page. */
export const pageTexts = (page: string) => documentNodes(readDesign(page).doc).flatMap((n) => (n.kind === "text" ? [n.value] : []));

/** The host process WebKitWebDriver started for this session: its child running the host binary. */
export function hostPid(session: HostSession, binary: string): number {
  const driver = (session as unknown as { driver: { pid: number } }).driver.pid;
  const name = binary.split("/").at(-1)!.slice(0, 15);
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat = "";
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue;
    }
    // "pid (comm) state ppid …": the command name may hold blanks and parentheses.
    const close = stat.lastIndexOf(")");
    const comm = stat.slice(stat.indexOf("(") + 1, close);
    const ppid = Number(stat.slice(close + 2).split(" ")[1]);
    if (ppid === driver && comm === name) return Number(entry);
  }
  throw new Error(`The host process under WebKitWebDriver ${driver} was not found.`);
}

/** Whether a process is gone (or only a zombie waiting for its parent). */
export function processGone(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

export type Shown = { id: string; title: string; docTitle: string; path: string | null; dirty: boolean; active: boolean };

/** Starts the host on a home with the app's own commands, waits for both probes and turns autosave off. */
export async function startProbed(
  harness: HostHarness, binary: string, home: unknown, args: string[] = [],
  more: { env?: Record<string, string>; output?: (line: string) => void } = {},
): Promise<HostSession> {
  const session = await harness.startHost({ plovik: binary, home, args, env: { PLOVIK_TEST_COMMANDS: "0", ...more.env }, output: more.output });
  try {
    await session.waitFor("return !!window.__plovikTabsProbe && !!window.__plovikRecoveryProbe && !document.getElementById('boot-splash');", 60_000);
    await session.run(`window.__plovikTabsProbe.setAutosave(false);`);
    return session;
  } catch (e) {
    await session.stop();
    throw e;
  }
}

export async function tabs(session: HostSession): Promise<Shown[]> {
  return (await session.run("return window.__plovikTabsProbe.tabs();")).value as Shown[];
}

/** Runs a probe function of the recovery probe and gives its value; a rejection fails the test. */
export async function probe<T>(session: HostSession, call: string, ...args: unknown[]): Promise<T> {
  const got = await session.run(`return await window.__plovikRecoveryProbe.${call};`, ...args);
  if ("rejected" in got) throw new Error(`${call} was rejected: ${JSON.stringify(got.rejected)}`);
  return got.value as T;
}

/** The page of the current window as WebKit draws it, written as a PNG file. */
export async function pageShot(session: HostSession, file: string): Promise<void> {
  const png = await (session as unknown as { request(method: string, path: string): Promise<string> }).request("GET", "/screenshot");
  writeFileSync(file, Buffer.from(png, "base64"));
}

/** Clicks, as the user would through WebDriver, the button named `name` inside the element `scope` (an XPath). */
export async function clickButton(session: HostSession, scope: string, name: string): Promise<void> {
  const request = (session as unknown as { request(method: string, path: string, body?: unknown): Promise<Record<string, string>> }).request.bind(session);
  const found = await request("POST", "/element", { using: "xpath", value: `${scope}//button[normalize-space()=${JSON.stringify(name)}]` });
  const id = Object.values(found)[0];
  await request("POST", `/element/${id}/click`, {});
}
