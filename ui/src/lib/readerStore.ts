// The reader: which screen is shown, which book is open, its pages and their translation
// state, and the operations that open, navigate and close books. Components subscribe to it
// and send it intents; nothing here imports React. Work that a later change makes stale is
// not cancelled but recognised by counters taken when it starts: `loadGeneration` for opening
// and cutting a book, `openCounter` for the outline, the translation queue's session and page
// versions for page translations.
import type { SettingsStore } from './appSettings'
import { lookupText } from './i18n'
import { resolveTargetLanguage } from './languages'
import { invoke, listen, openDocumentDialog, type UnlistenFn } from './native'
import { flattenOutline, releaseDocument, type OpenPdfDocument, type OutlineEntry, type PdfDocumentLike } from './pdfDocument'
import { ExtractionWriteQueue, loadErrorText, readerStatusText } from './pdfExtractionCacheQueue'
import { startExtractionRun, StaleRunError } from './pdfExtractionRun'
import { PdfTranslationQueue, presetReady } from './pdfTranslation'
import { presetInUse as presetInUseOf } from './providers'
import { readingProgress } from './readerLayout'
import type { FallbackTrace, TargetLanguage, TranslationPreset } from './records'
import {
  loadBookTranslationPrefs,
  resolveBookTranslationPref,
  saveBookTranslationPrefs,
  withFirstBookPref,
  type BookTranslationPref,
  type BookTranslationPrefs,
  type KeyValueStorage,
} from './storedPrefs'
import { baseName, isTranslatableText, pageTextContext, resolveDocumentIdentity, sha256Hex, type BookIdentity, type PageDoc } from './textExtraction'
import type { ToastOptions } from './toasts'
import { buildPageStatusMap, isPageTranslated, loadingMessage, pagesAhead, type PageCellState, type PageTranslation } from './translationQueue'

export type ZoomMode = 'fit-width' | 'fit-height' | 'custom'
export type ScrollAnchor = 'top' | 'bottom'

export interface PageSize {
  width: number
  height: number
}

/** A library entry as the interface holds it. */
export interface RecentBookEntry {
  id: string
  filePath: string
  fileName: string
  fileType: 'pdf' | 'epub'
  title: string
  author?: string
  coverImage?: string
  totalPages: number
  lastPage: number
  progress: number
  lastOpenedAt: string
}

export interface ReconnectPrompt {
  mode: 'similar' | 'different'
  book: RecentBookEntry
  candidate: { docId: string; filePath: string; fileName: string; fileType: 'pdf' | 'epub'; title: string; totalPages: number }
}

export interface ReaderState {
  view: 'home' | 'reader'
  filePath?: string
  title?: string
  fileType: 'pdf' | 'epub'
  docId: string
  pdfDocument?: PdfDocumentLike
  pageSizes: PageSize[]
  outline: OutlineEntry[]
  pages: PageDoc[]
  pageTranslations: Record<number, PageTranslation>
  currentPage: number
  scrollAnchor: ScrollAnchor
  documentStatus?: string
  loadingProgress?: number
  hoverPid?: string
  activePid?: string
  zoomMode: ZoomMode
  manualScale: number
  resolvedScale: number
  inFlightPage?: number
  setupNotice: boolean
  bookPrefs: BookTranslationPrefs
  sessionFallbackPresetId?: string
  bookNotFound?: RecentBookEntry
  reconnectPrompt?: ReconnectPrompt
}

/** What the panels read, derived from the state and the settings. */
export interface ReaderView extends ReaderState {
  translationEnabled: boolean
  paneTargetLanguage: TargetLanguage
  requestTargetLanguage: TargetLanguage
  presetInUse?: TranslationPreset
  presetReady: boolean
  currentPageDoc?: PageDoc
  currentTranslation?: PageTranslation
  loadingMessage?: string
  statusMap: Record<number, PageCellState>
  extractionProgress?: { completedCount: number; totalCount: number; progressLabel: string }
  progressLabel?: string
  progressDetailLabel?: string
  setupRequired: boolean
  canRetryPage: boolean
}

export interface ReaderDeps {
  settings: SettingsStore
  openPdfDocument: OpenPdfDocument
  storage?: KeyValueStorage
  browserLanguage?: () => string
  now?: () => number
  chooseFile?: () => Promise<string | null>
  /** How long background changes may wait to be shown (0: at once). A long book changes
   *  hundreds of times while it is cut, and drawing each one would cost more than the cutting. */
  backgroundNotifyMs?: number
}

const INITIAL_BOOK = {
  filePath: undefined,
  title: undefined,
  pdfDocument: undefined,
  pageSizes: [],
  outline: [],
  pages: [],
  pageTranslations: {},
  scrollAnchor: 'top' as const,
  hoverPid: undefined,
  activePid: undefined,
  setupNotice: false,
  inFlightPage: undefined,
}

const MEASURE_GROUP = 64

export const clampPage = (page: number, count: number) => Math.min(Math.max(1, Math.round(page) || 1), Math.max(1, count))
export const clampZoomScale = (scale: number) => Math.min(2.5, Math.max(0.5, scale))

// What the pane's figures need of a page, kept per page object: pages are replaced, never
// changed, so a long book is not rescanned after each page is cut or translated.
const factsOfPage = new WeakMap<PageDoc, { counted: boolean; translated: boolean }>()
function pageFacts(page: PageDoc): { counted: boolean; translated: boolean } {
  let facts = factsOfPage.get(page)
  if (facts === undefined) {
    facts = { counted: isTranslatableText(pageTextContext([page], page.page).displayText), translated: isPageTranslated(page) }
    factsOfPage.set(page, facts)
  }
  return facts
}

function fileNameOf(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? ''
  return last === '' ? 'Untitled' : last
}

export class ReaderStore {
  private state: ReaderState
  private view: ReaderView | undefined
  private viewSettings: unknown
  private readonly listeners = new Set<() => void>()
  private readonly queue: PdfTranslationQueue
  readonly extractionQueue = new ExtractionWriteQueue()
  private loadGeneration = 0
  private openCounter = 0
  private toastSink: (options: ToastOptions) => void = () => undefined
  private unlisteners: UnlistenFn[] = []
  private disposed = false
  private startToken = 0
  private unsubscribeSettings: (() => void) | undefined
  private last: Record<string, readonly unknown[]> = {}
  private reacting = false
  private reactAgain = false

  constructor(private readonly deps: ReaderDeps) {
    this.state = {
      view: 'home',
      fileType: 'pdf',
      docId: '',
      ...INITIAL_BOOK,
      currentPage: 1,
      documentStatus: undefined,
      loadingProgress: undefined,
      zoomMode: 'fit-width',
      manualScale: 1,
      resolvedScale: 1,
      bookPrefs: loadBookTranslationPrefs(deps.storage),
    }
    this.queue = new PdfTranslationQueue({
      book: () => this.state,
      update: ({ inFlightPage, ...change }) =>
        this.set(inFlightPage === undefined ? change : { ...change, inFlightPage: inFlightPage ?? undefined }),
      settingsLoaded: () => this.deps.settings.current.loaded,
      translationEnabled: () => this.bookPref().enabled,
      presetInUse: () => this.presetInUse(),
      targetLanguage: () => this.requestTargetLanguage(),
      showToast: (options) => this.toastSink(options),
      showFallbackToast: (trace) => this.showFallbackToast(trace),
      now: deps.now,
    })
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener)
    return () => {
      this.listeners.delete(listener)
    }
  }

  getSnapshot = (): ReaderView => {
    const settings = this.deps.settings.current
    if (this.view === undefined || this.viewSettings !== settings) {
      this.view = this.derive()
      this.viewSettings = settings
    }
    return this.view
  }

  get translation(): PdfTranslationQueue {
    return this.queue
  }

  setToastSink(sink: (options: ToastOptions) => void): void {
    this.toastSink = sink
  }

  /** Starts listening to the settings and the core's fallback events. */
  start(): () => void {
    this.disposed = false
    const token = ++this.startToken
    this.unsubscribeSettings = this.deps.settings.subscribe(() => {
      this.view = undefined
      this.runReactions()
      this.emit()
    })
    const register = async (event: string, handler: (payload: unknown) => void) => {
      try {
        const unlisten = await listen(event, ({ payload }) => handler(payload))
        if (this.disposed || token !== this.startToken) unlisten()
        else this.unlisteners.push(unlisten)
      } catch (error) {
        console.error(`Failed to listen to ${event}:`, error)
      }
    }
    void register('translation-fallback-progress', (payload) => {
      const { requestId, message } = payload as { requestId: string; message: string }
      this.queue.onFallbackProgress(requestId, message)
    })
    void register('translation-fallback-failure', (payload) => {
      const { requestId, trace } = payload as { requestId: string; trace: FallbackTrace }
      this.queue.onFallbackFailure(requestId, trace)
    })
    this.runReactions()
    return () => this.dispose()
  }

  dispose(): void {
    this.disposed = true
    this.unsubscribeSettings?.()
    for (const unlisten of this.unlisteners) unlisten()
    this.unlisteners = []
    if (this.notifyTimer !== undefined) clearTimeout(this.notifyTimer)
    this.notifyTimer = undefined
    this.queue.dispose()
    this.extractionQueue.dispose()
    this.loadGeneration++
    releaseDocument(this.state.pdfDocument)
  }

  // ---- derived values ----

  private bookPref(): BookTranslationPref {
    return resolveBookTranslationPref(this.state.docId, this.state.bookPrefs, this.deps.settings.current.settings.defaultLanguage).pref
  }

  private requestTargetLanguage(): TargetLanguage {
    const language = resolveTargetLanguage(
      this.bookPref().targetLanguage,
      this.deps.settings.current.settings.appLanguage,
      this.deps.browserLanguage?.() ?? 'en',
    )
    return { label: language.label, code: language.code }
  }

  presetInUse(): TranslationPreset | undefined {
    return presetInUseOf(this.deps.settings.current.settings, this.state.sessionFallbackPresetId)
  }

  private derive(): ReaderView {
    const s = this.state
    const pref = this.bookPref()
    const preset = this.presetInUse()
    const ready = presetReady(preset)
    const currentPageDoc = s.pages.find((p) => p.page === s.currentPage)
    const currentTranslation = s.pageTranslations[s.currentPage]
    const isPdf = s.fileType === 'pdf'
    const extracted = s.pages.filter((p) => p.isExtracted).length
    const total = s.pdfDocument?.numPages ?? s.pages.length
    const allExtracted = isPdf && s.pages.length > 0 && extracted === s.pages.length
    const facts = s.pages.map(pageFacts)
    const counted = facts.filter((f) => f.counted)
    const translatedCount = counted.filter((f) => f.translated).length
    const loaded = this.deps.settings.current.loaded
    const displayTranslatable = isTranslatableText(pageTextContext(s.pages, s.currentPage).displayText)
    const view: ReaderView = {
      ...s,
      translationEnabled: pref.enabled,
      paneTargetLanguage: pref.targetLanguage,
      requestTargetLanguage: this.requestTargetLanguage(),
      presetReady: ready,
      statusMap: isPdf && s.pages.length > 0 ? buildPageStatusMap(s.pages, s.pageTranslations, { foregroundQueue: this.queue.foregroundQueue, inFlightPage: s.inFlightPage }) : {},
      setupRequired:
        loaded &&
        pref.enabled &&
        displayTranslatable &&
        currentTranslation?.status !== 'done' &&
        currentTranslation?.status !== 'unavailable' &&
        (currentTranslation?.status === 'setup-required' || !ready),
      canRetryPage: pref.enabled && isPdf && currentPageDoc?.isExtracted === true && displayTranslatable,
    }
    if (preset !== undefined) view.presetInUse = preset
    if (currentPageDoc !== undefined) view.currentPageDoc = currentPageDoc
    if (currentTranslation !== undefined) view.currentTranslation = currentTranslation
    const message = loadingMessage(currentPageDoc, currentTranslation, s.inFlightPage)
    if (message !== undefined) view.loadingMessage = message
    if (isPdf && total > 0 && !allExtracted) {
      const completedCount = Math.min(total, extracted)
      view.extractionProgress = { completedCount, totalCount: total, progressLabel: `Preparing pages ${completedCount}/${total}` }
    }
    if (pref.enabled && allExtracted && counted.length > 0) {
      view.progressLabel =
        translatedCount === counted.length ? 'Fully translated' : `${translatedCount}/${counted.length} ${lookupText('translation.pages')} translated`
    }
    if (s.inFlightPage !== undefined && s.inFlightPage !== s.currentPage && message === undefined) {
      view.progressDetailLabel = `Translating page ${s.inFlightPage} in background`
    }
    return view
  }

  // ---- state and reactions ----

  /** A change; `background` ones (pages cut, translations arriving) reach the listeners at
   *  most once per notify interval, the user's own at once. */
  private set(change: Partial<ReaderState>, background = false): void {
    this.state = { ...this.state, ...change }
    this.view = undefined
    if (this.batching) return
    this.runReactions()
    this.emit(background)
  }

  private batching = false

  /** Several changes that take effect together: the reactions see only the end result. */
  private batch(changes: () => void): void {
    this.batching = true
    try {
      changes()
    } finally {
      this.batching = false
    }
    this.runReactions()
    this.emit()
  }

  private notifyTimer: ReturnType<typeof setTimeout> | undefined

  private emit(background = false): void {
    const notify = () => {
      if (this.notifyTimer !== undefined) clearTimeout(this.notifyTimer)
      this.notifyTimer = undefined
      for (const listener of [...this.listeners]) listener()
    }
    const interval = this.deps.backgroundNotifyMs ?? 0
    if (!background || interval <= 0) {
      notify()
      return
    }
    this.notifyTimer ??= setTimeout(notify, interval)
  }

  private changed(name: string, values: readonly unknown[]): boolean {
    const before = this.last[name]
    this.last[name] = values
    return before === undefined || before.length !== values.length || before.some((v, i) => !Object.is(v, values[i]))
  }

  private runReactions(): void {
    if (this.reacting) {
      this.reactAgain = true
      return
    }
    this.reacting = true
    try {
      do {
        this.reactAgain = false
        this.react()
      } while (this.reactAgain)
    } finally {
      this.reacting = false
    }
  }

  /** What follows from a change, in order: the book's preference, invalidations, the page
   *  range, the pages ahead, the cached look-up, the resumed queue and the reading position. */
  private react(): void {
    const s = this.state
    const { settings, loaded } = this.deps.settings.current
    const pref = this.bookPref()
    const target = this.requestTargetLanguage()
    const preset = this.presetInUse()

    if (s.docId !== '') {
      const resolved = resolveBookTranslationPref(s.docId, s.bookPrefs, settings.defaultLanguage)
      const added = resolved.needsStoring ? withFirstBookPref(s.bookPrefs, s.docId, resolved.pref) : undefined
      if (added !== undefined) {
        saveBookTranslationPrefs(this.deps.storage, added)
        this.set({ bookPrefs: added })
        return
      }
    }
    if (s.sessionFallbackPresetId !== undefined && !settings.presets.some((p) => p.id === s.sessionFallbackPresetId)) {
      this.set({ sessionFallbackPresetId: undefined })
      return
    }

    const bookChanged = this.changed('book', [s.fileType, s.docId, target.code, pref.enabled])
    const presetChanged = this.changed('preset', [preset?.id, preset?.model])
    if (s.fileType === 'pdf' && bookChanged) this.queue.resetForBook()
    else if (s.fileType === 'pdf' && presetChanged) this.queue.resetForPreset()

    if (s.fileType === 'pdf' && s.pages.length > 0 && s.currentPage !== clampPage(s.currentPage, s.pages.length)) {
      this.set({ currentPage: clampPage(s.currentPage, s.pages.length) })
      return
    }

    const aheadInputs = [s.currentPage, s.pdfDocument, settings.autoTranslateNextPages, loaded, pref.enabled]
    const aheadMoved = this.changed('ahead-inputs', aheadInputs)
    const aheadChanged = this.changed('ahead', [...aheadInputs, s.pages]) || bookChanged || presetChanged
    if (aheadChanged && s.fileType === 'pdf' && pref.enabled && s.pdfDocument !== undefined && s.pages.length > 0 && loaded) {
      this.queue.enqueuePages(pagesAhead(s.currentPage, s.pages.length, settings.autoTranslateNextPages), {
        priority: 'foreground',
        retryFailed: aheadMoved || bookChanged || presetChanged,
      })
    }

    const allExtracted = s.pages.length > 0 && s.pages.every((p) => p.isExtracted)
    const ready = presetReady(preset)
    const cachedChanged = this.changed('cached', [s.fileType, s.docId, pref.enabled, loaded, allExtracted, ready, settings, target.code])
    if (cachedChanged && s.fileType === 'pdf' && s.docId !== '' && pref.enabled && loaded && allExtracted && ready) {
      void this.queue.lookupCached()
    }

    if (this.changed('resume', [s.docId, pref.enabled]) && s.fileType === 'pdf' && s.docId !== '' && pref.enabled) {
      if (this.queue.inFlightPage === undefined && this.queue.foregroundQueue.length + this.queue.backgroundQueue.length > 0) {
        this.queue.translateNextPage()
      }
    }

    const total = s.pdfDocument?.numPages ?? 0
    if (this.changed('progress', [s.currentPage, s.docId, total]) && s.docId !== '' && s.currentPage > 0 && total > 0) {
      const { percent } = readingProgress('pdf', s.currentPage, total, s.pages.length, 1)
      void invoke('update_book_progress', { id: s.docId, lastPage: s.currentPage, progress: percent }).catch(() => undefined)
    }
  }

  // ---- opening and closing ----

  private bookReset(): Partial<ReaderState> {
    releaseDocument(this.state.pdfDocument)
    return { ...INITIAL_BOOK, bookNotFound: undefined, reconnectPrompt: undefined }
  }

  /** Opens a PDF; rejects with the failure (the status text shows it too). */
  async openPdf(path: string, initialPage?: number, identity?: BookIdentity, sameBookReconnect = false): Promise<void> {
    const generation = ++this.loadGeneration
    const openId = ++this.openCounter
    const stale = () => generation !== this.loadGeneration
    let stage = 'prepare PDF'
    let task: ReturnType<OpenPdfDocument> | undefined
    let kept: PdfDocumentLike | undefined
    let parsed: PdfDocumentLike | undefined
    void this.extractionQueue.flush()
    this.set({
      ...this.bookReset(),
      view: 'reader',
      filePath: path,
      fileType: 'pdf',
      docId: '',
      loadingProgress: 0,
      documentStatus: readerStatusText('loading-document'),
      zoomMode: 'fit-width',
      manualScale: 1,
      resolvedScale: 1,
    })
    try {
      stage = 'read PDF file'
      this.set({ loadingProgress: 5 })
      const bytes = new Uint8Array(await invoke<number[]>('read_pdf_file', { path }))
      const hash = await sha256Hex(bytes.slice())
      const { docId, title } = resolveDocumentIdentity({ hash, filePath: path, ...(identity ? { identity } : {}), sameBookReconnect })
      if (stale()) return
      stage = 'parse PDF'
      this.set({ loadingProgress: 15 })
      task = this.deps.openPdfDocument(bytes)
      parsed = await task.promise
      if (stale()) return
      stage = 'inspect PDF pages'
      const pageCount = parsed.numPages
      const pageSizes: PageSize[] = []
      // Pages are asked for in groups: each request is a round trip to the engine's worker, and
      // one at a time they would cost a long book a second before its first page shows.
      const doc0 = parsed
      for (let first = 1; first <= pageCount; first += MEASURE_GROUP) {
        const numbers = Array.from({ length: Math.min(MEASURE_GROUP, pageCount - first + 1) }, (_, i) => first + i)
        const pages = await Promise.all(numbers.map((n) => doc0.getPage(n)))
        if (stale()) return
        for (const page of pages) {
          const { width, height } = page.getViewport({ scale: 1 })
          pageSizes.push({ width, height })
          try {
            page.cleanup()
          } catch {
            // ignored
          }
        }
        const progress = 25 + Math.round((pageSizes.length / pageCount) * 25)
        if (progress !== this.state.loadingProgress) this.set({ loadingProgress: progress })
      }
      await invoke('add_recent_book', {
        id: docId,
        filePath: path,
        fileName: fileNameOf(path),
        fileType: 'pdf',
        title,
        author: null,
        coverImage: null,
        totalPages: pageCount,
      }).catch((error: unknown) => console.error('Failed to add to recent books:', error))
      if (stale()) return
      kept = parsed
      const doc = parsed
      this.set({ pdfDocument: doc, title })
      void flattenOutline(doc).then(
        (outline) => {
          if (openId === this.openCounter) this.set({ outline })
        },
        (error: unknown) => console.error('Failed to load PDF outline:', error),
      )
      this.set({
        pageSizes,
        docId,
        currentPage: clampPage(initialPage === undefined || initialPage === 0 ? 1 : initialPage, pageCount),
        documentStatus: readerStatusText('extracting-text'),
      })
      const run = await startExtractionRun({
        docId,
        totalPages: pageCount,
        currentPage: () => this.state.currentPage,
        isStale: stale,
        getPages: () => this.state.pages,
        setPages: (pages) => this.set({ pages }, true),
        setLoadState: (documentStatus, loadingProgress) => this.set({ documentStatus, loadingProgress }),
        enterStage: (name) => {
          stage = name
        },
        queue: this.extractionQueue,
        getPage: (n) => doc.getPage(n),
      })
      void run.background
    } catch (error) {
      if (error instanceof StaleRunError || stale()) return
      console.error(`Failed to load PDF during ${stage}:`, error)
      this.set({ loadingProgress: undefined, documentStatus: `Failed to load PDF during ${stage}: ${loadErrorText(error)}` })
      throw error
    } finally {
      if (kept === undefined) {
        if (parsed !== undefined) releaseDocument(parsed)
        else void task?.destroy().catch(() => undefined)
      }
    }
  }

  /** The file dialog, then the chosen book. */
  async openBookFile(): Promise<void> {
    const path = await (this.deps.chooseFile ?? openDocumentDialog)()
    if (path === null) return
    if ((path.split('.').pop() ?? '').toLowerCase() === 'epub') {
      this.toastSink({ message: lookupText('toast.couldNotOpenDocument'), tone: 'error', durationMs: 4200 })
      return
    }
    await this.openPdf(path).catch(() => undefined)
  }

  async openRecentBook(entry: RecentBookEntry): Promise<void> {
    try {
      if (entry.fileType === 'epub') throw new Error('EPUB books open in a later version')
      await this.openPdf(entry.filePath, entry.lastPage, { docId: entry.id, title: entry.title })
    } catch (error) {
      console.error('Recent book path could not be opened:', error)
      this.set({ bookNotFound: entry })
    }
  }

  dismissBookNotFound(): void {
    this.set({ bookNotFound: undefined })
  }

  dismissReconnectPrompt(): void {
    this.set({ reconnectPrompt: undefined })
  }

  /** Choose the moved file of a library entry, and reconnect or open it. */
  async locateBook(entry: RecentBookEntry): Promise<void> {
    this.set({ bookNotFound: undefined, reconnectPrompt: undefined })
    const path = await (this.deps.chooseFile ?? openDocumentDialog)()
    if (path === null) return
    let candidate: ReconnectPrompt['candidate']
    try {
      const fileType = (path.split('.').pop() ?? '').toLowerCase() === 'epub' ? 'epub' : 'pdf'
      const bytes = new Uint8Array(await invoke<number[]>('read_pdf_file', { path }))
      const docId = (await sha256Hex(bytes.slice())).slice(0, 12)
      let totalPages = 1
      if (fileType === 'pdf') {
        const task = this.deps.openPdfDocument(bytes)
        const doc = await task.promise
        totalPages = doc.numPages
        releaseDocument(doc)
      }
      candidate = { docId, filePath: path, fileName: fileNameOf(path), fileType, title: baseName(path), totalPages }
    } catch (error) {
      console.error('Failed to inspect located document:', error)
      this.toastSink({ message: lookupText('toast.couldNotOpenDocument'), tone: 'error', durationMs: 4200 })
      return
    }
    if (candidate.fileType !== entry.fileType) {
      this.set({ reconnectPrompt: { mode: 'different', book: entry, candidate } })
    } else if (candidate.docId === entry.id) {
      await this.reconnect({ mode: 'similar', book: entry, candidate }, false)
    } else {
      const similar = candidate.fileType === 'epub' || candidate.totalPages === entry.totalPages
      this.set({ reconnectPrompt: { mode: similar ? 'similar' : 'different', book: entry, candidate } })
    }
  }

  /** The same book at a new place: the entry keeps its id, progress and translations. */
  async reconnect(prompt: ReconnectPrompt, sameBookReconnect = true): Promise<void> {
    const { book, candidate } = prompt
    this.set({ reconnectPrompt: undefined })
    try {
      await invoke('update_recent_book_location', {
        id: book.id,
        filePath: candidate.filePath,
        fileName: candidate.fileName,
        title: candidate.title,
        totalPages: candidate.totalPages,
      })
      await this.openPdf(candidate.filePath, book.lastPage, { docId: book.id, title: candidate.title }, sameBookReconnect)
    } catch (error) {
      console.error('Failed to reconnect recent book:', error)
      this.toastSink({ message: lookupText('toast.couldNotReconnectBook'), tone: 'error', durationMs: 4200 })
    }
  }

  openAsNew(prompt: ReconnectPrompt): Promise<void> {
    this.set({ reconnectPrompt: undefined })
    return this.openPdf(prompt.candidate.filePath).catch(() => undefined)
  }

  closeBook(): void {
    void this.extractionQueue.flush()
    this.loadGeneration++
    this.openCounter++
    const s = this.state
    const total = s.pdfDocument?.numPages ?? 0
    if (s.docId !== '' && total > 0) {
      void invoke('update_book_progress', { id: s.docId, lastPage: s.currentPage, progress: (s.currentPage / total) * 100 }).catch(
        (error: unknown) => console.error('Failed to save reading progress:', error),
      )
    }
    this.set({ ...this.bookReset(), view: 'home', documentStatus: undefined, loadingProgress: undefined, docId: '' })
  }

  // ---- navigation and view ----

  goToPage(page: number, anchor: ScrollAnchor = 'top'): void {
    const s = this.state
    if (s.fileType !== 'pdf' || s.pages.length === 0) return
    const target = clampPage(page, s.pages.length)
    if (target === s.currentPage) return
    this.set({ scrollAnchor: anchor, currentPage: target, hoverPid: undefined, activePid: undefined })
  }

  flipPage(direction: 'next' | 'prev'): void {
    if (direction === 'next') this.goToPage(this.state.currentPage + 1, 'top')
    else this.goToPage(this.state.currentPage - 1, 'bottom')
  }

  seekPage(page: number): void {
    const s = this.state
    if (s.pages.length === 0) return
    this.set({ currentPage: clampPage(page, s.pages.length), scrollAnchor: 'top' })
  }

  setZoomMode(mode: ZoomMode): void {
    this.set({ zoomMode: mode })
  }

  setManualScale(scale: number): void {
    this.set({ manualScale: clampZoomScale(scale), zoomMode: 'custom' })
  }

  setResolvedScale(scale: number): void {
    if (Math.abs(scale - this.state.resolvedScale) >= 0.001) this.set({ resolvedScale: scale })
  }

  setHoverPid(pid: string | undefined): void {
    if (pid !== this.state.hoverPid) this.set({ hoverPid: pid })
  }

  setActivePid(pid: string | undefined): void {
    this.set({ activePid: pid })
  }

  // ---- translation choices ----

  redoPage(page: number): void {
    this.queue.redoPage(page)
  }

  setTranslationPreference(pref: BookTranslationPref): void {
    const s = this.state
    if (s.docId === '') return
    const languageChanged = pref.enabled && this.requestTargetLanguage().code !== pref.targetLanguage.code
    const bookPrefs = { ...s.bookPrefs, [s.docId]: pref }
    saveBookTranslationPrefs(this.deps.storage, bookPrefs)
    this.batch(() => {
      if (languageChanged) this.queue.resetForLanguage()
      else this.queue.resetForPreset()
      this.set({ bookPrefs })
    })
  }

  /** The preset picker of the pane: the chosen preset becomes the active one. */
  async activatePreset(id: string): Promise<void> {
    const { settings } = this.deps.settings.current
    if (!settings.presets.some((p) => p.id === id)) return
    this.set({ sessionFallbackPresetId: undefined })
    await this.deps.settings.save({ ...settings, activePresetId: id }).catch((error: unknown) => {
      console.error('Failed to switch the active provider:', error)
      this.toastSink({ message: lookupText('toast.couldNotSwitchActiveProvider'), tone: 'error' })
    })
  }

  showFallbackToast(trace: FallbackTrace): void {
    if (!trace.usedFallback || trace.finalPresetId === trace.requestedPresetId) return
    const { settings } = this.deps.settings.current
    const preset = settings.presets.find((p) => p.id === trace.finalPresetId)
    const preferred = this.state.sessionFallbackPresetId ?? settings.activePresetId
    const options: ToastOptions = {
      message: lookupText('toast.retriedWithPreset', { preset: preset?.label ?? trace.finalPresetId }),
      tone: 'success',
      durationMs: 4600,
    }
    if (preset !== undefined && preset.id !== preferred) {
      options.actionLabel = lookupText('toast.useForThisSession')
      options.onAction = () => this.set({ sessionFallbackPresetId: preset.id })
    }
    this.toastSink(options)
  }
}
