import { describe, expect, it } from "vitest";
import { helperSession } from "../helpers/test-session";

const UNKNOWN = (name: string) => `Define: \`<${name}>\` is not a component in this file.`;
const CARD = 'Define("export function Promo() { return <Card><Button>Go</Button></Card> }")';

describe("the static check of literal Define sources", () => {
  it.each([
    ["a component nothing makes", CARD, UNKNOWN("Card")],
    ["a source outside the subset", 'Define("export function A() { const [n, setN] = useState(1); return <p>{n}</p> }")', "Define: A design has no state"],
    ["a template without substitutions", "Define(`export function Promo() { return <Widget /> }`)", UNKNOWN("Widget")],
  ])("refuses %s before anything runs", async (_, source, message) => {
    const s = helperSession();
    const failure = await s.failure(source);
    expect(failure).toMatch(/^The snippet has (a problem|\d+ problems), so nothing ran:/);
    expect(failure).toContain(message);
    expect(s.doc.components.size).toBe(0);
  });

  it.each([
    ["defined literally in the same snippet", `Define("export function Card({ children }: { children?: ReactNode }) { return <div>{children}</div> }"); Define("export function Button({ children }: { children?: ReactNode }) { return <button>{children}</button> }"); ${CARD}`],
    ["made by UseKit", `UseKit("shadcn"); ${CARD}`],
    ["made by any Import… helper, so anything may exist", `const k = "shadcn"; UseKit(k); ${CARD}`],
    ["a screen and a component made elsewhere", 'AddScreen("Card", "<main />"); MakeComponent(Find("main")[0], "Button"); Define("export function Promo() { return <div><Card /><Button /></div> }")'],
    ["named by a non-literal Define", 'const src = "export function Card() { return <div /> }\\nexport function Button() { return <b /> }"; Define(src); ' + CARD],
    ["with autofix, which drops the hook", 'Define("export function A() { const [n, setN] = useState(1); return <p>{n}</p> }", {autofix: true})'],
  ])("lets a source through when its components are %s", async (_, source) => {
    const s = helperSession();
    // A problem found before running would throw here; a run-time failure is not what this checks.
    const message = await s.run(source).then(() => "", (e: Error) => e.message);
    expect(message).not.toMatch(/nothing ran/);
  });

  it("the design's own components count as existing, in the check and when Define runs", async () => {
    const s = helperSession();
    await s.run('UseKit("shadcn", {only: ["Card", "Button"]})');
    const r = await s.run(CARD);
    expect(r.value).toEqual(["Promo"]);
    const promo = [...s.doc.nodes.values()].filter((n) => n.component === "Promo" && n.kind === "instance").map((n) => (n.kind === "instance" ? n.of : ""));
    expect(promo).toEqual(["Card", "Button"]);
  });
});
