import { hostPresent } from "../env";
import { createLogger } from "../log";

const log = createLogger("Shell");

const PREFERENCES_KEY = "plovik:preferences:v1";

/** The editor preference for system notifications; on unless the user turned it off. */
export function notificationsEnabled(): boolean {
  try {
    const raw = localStorage.getItem(PREFERENCES_KEY);
    if (!raw) return true;
    const enabled = (JSON.parse(raw) as { notifications?: { enabled?: unknown } })?.notifications?.enabled;
    return enabled !== false;
  } catch {
    return true;
  }
}

/** A system notification when this window is in the background; host only. */
export async function notifyIfBackground(title: string, body: string): Promise<void> {
  if (!hostPresent || !notificationsEnabled() || document.hasFocus()) return;
  try {
    const notification = await import("../host/notification");
    let granted = await notification.isPermissionGranted();
    if (!granted) granted = (await notification.requestPermission()) === "granted";
    if (granted) await notification.sendNotification(title, body);
  } catch (error) {
    log.warn("Notification failed:", error);
  }
}
