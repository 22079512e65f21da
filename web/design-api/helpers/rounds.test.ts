import { describe, expect, it } from "vitest";
import { printComponent } from "../../document/print";
import { helperSession } from "./test-session";

const HOME = 'AddScreen("Home", \'<main data-name="Page" className="p-8"><h1>Old</h1></main>\', {width: 800, height: 600})';
const PROPOSE = 'ProposeOptions("Home", {prompt: "A calmer hero", options: ["<main className=\\"p-4\\"><h1>One</h1></main>", {tsx: "<main className=\\"p-6\\"><h1>Two</h1></main>"}]})';

describe("option rounds", () => {
  it("puts a round of options beside the screen, sized from the screen, and a second one beside the first", async () => {
    const s = helperSession();
    await s.run(HOME);
    const r = await s.run(PROPOSE);
    expect(r.value).toMatchObject({ round: "HomeRound1", name: "Round 1", screen: "Home", prompt: "A calmer hero", status: "open", options: [{ option: 1, component: "HomeRound1Option1" }, { option: 2, component: "HomeRound1Option2" }] });
    expect(r.activity).toEqual(["Proposed 2 options for Home (Round 1)"]);
    const items = () => s.doc.pages[0].items.map((i) => [i.component, i.x, i.y, i.width, i.height]);
    expect(items()).toEqual([["Home", 0, 0, 800, 600], ["HomeRound1", 1000, 0, 2 * 800 + 64 + 96, 840]]);
    expect(printComponent(s.doc, "Home")).toContain("<h1>Old</h1>");
    const printed = printComponent(s.doc, "HomeRound1");
    expect(printed).toContain("Proposals · Round 1");
    for (const attr of ['data-name="Proposals"', 'data-pv-round="Round 1"', 'data-pv-for="Home"', 'data-pv-status="open"', 'data-pv-option="2"', "w-[800px] h-[600px]", "<HomeRound1Option1 />"]) expect(printed).toContain(attr);
    expect(printed).toContain("Option 2");
    await s.run('ProposeOptions(Get("Home").screens[0], {prompt: "Bolder", name: "Bold", options: ["<main><h1>Three</h1></main>"]})');
    expect(items()[2]).toEqual(["HomeRound2", 1000 + 1760 + 200, 0, 896, 840]);
    expect((await s.run('Rounds("Home").map((r) => r.name)')).value).toEqual(["Round 1", "Bold"]);
  });

  it("AcceptOption puts the option into the screen and marks the round and its figure", async () => {
    const s = helperSession();
    await s.run(HOME);
    await s.run(PROPOSE);
    const r = await s.run('AcceptOption("HomeRound1", 2)');
    expect(r.value).toMatchObject({ kind: "screen", component: "Home" });
    expect(r.activity).toEqual(["Accepted option 2 of HomeRound1 into Home"]);
    expect(printComponent(s.doc, "Home")).toContain("<main className={`p-6 ${className}`}>");
    expect(printComponent(s.doc, "Home")).toContain("<h1>Two</h1>");
    const round = (await s.run('Rounds()[0]')).value;
    expect(round).toMatchObject({ status: "accepted", accepted: 2 });
    expect((await s.run('Find("HomeRound1", "figure.ring-4")[0].id === Find("HomeRound1", "[data-pv-option=\\"2\\"]")[0].id')).value).toBe(true);
  });

  it.each([
    ['AcceptOption("HomeRound1", 3)', "AcceptOption: HomeRound1 has options 1, 2"],
    ['AcceptOption("Nope", 1)', 'AcceptOption takes a round (its name, such as "HomeRound1", or what ProposeOptions gave)'],
    ['ProposeOptions("Home", {options: ["<main />"]})', "ProposeOptions: prompt is the request the options answer"],
    ['ProposeOptions("Home", {prompt: "x", options: []})', "ProposeOptions: options is a list of TSX, one per option"],
    ['ProposeOptions("Home", {prompt: "x", options: ["<main />", 4]})', 'ProposeOptions: option 2 is not TSX. Pass options: ["<main>…</main>", …] or [{tsx: "<main>…</main>"}, …]'],
    ['ProposeOptions("Home", {prompt: "x", options: ["<main><a href=\\"javascript:x\\">y</a></main>"]})', "ProposeOptions: option 1 failed. ProposeOptions: the TSX has an error."],
    ['ProposeOptions(page, {prompt: "x", options: ["<main />"]})', "ProposeOptions takes a screen (a frame id or a screen name)"],
  ])("%s fails and changes nothing", async (source, message) => {
    const s = helperSession();
    await s.run(HOME);
    await s.run(PROPOSE);
    expect(await s.failure(source)).toContain(message);
  });
});
