// The missing-fonts notice at the top of the inspector: the used families nothing can show, each with
// a "Replace" that picks another family for every place that uses it.

import { useDeferredValue, useMemo, useState } from "react";
import type { ClassEngine } from "../../../document/class-engine";
import type { DesignDocument } from "../../../document/model";
import type { Run } from "../element-view";
import { FontPicker } from "./font-picker";
import { missingFamilies, replaceFontOps, usedFamilies } from "./missing";
import { TYPOGRAPHY_LABELS as L, TYPOGRAPHY_TEXTS as T } from "./texts";
import { MissingFontRow } from "./typography-section";
import { fontSourcesOf, useInstalledFamilies } from "./use-font-sources";

export interface MissingFontsNoticeProps {
  doc: DesignDocument;
  /** The document at the moment of a run. */
  docNow: () => DesignDocument;
  engine: ClassEngine;
  run: Run;
}

export function MissingFontsNotice({ doc, docNow, engine, run }: MissingFontsNoticeProps) {
  const installed = useInstalledFamilies();
  const [replacing, setReplacing] = useState<string | null>(null);
  // The scan reads the classes of every layer: in a large design that holds up the first drawing of its
  // frames, so it runs in a render of its own after them (and after each edit's), never in theirs.
  const scannedDoc = useDeferredValue<DesignDocument | null>(doc, null);
  const scannedEngine = useDeferredValue<ClassEngine | null>(engine, null);
  const sources = useMemo(
    () => (installed && scannedDoc && scannedEngine ? fontSourcesOf(scannedDoc, scannedEngine, installed) : null),
    [scannedDoc, scannedEngine, installed],
  );
  const missing = useMemo(
    () => (sources && scannedDoc && scannedEngine ? missingFamilies(usedFamilies(scannedDoc, scannedEngine), sources.availability) : []),
    [scannedDoc, scannedEngine, sources],
  );
  // Shown once the installed list is known, so that a family about to be found is not flagged first.
  if (!sources || missing.length === 0) return null;
  return (
    <section aria-label={T.missingFonts} className="flex flex-col gap-1.5 border-b border-neutral-800 px-3 py-2">
      <h3 className="text-xs font-medium text-amber-200">{T.fontsMissing(missing.length)}</h3>
      {missing.map((family) => (
        <div key={family} className="flex flex-col gap-1">
          <MissingFontRow text={family} family={family} onReplace={() => setReplacing(replacing === family ? null : family)} />
          {replacing === family ? (
            <FontPicker
              shown={family}
              sources={sources.picker}
              open
              onOpenChange={(open) => !open && setReplacing(null)}
              onPick={(row) => run(L.replaceFont, () => replaceFontOps(docNow(), engine, family, row.family))}
            />
          ) : null}
        </div>
      ))}
    </section>
  );
}

