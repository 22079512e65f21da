// The properties inspector at the top of the "Design properties" panel: it shows what is selected and
// turns every control's input into one labelled batch of operations through the session's run function.

import { useCallback, useMemo, useSyncExternalStore, type ReactNode } from "react";
import { useStore } from "zustand";
import { detachInstance } from "../../document/edits";
import type { DesignDocument, ElementNode, Literal } from "../../document/model";
import { printTheme } from "../../document/theme";
import type { TabContext } from "../../session/design/context";
import { computedStyleOf, useClassEngine, withLayerName } from "../../session/styles";
import { openExternalLink } from "../../shell/bridge";
import { Delayed } from "../../shell/kit/delayed";
import { Section } from "../kit/sections";
import { withInstanceProp, withoutLiteralProps } from "./component-props";
import { ComponentPropRows } from "./component-props-section";
import { elementView, tabRun, type Run } from "./element-view";
import { ELEMENT_SECTIONS, ElementSections, FRAME_SECTION_IDS, VECTOR_SECTIONS } from "./element-sections";
import { TextField } from "./fields";
import { InspectorUiContext } from "./colour";
import { FindProperty } from "./find-property-overlay";
import { FrameSection } from "./frame-section";
import { InspectorHeader, showLayerSource } from "./header";
import { renameFrameOps } from "./frame-edits";
import { inspectorRoot, rootHeader, rootKey, type InspectorRoot } from "./roots";
import { openableStoryLink, storySourceOf } from "./story-source";
import { INSPECTOR_TEXTS as T, LABELS, textMergeKey } from "./texts";
import { runMenuAction } from "../../shell/menus/actions";
import { MissingFontsNotice } from "./typography";
import type { ClassEngine } from "../../document/class-engine";

export interface PropertiesPanelProps {
  ctx: TabContext;
  /** The layer's source, shown at the top when the layout supplies it (project tabs). */
  source?: ReactNode;
}

function useDocument(ctx: TabContext): DesignDocument {
  const { store } = ctx.session;
  return useSyncExternalStore(useCallback((l) => store.subscribe(l), [store]), () => store.document());
}

/** The session's run function over the tab: an empty batch records nothing, a throw shows "Could not {label}". */
export function PropertiesPanel({ ctx, source }: PropertiesPanelProps) {
  const doc = useDocument(ctx);
  const ids = useStore(ctx.ui, (s) => s.selection);
  const primary = ids.length > 0 ? ids[ids.length - 1] : null;
  const themeCss = useMemo(() => printTheme(doc.theme), [doc.theme]);
  const engine = useClassEngine(themeCss);
  const run = useMemo(() => tabRun(ctx), [ctx]);
  const root = inspectorRoot(doc, ids, primary, engine !== null);
  const sourceShown = useStore(showLayerSource);
  return (
    <div data-inspector="" className="flex flex-col">
      {source && sourceShown ? source : null}
      {engine ? <MissingFontsNotice doc={doc} docNow={() => ctx.session.store.document()} engine={engine} run={run} /> : null}
      <RootContent key={rootKey(root, primary)} ctx={ctx} doc={doc} root={root} count={ids.length} engine={engine} run={run} themeCss={themeCss} hasSource={!!source} />
      <FindProperty />
    </div>
  );
}

interface RootProps {
  ctx: TabContext;
  doc: DesignDocument;
  root: InspectorRoot;
  count: number;
  engine: ClassEngine | null;
  run: Run;
  themeCss: string;
  hasSource: boolean;
}

const loading = (
  <Delayed ms={300}>
    <p className="px-3 py-2 text-xs text-neutral-500">{T.loadingEngine}</p>
  </Delayed>
);

function RootContent({ ctx, doc, root, count, engine, run, themeCss, hasSource }: RootProps) {
  const docNow = useCallback(() => ctx.session.store.document(), [ctx]);
  const header = rootHeader(root, count);
  const sectionsOf = (node: ElementNode, elements: readonly ElementNode[]) =>
    engine ? (
      <ElementSections
        engine={engine} doc={docNow} node={node} elements={elements} run={run} ui={ctx.ui} themeCss={themeCss} computed={computedStyleOf(node.id) ?? null}
        extra={node.tag === "svg" ? VECTOR_SECTIONS.filter((r) => r.svgRoot).map((r) => r.Section) : undefined}
      />
    ) : (
      loading
    );
  const head = header ? (
    <InspectorHeader
      header={header}
      hasSource={hasSource}
      onRename={(name) => {
        if (root.kind === "item") run(LABELS.renameFrame, () => renameFrameOps(docNow(), root.target.item.component, name));
        else if (root.kind === "element" && name.trim() !== header.title) run(LABELS.renameLayer, [{ op: "patch", id: root.target.node.id, set: { attrs: withLayerName(root.target.node, name.trim()) } }]);
      }}
    />
  ) : null;

  switch (root.kind) {
    case "none":
      return <p className="px-3 py-3 text-xs text-neutral-400">{T.nothingSelected}</p>;
    case "text-group": {
      const Typography = ELEMENT_SECTIONS.find((r) => r.typography)?.Section;
      const view = engine ? elementView({ engine, doc: docNow, node: root.elements[0], elements: root.elements, variant: "base", run }) : null;
      return (
        <>
          {head}
          {Typography && view ? <Typography view={view} /> : null}
        </>
      );
    }
    case "item": {
      const { page, index, item, component } = root.target;
      const rootNode = component?.rootId ? doc.nodes.get(component.rootId) : undefined;
      const view =
        engine && rootNode?.kind === "element"
          ? elementView({ engine, doc: docNow, node: rootNode, elements: [rootNode], variant: "base", run, computed: computedStyleOf(rootNode.id) ?? null })
          : null;
      return (
        <>
          {head}
          <FrameSection doc={doc} pageId={page.id} index={index} item={item} component={component} view={view} run={run} />
          {view ? ELEMENT_SECTIONS.filter((r) => FRAME_SECTION_IDS.has(r.id)).map(({ id, Section: S }) => <S key={id} view={view} />) : null}
          <SourceSection doc={doc} component={item.component} />
        </>
      );
    }
    case "instance": {
      const { node, component } = root.target;
      const literal = (name: string): Literal | undefined => {
        const v = node.props.find((p) => p.name === name)?.value;
        return v?.kind === "literal" ? v.value : undefined;
      };
      const setProps = (label: string, props: typeof node.props) => run(label, [{ op: "patch", id: node.id, set: { props } }]);
      return (
        <>
          {head}
          {component && component.props.length > 0 ? (
            <Section
              id="instance-props"
              title={T.properties}
              actions={
                <button type="button" onClick={() => setProps(LABELS.resetOverrides, withoutLiteralProps(node.props))} className="text-[11px] text-neutral-400 hover:text-neutral-100">
                  {T.resetAll}
                </button>
              }
            >
              <ComponentPropRows
                props={component.props}
                value={literal}
                entry={(name) => node.props.find((p) => p.name === name)}
                onChange={(name, value) => setProps(LABELS.prop, withInstanceProp(node.props, name, value))}
                onReset={(name) => setProps(LABELS.resetOverrides, withInstanceProp(node.props, name, undefined))}
              />
            </Section>
          ) : null}
          <Section id="instance-component" title={T.component}>
            <div className="flex gap-1.5">
              <button type="button" disabled={!component?.rootId} onClick={() => runMenuAction("selection.goToMainComponent")} className={buttonClass}>
                {T.mainComponent}
              </button>
              <button type="button" onClick={() => run(LABELS.detachInstance, () => detachInstance(docNow(), node.id))} className={buttonClass}>
                {T.detach}
              </button>
            </div>
          </Section>
          <SourceSection doc={doc} component={node.of} />
        </>
      );
    }
    case "text": {
      const { node, style } = root.target;
      return (
        <>
          {head}
          <Section id="text-content" title={T.content}>
            <TextField
              label={T.content}
              multiline
              live
              value={node.value}
              onChange={(value) => run(LABELS.editText, [{ op: "patch", id: node.id, set: { value: value ?? "" } }], textMergeKey(node.id))}
            />
          </Section>
          {style ? sectionsOf(style, root.elements) : null}
        </>
      );
    }
    case "element": {
      const { node } = root.target;
      return (
        <>
          {head}
          {/* Vector layers get their own sections. */}
          {root.vector ? <VectorSections ctx={ctx} engine={engine} node={node} elements={root.elements} run={run} /> : sectionsOf(node, root.elements)}
          <SourceSection doc={doc} component={node.component} />
        </>
      );
    }
  }
}

function VectorSections({ ctx, engine, node, elements, run }: { ctx: TabContext; engine: ClassEngine | null; node: ElementNode; elements: readonly ElementNode[]; run: Run }) {
  const docNow = () => ctx.session.store.document();
  if (!engine) return loading;
  const view = elementView({ engine, doc: docNow, node, elements, variant: "base", run });
  return (
    <InspectorUiContext.Provider value={ctx.ui}>
      {VECTOR_SECTIONS.map(({ id, Section: S }) => <S key={id} view={view} />)}
    </InspectorUiContext.Provider>
  );
}

const buttonClass = "h-7 flex-1 rounded bg-neutral-800 px-2 text-xs text-neutral-200 hover:bg-neutral-700 disabled:opacity-50";

function SourceSection({ doc, component }: { doc: DesignDocument; component: string }) {
  const story = storySourceOf(doc, component);
  if (!story) return null;
  const link = openableStoryLink(story.link);
  return (
    <Section id="source" title={T.source}>
      <p className="truncate text-xs text-neutral-300">{story.name}</p>
      <button
        type="button"
        disabled={!link}
        onClick={() => link && void openExternalLink(link)}
        className={buttonClass}
      >
        {T.openInStorybook}
      </button>
    </Section>
  );
}
