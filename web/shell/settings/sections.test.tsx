// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { DEFAULT_PREFERENCES, preferences } from "../preferences";
import { closeSettings, openSettings, settingsWindowStore, storageProvider } from ".";
import { SettingsDialog } from "./dialog";

beforeEach(() => {
  localStorage.clear();
  preferences.setState(structuredClone(DEFAULT_PREFERENCES), true);
  settingsWindowStore.setState({ open: false, section: "general", accountForm: null });
});
afterEach(cleanup);

const rowLabels = (region: HTMLElement) => [...region.querySelectorAll(".text-sm.text-neutral-100")].map((e) => e.textContent);

describe("Settings outside the host", () => {
  it("opens as a dialog at a section (an unknown one is General, none keeps the current) and closes", async () => {
    render(<SettingsDialog />);
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(() => openSettings("remote"));
    expect(within(screen.getByRole("dialog")).getByRole("heading", { level: 1 }).textContent).toBe("Devices & Connections");
    await act(() => openSettings());
    expect(settingsWindowStore.getState().section).toBe("devices");
    await act(() => openSettings("nowhere"));
    expect(settingsWindowStore.getState().section).toBe("general");
    await act(() => closeSettings());
    expect(settingsWindowStore.getState().open).toBe(false);
  });

  it("shows General's seven rows in order, the switches bound to the preferences and the desktop's rows badged", async () => {
    render(<SettingsDialog />);
    await act(() => openSettings("general"));
    const general = screen.getByRole("region", { name: "General" });
    expect(rowLabels(general)).toEqual([
      "Autosave",
      "Show when an agent is working",
      "Recover unsaved work",
      "Share usage analytics",
      "Notify when work ends in the background",
      "Settings file",
      "Command line tool",
    ]);
    expect(within(general).getAllByText("In the Mac app")).toHaveLength(3);
    const autosave = within(general).getByRole("switch", { name: "Autosave" });
    expect(document.getElementById(autosave.getAttribute("aria-describedby")!)?.textContent).toBe("Saves a design 3 seconds after your last edit, when it has a place to save.");
    fireEvent.click(autosave);
    expect(preferences.getState().autosave.enabled).toBe(false);
    act(() => preferences.setState({ ...preferences.getState(), recovery: { enabled: false } }, true));
    expect(within(general).getByRole("switch", { name: "Recover unsaved work" }).getAttribute("aria-checked")).toBe("false");
  });

  it.each<[string, string]>([
    ["this-mac", "New designs save to This Mac."],
    ["plovik-cloud", "New designs save to Plovik."],
  ])("Storage with the provider %s says %j, and About names the version", async (provider, text) => {
    storageProvider.setState(provider, true);
    render(<SettingsDialog />);
    await act(() => openSettings("storage"));
    expect(screen.getByText(text)).toBeTruthy();
    await act(() => openSettings("about"));
    expect(screen.getByText("Plovik 0.0.1-122")).toBeTruthy();
  });

  it.each<[string, string]>([
    ["account", "Accounts are not available yet."],
    ["partners", "Partners are not available yet."],
  ])("the %s section shows its rows switched off with %j", async (section, sentence) => {
    render(<SettingsDialog />);
    await act(() => openSettings(section));
    const row = screen.getByText(sentence).closest("[aria-disabled]");
    expect(row?.getAttribute("aria-disabled")).toBe("true");
    for (const button of within(row as HTMLElement).queryAllByRole("button")) expect((button as HTMLButtonElement).disabled).toBe(true);
  });
});
