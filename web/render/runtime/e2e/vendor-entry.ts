// The libraries a design page loads, in one script for the browser tests (they run offline).
import * as React from "react";
import * as ReactDomClient from "react-dom/client";
import { transform } from "sucrase";

(window as unknown as Record<string, unknown>).__plovikVendor = {
  react: React,
  reactDomClient: ReactDomClient,
  sucrase: { transform },
  tailwindBrowser: false,
};
