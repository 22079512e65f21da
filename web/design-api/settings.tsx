// The "MCP tools" group of Settings, Agents: which tool set the tool server offers.

import { useState, useSyncExternalStore } from "react";
import { isDesktop } from "../shell/env";
import { mcpTools } from "../shell/settings/stores";
import { KEPT_MODE_KEY, COMPAT_KEY, readMode, type Mode } from "./supervisor";

export const MCP_TOOLS_TEXTS = {
  legend: "MCP tools",
  hint: "Agents made for Paper or Pencil can work on Plovik designs.",
  options: [
    { value: "native", label: "Plovik", description: "search and execute. The best choice for Claude Code and Codex." },
    { value: "paper", label: "Paper compatible", description: "Also offers Paper’s tools (get_basic_info, write_html, update_styles and more)." },
    { value: "pencil", label: "Pencil compatible", description: "Also offers Pencil’s tools. execute takes Pencil snippets (Insert, Update, Get) instead of Plovik’s." },
  ] as Array<{ value: Mode; label: string; description: string }>,
  kept: (label: string) => `Another Plovik app runs the MCP server, so agents still get ${label} tools. Quit that app, then restart Plovik.`,
  macOnly: "Only in the desktop app.",
} as const;

function subscribeStorage(listener: () => void): () => void {
  window.addEventListener("storage", listener);
  return () => window.removeEventListener("storage", listener);
}

export function McpToolsGroup() {
  const [chosen, setChosen] = useState<Mode>(() => readMode(localStorage.getItem(COMPAT_KEY)));
  const kept = useSyncExternalStore(subscribeStorage, () => localStorage.getItem(KEPT_MODE_KEY) ?? "");
  const keptLabel = MCP_TOOLS_TEXTS.options.find((o) => o.value === kept)?.label;
  const choose = (mode: Mode) => {
    setChosen(mode);
    // Editor windows hear the change through the storage event and restart the server they started;
    // the store tells the settings file of this window too.
    mcpTools.setState(mode, true);
  };
  return (
    <fieldset className="flex flex-col gap-2 text-sm" disabled={!isDesktop} aria-describedby="mcp-tools-hint">
      <legend className="font-medium text-neutral-100">{MCP_TOOLS_TEXTS.legend}</legend>
      <p id="mcp-tools-hint" className="text-neutral-400">{MCP_TOOLS_TEXTS.hint}</p>
      {isDesktop ? (
        MCP_TOOLS_TEXTS.options.map((option) => (
          <label key={option.value} className="flex items-start gap-2">
            <input type="radio" name="mcp-tools" value={option.value} checked={chosen === option.value} onChange={() => choose(option.value)} />
            <span>
              <span className="block text-neutral-100">{option.label}</span>
              <span className="block text-neutral-400">{option.description}</span>
            </span>
          </label>
        ))
      ) : (
        <p className="text-neutral-500">{MCP_TOOLS_TEXTS.macOnly}</p>
      )}
      {keptLabel ? <p role="status" className="text-amber-300">{MCP_TOOLS_TEXTS.kept(keptLabel)}</p> : null}
    </fieldset>
  );
}
