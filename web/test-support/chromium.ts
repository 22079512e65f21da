// One way to start headless Chromium for the browser tests, so every suite runs the browser
// under the same quiet, offline-friendly flags and none of them leaves a profile behind.

import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext } from "playwright-core";

export const CHROMIUM = "/usr/bin/chromium";
export const haveChromium = existsSync(CHROMIUM);

/** Says once, in the suite's own words, why its browser tests are skipped on this machine. */
export function warnWithoutChromium(what: string): void {
  if (!haveChromium) console.warn(`Skipping ${what}: ${CHROMIUM} is missing.`);
}

/**
 * No sandbox (it needs privileges a test machine may not grant), no GPU, and nothing the browser would fetch or
 * sync on its own, so a test sees only the requests its page makes.
 */
export const CHROMIUM_ARGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

/** A fresh, empty user-data folder; the caller removes it with removeProfile. */
export function freshProfile(prefix: string): string {
  return mkdtempSync(join(tmpdir(), prefix));
}

export function removeProfile(profile: string): void {
  if (profile) rmSync(profile, { recursive: true, force: true });
}

/** Starts headless Chromium on the given user-data folder. */
export function launchChromium(profile: string, viewport?: { width: number; height: number }): Promise<BrowserContext> {
  return chromium.launchPersistentContext(profile, { executablePath: CHROMIUM, headless: true, ...(viewport ? { viewport } : {}), args: CHROMIUM_ARGS });
}

/** A browser on its own fresh profile; close() shuts it and removes the profile. */
export async function startChromium(prefix: string, viewport?: { width: number; height: number }): Promise<{ browser: BrowserContext; profile: string; close: () => Promise<void> }> {
  const profile = freshProfile(prefix);
  let browser: BrowserContext;
  try {
    browser = await launchChromium(profile, viewport);
  } catch (e) {
    removeProfile(profile);
    throw e;
  }
  return {
    browser,
    profile,
    close: async () => {
      await browser.close();
      removeProfile(profile);
    },
  };
}
