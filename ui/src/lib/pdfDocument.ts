// The parts of a PDF.js document the reader uses, so the reader's logic runs (and is tested)
// without the engine itself; and the flattening of the book's outline.
import type { PdfPageHandle } from './pdfExtractionRun'
import type { PdfViewportLike } from './textExtraction'

export interface RenderTaskLike {
  promise: Promise<unknown>
  cancel(): void
}

export interface PdfPageProxyLike extends PdfPageHandle {
  getViewport(options: { scale: number }): PdfViewportLike
  render?(options: { canvasContext: CanvasRenderingContext2D; viewport: PdfViewportLike; canvas?: HTMLCanvasElement }): RenderTaskLike
}

export interface OutlineNode {
  title: string
  dest: string | unknown[] | null
  items?: OutlineNode[]
}

export interface PdfDocumentLike {
  numPages: number
  getPage(pageNumber: number): Promise<PdfPageProxyLike>
  getOutline(): Promise<OutlineNode[] | null>
  getDestination(name: string): Promise<unknown[] | null>
  getPageIndex(ref: unknown): Promise<number>
  cleanup?(): unknown
  destroy(): Promise<void>
}

export interface PdfLoadingTaskLike {
  promise: Promise<PdfDocumentLike>
  destroy(): Promise<void>
}

/** Parses a PDF file's bytes. */
export type OpenPdfDocument = (bytes: Uint8Array) => PdfLoadingTaskLike

export interface OutlineEntry {
  id: string
  title: string
  page: number
  depth: number
}

export async function resolveOutlinePage(doc: PdfDocumentLike, dest: OutlineNode['dest']): Promise<number | undefined> {
  try {
    const explicit = typeof dest === 'string' ? await doc.getDestination(dest) : dest
    if (!Array.isArray(explicit) || explicit.length === 0) return undefined
    const target: unknown = explicit[0]
    if (typeof target === 'number') return target + 1
    return (await doc.getPageIndex(target)) + 1
  } catch {
    return undefined
  }
}

/** The outline depth first in document order; items without a page or title are left out, their
 *  children are not. */
export async function flattenOutline(doc: PdfDocumentLike): Promise<OutlineEntry[]> {
  const entries: OutlineEntry[] = []
  const walk = async (nodes: readonly OutlineNode[], prefix: string, depth: number) => {
    for (const [index, node] of nodes.entries()) {
      const id = prefix === '' ? String(index) : `${prefix}-${index}`
      const page = await resolveOutlinePage(doc, node.dest)
      const title = (node.title ?? '').trim()
      if (page !== undefined && title !== '') entries.push({ id, title, page, depth })
      if (node.items !== undefined && node.items.length > 0) await walk(node.items, id, depth + 1)
    }
  }
  await walk((await doc.getOutline()) ?? [], '', 0)
  return entries
}

/** Releases a document's resources, then the document; failures never matter. */
export function releaseDocument(doc: PdfDocumentLike | undefined): void {
  if (doc === undefined) return
  try {
    doc.cleanup?.()
  } catch {
    // ignored
  }
  void doc.destroy().catch(() => undefined)
}
