// A stand-in for the coding agents, for tests only (never installed or packed). Put bin/ first
// on PATH (or point CLAUDE_CODE_EXECUTABLE at bin/claude) and it answers as `claude` in its
// streamed-JSON print mode and as `codex exec --json`, turn by turn from a scenario file, calling
// the real tool server it was configured with through the MCP client.
//
// PLOVIK_STAND_IN_SCENARIO names a JSON file:
//   { "turns": [ { "steps": [ step, … ] }, … ] }   (the last turn repeats once they run out)
// with steps
//   { "say": text }              agent text
//   { "think": text }            a thought
//   { "execute": arguments }     a call of the tool server's `execute` (claude: after asking
//                                permission when the tool is not allowed or "ask" is true)
//   { "ask": true }              ask permission for the next execute even when it is allowed
//   { "crash": true }            exit 1 in the middle of the turn
//   { "exit": code }             exit with the code, without finishing the turn
//   { "hold": true }             keep the turn open until the process is stopped
// Every run appends {agent, argv, prompt} lines to "{scenario}.log", which the tests read.

import { randomUUID } from 'node:crypto';
import { appendFileSync, readFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createInterface } from 'node:readline';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const { Client } = require('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = require('@modelcontextprotocol/sdk/client/stdio.js');

function scenarioPath() {
  const path = process.env.PLOVIK_STAND_IN_SCENARIO;
  if (!path) throw new Error('PLOVIK_STAND_IN_SCENARIO is not set');
  return path;
}

function loadScenario() {
  const scenario = JSON.parse(readFileSync(scenarioPath(), 'utf8'));
  if (!Array.isArray(scenario.turns) || scenario.turns.length === 0) throw new Error('the scenario has no turns');
  return scenario;
}

function logged(agent) {
  const log = `${scenarioPath()}.log`;
  if (!existsSync(log)) return 0;
  return readFileSync(log, 'utf8').split('\n').filter((l) => l && JSON.parse(l).agent === agent).length;
}

function log(agent, prompt) {
  appendFileSync(`${scenarioPath()}.log`, `${JSON.stringify({ agent, argv: process.argv.slice(2), prompt })}\n`);
}

function write(event) {
  process.stdout.write(`${JSON.stringify(event)}\n`);
}

function optionValue(argv, name) {
  const at = argv.indexOf(name);
  return at >= 0 && at + 1 < argv.length ? argv[at + 1] : undefined;
}

// The `env` value of a `-c mcp_servers.plovik.env={ "K" = "v", … }` option.
function tomlInlineStrings(text) {
  const out = {};
  for (const [, key, value] of text.matchAll(/"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"/g)) {
    out[JSON.parse(`"${key}"`)] = JSON.parse(`"${value}"`);
  }
  return out;
}

// The tool server this run was configured with: claude's --mcp-config, codex's -c options.
function toolServer(agent, argv) {
  if (agent === 'claude') {
    const config = optionValue(argv, '--mcp-config');
    const plovik = config ? JSON.parse(config).mcpServers?.plovik : undefined;
    return plovik?.command ? { command: plovik.command, args: plovik.args ?? [], env: plovik.env ?? {} } : undefined;
  }
  const server = { command: undefined, args: [], env: {} };
  argv.forEach((arg, i) => {
    if (argv[i - 1] !== '-c') return;
    const [key, ...rest] = arg.split('=');
    const value = rest.join('=');
    if (key === 'mcp_servers.plovik.command') server.command = JSON.parse(value);
    if (key === 'mcp_servers.plovik.args') server.args = JSON.parse(value);
    if (key === 'mcp_servers.plovik.env') server.env = tomlInlineStrings(value);
  });
  return server.command ? server : undefined;
}

// Never settles; the timer keeps the process alive once its input has ended.
const hold = () => new Promise(() => setInterval(() => {}, 1 << 30));

let connected;
async function callExecute(server, args) {
  if (!server) return { isError: true, content: [{ type: 'text', text: 'no tool server was configured' }] };
  if (!connected) {
    const client = new Client({ name: 'plovik-stand-in-agent', version: '1.0.0' });
    const transport = new StdioClientTransport({
      command: server.command,
      args: server.args,
      env: { ...process.env, ...server.env },
      stderr: 'inherit',
    });
    connected = client.connect(transport).then(() => client);
  }
  const client = await connected;
  return client.callTool({ name: 'execute', arguments: args });
}

function resultText(result) {
  return (result?.content ?? []).filter((c) => c.type === 'text').map((c) => c.text).join('\n');
}

function promptText(message) {
  const content = message?.message?.content;
  if (typeof content === 'string') return content;
  return (content ?? []).filter((c) => c.type === 'text').map((c) => c.text).join('\n');
}

async function claude(argv) {
  const scenario = loadScenario();
  const sessionId = optionValue(argv, '--session-id') ?? optionValue(argv, '--resume') ?? randomUUID();
  const allowed = (optionValue(argv, '--allowedTools') ?? '').split(',').filter(Boolean);
  const asksThroughStdio = optionValue(argv, '--permission-prompt-tool') === 'stdio';
  const server = toolServer('claude', argv);
  const lines = createInterface({ input: process.stdin })[Symbol.asyncIterator]();
  let turn = logged('claude');
  let serial = 0;

  const nextLine = async () => {
    const { value, done } = await lines.next();
    return done ? undefined : value;
  };
  // Permission through Claude Code's control requests: one question, one answer line.
  const permitted = async (tool, input) => {
    const requestId = `stand-in-${++serial}`;
    write({ type: 'control_request', request_id: requestId, request: { subtype: 'can_use_tool', tool_name: tool, input, tool_use_id: `toolu_${serial}` } });
    for (;;) {
      const line = await nextLine();
      if (line === undefined) process.exit(1);
      const message = JSON.parse(line);
      if (message.type === 'control_response' && message.response?.request_id === requestId) {
        return message.response.response?.behavior === 'allow';
      }
    }
  };

  write({ type: 'system', subtype: 'init', session_id: sessionId, model: 'stand-in', tools: ['mcp__plovik__search', 'mcp__plovik__execute'], mcp_servers: server ? [{ name: 'plovik', status: 'connected' }] : [] });
  for (;;) {
    const line = await nextLine();
    if (line === undefined) break;
    const message = JSON.parse(line);
    if (message.type !== 'user') continue;
    log('claude', promptText(message));
    const { steps } = scenario.turns[Math.min(turn, scenario.turns.length - 1)];
    turn += 1;
    let ask = false;
    for (const step of steps) {
      if (step.say !== undefined) write({ type: 'assistant', session_id: sessionId, message: { role: 'assistant', content: [{ type: 'text', text: step.say }] } });
      if (step.think !== undefined) write({ type: 'assistant', session_id: sessionId, message: { role: 'assistant', content: [{ type: 'thinking', thinking: step.think }] } });
      if (step.ask) ask = true;
      if (step.crash) process.exit(1);
      if (step.exit !== undefined) process.exit(step.exit);
      if (step.hold) await hold();
      if (step.execute !== undefined) {
        const id = `toolu_${++serial}`;
        const tool = 'mcp__plovik__execute';
        write({ type: 'assistant', session_id: sessionId, message: { role: 'assistant', content: [{ type: 'tool_use', id, name: tool, input: step.execute }] } });
        const mayRun = !(ask || !allowed.includes(tool)) || (asksThroughStdio && (await permitted(tool, step.execute)));
        ask = false;
        const result = mayRun ? await callExecute(server, step.execute) : { isError: true, content: [{ type: 'text', text: 'The user denied this tool call.' }] };
        write({ type: 'user', session_id: sessionId, message: { role: 'user', content: [{ type: 'tool_result', tool_use_id: id, content: result.content, is_error: Boolean(result.isError) }] } });
      }
    }
    write({ type: 'result', subtype: 'success', is_error: false, session_id: sessionId, result: '', total_cost_usd: 0.001, usage: { input_tokens: 12, output_tokens: 4, cache_read_input_tokens: 0, cache_creation_input_tokens: 0 }, modelUsage: { 'stand-in': { inputTokens: 12, outputTokens: 4, contextWindow: 200000 } } });
  }
  process.exit(0);
}

async function codex(argv) {
  if (argv[0] !== 'exec' || !argv.includes('--json')) {
    process.stderr.write('the stand-in answers only `codex exec --json`\n');
    process.exit(64);
  }
  const scenario = loadScenario();
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  const prompt = Buffer.concat(chunks).toString('utf8');
  const turn = logged('codex');
  log('codex', prompt);
  const resumeAt = argv.indexOf('resume');
  const threadId = resumeAt >= 0 ? argv[resumeAt + 1] : randomUUID();
  const server = toolServer('codex', argv);
  const { steps } = scenario.turns[Math.min(turn, scenario.turns.length - 1)];
  let serial = 0;
  write({ type: 'thread.started', thread_id: threadId });
  write({ type: 'turn.started' });
  for (const step of steps) {
    const id = `item_${serial++}`;
    if (step.say !== undefined) write({ type: 'item.completed', item: { id, type: 'agent_message', text: step.say } });
    if (step.think !== undefined) write({ type: 'item.completed', item: { id, type: 'reasoning', text: step.think } });
    if (step.crash) process.exit(1);
    if (step.exit !== undefined) process.exit(step.exit);
    if (step.hold) await hold();
    if (step.execute !== undefined) {
      const item = { id, type: 'mcp_tool_call', server: 'plovik', tool: 'execute', arguments: step.execute, status: 'in_progress' };
      write({ type: 'item.started', item });
      const result = await callExecute(server, step.execute);
      write({ type: 'item.completed', item: { ...item, status: result.isError ? 'failed' : 'completed', result: { content: result.content }, error: result.isError ? { message: resultText(result) } : null } });
    }
  }
  write({ type: 'turn.completed', usage: { input_tokens: 20, cached_input_tokens: 5, output_tokens: 6 } });
  process.exit(0);
}

export async function main(agent) {
  const argv = process.argv.slice(2);
  try {
    await (agent === 'claude' ? claude(argv) : codex(argv));
  } catch (error) {
    process.stderr.write(`stand-in ${agent}: ${error?.stack ?? error}\n`);
    process.exit(70);
  }
}
