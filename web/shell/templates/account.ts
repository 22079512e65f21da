// The templates a user keeps in their Plovik account. They need a signed-in account, and
// this build signs in to none yet: the list stays empty and every change says why.

import { createStore } from "zustand/vanilla";

export const ACCOUNT_TEMPLATE_PREFIX = "custom:";

export const ACCOUNT_TEXTS = {
  signIn: "Sign in to Plovik to keep templates",
  notADesign: "Only a Plovik design can be a template.",
  changeFailed: "Could not change the template",
} as const;

export interface AccountTemplate {
  /** With the "custom:" prefix. */
  id: string;
  name: string;
  thumbnailURL: string | null;
}

/** The account's templates; signed out it is empty. */
export const accountTemplates = createStore<AccountTemplate[]>(() => []);

export const isAccountTemplate = (id: string): boolean => id.startsWith(ACCOUNT_TEMPLATE_PREFIX);

const signedOut = (): Promise<never> => Promise.reject(new Error(ACCOUNT_TEXTS.signIn));

/** The design page of an account template. */
export const accountTemplatePage = (_id: string): Promise<string> => signedOut();
export const renameAccountTemplate = (_id: string, _name: string): Promise<void> => signedOut();
export const removeAccountTemplate = (_id: string): Promise<void> => signedOut();

/** Keeps a design page as an account template; a page that is not a design fails before anything is sent. */
export function createAccountTemplate(_name: string, page: string, isDesign: (page: string) => boolean): Promise<void> {
  if (!isDesign(page)) return Promise.reject(new Error(ACCOUNT_TEXTS.notADesign));
  return signedOut();
}
