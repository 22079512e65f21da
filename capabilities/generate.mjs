#!/usr/bin/env node
// Writes the application context as straight-line C++: every string, record and scope is built
// from constants, so the program reads and parses no configuration at run time.
// Usage: node generate.mjs <out.cpp> [--updater-endpoint URL] [--updater-pubkey KEY] [--config-dir DIR]
// A wrong count or an unknown key stops the build with a sentence saying what is wrong.

import { readFileSync, writeFileSync, existsSync, renameSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

let configDir = dirname(fileURLToPath(import.meta.url));

function fail(message) {
  console.error(`capabilities: ${message}`);
  process.exit(1);
}

function parseArgs(argv) {
  const out = { file: null, endpoint: '', pubkey: '', configDir: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--updater-endpoint') out.endpoint = argv[++i] ?? '';
    else if (a === '--updater-pubkey') out.pubkey = argv[++i] ?? '';
    else if (a === '--config-dir') out.configDir = argv[++i] ?? '';
    else if (!out.file) out.file = a;
    else fail(`unexpected argument ${a}.`);
  }
  if (!out.file) fail('usage: generate.mjs <out.cpp> [--updater-endpoint URL] [--updater-pubkey KEY]');
  return out;
}

function readJson(name) {
  const file = join(configDir, name);
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch (e) {
    fail(`${name} cannot be read: ${e.message}`);
  }
}

const EXPECTED_KEYS = 155;
const EXPECTED_RECORDS = 160;
const EXPECTED_SCOPES = 16;

// ---- C++ literals ---------------------------------------------------------------------------

// Octal escapes keep any byte safe and never run into the next character.
function str(text) {
  let out = '"';
  for (const b of Buffer.from(String(text), 'utf8')) {
    if (b >= 0x20 && b < 0x7f && b !== 0x22 && b !== 0x5c && b !== 0x3f) out += String.fromCharCode(b);
    else out += '\\' + b.toString(8).padStart(3, '0');
  }
  return out + '"';
}

const stdString = (text) => `std::string(${str(text)})`;

function num(v, what) {
  if (typeof v !== 'number' || !Number.isFinite(v)) fail(`${what} must be a number.`);
  return Number.isInteger(v) ? `${v}.0` : String(v);
}

// A JSON value as an expression that builds it; objects keep their key order.
function json(v) {
  if (v === null) return 'nlohmann::json(nullptr)';
  if (typeof v === 'boolean') return `nlohmann::json(${v})`;
  if (typeof v === 'number') {
    if (Number.isInteger(v)) return v < 0 ? `nlohmann::json(std::int64_t{${v}})` : `nlohmann::json(std::uint64_t{${v}}u)`;
    return `nlohmann::json(${v})`;
  }
  if (typeof v === 'string') return `nlohmann::json(${stdString(v)})`;
  if (Array.isArray(v)) {
    if (v.length === 0) return 'nlohmann::json::array()';
    return `[] {\n    auto a = nlohmann::json::array();\n${v.map((x) => `    a.push_back(${json(x)});\n`).join('')}    return a;\n  }()`;
  }
  const keys = Object.keys(v);
  if (keys.length === 0) return 'nlohmann::json::object()';
  return `[] {\n    auto o = nlohmann::json::object();\n${keys.map((k) => `    o[${stdString(k)}] = ${json(v[k])};\n`).join('')}    return o;\n  }()`;
}

// ---- The window entry -----------------------------------------------------------------------

const enumOf = (name, values) => (v, key) => {
  if (!(v in values)) fail(`window key ${key} must be one of ${Object.keys(values).join(', ')}.`);
  return `${name}::${values[v]}`;
};
const optional = (inner) => (v, key) => (v === null || v === undefined ? 'std::nullopt' : inner(v, key));
const boolean = (v, key) => {
  if (typeof v !== 'boolean') fail(`window key ${key} must be true or false.`);
  return String(v);
};
const text = (v, key) => {
  if (typeof v !== 'string') fail(`window key ${key} must be a text.`);
  return stdString(v);
};
const number = (v, key) => num(v, `window key ${key}`);
const rgba = (v, key) => {
  if (!Array.isArray(v) || v.length !== 4 || v.some((c) => !Number.isInteger(c) || c < 0 || c > 255))
    fail(`window key ${key} must be [r, g, b, a] with values 0 to 255.`);
  return `Rgba{${v.join(', ')}}`;
};
const position = (v, key) => {
  if (typeof v !== 'object' || v === null) fail(`window key ${key} must be {x, y}.`);
  return `LogicalPosition{${num(v.x, key + '.x')}, ${num(v.y, key + '.y')}}`;
};
const anyJson = (v) => json(v);

// Every key of a window entry, its C++ field and how its value is written.
const WINDOW_FIELDS = [
  ['label', 'label', text],
  ['create', 'create', boolean],
  ['url', 'url', text],
  ['title', 'title', text],
  ['width', 'width', number],
  ['height', 'height', number],
  ['minWidth', 'min_width', optional(number)],
  ['minHeight', 'min_height', optional(number)],
  ['maxWidth', 'max_width', optional(number)],
  ['maxHeight', 'max_height', optional(number)],
  ['x', 'x', optional(number)],
  ['y', 'y', optional(number)],
  ['center', 'center', boolean],
  ['resizable', 'resizable', boolean],
  ['maximizable', 'maximizable', boolean],
  ['minimizable', 'minimizable', boolean],
  ['closable', 'closable', boolean],
  ['visible', 'visible', boolean],
  ['focus', 'focus', boolean],
  ['focusable', 'focusable', boolean],
  ['fullscreen', 'fullscreen', boolean],
  ['maximized', 'maximized', boolean],
  ['transparent', 'transparent', boolean],
  ['decorations', 'decorations', boolean],
  ['shadow', 'shadow', boolean],
  ['titleBarStyle', 'title_bar_style', enumOf('TitleBarStyle', { Visible: 'Visible', Transparent: 'Transparent', Overlay: 'Overlay' })],
  ['hiddenTitle', 'hidden_title', boolean],
  ['trafficLightPosition', 'traffic_light_position', optional(position)],
  ['tabbingIdentifier', 'tabbing_identifier', optional(text)],
  ['backgroundColor', 'background_color', optional(rgba)],
  ['dragDropEnabled', 'drag_drop_enabled', boolean],
  ['acceptFirstMouse', 'accept_first_mouse', boolean],
  ['alwaysOnTop', 'always_on_top', boolean],
  ['alwaysOnBottom', 'always_on_bottom', boolean],
  ['visibleOnAllWorkspaces', 'visible_on_all_workspaces', boolean],
  ['contentProtected', 'content_protected', boolean],
  ['skipTaskbar', 'skip_taskbar', boolean],
  ['theme', 'theme', optional(enumOf('Theme', { light: 'Light', dark: 'Dark' }))],
  ['allowLinkPreview', 'allow_link_preview', boolean],
  ['generalAutofillEnabled', 'general_autofill_enabled', boolean],
  ['incognito', 'incognito', boolean],
  ['zoomHotkeysEnabled', 'zoom_hotkeys_enabled', boolean],
  ['browserExtensionsEnabled', 'browser_extensions_enabled', boolean],
  ['useHttpsScheme', 'use_https_scheme', boolean],
  ['javascriptDisabled', 'javascript_disabled', boolean],
  ['disableInputAccessoryView', 'disable_input_accessory_view', boolean],
  ['limitNavigationsToAppBoundDomains', 'limit_navigations_to_app_bound_domains', boolean],
  ['scrollBarStyle', 'scroll_bar_style', enumOf('ScrollBarStyle', { default: 'Default', fluentOverlay: 'FluentOverlay' })],
  ['devtools', 'devtools', optional(boolean)],
  ['userAgent', 'user_agent', optional(text)],
  ['windowClassname', 'window_classname', optional(text)],
  ['additionalBrowserArgs', 'additional_browser_args', optional(text)],
  ['parent', 'parent', optional(text)],
  ['proxyUrl', 'proxy_url', optional(text)],
  ['dataDirectory', 'data_directory', optional(text)],
  ['dataStoreIdentifier', 'data_store_identifier', optional(text)],
  ['activityName', 'activity_name', optional(text)],
  ['createdByActivityName', 'created_by_activity_name', optional(text)],
  ['requestedBySceneIdentifier', 'requested_by_scene_identifier', optional(text)],
  ['windowEffects', 'window_effects', optional(anyJson)],
  ['preventOverflow', 'prevent_overflow', optional(anyJson)],
  ['backgroundThrottling', 'background_throttling', optional(text)],
];

function windowEntry(w, index) {
  if (typeof w !== 'object' || w === null) fail(`window entry ${index} must be an object.`);
  const known = new Set(WINDOW_FIELDS.map(([k]) => k));
  for (const k of Object.keys(w)) if (!known.has(k)) fail(`window entry ${index} has an unknown key ${k}.`);
  const lines = [];
  for (const [key, field, write] of WINDOW_FIELDS) {
    if (!(key in w)) fail(`window entry ${index} lacks the key ${key} (write null for "not set").`);
    lines.push(`  w.${field} = ${write(w[key], key)};`);
  }
  return `  {\n  WindowEntry w;\n${lines.join('\n')}\n  windows.push_back(std::move(w));\n  }`;
}

// ---- Identity and plugin settings -----------------------------------------------------------

const SEMVER = /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?(?:\+([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$/;

function semver(version) {
  const m = SEMVER.exec(version);
  if (!m) fail(`the version ${JSON.stringify(version)} is not a semantic version.`);
  return `SemanticVersion{${m[1]}u, ${m[2]}u, ${m[3]}u, ${stdString(m[4] ?? '')}, ${stdString(m[5] ?? '')}}`;
}

// The updater's feed and key come from the build settings; empty means the build has no feed.
function substituteUpdater(plugins, endpoint, pubkey) {
  const updater = plugins.updater;
  if (!updater) return plugins;
  if (endpoint && !/^https:\/\/[^\s/]+\/\S*$/.test(endpoint))
    fail(`the update feed ${JSON.stringify(endpoint)} must be an https:// address.`);
  if (pubkey) {
    if (!/^[A-Za-z0-9+/]+={0,2}$/.test(pubkey) || pubkey.length % 4 !== 0) fail('the updater public key must be Base64 text.');
    // The key file is a comment line and the key line; anything else fails every update's signature check.
    const lines = Buffer.from(pubkey, 'base64').toString('utf8').split('\n').filter((l) => l !== '');
    if (lines.length !== 2) fail('the updater public key must decode to a comment line and a key line.');
  }
  const fill = (s) => s.replaceAll('${PLOVIK_UPDATER_ENDPOINT}', endpoint).replaceAll('${PLOVIK_UPDATER_PUBKEY}', pubkey);
  return {
    ...plugins,
    updater: {
      ...updater,
      endpoints: (updater.endpoints ?? []).map(fill).filter((e) => e !== ''),
      pubkey: fill(updater.pubkey ?? ''),
    },
  };
}

// ---- The capability -------------------------------------------------------------------------

const KEY = /^plugin:[a-z][a-z0-9-]*\|[a-z][a-z0-9_]*$/;

function capability(cap) {
  const windows = cap.windows;
  if (!Array.isArray(windows) || windows.length === 0 || windows.some((w) => typeof w !== 'string'))
    fail('the capability needs a list of window patterns.');
  const webviews = cap.webviews ?? [];
  if (cap.context !== 'local') fail('the capability context must be "local".');

  const keys = Object.keys(cap.commands ?? {});
  let records = 0;
  const used = new Set();
  const scopeIds = Object.keys(cap.scopes ?? {});
  for (const id of scopeIds) if (!/^[1-9]\d*$/.test(id)) fail(`scope id ${id} must be a positive whole number.`);

  const lines = [];
  for (const key of keys) {
    if (!KEY.test(key)) fail(`${key} is not a command key of the form plugin:{plugin}|{command}.`);
    const recs = cap.commands[key];
    if (!Array.isArray(recs) || recs.length === 0) fail(`${key} needs at least one record.`);
    const recLines = recs.map((id) => {
      records++;
      if (id !== null) {
        if (!Number.isInteger(id) || !(String(id) in cap.scopes)) fail(`${key} names scope ${id}, which does not exist.`);
        used.add(String(id));
      }
      const scope = id === null ? 'std::nullopt' : `std::uint64_t{${id}}`;
      return `      acl::CommandRecord{${scope}, {${windows.map(str).join(', ')}}, {${webviews.map(str).join(', ')}}, acl::ExecutionContext::Local, {}},`;
    });
    lines.push(`  a.allowed.emplace(${str(key)}, std::vector<acl::CommandRecord>{\n${recLines.join('\n')}\n  });`);
  }
  if (keys.length !== EXPECTED_KEYS) fail(`the capability grants ${keys.length} command keys; it must grant ${EXPECTED_KEYS}.`);
  if (records !== EXPECTED_RECORDS) fail(`the capability has ${records} command records; it must have ${EXPECTED_RECORDS}.`);
  if (scopeIds.length !== EXPECTED_SCOPES) fail(`the capability has ${scopeIds.length} command scopes; it must have ${EXPECTED_SCOPES}.`);
  for (const id of scopeIds) if (!used.has(id)) fail(`command scope ${id} is on no record.`);

  const scope = (s, what) => {
    if (!s || !Array.isArray(s.allow) || !Array.isArray(s.deny)) fail(`${what} needs allow and deny lists.`);
    return `acl::Scope{{${s.allow.map(json).join(', ')}}, {${s.deny.map(json).join(', ')}}}`;
  };
  for (const id of scopeIds.sort((x, y) => Number(x) - Number(y)))
    lines.push(`  a.command_scopes.emplace(std::uint64_t{${id}}, ${scope(cap.scopes[id], `scope ${id}`)});`);
  for (const [plugin, s] of Object.entries(cap.globalScopes ?? {}))
    lines.push(`  a.global_scopes.emplace(${str(plugin)}, ${scope(s, `the global scope of ${plugin}`)});`);
  return lines.join('\n');
}

// ---- The default window icon ----------------------------------------------------------------

// A dark rounded square with a light "P", drawn here so the build needs no image files.
function defaultIcon() {
  const size = 32;
  const px = new Uint8Array(size * size * 4);
  const inRounded = (x, y) => {
    const r = 7, lo = 1, hi = size - 2;
    const cx = Math.min(Math.max(x, lo + r), hi - r);
    const cy = Math.min(Math.max(y, lo + r), hi - r);
    return x >= lo && x <= hi && y >= lo && y <= hi && (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
  };
  const inGlyph = (x, y) => {
    const stem = x >= 10 && x <= 13 && y >= 8 && y <= 24;
    const bowlOuter = x >= 10 && x <= 22 && y >= 8 && y <= 18;
    const bowlInner = x >= 14 && x <= 18 && y >= 12 && y <= 14;
    return stem || (bowlOuter && !bowlInner && !(x >= 21 && (y === 8 || y === 18)));
  };
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const i = (y * size + x) * 4;
      if (!inRounded(x, y)) continue;
      const c = inGlyph(x, y) ? [245, 245, 245] : [22, 22, 22];
      px.set([...c, 255], i);
    }
  return px;
}

// ---- Output ---------------------------------------------------------------------------------

const args = parseArgs(process.argv.slice(2));
if (args.configDir) configDir = args.configDir;
const app = readJson('app.json');
const pkg = readJson('package-info.json');
const cap = readJson('default-capability.json');

for (const [k, v] of [['productName', app.productName], ['version', app.version], ['identifier', app.identifier]])
  if (typeof v !== 'string' || v === '') fail(`app.json needs ${k}.`);
if (pkg.version !== app.version) fail(`package-info.json has version ${pkg.version}, app.json ${app.version}; they must agree.`);
const windows = app.app?.windows;
if (!Array.isArray(windows) || windows.length !== 1 || windows[0].label !== 'main')
  fail('app.json must have exactly one window entry, labelled "main".');
const plugins = substituteUpdater(app.plugins ?? {}, args.endpoint, args.pubkey);
const icon = defaultIcon();
const strings = (list, what) => {
  if (!Array.isArray(list) || list.some((s) => typeof s !== 'string')) fail(`${what} must be a list of texts.`);
  return `{${list.map(stdString).join(', ')}}`;
};

const iconRows = [];
for (let i = 0; i < icon.length; i += 32) iconRows.push('  ' + Array.from(icon.slice(i, i + 32)).join(', ') + ',');

const out = `// Generated by capabilities/generate.mjs from capabilities/*.json. Do not edit.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/context.h"

namespace framework {
namespace {

constexpr std::array<std::uint8_t, ${icon.length}> kDefaultIcon{
${iconRows.join('\n')}
};

acl::Authority build_authority() {
  acl::Authority a;
${capability(cap)}
  return a;
}

std::vector<WindowEntry> build_windows() {
  std::vector<WindowEntry> windows;
${windows.map(windowEntry).join('\n')}
  return windows;
}

std::map<std::string, nlohmann::json, std::less<>> build_plugins() {
  std::map<std::string, nlohmann::json, std::less<>> plugins;
${Object.entries(plugins).map(([name, v]) => `  plugins.emplace(${stdString(name)}, ${json(v)});`).join('\n')}
  return plugins;
}

}  // namespace

const acl::Authority& authority() {
  static const acl::Authority a = build_authority();
  return a;
}

Context build_context() {
  return Context{
      .product_name = ${stdString(app.productName)},
      .version = ${stdString(app.version)},
      .semantic_version = ${semver(app.version)},
      .identifier = ${stdString(app.identifier)},
      .windows = build_windows(),
      .build = BuildData{${stdString(app.build?.frontendDist ?? '')}, ${stdString(app.build?.devUrl ?? '')}},
      .bundle = BundleData{${strings(app.bundle?.icon ?? [], 'bundle.icon')}, ${strings(app.bundle?.externalBin ?? [], 'bundle.externalBin')}},
      .plugins = build_plugins(),
      .package = PackageInfo{${stdString(pkg.name)}, ${stdString(pkg.version)}, ${stdString(pkg.description)}, ${stdString(pkg.executable)}, ${stdString(pkg.author)}},
      .default_window_icon = WindowIcon{32, 32, kDefaultIcon},
      .authority = authority(),
  };
}

}  // namespace framework
`;

if (!(existsSync(args.file) && readFileSync(args.file, 'utf8') === out)) {
  writeFileSync(`${args.file}.tmp`, out);
  renameSync(`${args.file}.tmp`, args.file);
}
