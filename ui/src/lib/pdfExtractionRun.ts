// The extraction run of an opened PDF: the page list is filled from the core's extraction
// cache where it can be (the current page and its neighbours first, then the rest in chunks,
// nearest first) and cut live where it cannot, nearest the reader first. The run belongs to one
// open; every await checks whether a later open or a close has made it stale and stops
// silently if so.
//
// A page that cannot be cut (or whose page object the engine cannot give) is marked extracted
// with no sentences, so the reader shows it as having no usable text; and pages the cache
// cannot deliver are cut live. One bad page therefore never keeps the whole book from counting
// as extracted, which the cached-translation look-up and Translate All wait for.
import {
  extractionOrder,
  HYDRATION_CHUNK,
  hydrateExtractedPages,
  nearbyPages,
  readerStatusText,
  readExtractedPages,
  readExtractionStatus,
  type ExtractedPagePayload,
  type ExtractionWriteQueue,
  type PdfExtractionStatus,
} from './pdfExtractionCacheQueue'
import { extractPageSentences, type ExtractedPage, type PageDoc, type PdfPageLike } from './textExtraction'

export interface PdfPageHandle extends PdfPageLike {
  cleanup(): unknown
}

interface FetchedPage {
  n: number
  page: Promise<PdfPageHandle>
  content: Promise<Awaited<ReturnType<PdfPageLike['getTextContent']>>>
}

export class StaleRunError extends Error {
  constructor() {
    super('stale extraction run')
    this.name = 'StaleRunError'
  }
}

export interface ExtractionRunHost {
  docId: string
  totalPages: number
  /** The page the reader shows (read when the run needs it). */
  currentPage: () => number
  isStale: () => boolean
  getPages: () => readonly PageDoc[]
  setPages: (pages: PageDoc[]) => void
  /** The reader's status: text and load progress (undefined clears each). */
  setLoadState: (documentStatus: string | undefined, loadingProgress: number | undefined) => void
  /** The stage the run entered, for the failure text. */
  enterStage: (stage: string) => void
  queue: ExtractionWriteQueue
  getPage: (pageNumber: number) => Promise<PdfPageHandle>
  /** Zero-delay yield between background steps. */
  yieldToInterface?: () => Promise<void>
  // The core's cache and the cutting, replaceable in tests.
  readStatus?: (docId: string, totalPages: number) => Promise<PdfExtractionStatus>
  readPages?: (docId: string, pages: readonly number[]) => Promise<ExtractedPagePayload[]>
  extract?: (page: PdfPageLike, docId: string, pageIndex: number) => Promise<ExtractedPage>
}

const zeroDelay = () => new Promise<void>((resolve) => setTimeout(resolve, 0))

/** Background work runs in slices of this many ms between the interface's turns (a zero-delay
 *  timer): WebKit clamps nested zero-delay timers to 4 ms, so a turn per page would cost a
 *  long book more in waiting than in cutting. */
export const YIELD_SLICE_MS = 40

function extractedPageNumbers(pages: readonly PageDoc[]): Set<number> {
  return new Set(pages.filter((page) => page.isExtracted).map((page) => page.page))
}

export function emptyPage(page: number): PageDoc {
  return { page, isExtracted: false, paragraphs: [] }
}

/**
 * Runs the extraction of one open. Resolves when the current page is ready (the rest goes on
 * in the background; `background` settles when it ends). Rejects with the failure of the run;
 * a stale run rejects with `StaleRunError`, which the caller ignores.
 */
export async function startExtractionRun(host: ExtractionRunHost): Promise<{ background: Promise<void> }> {
  const readStatus = host.readStatus ?? readExtractionStatus
  const readPages = host.readPages ?? readExtractedPages
  const extract = host.extract ?? extractPageSentences
  const yieldNow = host.yieldToInterface ?? zeroDelay
  let sliceStart = performance.now()
  const yieldToInterface = async () => {
    if (host.yieldToInterface === undefined && performance.now() - sliceStart < YIELD_SLICE_MS) return
    await yieldNow()
    sliceStart = performance.now()
  }
  const check = () => {
    if (host.isStale()) throw new StaleRunError()
  }
  const total = host.totalPages
  const hydrate = (payloads: readonly ExtractedPagePayload[]) => host.setPages(hydrateExtractedPages(host.getPages(), payloads))

  /** Page n and its text content, asked of the engine's worker ahead of the cutting, so the
   *  worker reads the next page while this thread cuts the one before. */
  const fetchPage = (n: number): FetchedPage => {
    const page = host.getPage(n)
    const content = page.then((p) => p.getTextContent())
    content.catch(() => undefined)
    return { n, page, content }
  }

  /** Cuts page n live; false when it could not be cut (it is then marked extracted, empty). */
  const cutPage = async (n: number, fetched: FetchedPage = fetchPage(n)): Promise<boolean> => {
    let page: PdfPageHandle | undefined
    try {
      page = await fetched.page
      check()
      host.enterStage(`extract text from page ${n}`)
      const source = page
      const ahead: PdfPageLike = { getViewport: (options) => source.getViewport(options), getTextContent: () => fetched.content }
      const { paragraphs, watermarks } = await extract(ahead, host.docId, n - 1)
      check()
      const payload = { page: n, paragraphs, watermarks }
      hydrate([payload])
      host.queue.enqueue(host.docId, payload)
      return true
    } catch (error) {
      if (error instanceof StaleRunError || host.isStale()) throw new StaleRunError()
      console.error(`Failed to extract PDF page ${n}:`, error)
      hydrate([{ page: n, paragraphs: [], watermarks: [] }])
      return false
    } finally {
      try {
        page?.cleanup()
      } catch {
        // Releasing a page never matters to the reader.
      }
    }
  }

  const cutInBackground = async (order: readonly number[]) => {
    const pending = (from: number) => {
      for (let i = from; i < order.length; i++) {
        const n = order[i] ?? 0
        if (host.getPages().find((page) => page.page === n)?.isExtracted !== true) return { i, n }
      }
      return undefined
    }
    try {
      let next = pending(0)
      let fetched = next !== undefined ? fetchPage(next.n) : undefined
      while (next !== undefined && fetched !== undefined) {
        if (host.isStale()) break
        const following = pending(next.i + 1)
        const fetchedNext = following !== undefined ? fetchPage(following.n) : undefined
        await cutPage(next.n, fetched)
        await yieldToInterface()
        next = following
        fetched = fetchedNext
      }
    } catch (error) {
      if (!(error instanceof StaleRunError)) throw error
    }
    await host.queue.flush()
  }

  const quiet = async (work: Promise<void>) => {
    try {
      await work
    } catch (error) {
      if (!(error instanceof StaleRunError)) throw error
    }
  }

  host.setPages(Array.from({ length: total }, (_, i) => emptyPage(i + 1)))
  host.setLoadState(readerStatusText('extracting-text'), 50)

  host.enterStage('read extraction cache status')
  let status: PdfExtractionStatus | undefined
  try {
    status = await readStatus(host.docId, total)
  } catch (error) {
    console.warn('Failed to read cached PDF extraction status, continuing without cache:', error)
  }
  check()

  if (status?.isComplete === true) {
    host.enterStage('hydrate cached extraction pages')
    try {
      const nearby = await readPages(host.docId, nearbyPages(total, host.currentPage()))
      check()
      hydrate(nearby)
      host.setLoadState(undefined, undefined)
      const background = quiet(
        (async () => {
          const answered = new Set(nearby.map((payload) => payload.page))
          const order = extractionOrder(total, host.currentPage(), answered)
          try {
            for (let i = 0; i < order.length; i += HYDRATION_CHUNK) {
              check()
              const chunk = order.slice(i, i + HYDRATION_CHUNK)
              const payloads = await readPages(host.docId, chunk)
              check()
              hydrate(payloads)
              await yieldToInterface()
            }
          } catch (error) {
            if (error instanceof StaleRunError) throw error
            console.error('Failed to hydrate cached PDF extraction pages:', error)
          }
          // Whatever the cache could not give is cut live.
          check()
          await cutInBackground(extractionOrder(total, host.currentPage(), extractedPageNumbers(host.getPages())))
        })(),
      )
      return { background }
    } catch (error) {
      if (error instanceof StaleRunError) throw error
      console.warn('Failed to hydrate cached PDF extraction pages, falling back to live extraction:', error)
      host.setPages(Array.from({ length: total }, (_, i) => emptyPage(i + 1)))
      host.setLoadState(readerStatusText('extracting-text'), 50)
    }
  }

  host.enterStage('read nearby extraction cache pages')
  let nearby: ExtractedPagePayload[] = []
  try {
    nearby = await readPages(host.docId, nearbyPages(total, host.currentPage()))
  } catch (error) {
    console.warn('Failed to read nearby cached PDF extraction pages, continuing with live extraction:', error)
  }
  check()
  hydrate(nearby)

  const current = host.currentPage()
  if (host.getPages().find((page) => page.page === current)?.isExtracted !== true) {
    await cutPage(current)
    check()
  }
  host.setLoadState(undefined, undefined)
  const order = extractionOrder(total, host.currentPage(), extractedPageNumbers(host.getPages()))
  return { background: quiet(cutInBackground(order)) }
}
