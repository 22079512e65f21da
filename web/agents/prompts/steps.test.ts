import { describe, expect, it } from "vitest";
import { stepText, type StepToolCall } from "./steps";

const call = (name: string, input: unknown, status: StepToolCall["status"] = "in_progress", text = ""): StepToolCall => ({ name, title: "A tool", status, input, text });
const exec = (input: string, status: StepToolCall["status"] = "in_progress", text = "") => call("mcp__plovik__execute", { input }, status, text);
const names = (id: string) => ({ heroHero: "Hero", footFoot: "Footer" })[id] ?? null;

describe("step texts", () => {
  it.each([
    ["", "Writing a step", "Ran a step"],
    ["await ImportWebPage({ url })", "Importing a web page", "Imported a web page"],
    ["ImportHTML(html)", "Importing HTML", "Imported HTML"],
    ["ImportSafari()", "Importing the Safari page", "Imported the Safari page"],
    ["ImportSimulator()", "Importing a Simulator screen", "Imported a Simulator screen"],
    ['AddScreen("Login", `<main data-name="Form" />`)', "Editing Login and Form", "Edited Login and Form"],
    ['Update("heroHero", {}); Update("footFoot", {}); Delete("zzzzzzzz")', "Editing Hero, Footer and 1 more", "Edited Hero, Footer and 1 more"],
    ['Update("abcdefgh", { className: "p-4" })', "Editing a layer", "Edited a layer"],
    ['Delete("abcdefgh"); Delete("bcdefghi")', "Editing 2 layers", "Edited 2 layers"],
    ["SetTokens({ '--color-brand': '#000' })", "Editing the theme", "Edited the theme"],
    ["Place(Card)", "Editing the design", "Edited the design"],
    ["Screenshot('heroHero')", "Taking a screenshot", "Took a screenshot"],
    ["Export('heroHero', 'tsx')", "Reading the code", "Read the code"],
    ["Export('heroHero', 'png')", "Exporting", "Exported"],
    ["Lint()", "Checking for problems", "Checked for problems"],
    ['Get("heroHero"); Get(x); Tree()', "Looking at Hero and the layers", "Looked at Hero and the layers"],
    ['Tree("footFoot"); Find("Button"); GetTokens(); ReadSkill("x"); GetAppState()', "Looking at the layers of Footer, layers in Button, the theme and 2 more", "Looked at the layers of Footer, layers in Button, the theme and 2 more"],
    ["Get(a); FindEmptySpace()", "Looking at a layer and free space on the canvas", "Looked at a layer and free space on the canvas"],
    ["1 + 1", "Running a step", "Ran a step"],
  ])("execute %j", (input, running, done) => {
    expect(stepText(exec(input), names)).toBe(running);
    expect(stepText(exec(input, "completed"), names)).toBe(done);
  });

  it("reads a finished call's result: the first Did line and how many more, else its last Looked at line", () => {
    const did = "Ran in 0.2 s.\nDid:\n  Changed “Title”\n  Added a button\n  and 3 more\nWarnings: none";
    expect(stepText(exec('Update("abcdefgh", {})', "completed", did))).toBe("Changed “Title” and 4 more");
    expect(stepText(exec("Get(a)", "completed", "Ran in 1 s.\nLooked at the layers.\nLooked at “Hero”."))).toBe("Looked at “Hero”");
    // While running the result does not count yet.
    expect(stepText(exec('Update("abcdefgh", {})', "in_progress", did))).toBe("Editing a layer");
  });

  it.each([
    [{ query: "" }, "Searching the design", "Searched the design"],
    [{ query: "buttons", kinds: ["skill"] }, "Looking up “buttons” in the guide", "Looked up “buttons” in the guide"],
    [{ query: "buttons", kinds: ["skill", "layer"] }, "Searching for “buttons”", "Searched for “buttons”"],
  ])("search %j", (input, running, done) => {
    expect(stepText(call("search", input))).toBe(running);
    expect(stepText(call("mcp__plovik__search", input, "completed"))).toBe(done);
  });

  it("names the other tools, and any unknown one by its title", () => {
    expect(stepText(call("get_app_state", {}))).toBe("Looking at the open designs");
    expect(stepText(call("x__read_skill", {}, "completed"))).toBe("Read the design guide");
    expect(stepText(call("get_style", {}, "failed"))).toBe("Read a style");
    expect(stepText(call("Bash", {}))).toBe("A tool");
    expect(stepText(call("my_execute_thing", {}))).toBe("A tool");
  });
});
