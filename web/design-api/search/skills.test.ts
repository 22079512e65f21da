import { expect, it } from "vitest";
import { loadSkillFiles, skillFilesReady } from "../skills/files";
import { searchDesign } from "./index";

it("a search made before the skill documents load has no skill hits, and the next one after has them", async () => {
  expect(skillFilesReady()).toBe(false);
  const before = searchDesign({}, { query: "getting started" });
  expect(before.hits.some((h) => h.kind === "skill")).toBe(false);
  await loadSkillFiles();
  const after = searchDesign({}, { query: "getting started" });
  expect(after.hits[0]).toMatchObject({ kind: "skill", id: "SKILL.md#first-session" });
  expect(searchDesign({}, { query: "keyboard shortcuts", kinds: ["place"] }).hits[0]).toMatchObject({ kind: "place", id: "shortcuts" });
});
