// The make-token action on a layer: reads the layer's value, asks for the token's name
// through the one open question, and records the new token with the layer pointing at it.

import { createStore } from "zustand/vanilla";
import {
  MAKE_TOKEN_FAILED, MAKE_TOKEN_LABEL, makeTokenOps, NO_SINGLE_VALUE_NOTICE, tokenCandidate, tokenElementOf, type TokenProperty,
} from "../../document/make-token";
import { toasts } from "../../shell/kit/toasts";
import type { TabContext } from "../design/context";
import { applyEdit, classEngineOf } from "../editing/apply";

export interface TokenNameQuestion {
  source: TokenProperty;
  value: string;
  answer(name: string | null): void;
}

/** The open make-token question; a new one cancels the one before. */
export const tokenNameQuestion = createStore<{ question: TokenNameQuestion | null }>(() => ({ question: null }));

export function askTokenName(source: TokenProperty, value: string): Promise<string | null> {
  tokenNameQuestion.getState().question?.answer(null);
  return new Promise((resolve) => {
    const question: TokenNameQuestion = {
      source, value,
      answer(name) {
        if (tokenNameQuestion.getState().question === question) tokenNameQuestion.setState({ question: null });
        resolve(name === null || name.trim() === "" ? null : name.trim());
      },
    };
    tokenNameQuestion.setState({ question });
  });
}

/** Makes a token of the layer's property (else its first single colour); false when nothing was made. */
export async function makeToken(
  ctx: TabContext, layerId: string, property?: TokenProperty, ask: typeof askTokenName = askTokenName,
): Promise<boolean> {
  const engine = classEngineOf(ctx);
  const doc = ctx.session.store.document();
  const element = tokenElementOf(doc, layerId);
  const found = engine && element ? tokenCandidate(engine, element, property) : undefined;
  if (!engine || !found) {
    toasts.info(NO_SINGLE_VALUE_NOTICE);
    return false;
  }
  const name = await ask(found.property, found.value);
  if (name === null) return false;
  try {
    const ops = await makeTokenOps(ctx.session.store.document(), engine, layerId, found.property, name);
    return applyEdit(ctx, MAKE_TOKEN_LABEL, ops);
  } catch (error) {
    toasts.error(MAKE_TOKEN_FAILED, error);
    return false;
  }
}

/** The command's form: the last selected layer, no property. */
export function makeTokenOfSelection(ctx: TabContext): Promise<boolean> | false {
  const last = ctx.ui.getState().selection.at(-1);
  if (last === undefined) {
    toasts.info(NO_SINGLE_VALUE_NOTICE);
    return false;
  }
  return makeToken(ctx, last);
}
