// PDF.js in the interface: its display module published as `pdfjsLib` (the viewer module reads
// it from there), one worker made from the engine's own worker script for the interface's whole
// lifetime, and the character maps and standard fonts shipped with the interface, without which
// CJK books and books with non-embedded standard fonts show no text.
import * as pdfjsLib from 'pdfjs-dist'
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url'
import type { OpenPdfDocument, PdfDocumentLike } from './pdfDocument'

/** Where the build puts the engine's data files, beside the interface (see vite.config.ts). */
export const PDFJS_DATA_DIR = 'pdfjs'

// PDF.js's getTextContent iterates a ReadableStream with `for await`, which WebKitGTK 2.50 does
// not support (no ReadableStream[Symbol.asyncIterator]); the text layer reads the stream by
// hand and works. Remove once WebKit ships async iteration of streams.
function addStreamIteration(): void {
  if (typeof ReadableStream === 'undefined') return
  const proto = ReadableStream.prototype as unknown as Record<symbol, unknown>
  if (typeof proto[Symbol.asyncIterator] === 'function') return
  proto[Symbol.asyncIterator] = async function* (this: ReadableStream<unknown>) {
    const reader = this.getReader()
    try {
      for (;;) {
        const { done, value } = await reader.read()
        if (done) return
        yield value
      }
    } finally {
      reader.releaseLock()
    }
  }
}

interface EngineGlobals {
  pdfjsLib?: typeof pdfjsLib
  __tessaryPdfJsWorker__?: Worker
}

export function installPdfEngine(): typeof pdfjsLib {
  addStreamIteration()
  const globals = globalThis as EngineGlobals
  globals.pdfjsLib = pdfjsLib
  let worker = globals.__tessaryPdfJsWorker__
  if (worker === undefined) {
    worker = new Worker(workerUrl, { type: 'module' })
    globals.__tessaryPdfJsWorker__ = worker
  }
  pdfjsLib.GlobalWorkerOptions.workerPort = worker
  return pdfjsLib
}

const dataUrl = (folder: string) => new URL(`${PDFJS_DATA_DIR}/${folder}/`, document.baseURI).href

export const openPdfDocument: OpenPdfDocument = (bytes) => {
  installPdfEngine()
  const task = pdfjsLib.getDocument({
    data: bytes,
    cMapUrl: dataUrl('cmaps'),
    cMapPacked: true,
    standardFontDataUrl: dataUrl('standard_fonts'),
    // The page's policy forbids eval; PDF.js then draws glyphs by its interpreter.
    isEvalSupported: false,
  })
  return {
    promise: task.promise as unknown as Promise<PdfDocumentLike>,
    destroy: () => task.destroy(),
  }
}

type TextLayerBuilderClass = typeof import('pdfjs-dist/web/pdf_viewer.mjs').TextLayerBuilder
let textLayerBuilder: Promise<TextLayerBuilderClass> | undefined

/** The viewer module's text layer, loaded on first use (it needs `pdfjsLib` published first). */
export function loadTextLayerBuilder(): Promise<TextLayerBuilderClass> {
  installPdfEngine()
  textLayerBuilder ??= import('pdfjs-dist/web/pdf_viewer.mjs').then((viewer) => viewer.TextLayerBuilder)
  return textLayerBuilder
}
