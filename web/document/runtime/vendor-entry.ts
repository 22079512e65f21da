// The offline runtime pack: the libraries a design page needs, in one script that the page carries
// inline before its loader, so the page opens without a network.
import * as React from "react";
import * as ReactDomClient from "react-dom/client";
import { transform, type Options } from "sucrase";
import startTailwind from "virtual:plovik-tailwind-browser";

function checkedTransform(code: string, options: Options) {
  // Sucrase applies no transform at all when the list is missing, which would hand the page raw TSX.
  if (!options || !Array.isArray(options.transforms)) throw new Error("Sucrase needs a list of transforms.");
  return transform(code, options);
}

const page = window as unknown as Record<string, unknown>;

// The app's export view gives every page the pack before its scripts run; a page that carries
// its own copy then leaves the running one alone, so Tailwind builds the page once.
if (!page.__plovikVendor) {
  page.__plovikVendor = {
    react: React,
    reactDomClient: ReactDomClient,
    sucrase: { transform: checkedTransform },
    tailwindBrowser: true,
  };
  // The Tailwind build appends its style element to the head, so it waits for one.
  if (document.head) startTailwind();
  else document.addEventListener("readystatechange", () => startTailwind(), { once: true });
}
