import { invokeHost } from "./bridge";
import { hostPresent } from "./env";
import { intakeDrains } from "./intake";
import type { LogEntry } from "./log";
import { logSinkEntry, queuedReports } from "./report";
import { setLogSink } from "./log";

const KEPT_ENTRIES = 200;

/**
 * Under browser automation in the host, lets a driving test see what the shell did: its log, its
 * queued reports and the drains of the open intake, and call host commands through the bridge.
 * An automation session can already run any script in the page, so this grants nothing new.
 */
export function installAutomationProbe(): void {
  if (!hostPresent || typeof navigator === "undefined" || !navigator.webdriver) return;
  const log: Array<Pick<LogEntry, "level" | "scope" | "message">> = [];
  setLogSink((entry) => {
    log.push({ level: entry.level, scope: entry.scope, message: entry.message });
    if (log.length > KEPT_ENTRIES) log.shift();
    logSinkEntry(entry);
  });
  Object.defineProperty(window, "__plovikShellProbe", {
    value: Object.freeze({
      log: () => log.slice(),
      reports: () => queuedReports().map((r) => ({ message: r.message, count: r.count })),
      drains: () => intakeDrains(),
      invokeHost: (command: string, args: Record<string, unknown>) =>
        invokeHost(command, args).then(
          (value) => ({ value }),
          (rejected: unknown) => ({ rejected }),
        ),
    }),
  });
}
