// The PDF translation queue: one page at a time goes to "openrouter_translate", the page being
// read and the pages ahead of it first. Nothing started here is ever cancelled; a reply that a
// later change (another book, language, preset, or a fresh request of the page) has made
// stale is recognised by the session counter and the page's version taken when it started,
// and dropped. Priority, in the order pages are taken:
//   1. the foreground queue: the current page, then the pages ahead, in reading order;
//   2. the background queue (Translate All), in page order.
//
// A page whose translation failed is not asked for again by the pages-ahead reaction on its
// own, which runs whenever any page changes (and the failure itself changes one): it is queued
// again by the user (retry, redo) or when the page, the pages-ahead setting, the preset or the
// language change. An always-failing page left alone costs one request.
import { classifyError } from './errorKinds'
import { invoke } from './native'
import type { FallbackTrace, TargetLanguage, TranslationPreset } from './records'
import { isTranslatableText, pageTextContext, type PageDoc, type Paragraph } from './textExtraction'
import {
  appendPages,
  bumpPageVersion,
  INCOMPLETE_MESSAGE,
  isCurrentPageVersion,
  isPageTranslated,
  moveToFront,
  NO_PRESET_MESSAGE,
  pageRequestId,
  pageTranslatedText,
  QUEUED_MESSAGE,
  REQUEST_TIMEOUT_MS,
  takeNextPage,
  TIMEOUT_MESSAGE,
  translatableSentences,
  TRANSLATING_MESSAGE,
  updateSentences,
  type PageTranslation,
  type PageVersions,
} from './translationQueue'
import type { ToastOptions } from './toasts'

export interface TranslationBatchResult {
  results: { sid: string; translation: string }[]
  fallbackTrace: FallbackTrace
}

export interface CachedPdfPageTranslations {
  page: number
  translations: { sid: string; translation: string }[]
}

/** The reader state the queue reads and writes. */
export interface QueueBook {
  fileType: 'pdf' | 'epub'
  docId: string
  pages: PageDoc[]
  pageTranslations: Record<number, PageTranslation>
}

export interface TranslationHost {
  book(): QueueBook
  update(change: Partial<Pick<QueueBook, 'pages' | 'pageTranslations'>> & { inFlightPage?: number | null; setupNotice?: boolean }): void
  settingsLoaded(): boolean
  translationEnabled(): boolean
  presetInUse(): TranslationPreset | undefined
  targetLanguage(): TargetLanguage
  showToast(options: ToastOptions): void
  showFallbackToast(trace: FallbackTrace): void
  now?: () => number
}

export interface EnqueueOptions {
  priority?: 'foreground' | 'background'
  forceFresh?: boolean
  /** Queue pages whose last attempt failed (a user action or a real change asked for them). */
  retryFailed?: boolean
}

type Registered = { kind: 'pdf-page'; page: number; version: number; sessionId: number }

export function presetReady(preset: TranslationPreset | undefined): preset is TranslationPreset {
  return preset !== undefined && preset.id.trim() !== '' && preset.model.trim() !== ''
}

function sameRecord(a: PageTranslation | undefined, b: PageTranslation | undefined): boolean {
  if (a === b) return true
  if (a === undefined || b === undefined) return false
  const keys = new Set([...Object.keys(a), ...Object.keys(b)] as (keyof PageTranslation)[])
  return [...keys].every((key) => (key === 'errorChecks' ? (a.errorChecks ?? []).join('\n') === (b.errorChecks ?? []).join('\n') : a[key] === b[key]))
}

const withoutTranslation = ({ translation: _dropped, ...rest }: Paragraph): Paragraph => rest

export class PdfTranslationQueue {
  private foreground: number[] = []
  private background: number[] = []
  private inFlight: number | undefined
  /** Names the request in flight, so a stale one settling late never clears a newer one. */
  private inFlightToken = 0
  private versions: PageVersions = {}
  private readonly forcedFresh = new Set<string>()
  private readonly registry = new Map<string, Registered>()
  private readonly failureTraces = new Map<string, FallbackTrace>()
  private readonly redoToastPages = new Set<number>()
  private readonly timers = new Set<ReturnType<typeof setTimeout>>()
  private cachedLookup = 0
  private session = 0

  constructor(private readonly host: TranslationHost) {}

  get sessionId(): number {
    return this.session
  }
  get foregroundQueue(): readonly number[] {
    return this.foreground
  }
  get backgroundQueue(): readonly number[] {
    return this.background
  }
  get inFlightPage(): number | undefined {
    return this.inFlight
  }
  pageVersion(page: number): number {
    return this.versions[page] ?? 0
  }

  enqueuePages(list: readonly number[], options: EnqueueOptions = {}): void {
    const book = this.host.book()
    if (book.fileType !== 'pdf' || !this.host.settingsLoaded()) return
    const priority = options.priority ?? 'foreground'
    let foreground = priority === 'foreground' ? [] : [...this.foreground]
    let background = [...this.background]
    const records = { ...book.pageTranslations }
    let pages = book.pages

    if (!presetReady(this.host.presetInUse())) {
      this.foreground = []
      this.background = []
      let marked = false
      for (const n of list) {
        const page = pages.find((p) => p.page === n)
        if (page?.isExtracted !== true || isPageTranslated(page)) continue
        const context = pageTextContext(pages, n)
        records[n] = { ...context, status: isTranslatableText(context.displayText) ? 'setup-required' : 'unavailable' }
        marked = true
      }
      this.host.update(marked ? { pageTranslations: records, setupNotice: true } : { pageTranslations: records })
      return
    }

    for (const n of [...list].reverse()) {
      const page = pages.find((p) => p.page === n)
      if (page?.isExtracted !== true) continue
      const context = pageTextContext(pages, n)
      const previous = records[n]
      // Only the page's own text makes its sentences stale. Its neighbours' texts are context
      // for a whole-page translation, not for sentences, and change whenever a neighbour is cut
      // after this page was asked for: counting them would send every such page twice.
      const changed = previous !== undefined && previous.displayText !== context.displayText
      const fresh = options.forceFresh === true || changed
      const sentences = translatableSentences(page)
      if (sentences.length === 0 || !isTranslatableText(context.displayText)) {
        records[n] = { ...context, status: 'unavailable' }
        continue
      }
      if (fresh) {
        this.versions = bumpPageVersion(this.versions, n).versions
        const ids = new Set(sentences.map((p) => p.pid))
        for (const id of ids) this.forcedFresh.add(id)
        pages = updateSentences(pages, n, (p) => (ids.has(p.pid) ? { ...withoutTranslation(p), status: 'idle' } : p))
      }
      const current = pages.find((p) => p.page === n)
      const translatedText = fresh ? '' : pageTranslatedText(current)
      const record: PageTranslation = { ...context, status: fresh ? 'idle' : (previous?.status ?? 'idle') }
      if (translatedText !== '') record.translatedText = translatedText
      if (!fresh && previous !== undefined) {
        for (const key of ['isCached', 'activityMessage', 'error', 'errorChecks', 'fallbackTrace'] as const) {
          if (previous[key] !== undefined) Object.assign(record, { [key]: previous[key] })
        }
      }
      const failed = record.status === 'error' || record.status === 'setup-required'
      const skip =
        (!fresh && (isPageTranslated(current) || record.status === 'loading')) ||
        record.status === 'unavailable' ||
        (!fresh && failed && options.retryFailed !== true)
      if (!skip) {
        if (priority === 'foreground') {
          record.status = 'queued'
          record.activityMessage = QUEUED_MESSAGE
          delete record.error
          delete record.errorChecks
          foreground = moveToFront(foreground, n)
        } else {
          background = appendPages(background, [n])
        }
      }
      records[n] = record
    }
    const queueChanged = foreground.join() !== this.foreground.join() || background.join() !== this.background.join()
    this.foreground = foreground
    this.background = background
    // The pages-ahead reaction asks again after every change of any page: answer an unchanged
    // request without a new state, so a long book is not drawn again for nothing.
    const recordsChanged = list.some((n) => !sameRecord(book.pageTranslations[n], records[n]))
    if (pages !== book.pages || recordsChanged || queueChanged) this.host.update({ pages, pageTranslations: records })
    if (foreground.length > 0 || background.length > 0) this.translateNextPage()
  }

  translateNextPage(): void {
    for (;;) {
      const book = this.host.book()
      if (book.fileType !== 'pdf' || !this.host.translationEnabled() || this.inFlight !== undefined || book.docId === '') return
      const taken = takeNextPage({ foregroundQueue: this.foreground, backgroundQueue: this.background, inFlightPages: [] })
      this.foreground = [...taken.foregroundQueue]
      this.background = [...taken.backgroundQueue]
      const n = taken.page
      if (n === undefined) return
      const page = book.pages.find((p) => p.page === n)
      if (page?.isExtracted !== true) continue
      const context = pageTextContext(book.pages, n)
      const sentences = translatableSentences(page)
      if (sentences.length === 0 || !isTranslatableText(context.displayText)) {
        this.host.update({ pageTranslations: { ...book.pageTranslations, [n]: { ...context, status: 'unavailable' } } })
        continue
      }
      const toSend = sentences.filter((p) => this.forcedFresh.has(p.pid) || p.status !== 'done' || (p.translation ?? '').trim() === '')
      const previous = book.pageTranslations[n]
      if (toSend.length === 0) {
        const record: PageTranslation = { ...context, translatedText: pageTranslatedText(page), status: 'done' }
        if (previous?.fallbackTrace !== undefined) record.fallbackTrace = previous.fallbackTrace
        if (previous?.isCached !== undefined) record.isCached = previous.isCached
        this.host.update({ pageTranslations: { ...book.pageTranslations, [n]: record } })
        continue
      }
      this.send(n, toSend, previous)
      return
    }
  }

  private send(n: number, toSend: Paragraph[], previous: PageTranslation | undefined): void {
    const book = this.host.book()
    const sessionId = this.session
    const version = this.pageVersion(n)
    this.inFlight = n
    const token = ++this.inFlightToken
    const sent = new Set(toSend.map((p) => p.pid))
    const context = pageTextContext(book.pages, n)
    const record: PageTranslation = { ...context, status: 'loading', activityMessage: TRANSLATING_MESSAGE }
    if (previous?.translatedText !== undefined) record.translatedText = previous.translatedText
    if (previous?.isCached !== undefined) record.isCached = previous.isCached
    this.host.update({
      inFlightPage: n,
      setupNotice: false,
      pages: updateSentences(book.pages, n, (p) => (sent.has(p.pid) ? { ...p, status: 'loading' } : p)),
      pageTranslations: { ...book.pageTranslations, [n]: record },
    })
    const requestId = pageRequestId({ page: n, version, sessionId }, (this.host.now ?? Date.now)())
    void this.request(n, toSend, requestId, sessionId, version, token)
  }

  private isStale(page: number, sessionId: number, version: number): boolean {
    return sessionId !== this.session || !isCurrentPageVersion(this.versions, page, version)
  }

  private async request(n: number, toSend: Paragraph[], requestId: string, sessionId: number, version: number, token: number): Promise<void> {
    let didError = false
    const sent = new Set(toSend.map((p) => p.pid))
    try {
      const preset = this.host.presetInUse()
      if (preset === undefined) throw NO_PRESET_MESSAGE
      this.registry.set(requestId, { kind: 'pdf-page', page: n, version, sessionId })
      this.failureTraces.delete(requestId)
      const reply = await this.withTimeout(
        invoke<TranslationBatchResult>('openrouter_translate', {
          presetId: preset.id,
          model: preset.model,
          temperature: 0,
          targetLanguage: this.host.targetLanguage(),
          sentences: toSend.map((p) => ({ sid: p.pid, text: p.source })),
          forceFreshIds: toSend.filter((p) => this.forcedFresh.has(p.pid)).map((p) => p.pid),
          requestId,
        }),
      )
      this.registry.delete(requestId)
      this.failureTraces.delete(requestId)
      if (this.isStale(n, sessionId, version)) return
      const bySid = new Map(reply.results.map((r) => [r.sid, r.translation]))
      if (toSend.some((p) => (bySid.get(p.pid) ?? '').trim() === '')) throw INCOMPLETE_MESSAGE
      const book = this.host.book()
      const pages = updateSentences(book.pages, n, (p) => (sent.has(p.pid) ? { ...p, translation: bySid.get(p.pid) ?? '', status: 'done' } : p))
      for (const pid of sent) this.forcedFresh.delete(pid)
      const page = pages.find((p) => p.page === n)
      this.host.update({
        pages,
        pageTranslations: {
          ...book.pageTranslations,
          [n]: { ...pageTextContext(pages, n), translatedText: pageTranslatedText(page), status: 'done', isCached: false, fallbackTrace: reply.fallbackTrace },
        },
      })
      if (this.redoToastPages.delete(n)) this.host.showFallbackToast(reply.fallbackTrace)
    } catch (error) {
      const trace = this.failureTraces.get(requestId)
      this.registry.delete(requestId)
      this.failureTraces.delete(requestId)
      this.redoToastPages.delete(n)
      if (this.isStale(n, sessionId, version)) return
      didError = true
      this.fail(n, sent, error, trace)
    } finally {
      if (token === this.inFlightToken && this.inFlight !== undefined) {
        this.inFlight = undefined
        this.host.update({ inFlightPage: null })
        if (this.foreground.length > 0 || this.background.length > 0) this.translateNextPage()
        else if (!didError) this.host.update({ setupNotice: false })
      }
    }
  }

  private fail(n: number, sent: ReadonlySet<string>, error: unknown, trace: FallbackTrace | undefined): void {
    const classified = classifyError(trace?.lastError ?? error)
    const setup = classified.kind === 'setup-required'
    if (setup) {
      this.foreground = []
      this.background = []
    }
    const book = this.host.book()
    const pages = updateSentences(book.pages, n, (p) => (sent.has(p.pid) ? { ...p, status: setup ? 'idle' : 'error' } : p))
    const record: PageTranslation = { ...pageTextContext(pages, n), status: setup ? 'setup-required' : 'error', error: classified.message }
    if (classified.checks !== undefined) record.errorChecks = classified.checks
    if (trace !== undefined) record.fallbackTrace = trace
    this.host.update({ pages, pageTranslations: { ...book.pageTranslations, [n]: record }, ...(setup ? { setupNotice: true } : {}) })
  }

  private async withTimeout<T>(call: Promise<T>): Promise<T> {
    let timer: ReturnType<typeof setTimeout> | undefined
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(TIMEOUT_MESSAGE), REQUEST_TIMEOUT_MS)
      this.timers.add(timer)
    })
    try {
      return await Promise.race([call, timeout])
    } finally {
      if (timer !== undefined) {
        clearTimeout(timer)
        this.timers.delete(timer)
      }
    }
  }

  /** "Redo page" and "Retry page": the page is sent afresh, every sentence forced. */
  redoPage(n: number): void {
    const book = this.host.book()
    if (book.fileType !== 'pdf' || book.docId === '') return
    const context = pageTextContext(book.pages, n)
    if (!isTranslatableText(context.displayText)) {
      this.host.update({ pageTranslations: { ...book.pageTranslations, [n]: { ...context, status: 'unavailable' } } })
      return
    }
    this.host.update({ setupNotice: false })
    this.enqueuePages([n], { priority: 'foreground', forceFresh: true, retryFailed: true })
    this.redoToastPages.add(n)
  }

  /** A change of book, language or switch: everything of the old session is forgotten. */
  resetForBook(): void {
    this.session++
    this.resetRun()
    this.forcedFresh.clear()
    this.redoToastPages.clear()
    this.host.update({ pageTranslations: {}, inFlightPage: null })
  }

  /** A change of preset: translated pages stay, the rest return to idle. */
  resetForPreset(): void {
    this.session++
    this.resetRun()
    const records: Record<number, PageTranslation> = {}
    for (const [key, record] of Object.entries(this.host.book().pageTranslations)) {
      const keep = record.status === 'unavailable' || (record.status === 'done' && (record.translatedText ?? '').trim() !== '')
      const { activityMessage: _a, error: _e, errorChecks: _c, ...rest } = record
      records[Number(key)] = keep ? rest : { ...rest, status: 'idle' }
    }
    this.host.update({ pageTranslations: records, inFlightPage: null, setupNotice: false })
  }

  /** A new language for the open book: every translation goes. */
  resetForLanguage(): void {
    this.resetForBook()
    const book = this.host.book()
    this.host.update({
      pages: book.pages.map((page) => ({ ...page, paragraphs: page.paragraphs.map((p) => ({ ...withoutTranslation(p), status: 'idle' })) })),
    })
  }

  private resetRun(): void {
    this.foreground = []
    this.background = []
    this.versions = {}
    this.inFlight = undefined
    this.inFlightToken++
  }

  onFallbackProgress(requestId: string, message: string): void {
    const entry = this.registry.get(requestId)
    if (entry === undefined || this.isStale(entry.page, entry.sessionId, entry.version)) return
    const book = this.host.book()
    const record = book.pageTranslations[entry.page]
    if (record !== undefined && (record.status === 'loading' || record.status === 'queued')) {
      this.host.update({ pageTranslations: { ...book.pageTranslations, [entry.page]: { ...record, activityMessage: message } } })
    }
    this.host.showToast({ message, durationMs: 3200 })
  }

  onFallbackFailure(requestId: string, trace: FallbackTrace): void {
    if (this.registry.has(requestId)) this.failureTraces.set(requestId, trace)
  }

  /** Fills pages from the core's sentence cache; the reply is used only while nothing changed. */
  async lookupCached(): Promise<void> {
    const token = ++this.cachedLookup
    const preset = this.host.presetInUse()
    const book = this.host.book()
    if (!presetReady(preset)) return
    const sessionId = this.session
    const docId = book.docId
    const requested = book.pages.filter((page) => translatableSentences(page).length > 0)
    if (requested.length === 0) return
    let reply: CachedPdfPageTranslations[]
    try {
      reply = await invoke<CachedPdfPageTranslations[]>('get_cached_pdf_page_translations', {
        presetId: preset.id,
        model: preset.model,
        targetLanguage: this.host.targetLanguage(),
        pages: requested.map((page) => ({
          page: page.page,
          paragraphs: translatableSentences(page).map((p) => ({ sid: p.pid, text: p.source })),
        })),
      })
    } catch (error) {
      console.error('Failed to load cached PDF translations:', error)
      return
    }
    const now = this.host.book()
    if (token !== this.cachedLookup || sessionId !== this.session || now.docId !== docId) return
    let pages = now.pages
    const records = { ...now.pageTranslations }
    let recorded = false
    for (const { page: n, translations } of reply) {
      const status = records[n]?.status
      const busy = status === 'queued' || status === 'loading'
      const page = pages.find((p) => p.page === n)
      const sentences = translatableSentences(page)
      if (busy || page === undefined || isPageTranslated(page) || sentences.length === 0) continue
      const bySid = new Map(translations.map((t) => [t.sid, t.translation.trim()]))
      if (translations.length === sentences.length && sentences.every((p) => (bySid.get(p.pid) ?? '') !== '')) {
        const ids = new Set(sentences.map((p) => p.pid))
        pages = updateSentences(pages, n, (p) => (ids.has(p.pid) ? { ...p, translation: bySid.get(p.pid) ?? '', status: 'done' } : p))
      }
      const filled = pages.find((p) => p.page === n)
      if (isPageTranslated(filled)) {
        records[n] = { ...pageTextContext(pages, n), translatedText: pageTranslatedText(filled), status: 'done', isCached: true }
        recorded = true
      }
    }
    if (recorded) this.host.update({ pages, pageTranslations: records })
  }

  dispose(): void {
    for (const timer of this.timers) clearTimeout(timer)
    this.timers.clear()
  }
}
