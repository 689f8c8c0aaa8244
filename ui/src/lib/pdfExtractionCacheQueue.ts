// The interface's side of the core's extraction cache: which pages are read or cut first, how
// cached pages fill the reader's page list, and the write queue that sends newly cut pages
// back in batches (12 pages, or 250 ms after the last page of a burst) so the core's cache
// file is rewritten as seldom as possible. Writes never overlap: each waits for the previous.
import { lookupText } from './i18n'
import { invoke } from './native'
import type { PageDoc, Paragraph, RectRecord } from './textExtraction'

export const EXTRACTION_VERSION = 'pdf-extraction-v1'
export const EXTRACTION_BATCH_SIZE = 12
export const EXTRACTION_BATCH_DELAY_MS = 250
export const HYDRATION_CHUNK = 24

/** One cut page as the core stores it. */
export interface ExtractedPagePayload {
  page: number
  paragraphs: Array<Omit<Paragraph, 'status'> & { status?: Paragraph['status']; rects: RectRecord[] }>
  watermarks: string[]
}

export interface PdfExtractionStatus {
  cachedPageCount: number
  isComplete: boolean
}

/** The current page, then the one before and the one after. */
export function nearbyPages(totalPages: number, currentPage: number): number[] {
  if (totalPages <= 0) return []
  const pages: number[] = []
  for (const page of [currentPage, currentPage - 1, currentPage + 1]) {
    if (page >= 1 && page <= totalPages && !pages.includes(page)) pages.push(page)
  }
  return pages
}

/** Every page not yet extracted, nearest the current page first: n, n-1, n+1, n-2, n+2, ... */
export function extractionOrder(totalPages: number, currentPage: number, extracted: ReadonlySet<number> | readonly number[]): number[] {
  if (totalPages <= 0) return []
  const done = extracted instanceof Set ? extracted : new Set(extracted as readonly number[])
  const order: number[] = []
  const add = (page: number) => {
    if (page >= 1 && page <= totalPages && !done.has(page)) order.push(page)
  }
  add(currentPage)
  for (let d = 1; order.length < totalPages && (currentPage - d >= 1 || currentPage + d <= totalPages); d++) {
    add(currentPage - d)
    add(currentPage + d)
  }
  return order
}

/** Fills unextracted pages from payloads; a page already extracted is never replaced, so the
 *  first result for a page wins. */
export function hydrateExtractedPages(pages: readonly PageDoc[], payloads: readonly ExtractedPagePayload[]): PageDoc[] {
  if (payloads.length === 0) return [...pages]
  const byPage = new Map(payloads.map((payload) => [payload.page, payload]))
  return pages.map((page) => {
    const payload = page.isExtracted ? undefined : byPage.get(page.page)
    if (payload === undefined) return page
    return {
      ...page,
      isExtracted: true,
      watermarks: [...payload.watermarks],
      paragraphs: payload.paragraphs.map((p) => ({ ...p, status: p.status ?? 'idle' })),
    }
  })
}

/** Payloads by page, a later one replacing an earlier one, sorted by page. */
export function mergeQueuedPages(pending: readonly ExtractedPagePayload[], added: readonly ExtractedPagePayload[]): ExtractedPagePayload[] {
  const byPage = new Map<number, ExtractedPagePayload>()
  for (const payload of [...pending, ...added]) byPage.set(payload.page, payload)
  return [...byPage.values()].sort((a, b) => a.page - b.page)
}

export type ReaderStatusKind = 'loading-document' | 'extracting-text' | 'translating-page' | 'redoing-page' | 'translating-section'

export function readerStatusText(kind: ReaderStatusKind, page?: number): string {
  const params = { page: String(page ?? '') }
  switch (kind) {
    case 'loading-document':
      return lookupText('readerStatus.loadingDocument')
    case 'extracting-text':
      return lookupText('readerStatus.extractingText')
    case 'translating-page':
      return lookupText('readerStatus.translatingPage', params)
    case 'redoing-page':
      return lookupText('readerStatus.redoingPage', params)
    case 'translating-section':
      return lookupText('readerStatus.translatingSection')
  }
}

/** An error's message (else its name), a text as it is, anything else as JSON text. */
export function loadErrorText(value: unknown): string {
  if (value instanceof Error) return value.message !== '' ? value.message : value.name !== '' ? value.name : 'Unknown error'
  if (typeof value === 'string') return value
  try {
    const json = JSON.stringify(value)
    return json === undefined ? String(value) : json
  } catch {
    return String(value)
  }
}

type TimerId = ReturnType<typeof setTimeout>

/** The write queue of cut pages; it belongs to the reader for its whole lifetime. */
export class ExtractionWriteQueue {
  private docId: string | undefined
  private pending: ExtractedPagePayload[] = []
  private timer: TimerId | undefined
  private chain: Promise<void> = Promise.resolve()

  constructor(private readonly write: (docId: string, pages: ExtractedPagePayload[]) => Promise<unknown> = writeExtractedPages) {}

  enqueue(docId: string, payload: ExtractedPagePayload): void {
    if (docId !== this.docId) {
      this.docId = docId
      this.pending = []
    }
    this.pending = mergeQueuedPages(this.pending, [payload])
    if (this.pending.length >= EXTRACTION_BATCH_SIZE) {
      this.flush()
      return
    }
    this.cancelTimer()
    this.timer = setTimeout(() => this.flush(), EXTRACTION_BATCH_DELAY_MS)
  }

  /** Sends what is pending; resolves when that write (and every earlier one) has settled. */
  flush(): Promise<void> {
    this.cancelTimer()
    const docId = this.docId
    if (docId === undefined || this.pending.length === 0) return this.chain
    const pages = this.pending
    this.pending = []
    this.chain = this.chain.then(() =>
      this.write(docId, pages).then(
        () => undefined,
        (error: unknown) => {
          console.error('Failed to cache extracted PDF pages:', error)
        },
      ),
    )
    return this.chain
  }

  /** When the reader itself goes away only the timer stops. */
  dispose(): void {
    this.cancelTimer()
  }

  get pendingPages(): number[] {
    return this.pending.map((payload) => payload.page)
  }

  private cancelTimer(): void {
    if (this.timer !== undefined) clearTimeout(this.timer)
    this.timer = undefined
  }
}

function writeExtractedPages(docId: string, pages: ExtractedPagePayload[]): Promise<unknown> {
  return invoke('cache_pdf_extraction_pages', { docId, extractionVersion: EXTRACTION_VERSION, pages })
}

export function readExtractionStatus(docId: string, totalPages: number): Promise<PdfExtractionStatus> {
  return invoke<PdfExtractionStatus>('get_cached_pdf_extraction_status', { docId, extractionVersion: EXTRACTION_VERSION, totalPages })
}

export function readExtractedPages(docId: string, pages: readonly number[]): Promise<ExtractedPagePayload[]> {
  return invoke<ExtractedPagePayload[]>('get_cached_pdf_extraction_pages', { docId, extractionVersion: EXTRACTION_VERSION, pages })
}
