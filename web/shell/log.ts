export type LogLevel = "debug" | "info" | "warn" | "error";

export interface LogEntry {
  level: LogLevel;
  scope: string;
  message: string;
  detail: unknown[];
}

export type LogSink = (entry: LogEntry) => void;

export interface Logger {
  debug(message: string, ...detail: unknown[]): void;
  info(message: string, ...detail: unknown[]): void;
  warn(message: string, ...detail: unknown[]): void;
  error(message: string, ...detail: unknown[]): void;
}

export const defaultSink: LogSink = (entry) => {
  const line = `[${entry.scope}] ${entry.message}`;
  const method = entry.level === "error" ? console.error : entry.level === "warn" ? console.warn : entry.level === "debug" ? console.debug : console.info;
  method(line, ...entry.detail);
};

let sink: LogSink = defaultSink;

/** Replaces where log entries go; nothing restores the console. */
export function setLogSink(next?: LogSink | null): void {
  sink = next ?? defaultSink;
}

export function createLogger(scope: string): Logger {
  const write = (level: LogLevel) => (message: string, ...detail: unknown[]) => {
    try {
      sink({ level, scope, message, detail });
    } catch {
      // Logging must never be the reason a feature fails.
    }
  };
  return { debug: write("debug"), info: write("info"), warn: write("warn"), error: write("error") };
}
