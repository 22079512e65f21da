// What the registration of Plovik's tool server in the coding agents' settings last answered. The
// tool server registers the agents after each of its starts (in an editor window); Settings, in a
// window of its own, only looks for the agents and shows each with what the last pass said of it.

import { persistentStore } from "../preferences";

/** One agent as the host reports it. */
export interface AgentStatus {
  id: string;
  name: string;
  detected: boolean;
  path: string | null;
  registered: boolean;
  error: string | null;
  note: string | null;
}

const textOrNull = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);

/** The host's answer read strictly: records without a name are left out. */
export function readAgentStatuses(answer: unknown): AgentStatus[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((raw) => {
    if (typeof raw !== "object" || raw === null) return [];
    const r = raw as Record<string, unknown>;
    const name = textOrNull(r.name);
    if (!name) return [];
    return [{ id: textOrNull(r.id) ?? name, name, detected: r.detected === true, path: textOrNull(r.path), registered: r.registered === true, error: textOrNull(r.error), note: textOrNull(r.note) }];
  });
}

/**
 * The agents as the last registration pass after a start of the tool server answered, in any window
 * of this app: `noteAgentRegistration` records it, Settings reads it.
 */
export const agentRegistration = persistentStore("plovik:agent-registration", readAgentStatuses);

/** Records the answer of a registration pass (the host's list of agents). */
export function noteAgentRegistration(answer: unknown): void {
  agentRegistration.setState(readAgentStatuses(answer), true);
}

/**
 * The agents as found now, each with what the last registration pass said of it: an agent found
 * now but not registered then (or not found then) is shown unregistered.
 */
export function withRegistration(found: AgentStatus[], registered: readonly AgentStatus[]): AgentStatus[] {
  return found.map((agent) => {
    const last = agent.detected ? registered.find((r) => r.id === agent.id && r.detected) : undefined;
    return last ? { ...agent, registered: last.registered, error: last.error, note: last.note ?? agent.note } : agent;
  });
}

