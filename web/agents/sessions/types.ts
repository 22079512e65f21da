// The shared shapes of an agent chat: what the chat store holds, what a connection offers
// and what it reports back. The chat store, the connections and the chat panel all speak these.

/** A picture the user attached to a message (Base64 data). */
export interface ChatImage {
  name: string;
  mimeType: string;
  data: string;
}

export type ChatStatus = "idle" | "connecting" | "running";

export type Effort = "low" | "medium" | "high";

export type PlanStatus = "pending" | "in_progress" | "completed";

export interface PlanEntry {
  content: string;
  status: PlanStatus;
}

export interface LayerRef {
  id: string;
  name: string;
}

export interface ChangeSummary {
  added: LayerRef[];
  changed: LayerRef[];
  removed: LayerRef[];
}

export type MessagePart =
  | { kind: "text"; text: string }
  | { kind: "thinking"; text: string }
  | { kind: "image"; image: ChatImage }
  | { kind: "tool"; toolCallId: string }
  | { kind: "plan"; entries: PlanEntry[] }
  | { kind: "changes"; key: string; summary: ChangeSummary; undone: boolean }
  | { kind: "error"; text: string };

export type MessagePartKind = MessagePart["kind"];

export interface ChatMessage {
  /** "m" and a running number. */
  id: string;
  role: "user" | "agent";
  parts: MessagePart[];
  /** The turn a user message opened. */
  turnId?: string;
}

export type ToolStatus = "pending" | "in_progress" | "completed" | "failed";

export interface ToolLocation {
  path: string;
  line?: number;
}

export interface ToolDiff {
  path: string;
  oldText: string | null;
  newText: string;
}

export interface ToolCall {
  id: string;
  /** The agent's own tool name, else the title, else "tool". */
  name: string;
  /** Else "Tool call". */
  title: string;
  kind: string;
  status: ToolStatus;
  input: unknown;
  output: unknown;
  /** The text content the tool produced. */
  text: string;
  locations: ToolLocation[];
  diffs: ToolDiff[];
}

export interface Transcript {
  messages: ChatMessage[];
  /** By tool-call id. */
  tools: Record<string, ToolCall>;
  nextId: number;
  /** Epoch ms, or null when no turn runs. */
  turnStartedAt: number | null;
  /** By turn id: 1 good, 0 bad. */
  ratings: Record<string, 0 | 1>;
}

export interface PermissionOption {
  optionId: string;
  name: string;
  /** "allow_once", "allow_always", "reject_once", "reject_always". */
  kind: string;
}

export interface PermissionRequest {
  /** A random UUID. */
  requestId: string;
  /** The tool call's title, else "Claude Code asks to go on". */
  title: string;
  toolCallId: string | null;
  options: PermissionOption[];
}

export interface QueuedMessage {
  id: string;
  label: string;
  text: string;
  images: ChatImage[];
  effort: Effort;
  turnId: string;
  /** Sent while an earlier turn ran. */
  sent: boolean;
}

export interface ChatState {
  transcript: Transcript;
  status: ChatStatus;
  permissions: PermissionRequest[];
  acpSessionId: string | null;
  queued: QueuedMessage[];
  /** Whether the last turn reached the trace sink. */
  traced: boolean;
}

/**
 * An ACP session update as the agent sends it (the `update` of a `session/update`
 * notification); the chat reads `sessionUpdate` and the fields of that kind.
 */
export interface SessionUpdate {
  sessionUpdate: string;
  [field: string]: unknown;
}

/** A permission request as the agent asks it, before the chat gives it its request id. */
export interface AgentPermissionRequest {
  toolCall?: { toolCallId?: string; title?: string | null; [field: string]: unknown } | null;
  options: PermissionOption[];
}

export type StopReason = "end_turn" | "max_tokens" | "max_turn_requests" | "refusal" | "cancelled" | "error" | (string & {});

/** What a connection reports back to its chat. */
export interface ConnectionHandlers {
  update(update: SessionUpdate): void;
  /** The agent asks; `requestId` is the connection's key for `respond`. */
  permission(requestId: string, request: AgentPermissionRequest): void;
  /** The request was answered or withdrawn elsewhere. */
  permissionDone(requestId: string): void;
  /** A connection that echoes prompts reports a user prompt (its own or another client's). */
  prompt(text: string, turnId: string | null): void;
  turnEnd(stopReason: StopReason, cause?: string | null): void;
  error(message: string): void;
  /** The agent's session id (new, loaded or resumed). */
  session(id: string): void;
}

export interface Connection {
  /** The far side reports the user's prompts back. */
  readonly echoesPrompts: boolean;
  /** A message may be sent while a turn runs. */
  readonly midTurn: boolean;
  /** Delivers a prompt; resolves once it was handed over (the turn ends through `turnEnd`). */
  send(text: string, images: ChatImage[], effort: Effort, turnId: string): Promise<void>;
  score(score: ChatScore): Promise<void> | void;
  /** Whether the last turn reached the trace sink. */
  traced(): boolean;
  cancel(): Promise<void>;
  respond(requestId: string, optionId: string): Promise<void> | void;
  close(): Promise<void> | void;
}

export type ConnectionFactory = (handlers: ConnectionHandlers) => Promise<Connection>;

/** A rating of a turn or of the chat, for the trace sink and the remote service. */
export interface ChatScore {
  name: string;
  value: number;
  turnId?: string;
  comment?: string;
}

export type LocalAgent = "claude" | "codex";

export interface RemoteTarget {
  fileId: string | null;
  agent: LocalAgent;
  deviceId: string | null;
  folderId: string | null;
  path: string | null;
  projectFolder: string | null;
  projectTarget: string | null;
  sessionId: string | null;
  resume: string | null;
}

export interface RunPlace {
  deviceId: string;
  deviceName: string;
  runner: string;
}

export interface ChatTarget {
  agent: LocalAgent;
  remote: RemoteTarget | null;
  place: RunPlace | null;
}

/** What the canvas and the turn tracker read of a running chat. */
export interface AgentActivity {
  running: boolean;
  /** The current step. */
  label: string | null;
  /** The last user text. */
  request: string | null;
}

/** A chat as the panel drives it; `state` is an observable store of its state. */
export interface Chat {
  readonly id: string;
  readonly state: {
    getState(): ChatState;
    subscribe(listener: (state: ChatState, previous: ChatState) => void): () => void;
  };
  send(text: string, images?: ChatImage[], effort?: Effort, label?: string): Promise<void>;
  score(score: ChatScore): void;
  unqueue(id: string): void;
  cancel(): Promise<void>;
  respond(requestId: string, optionId: string): void;
  connect(): Promise<void>;
  /** Starts the connection in the background. */
  warm(): void;
  /** Closes the connection, takes the new factory and starts over; `resumed` when it continues a session. */
  restart(factory: ConnectionFactory, how?: { resumed?: boolean }): Promise<void>;
  close(): Promise<void>;
}
