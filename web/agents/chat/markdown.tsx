// An agent's text as GitHub-flavoured markdown: raw HTML is dropped, links go to the system
// browser and only for http, https and mailto, headings are kept small beside the chat's text.

import type { ComponentProps, ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { openExternalLink } from "../../shell/bridge";
import { createLogger } from "../../shell/log";

const log = createLogger("Chat");
const LINK_SCHEMES = ["http:", "https:", "mailto:"];

/** The address a link may open, or "" (no link) for every other scheme and for relative addresses. */
export function safeLink(url: string): string {
  try {
    const parsed = new URL(url);
    return LINK_SCHEMES.includes(parsed.protocol) ? url : "";
  } catch {
    return "";
  }
}

function Heading({ children }: { children?: ReactNode }) {
  return <p className="mt-2 mb-1 text-[13px] font-semibold text-neutral-100">{children}</p>;
}

const COMPONENTS: Components = {
  h1: Heading,
  h2: Heading,
  h3: Heading,
  h4: Heading,
  h5: Heading,
  h6: Heading,
  a({ href, children }: ComponentProps<"a">) {
    const url = href ? safeLink(href) : "";
    if (!url) return <span>{children}</span>;
    return (
      <a
        href={url}
        className="text-sky-400 underline underline-offset-2"
        onClick={(event) => {
          event.preventDefault();
          openExternalLink(url).catch((error: unknown) => log.warn("Could not open the link:", error));
        }}
      >
        {children}
      </a>
    );
  },
  img: ({ alt }: ComponentProps<"img">) => <span>{alt}</span>,
  p: ({ children }) => <p className="my-1">{children}</p>,
  ul: ({ children }) => <ul className="my-1 list-disc pl-4">{children}</ul>,
  ol: ({ children }) => <ol className="my-1 list-decimal pl-4">{children}</ol>,
  code: ({ children }) => <code className="rounded bg-neutral-800 px-1 font-mono text-[11px]">{children}</code>,
  pre: ({ children }) => <pre className="my-1 overflow-x-auto rounded bg-neutral-800 p-2 font-mono text-[11px] [&_code]:bg-transparent [&_code]:p-0">{children}</pre>,
  table: ({ children }) => <table className="my-1 border-collapse text-[11px] [&_td]:border [&_td]:border-neutral-700 [&_td]:px-1 [&_th]:border [&_th]:border-neutral-700 [&_th]:px-1">{children}</table>,
};

export function AgentMarkdown({ text }: { text: string }) {
  return (
    <div className="text-xs leading-relaxed text-neutral-200 break-words">
      <Markdown remarkPlugins={[remarkGfm]} skipHtml urlTransform={safeLink} components={COMPONENTS}>
        {text}
      </Markdown>
    </div>
  );
}
