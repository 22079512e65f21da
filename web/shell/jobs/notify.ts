import { hostPresent } from "../env";
import { createLogger } from "../log";
import { preferences } from "../preferences";

const log = createLogger("Shell");

/** The editor preference for system notifications; on unless the user turned it off. */
export function notificationsEnabled(): boolean {
  return preferences.getState().notifications.enabled;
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
