import { describe, expect, it } from "vitest";
import { HOSTED_NO_RENDER } from "../repair/hosted";
import { helperSession } from "./test-session";

const KIT = `export function SwiftForm({ children }: { children?: ReactNode }) { return <div>{children}</div> }
export function SwiftToggle({ label = 'Wi-Fi', isOn = false }: { label?: string; isOn?: boolean }) { return <div>{label}</div> }
export function Badge({ text = 'New' }: { text?: string }) { return <span>{text}</span> }`;

async function session() {
  const s = helperSession();
  await s.run(`Define(${JSON.stringify(KIT)})`);
  await s.run(`AddScreen("Today's plan", '<div><SwiftForm><SwiftToggle label="Focus" /><img src="a.png" alt="" /></SwiftForm><Badge /></div>')`);
  return s;
}

describe("Export", () => {
  it("gives a screen's Expo files as the result, records them and warns about what had no match", async () => {
    const s = await session();
    const result = await s.run('Export(Get("TodaySPlan").screens[0], "expo")');
    const value = result.value as { files: Array<{ path: string; code: string }>; skipped: string[] };
    expect(value.files.map((f) => f.path)).toEqual(["app/today-splan.tsx", "components/TodaySplan.ios.tsx", "components/TodaySplan.tsx"]);
    expect(value.skipped).toEqual(["<img>"]);
    expect(value.files[1].code).toContain('<Toggle label="Focus" isOn={focus} onIsOnChange={setFocus} />');
    expect(result.warnings).toContain("Export: expo has no @expo/ui match for <img>");
    expect(result.activity.join("\n")).toContain("Exported 3 Expo files");
  });

  it("merges the skipped tags of several targets without repeats, and says a path is not written", async () => {
    const s = await session();
    const result = await s.run('Export(["TodaySPlan", "TodaySPlan"], "expo", "/tmp/out")');
    const value = result.value as { files: unknown[]; skipped: string[] };
    expect(value.files).toHaveLength(6);
    expect(value.skipped).toEqual(["<img>"]);
    expect(result.warnings).toContain("Export: expo comes back as the result; write the files yourself.");
  });

  it("prints the TSX of a screen's component after the components it uses", async () => {
    const s = await session();
    const text = (await s.run('Export("TodaySPlan", "tsx")')).value as string;
    const order = ["function SwiftForm", "function SwiftToggle", "function Badge", "function TodaySPlan"].map((m) => text.indexOf(m));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect(order[3]).toBeGreaterThan(Math.max(order[0], order[1], order[2]));
  });

  it.each([
    ['Export(page, "expo")', "Export: expo takes screens or components, not pages"],
    ['Export("TodaySPlan", "docx")', 'Export: the format is "tsx", "expo", "png", "jpg", "pdf" or "svg"'],
    ['Export("Nothing", "expo")', 'Nothing has the id or name "Nothing".'],
  ])("%s fails with the way out", async (source, message) => {
    const s = await session();
    expect(await s.failure(source)).toContain(message);
  });

  it("warns that a host without a renderer makes no image files, and gives nothing", async () => {
    const s = await session();
    const result = await s.run('Export("TodaySPlan", "png")');
    expect(result.value).toBeNull();
    const warning = result.warnings.find((w) => w.startsWith("Export: no png file was made, because "));
    expect(warning).toBe(`Export: no png file was made, because ${HOSTED_NO_RENDER.offline.slice(0, -1)}. Export(targets, "tsx") gives code.`);
    expect(warning).toContain("in the desktop app. Export(");
    expect(warning).not.toContain("..");
  });
});
