// What the Settings shell shows in each of its sections. The sections of features this build lacks
// show their rows switched off, with a sentence saying so.

import type { ComponentType } from "react";
import { useStore } from "zustand";
import { builtInProviders } from "../../document/storage/providers";
import { appVersion, hostPresent } from "../env";
import { Button } from "../kit/button";
import { MacOnlyRow, SettingRow, SettingSection, SwitchRow } from "../kit/setting";
import { createLogger } from "../log";
import { preferences, setAgentGlow, setAnalytics, setAutosave, setNotifications, setRecovery } from "../preferences";
import { service } from "../services";
import { findKey } from "./keys";
import { startSettingsFile, settingsFileLocation } from "./host-file";
import { storageProvider } from "./stores";
import { AgentRows, BrowserAgents, SpeedGroup } from "./agents";

const log = createLogger("Settings");
const describe = (key: string) => findKey("general", key)?.description;

export const SECTION_TEXTS = {
  autosave: "Autosave",
  agentGlow: "Show when an agent is working",
  agentGlowDescription: "Shows a soft light that turns around the edge of the window while an agent edits a design.",
  recovery: "Recover unsaved work",
  analytics: "Share usage analytics",
  notifications: "Notify when work ends in the background",
  settingsFile: "Settings file",
  settingsFileDescription: "Every setting is also in ~/.plovik/settings.json. A change to the file applies at once.",
  openSettingsFile: "Open Settings File",
  openFailed: "Could not open the settings file",
  cli: "Command line tool",
  cliUnavailable: "The command line tool is not available yet.",
  newDesigns: "New designs",
  savesTo: (provider: string) => `New designs save to ${provider}.`,
  version: "Version",
  versionText: (version: string) => `Plovik ${version}`,
  accountUnavailable: "Accounts are not available yet.",
  devicesUnavailable: "Devices and connections are not available yet.",
  partnersUnavailable: "Partners are not available yet.",
} as const;

/** Starts following the settings file, then opens it with its default application. */
export async function openSettingsFile(): Promise<void> {
  try {
    await startSettingsFile();
    const { openPath } = await import("../host/opener");
    await openPath((await settingsFileLocation()).path);
  } catch (error) {
    log.warn(SECTION_TEXTS.openFailed, error);
  }
}

/** A row whose feature this build lacks: its control switched off, its sentence saying so. */
function UnavailableRow({ label, sentence, action }: { label: string; sentence: string; action?: string }) {
  return (
    <div aria-disabled="true" className="opacity-60">
      <SettingRow
        label={label}
        description={sentence}
        control={
          action ? (
            <Button size="sm" variant="outline" disabled>
              {action}
            </Button>
          ) : undefined
        }
      />
    </div>
  );
}

function GeneralSection() {
  const p = useStore(preferences);
  return (
    <SettingSection title="General">
      <SwitchRow label={SECTION_TEXTS.autosave} description={describe("autosave")} checked={p.autosave.enabled} onCheckedChange={setAutosave} />
      <SwitchRow label={SECTION_TEXTS.agentGlow} description={SECTION_TEXTS.agentGlowDescription} checked={p.agentGlow.enabled} onCheckedChange={setAgentGlow} />
      <SwitchRow label={SECTION_TEXTS.recovery} description={describe("recoverUnsavedWork")} checked={p.recovery.enabled} onCheckedChange={setRecovery} />
      <SwitchRow label={SECTION_TEXTS.analytics} description={describe("shareUsageAnalytics")} checked={p.analytics.enabled} onCheckedChange={setAnalytics} />
      {hostPresent ? (
        <>
          <SwitchRow label={SECTION_TEXTS.notifications} description={describe("notifyInBackground")} checked={p.notifications.enabled} onCheckedChange={setNotifications} />
          <SettingRow
            label={SECTION_TEXTS.settingsFile}
            description={SECTION_TEXTS.settingsFileDescription}
            control={
              <Button size="sm" variant="outline" onClick={() => void openSettingsFile()}>
                {SECTION_TEXTS.openSettingsFile}
              </Button>
            }
          />
          <UnavailableRow label={SECTION_TEXTS.cli} sentence={SECTION_TEXTS.cliUnavailable} action="Install" />
        </>
      ) : (
        <>
          <MacOnlyRow label={SECTION_TEXTS.notifications} description={describe("notifyInBackground")} />
          <MacOnlyRow label={SECTION_TEXTS.settingsFile} description={SECTION_TEXTS.settingsFileDescription} />
          <MacOnlyRow label={SECTION_TEXTS.cli} />
        </>
      )}
    </SettingSection>
  );
}

/** The label of a provider id: the built-in providers' own labels, else the id itself. */
export const providerLabel = (id: string) => builtInProviders().find((p) => p.id === id)?.label ?? id;

function StorageSection() {
  const provider = useStore(storageProvider);
  return (
    <SettingSection title="Storage">
      <SettingRow label={SECTION_TEXTS.newDesigns} description={SECTION_TEXTS.savesTo(providerLabel(provider))} />
    </SettingSection>
  );
}

function AboutSection() {
  return (
    <SettingSection title="About">
      <SettingRow label={SECTION_TEXTS.version} description={SECTION_TEXTS.versionText(appVersion)} />
    </SettingSection>
  );
}

function AccountSection() {
  return (
    <SettingSection title="Account">
      <UnavailableRow label="Sign in" sentence={SECTION_TEXTS.accountUnavailable} action="Sign in" />
    </SettingSection>
  );
}

function DevicesSection() {
  return (
    <>
      <SettingSection title="Remote">
        <UnavailableRow label="This device" sentence={SECTION_TEXTS.devicesUnavailable} action="Turn on" />
      </SettingSection>
      <SettingSection title="Connections">
        <UnavailableRow label="Services" sentence={SECTION_TEXTS.devicesUnavailable} action="Connect" />
      </SettingSection>
    </>
  );
}

function AgentsSection() {
  // The tool server's own group lives with the design API, which provides it when it loads.
  const McpTools = service("settingsGroups")?.ai;
  return (
    <>
      <SpeedGroup />
      {hostPresent ? <AgentRows /> : <BrowserAgents />}
      {McpTools ? <McpTools /> : null}
    </>
  );
}

function PartnersSection() {
  return (
    <SettingSection title="Partners">
      <UnavailableRow label="Partners" sentence={SECTION_TEXTS.partnersUnavailable} />
    </SettingSection>
  );
}

/** The content of each section that has one; the others show that they are not available yet. */
export const SECTION_VIEWS: Partial<Record<string, ComponentType>> = {
  general: GeneralSection,
  account: AccountSection,
  storage: StorageSection,
  devices: DevicesSection,
  ai: AgentsSection,
  partners: PartnersSection,
  about: AboutSection,
};
