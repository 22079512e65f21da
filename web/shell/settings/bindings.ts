// The settings file's keys read from and given to the stores they mirror.

import { menuCheckedState, preferences, syncNativeMenuChecked } from "../preferences";
import { GROUPS, SETTING_KEYS, type SettingKey, type Values } from "./keys";
import { deepEqual, mergeValues } from "./format";
import { connections } from "./stores";

function readKey(k: SettingKey): unknown {
  if ("preference" in k) return k.preference.read(preferences.getState());
  if ("store" in k) return k.store.getState();
  return connections.getState()[k.field];
}

/** Every key's value as its store holds it now. */
export function currentValues(): Values {
  const out: Values = Object.fromEntries(GROUPS.map((g) => [g, {}]));
  for (const k of SETTING_KEYS) out[k.group][k.key] = readKey(k);
  return out;
}

/**
 * Gives the stores the file's values: the preferences in one change (and the menu bar's check
 * marks with them), every other store only where its value differs.
 */
export function applyValues(values: Values): void {
  const wanted = mergeValues(currentValues(), values);
  const before = preferences.getState();
  let next = before;
  for (const k of SETTING_KEYS) if ("preference" in k) next = k.preference.write(next, wanted[k.group][k.key]);
  if (!deepEqual(next, before)) {
    preferences.setState(next, true);
    void syncNativeMenuChecked(next);
  }
  for (const k of SETTING_KEYS) {
    if (!("store" in k)) continue;
    const value = k.reader ? k.reader(wanted[k.group][k.key]) : wanted[k.group][k.key];
    if (!deepEqual(k.store.getState(), value)) k.store.setState(value, true);
  }
  const held = connections.getState();
  const vercelTeamId = wanted.connections.vercelTeamId as string | null;
  const convexURL = wanted.connections.convexUrl as string | null;
  if (held.vercelTeamId !== vercelTeamId || held.convexURL !== convexURL) connections.setState({ ...held, vercelTeamId, convexURL }, true);
}

/** Calls `listener` on every change of any store a key mirrors. */
export function subscribeAll(listener: () => void): () => void {
  const stops = [preferences.subscribe(listener), connections.subscribe(listener)];
  for (const k of SETTING_KEYS) if ("store" in k) stops.push(k.store.subscribe(listener));
  return () => stops.forEach((stop) => stop());
}

/** Keeps the menu bar's check marks in step with the preferences, whichever window changed them. */
export function followMenuChecks(): () => void {
  return preferences.subscribe((next, previous) => {
    if (Object.values(menuCheckedState).some((checked) => checked(next) !== checked(previous))) void syncNativeMenuChecked(next);
  });
}
