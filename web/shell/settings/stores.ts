// The stores behind the settings the Settings window and the settings file show, beyond the editor
// preferences: each one a local-storage key shared by every window, so a change anywhere is seen everywhere.

import { builtInProviders, CLOUD_PROVIDER, PROVIDER_PREFERENCE_KEY } from "../../document/storage/providers";
import { minimapShown, parseBoolean, parseStringList, persistentStore } from "../preferences";

export { minimapShown };

export const AGENT_SPEEDS = ["fast", "balanced", "thorough"] as const;
export type AgentSpeed = (typeof AGENT_SPEEDS)[number];
export const MCP_TOOL_SETS = ["native", "paper", "pencil"] as const;
export type McpToolSet = (typeof MCP_TOOL_SETS)[number];

const oneOf =
  <T extends string>(options: readonly T[], fallback: T) =>
  (v: unknown): T =>
    typeof v === "string" && (options as readonly string[]).includes(v) ? (v as T) : fallback;
const nonEmpty = (fallback: string) => (v: unknown) => (typeof v === "string" && v.length > 0 ? v : fallback);

const PROVIDER_IDS = builtInProviders().map((p) => p.id);

/** The provider new designs save to; an id no provider has reads as the cloud. */
export const readProvider = (v: unknown): string => (typeof v === "string" && PROVIDER_IDS.includes(v) ? v : CLOUD_PROVIDER);
export const storageProvider = persistentStore(PROVIDER_PREFERENCE_KEY, readProvider, { raw: true });

export const agentSpeed = persistentStore<AgentSpeed>("plovik:agent-speed", oneOf(AGENT_SPEEDS, "balanced"), { raw: true });
export const allowEverything = persistentStore("plovik:claude-code-yolo", parseBoolean(true));
export const claudeModel = persistentStore("plovik:claude-model", nonEmpty("default"), { raw: true });
export const codexModel = persistentStore("plovik:codex-model", nonEmpty("default"), { raw: true });

// The tool server reads these three keys itself, in the same spellings.
export const mcpTools = persistentStore<McpToolSet>("plovik:mcp:compat", oneOf(MCP_TOOL_SETS, "native"), { raw: true });
export const mcpDisabledTools = persistentStore("plovik:mcp:disabled-tools", parseStringList);
export const mcpRequireToken = persistentStore("plovik:mcp:authentication-enabled", parseBoolean(true));

export const webPageDarkMode = persistentStore("plovik:web-import-dark", parseBoolean(true));
export const webPageHideOverlays = persistentStore("plovik:web-import-hide-overlays", parseBoolean(true));

export interface ConnectionStore {
  accounts: Record<string, string>;
  vercelTeamId: string | null;
  githubRepo: string | null;
  convexURL: string | null;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const textOrNull = (v: unknown): string | null => (typeof v === "string" && v.length > 0 ? v : null);

/** The connection store of any stored value: an unreadable one is the empty store. */
export function parseConnections(v: unknown): ConnectionStore {
  const record = isRecord(v) ? v : {};
  const accounts = isRecord(record.accounts) ? Object.fromEntries(Object.entries(record.accounts).filter(([, label]) => typeof label === "string" && label.length > 0)) : {};
  return { accounts: accounts as Record<string, string>, vercelTeamId: textOrNull(record.vercelTeamId), githubRepo: textOrNull(record.githubRepo), convexURL: textOrNull(record.convexURL) };
}

export const connections = persistentStore("plovik.integrations", parseConnections);
