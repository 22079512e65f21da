export { claudeFactory, CLAUDE_CODE_DOWNLOAD_URL, CLAUDE_TEXTS, PERMISSION_WAIT_MS } from "./claude";
export { codexFactory, codexTurnArgs, CODEX_TEXTS, CODEX_CANCEL_KILL_MS } from "./codex";
export type { LocalConnectionOptions } from "./options";
export type { ConnectionDeps, SpawnFn, ChildProcess, StdioCommand } from "./process";
