// The composer: the text with "@" mentions, attached pictures, the agent-and-model picker and the
// buttons of a running reply.

import { useLayoutEffect, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { AtSign, ImagePlus, Sparkles } from "lucide-react";
import type { TabContext } from "../../session/design/context";
import { commandKeyName } from "../../shell/env";
import { Icon } from "../../shell/kit/icon";
import { cn } from "../../shell/kit/cn";
import { toasts } from "../../shell/kit/toasts";
import { createLogger } from "../../shell/log";
import { agentSpeed, claudeModel, codexModel, type AgentSpeed } from "../../shell/settings/stores";
import { mentionMatches, type ContextLayer } from "../prompts";
import type { ChatState, LocalAgent } from "../sessions/types";
import type { ChatControls } from "./controls";
import { insertSelection, makeDesignRequest, mentionQuery, outgoing, pickMention, pictureProblem, webAddress, type EffortTable, type Mention, type Outgoing, type Picture } from "./composer";
import { AGENT_NAMES, CHAT_TEXTS, MODELS } from "./texts";

const log = createLogger("Chat");

export const EFFORTS: Record<AgentSpeed, EffortTable> = {
  fast: { design: "low", edit: "low" },
  balanced: { design: "medium", edit: "low" },
  thorough: { design: "high", edit: "medium" },
};

const SHORTCUT = commandKeyName === "Meta" ? "⌘L" : "Ctrl+L";

function readPicture(file: File): Promise<Picture> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve({ name: file.name, mimeType: file.type, data: url.slice(url.indexOf(",") + 1), public: false });
    };
    reader.onerror = () => reject(reader.error ?? new Error("The picture could not be read"));
    reader.readAsDataURL(file);
  });
}

function AgentPicker({ controls, idle }: { controls: ChatControls; idle: boolean }) {
  const claude = useStore(claudeModel);
  const codex = useStore(codexModel);
  const current = controls.agent === "claude" ? claude : codex;
  const value = `${controls.agent}:${current}`;
  const label = (agent: LocalAgent, model: string) => CHAT_TEXTS.agentModel(AGENT_NAMES[agent], MODELS[agent].find((m) => m.value === model)?.label ?? model);
  return (
    <select
      aria-label={CHAT_TEXTS.chooseAgent}
      value={value}
      onChange={(event) => {
        const [agent, model] = event.target.value.split(":") as [LocalAgent, string];
        (agent === "claude" ? claudeModel : codexModel).setState(model, true);
        if (agent !== controls.agent) controls.switchAgent(agent);
      }}
      className="h-6 max-w-44 min-w-0 truncate rounded bg-transparent px-1 text-[11px] text-neutral-400 hover:bg-neutral-800"
    >
      {(["claude", "codex"] as const).map((agent) => (
        <optgroup key={agent} label={AGENT_NAMES[agent]}>
          {MODELS[agent].map((model) => (
            <option key={model.value} value={`${agent}:${model.value}`} disabled={agent !== controls.agent && (!idle || !controls.codexInstalled)}>
              {label(agent, model.value)}
            </option>
          ))}
        </optgroup>
      ))}
    </select>
  );
}

export function Composer({ ctx, controls, state }: { ctx: TabContext; controls: ChatControls; state: ChatState }) {
  const { chat } = controls;
  const speed = useStore(agentSpeed);
  const selection = useStore(ctx.ui, (s) => s.selection);
  const [text, setText] = useState("");
  const [caret, setCaret] = useState(0);
  const [mentions, setMentions] = useState<Mention[]>([]);
  const [pictures, setPictures] = useState<Picture[]>([]);
  const [address, setAddress] = useState<string | null>(null);
  const [highlight, setHighlight] = useState(0);
  const field = useRef<HTMLTextAreaElement>(null);
  const files = useRef<HTMLInputElement>(null);
  const running = state.status !== "idle";
  const doc = () => ctx.session.store.document();

  const query = mentionQuery(text, caret);
  const matches: ContextLayer[] = query ? mentionMatches(doc(), query.query) : [];
  const listShown = matches.length > 0;

  // The caret goes where a change put it as soon as the field shows that change, before the next
  // key is handled: placed any later, it would undo a selection made or text typed meanwhile.
  const placeCaret = useRef<number | null>(null);
  useLayoutEffect(() => {
    const at = placeCaret.current;
    if (at === null) return;
    placeCaret.current = null;
    field.current?.setSelectionRange(at, at);
  });
  const setValue = (value: string, at: number) => {
    setText(value);
    setCaret(at);
    // An unchanged text draws nothing again, so its caret is placed at once.
    if (field.current?.value === value) field.current.setSelectionRange(at, at);
    else placeCaret.current = at;
  };

  const clear = () => {
    setText("");
    setCaret(0);
    setMentions([]);
    setPictures([]);
    setAddress(null);
  };

  const deliver = (message: Outgoing | null) => {
    if (!message) return;
    clear();
    chat.send(message.text, message.images, message.effort, message.label).catch((error: unknown) => log.warn("The message was not sent:", error));
  };

  const send = () => deliver(outgoing(doc(), text, mentions, selection, pictures, EFFORTS[speed]));
  const design = makeDesignRequest(text, address, pictures, EFFORTS[speed]);

  const pick = (layer: ContextLayer) => {
    const picked = pickMention(text, caret, layer.name);
    if (!picked) return;
    setMentions((list) => [...list, { id: layer.id, name: layer.name }]);
    setValue(picked.text, picked.caret);
    setHighlight(0);
  };

  const mentionSelection = () => {
    const at = field.current?.selectionStart ?? caret;
    const inserted = insertSelection(doc(), text, at, selection);
    if (inserted.mentions.length === 0) return;
    setMentions((list) => [...list, ...inserted.mentions]);
    setValue(inserted.text, inserted.caret);
    field.current?.focus();
  };

  const attach = async (list: Iterable<File>) => {
    for (const file of list) {
      const problem = pictureProblem(file);
      if (problem) {
        toasts.warning(problem);
        continue;
      }
      try {
        const picture = await readPicture(file);
        setPictures((now) => [...now, picture]);
      } catch (error) {
        log.warn("Could not read a picture:", error);
      }
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (listShown) {
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        const step = event.key === "ArrowDown" ? 1 : -1;
        setHighlight((h) => (h + step + matches.length) % matches.length);
        return;
      }
      if ((event.key === "Enter" && !event.shiftKey) || event.key === "Tab") {
        event.preventDefault();
        pick(matches[Math.min(highlight, matches.length - 1)]);
        return;
      }
    }
    const command = commandKeyName === "Meta" ? event.metaKey : event.ctrlKey;
    if (command && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "l") {
      event.preventDefault();
      mentionSelection();
      return;
    }
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      send();
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const pasted = [...event.clipboardData.files];
    if (pasted.length) {
      event.preventDefault();
      void attach(pasted);
      return;
    }
    const url = webAddress(event.clipboardData.getData("text/plain"));
    if (url) setAddress(url);
  };

  const onDrop = (event: DragEvent<HTMLElement>) => {
    const dropped = [...event.dataTransfer.files];
    if (dropped.length) {
      event.preventDefault();
      void attach(dropped);
      return;
    }
    const url = webAddress(event.dataTransfer.getData("text/uri-list").split("\n")[0] ?? "") ?? webAddress(event.dataTransfer.getData("text/plain"));
    if (url) {
      event.preventDefault();
      setAddress(url);
      setValue(text ? `${text} ${url}` : url, (text ? text.length + 1 : 0) + url.length);
    }
  };

  return (
    <div className="relative mx-3 flex flex-col rounded-md border border-neutral-700 bg-neutral-950/60 focus-within:border-neutral-500" onDragOver={(e) => e.preventDefault()} onDrop={onDrop}>
      {listShown ? (
        <ul role="listbox" aria-label="Layers" className="absolute inset-x-0 bottom-full mb-1 max-h-48 overflow-y-auto rounded-md border border-neutral-700 bg-neutral-900 py-1 shadow-xl">
          {matches.map((layer, index) => (
            <li
              key={layer.id}
              role="option"
              aria-selected={index === highlight}
              onMouseDown={(event) => {
                event.preventDefault();
                pick(layer);
              }}
              className={cn("cursor-default truncate px-2 py-1 text-xs", index === highlight ? "bg-violet-600 text-white" : "text-neutral-200")}
            >
              {layer.name}
            </li>
          ))}
        </ul>
      ) : null}
      {pictures.length ? (
        <div className="flex flex-wrap gap-1.5 px-2 pt-2">
          {pictures.map((picture, index) => (
            <div key={index} className="relative">
              <img alt={picture.name} src={`data:${picture.mimeType};base64,${picture.data}`} className="size-10 rounded object-cover" />
              <button
                type="button"
                aria-label={CHAT_TEXTS.removePicture(picture.name)}
                title={CHAT_TEXTS.removePicture(picture.name)}
                onClick={() => setPictures((now) => now.filter((_, i) => i !== index))}
                className="absolute -top-1 -right-1 grid size-4 place-items-center rounded-full bg-neutral-700 text-[10px] text-white"
              >
                ×
              </button>
            </div>
          ))}
        </div>
      ) : null}
      <textarea
        ref={field}
        rows={2}
        value={text}
        placeholder={CHAT_TEXTS.placeholder}
        aria-label={CHAT_TEXTS.placeholder}
        onChange={(event) => {
          setText(event.target.value);
          setCaret(event.target.selectionStart);
          setHighlight(0);
        }}
        onSelect={(event) => setCaret(event.currentTarget.selectionStart)}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
        className="max-h-40 min-h-10 resize-none bg-transparent px-2 py-1.5 text-xs text-neutral-100 outline-none placeholder:text-neutral-500"
      />
      <div className="flex flex-wrap items-center gap-1 px-1 pb-1 [&_button]:whitespace-nowrap">
        <AgentPicker controls={controls} idle={!running} />
        <button type="button" aria-label={CHAT_TEXTS.attach} title={CHAT_TEXTS.attach} onClick={() => files.current?.click()} className="grid size-6 place-items-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100">
          <Icon icon={ImagePlus} />
        </button>
        <input
          ref={files}
          type="file"
          multiple
          hidden
          accept="image/png,image/jpeg,image/gif,image/webp"
          onChange={(event) => {
            const list = [...(event.target.files ?? [])];
            event.target.value = "";
            void attach(list);
          }}
        />
        <button
          type="button"
          aria-label={CHAT_TEXTS.mentionSelection(SHORTCUT)}
          title={CHAT_TEXTS.mentionSelection(SHORTCUT)}
          disabled={selection.length === 0}
          onClick={mentionSelection}
          className="grid size-6 place-items-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100 disabled:opacity-40"
        >
          <Icon icon={AtSign} />
        </button>
        {design ? (
          <button type="button" onClick={() => deliver(design)} className="flex h-6 items-center gap-1 rounded px-1.5 text-[11px] text-violet-300 hover:bg-neutral-800">
            <Icon icon={Sparkles} size={12} />
            {address && text.includes(address) ? CHAT_TEXTS.makeDesignFromPage : CHAT_TEXTS.makeDesignFromScreenshot}
          </button>
        ) : null}
        <span className="flex-1" />
        {running ? (
          <>
            <button type="button" disabled={!text.trim() && pictures.length === 0} onClick={send} className="h-6 rounded px-1.5 text-[11px] text-neutral-300 hover:bg-neutral-800 disabled:opacity-40">
              {CHAT_TEXTS.sendAfter}
            </button>
            <button type="button" onClick={() => void chat.cancel().catch((error: unknown) => log.warn("Could not stop the reply:", error))} className="h-6 rounded bg-neutral-800 px-1.5 text-[11px] text-neutral-100 hover:bg-neutral-700">
              {CHAT_TEXTS.stop}
            </button>
            <button type="button" title={CHAT_TEXTS.stopAndUndoTitle} onClick={controls.stopAndUndo} className="h-6 rounded bg-neutral-800 px-1.5 text-[11px] text-neutral-100 hover:bg-neutral-700">
              {CHAT_TEXTS.stopAndUndo}
            </button>
          </>
        ) : null}
      </div>
    </div>
  );
}
