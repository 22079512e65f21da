// The Tokens panel's theme edits: each is one history entry of the whole new theme under its
// label; a refused check shows "Could not {label}" with the check's sentence.

import type { Theme } from "../../document/model";
import {
  addMode, deleteToken, newTokenName, removeMode, renameToken, setModeOverride, setToken, themeOperation,
} from "../../document/theme";
import { tryEdit, type EditContext } from "../../session/editing/apply";
import { TOKEN_STEPS } from "./texts";

function themeEdit(ctx: EditContext, label: string, change: (theme: Theme) => Theme, mergeKey?: string): boolean {
  return tryEdit(ctx, label, () => {
    const before = ctx.session.store.document().theme;
    const next = change(before);
    return next === before ? [] : themeOperation(next);
  }, mergeKey);
}

export const tokenEdits = {
  /** A new token of the group, "--{namespace}-new" (then -2, -3 …), with the group's sample value. */
  add: (ctx: EditContext, namespace: string, sample: string) =>
    themeEdit(ctx, TOKEN_STEPS.addToken, (t) => setToken(t, newTokenName(t, namespace), sample)),
  change: (ctx: EditContext, name: string, value: string, mergeKey?: string) =>
    themeEdit(ctx, TOKEN_STEPS.changeToken, (t) => setToken(t, name, value), mergeKey),
  rename: (ctx: EditContext, from: string, to: string) => themeEdit(ctx, TOKEN_STEPS.renameToken, (t) => renameToken(t, from, to)),
  remove: (ctx: EditContext, name: string) => themeEdit(ctx, TOKEN_STEPS.removeToken, (t) => deleteToken(t, name)),
  addMode: (ctx: EditContext, attribute: string, value: string) => themeEdit(ctx, TOKEN_STEPS.addMode, (t) => addMode(t, attribute, value)),
  removeMode: (ctx: EditContext, attribute: string, value: string) => themeEdit(ctx, TOKEN_STEPS.removeMode, (t) => removeMode(t, attribute, value)),
  /** An override of the token in the mode, starting from the token's own value. */
  addModeValue: (ctx: EditContext, attribute: string, value: string, name: string) =>
    themeEdit(ctx, TOKEN_STEPS.addModeValue, (t) => {
      const token = t.tokens.find((k) => k.name === name);
      return token ? setModeOverride(t, attribute, value, name, token.value) : t;
    }),
  changeModeValue: (ctx: EditContext, attribute: string, value: string, name: string, tokenValue: string, mergeKey?: string) =>
    themeEdit(ctx, TOKEN_STEPS.changeModeValue, (t) => setModeOverride(t, attribute, value, name, tokenValue), mergeKey),
  removeModeValue: (ctx: EditContext, attribute: string, value: string, name: string) =>
    themeEdit(ctx, TOKEN_STEPS.removeModeValue, (t) => setModeOverride(t, attribute, value, name, null)),
};
