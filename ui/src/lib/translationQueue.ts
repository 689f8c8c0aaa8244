// The PDF translation queue's records and pure steps: which sentences of a page count, when a
// page is translated, the foreground (pages being read) and background (Translate All) queues,
// the page versions that let late replies be recognised, and the request id that names them.
import type { FallbackTrace } from './records'
import { isTranslatableText, type PageDoc, type Paragraph } from './textExtraction'

export type PageTranslationStatus = 'idle' | 'queued' | 'loading' | 'done' | 'error' | 'setup-required' | 'unavailable'

/** The translation state of one PDF page. */
export interface PageTranslation {
  page: number
  displayText: string
  previousContext: string
  nextContext: string
  translatedText?: string
  status: PageTranslationStatus
  isCached?: boolean
  activityMessage?: string
  error?: string
  errorChecks?: string[]
  fallbackTrace?: FallbackTrace
}

export type PageCellState = 'translated' | 'queued' | 'untranslated' | 'not-translatable'

export interface QueueState {
  foregroundQueue: readonly number[]
  backgroundQueue: readonly number[]
}

export const REQUEST_TIMEOUT_MS = 95_000
export const TIMEOUT_MESSAGE = 'Translation timed out after 90 seconds while waiting for this page.'
export const INCOMPLETE_MESSAGE = 'Translation returned incomplete segment results.'
export const NO_PRESET_MESSAGE = 'No active preset configured.'
export const QUEUED_MESSAGE = 'Queued for translation...'
export const TRANSLATING_MESSAGE = 'Translating this page...'
export const EXTRACTING_MESSAGE = 'Extracting text for this page...'

const translatableOfPage = new WeakMap<PageDoc, Paragraph[]>()

/** Kept per page object: pages are replaced when they change, never changed in place. */
export function translatableSentences(page: PageDoc | undefined): Paragraph[] {
  if (page === undefined) return []
  let sentences = translatableOfPage.get(page)
  if (sentences === undefined) {
    sentences = page.paragraphs.filter((p) => isTranslatableText(p.source))
    translatableOfPage.set(page, sentences)
  }
  return sentences
}

export function isPageTranslated(page: PageDoc | undefined): boolean {
  const sentences = translatableSentences(page)
  return sentences.length > 0 && sentences.every((p) => p.status === 'done' && (p.translation ?? '').trim() !== '')
}

export function pageTranslatedText(page: PageDoc | undefined): string {
  return translatableSentences(page)
    .map((p) => (p.translation ?? '').trim())
    .filter((t) => t !== '')
    .join('\n\n')
}

/** The first foreground page not in flight (taken from both queues), else the first such
 *  background page. */
export function takeNextPage(state: QueueState & { inFlightPages: readonly number[] }): QueueState & { page?: number } {
  const free = (page: number) => !state.inFlightPages.includes(page)
  const fore = state.foregroundQueue.find(free)
  if (fore !== undefined) {
    return {
      page: fore,
      foregroundQueue: state.foregroundQueue.filter((p) => p !== fore),
      backgroundQueue: state.backgroundQueue.filter((p) => p !== fore),
    }
  }
  const back = state.backgroundQueue.find(free)
  if (back !== undefined) {
    return { page: back, foregroundQueue: state.foregroundQueue, backgroundQueue: state.backgroundQueue.filter((p) => p !== back) }
  }
  return { foregroundQueue: state.foregroundQueue, backgroundQueue: state.backgroundQueue }
}

export function moveToFront(queue: readonly number[], page: number): number[] {
  return [page, ...queue.filter((p) => p !== page)]
}

export function appendPages(queue: readonly number[], pages: readonly number[]): number[] {
  const out = [...queue]
  for (const page of pages) if (!out.includes(page)) out.push(page)
  return out
}

export function hasMoreQueueWork(input: QueueState & { didError: boolean; isTranslateAllRunning: boolean }): boolean {
  if (input.didError && input.isTranslateAllRunning) return false
  return input.foregroundQueue.length > 0 || input.backgroundQueue.length > 0
}

export type PageVersions = Readonly<Record<number, number>>

export function bumpPageVersion(versions: PageVersions, page: number): { version: number; versions: PageVersions } {
  const version = (versions[page] ?? 0) + 1
  return { version, versions: { ...versions, [page]: version } }
}

export function isCurrentPageVersion(versions: PageVersions, page: number, version: number): boolean {
  return (versions[page] ?? 0) === version
}

/** The current page and the pages ahead of it: current .. min(pageCount, current + n). */
export function pagesAhead(current: number, pageCount: number, ahead: number): number[] {
  const n = Math.max(0, Math.floor(Number.isFinite(ahead) ? ahead : 1))
  const pages: number[] = []
  for (let page = current; page <= Math.min(pageCount, current + n); page++) pages.push(page)
  return pages
}

export function buildPageStatusMap(
  pages: readonly PageDoc[],
  pageTranslations: Readonly<Record<number, PageTranslation>>,
  queue: { foregroundQueue: readonly number[]; inFlightPage: number | undefined },
): Record<number, PageCellState> {
  const map: Record<number, PageCellState> = {}
  for (const page of pages) {
    if (translatableSentences(page).length === 0) map[page.page] = 'not-translatable'
    else if (isPageTranslated(page)) map[page.page] = 'translated'
    else if (
      queue.inFlightPage === page.page ||
      queue.foregroundQueue.includes(page.page) ||
      pageTranslations[page.page]?.status === 'loading'
    )
      map[page.page] = 'queued'
    else map[page.page] = 'untranslated'
  }
  return map
}

export interface PageRequestId {
  page: number
  version: number
  sessionId: number
}

export function pageRequestId({ page, version, sessionId }: PageRequestId, now: number): string {
  return `pdf-page:${page}:${version}:${sessionId}:${now}`
}

/** A page's sentences with the given ones replaced. */
export function updateSentences(
  pages: readonly PageDoc[],
  pageNumber: number,
  change: (paragraph: Paragraph) => Paragraph,
): PageDoc[] {
  return pages.map((page) => (page.page === pageNumber ? { ...page, paragraphs: page.paragraphs.map(change) } : page))
}

/** The page's progress text while it waits or loads (none once shown). */
export function loadingMessage(
  page: PageDoc | undefined,
  record: PageTranslation | undefined,
  inFlightPage: number | undefined,
): string | undefined {
  if (record?.status === 'loading') return record.activityMessage ?? TRANSLATING_MESSAGE
  if (record?.status === 'queued') {
    if (inFlightPage !== undefined && inFlightPage !== record.page) return `Queued behind page ${inFlightPage}.`
    return record.activityMessage ?? QUEUED_MESSAGE
  }
  return page?.isExtracted === true ? undefined : EXTRACTING_MESSAGE
}
