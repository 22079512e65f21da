import { afterEach, describe, expect, it } from "vitest";
import { writeHtml, writeText } from "./clipboard";
import { message, open, pickFolder, save } from "./dialog";
import { installFakeInternals } from "./fake-internals";
import { exit, relaunch } from "./process";
import { check } from "./updater";

let host: ReturnType<typeof installFakeInternals> | null = null;
afterEach(() => {
  host?.uninstall();
  host = null;
});

describe("dialog, clipboard, process and updater modules", () => {
  it("send the arguments the host reads", async () => {
    host = installFakeInternals(() => null);
    await open({ multiple: true, filters: [{ name: "Designs", extensions: ["plovik"] }] });
    await save({ defaultPath: "/d/Untitled.plovik" });
    await pickFolder("Choose the project folder");
    await message("Replace it?", { kind: "warning", buttons: "YesNo" });
    await writeText("Frame 1", "copy-name");
    await writeHtml("<b>x</b>", "x");
    await exit(3);
    await relaunch();
    expect(host.calls).toEqual([
      { cmd: "plugin:dialog|open", args: { options: { multiple: true, filters: [{ name: "Designs", extensions: ["plovik"] }] } } },
      { cmd: "plugin:dialog|save", args: { options: { defaultPath: "/d/Untitled.plovik" } } },
      { cmd: "plugin:dialog|open", args: { options: { title: "Choose the project folder", directory: true, multiple: false } } },
      { cmd: "plugin:dialog|message", args: { message: "Replace it?", kind: "warning", buttons: "YesNo" } },
      { cmd: "plugin:clipboard-manager|write_text", args: { label: "copy-name", text: "Frame 1" } },
      { cmd: "plugin:clipboard-manager|write_html", args: { html: "<b>x</b>", altText: "x" } },
      { cmd: "plugin:process|exit", args: { code: 3 } },
      { cmd: "plugin:process|restart", args: {} },
    ]);
  });

  it("answers null for a feed without a newer version, and an update with progress otherwise", async () => {
    let offer: unknown = null;
    host = installFakeInternals((cmd) => (cmd === "plugin:updater|check" ? offer : null));
    expect(await check()).toBeNull();
    offer = { rid: 4, currentVersion: "0.0.1-122", version: "0.0.2", date: null, body: "Fixes", rawJson: {} };
    const update = await check();
    expect(update?.version).toBe("0.0.2");
    const events: string[] = [];
    const done = update!.downloadAndInstall((e) => events.push(e.event));
    const call = host.calls.at(-1)!;
    expect(call.cmd).toBe("plugin:updater|download_and_install");
    const id = Number(String(call.args.onEvent).split(":")[1]);
    host.fake.runCallback(id, { index: 0, message: { event: "Started", data: { contentLength: 10 } } });
    host.fake.runCallback(id, { index: 1, message: { event: "Progress", data: { chunkLength: 10 } } });
    host.fake.runCallback(id, { index: 2, message: { event: "Finished" } });
    host.fake.runCallback(id, { index: 3, end: true });
    await done;
    expect(events).toEqual(["Started", "Progress", "Finished"]);
  });
});
