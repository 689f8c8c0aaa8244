import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { SettingsStore } from './appSettings'
import { FakeCore } from './fakeCore'
import type { InvokeArgs } from './native'
import type { OpenPdfDocument, PdfDocumentLike, PdfPageProxyLike } from './pdfDocument'
import { ReaderStore } from './readerStore'
import type { AppSettings } from './records'

const settings: AppSettings = {
  theme: 'light',
  appLanguage: { code: 'en', label: 'English' },
  defaultLanguage: { code: 'zh-CN', label: 'Chinese (Simplified)' },
  activePresetId: 'echo',
  autoFallbackEnabled: false,
  autoTranslateNextPages: 1,
  translateAllSlowMode: false,
  accentColor: 'blue',
  presets: [{ id: 'echo', label: 'Ollama · echo', providerKind: 'ollama', baseUrl: 'http://127.0.0.1:9/v1', apiKeyConfigured: false, model: 'echo', codingPlan: false }],
}

/** A document whose pages hold the given lines, with a gate per page's text content. */
function fakeDocument(pages: string[][], gate: (n: number) => Promise<void> = () => Promise.resolve()): PdfDocumentLike {
  const page = (n: number): PdfPageProxyLike => ({
    getViewport: () => ({ width: 612, height: 792, transform: [1, 0, 0, -1, 0, 792], scale: 1 }),
    getTextContent: async () => {
      await gate(n)
      return {
        items: (pages[n - 1] ?? []).map((text, i) => ({ str: text, transform: [12, 0, 0, 12, 72, 700 - i * 16], width: text.length * 6, dir: 'ltr', fontName: 'f' })),
        styles: { f: { vertical: false } },
      }
    },
    cleanup: () => undefined,
  })
  return {
    numPages: pages.length,
    getPage: async (n) => page(n),
    getOutline: async () => null,
    getDestination: async () => null,
    getPageIndex: async () => 0,
    destroy: async () => undefined,
  }
}

const book = (name: string, count: number) =>
  Array.from({ length: count }, (_, i) => [`This is ${name} page ${i + 1} and its first sentence.`, `The second sentence of ${name} page ${i + 1}.`])

const echo = ({ sentences }: InvokeArgs) => ({
  results: (sentences as { sid: string; text: string }[]).map((s) => ({ sid: s.sid, translation: `T(${s.text})` })),
  fallbackTrace: { requestedPresetId: 'echo', finalPresetId: 'echo', usedFallback: false, attemptedPresetIds: ['echo'], attemptCount: 1 },
})

let core: FakeCore
let uninstall = () => {}
let reader: ReaderStore
let documents: Record<string, PdfDocumentLike>

beforeEach(async () => {
  core = new FakeCore()
  uninstall = core.install()
  core
    .reply('get_app_settings', settings)
    .reply('read_pdf_file', ({ path }) => {
      if (!(String(path) in documents)) throw 'No such file or directory (os error 2)'
      return [...new TextEncoder().encode(String(path))]
    })
    .reply('add_recent_book', null)
    .reply('update_book_progress', null)
    .reply('get_cached_pdf_extraction_status', { cachedPageCount: 0, isComplete: false })
    .reply('get_cached_pdf_extraction_pages', [])
    .reply('cache_pdf_extraction_pages', null)
    .reply('get_cached_pdf_page_translations', [])
    .reply('openrouter_translate', echo)
  documents = {}
  const store = new SettingsStore()
  await store.load()
  let opened = ''
  const open: OpenPdfDocument = (bytes) => {
    opened = new TextDecoder().decode(bytes)
    const doc = documents[opened]
    return { promise: doc ? Promise.resolve(doc) : Promise.reject(new Error('no document')), destroy: async () => undefined }
  }
  reader = new ReaderStore({ settings: store, openPdfDocument: open })
  reader.start()
  vi.spyOn(console, 'error').mockImplementation(() => undefined)
})
afterEach(async () => {
  reader.dispose()
  // A stopped run still sends the pages it cut; let it, before the fake core goes.
  await new Promise((resolve) => setTimeout(resolve, 30))
  uninstall()
  vi.restoreAllMocks()
})

const allCut = () => reader.getSnapshot().pages.length > 0 && reader.getSnapshot().pages.every((p) => p.isExtracted)

describe('opening a PDF', () => {
  it('records the book, cuts its pages and shows the current page translated', async () => {
    documents['/books/One.pdf'] = fakeDocument(book('one', 3))
    await reader.openPdf('/books/One.pdf')
    await vi.waitFor(() => expect(reader.getSnapshot().currentTranslation?.status).toBe('done'))
    const view = reader.getSnapshot()
    expect(view.title).toBe('One')
    expect(core.callsOf('add_recent_book')[0]).toMatchObject({ filePath: '/books/One.pdf', fileName: 'One.pdf', fileType: 'pdf', title: 'One', totalPages: 3 })
    expect(view.currentPageDoc?.paragraphs.map((p) => p.translation)).toEqual([
      'T(This is one page 1 and its first sentence.)',
      'T(The second sentence of one page 1.)',
    ])
    expect(core.callsOf('update_book_progress')[0]).toEqual({ id: view.docId, lastPage: 1, progress: (1 / 3) * 100 })
    await vi.waitFor(() => expect(allCut()).toBe(true))
  })

  it.each([
    [0, 1],
    [9, 3],
    [2, 2],
  ])('opens at page %i as page %i', async (initialPage, page) => {
    documents['/books/One.pdf'] = fakeDocument(book('one', 3))
    await reader.openPdf('/books/One.pdf', initialPage)
    expect(reader.getSnapshot().currentPage).toBe(page)
  })

  it('shows the failure of an unreadable file, and asks to locate a library book', async () => {
    await expect(reader.openPdf('/books/gone.pdf')).rejects.toBe('No such file or directory (os error 2)')
    expect(reader.getSnapshot().documentStatus).toBe('Failed to load PDF during read PDF file: No such file or directory (os error 2)')
    const entry = { id: 'abc', filePath: '/books/gone.pdf', fileName: 'gone.pdf', fileType: 'pdf' as const, title: 'Gone', totalPages: 2, lastPage: 2, progress: 100, lastOpenedAt: '' }
    await reader.openRecentBook(entry)
    expect(reader.getSnapshot().bookNotFound).toEqual(entry)
  })

  it('stops the first book when a second opens while it is being cut', async () => {
    let release = () => {}
    const held = new Promise<void>((resolve) => {
      release = resolve
    })
    documents['/books/Slow.pdf'] = fakeDocument(book('slow', 4), (n) => (n > 1 ? held : Promise.resolve()))
    documents['/books/Two.pdf'] = fakeDocument(book('two', 2))
    await reader.openPdf('/books/Slow.pdf')
    const slowId = reader.getSnapshot().docId
    await reader.openPdf('/books/Two.pdf')
    release()
    await vi.waitFor(() => expect(allCut()).toBe(true))
    const view = reader.getSnapshot()
    expect(view.title).toBe('Two')
    expect(view.pages.flatMap((p) => p.paragraphs.map((s) => s.source)).every((s) => s.includes('two'))).toBe(true)
    // The first book's page 1 went to the cache under its own id; nothing else of it did.
    await vi.waitFor(() => expect(core.callsOf('cache_pdf_extraction_pages').length).toBeGreaterThanOrEqual(2))
    const writes = core.callsOf('cache_pdf_extraction_pages').map((c) => [c.docId, (c.pages as { page: number }[]).map((p) => p.page)])
    expect(writes[0]).toEqual([slowId, [1]])
    expect(writes.filter(([docId]) => docId === slowId)).toHaveLength(1)
  })

  it('drops a translation of the previous book that arrives after another opened', async () => {
    const held = core.hold('openrouter_translate')
    documents['/books/One.pdf'] = fakeDocument(book('one', 1))
    documents['/books/Two.pdf'] = fakeDocument(book('two', 1))
    await reader.openPdf('/books/One.pdf')
    await vi.waitFor(() => expect(core.callsOf('openrouter_translate')).toHaveLength(1))
    await reader.openPdf('/books/Two.pdf')
    await vi.waitFor(() => expect(reader.getSnapshot().currentTranslation?.status).toBe('done'))
    const [oneCall] = core.callsOf('openrouter_translate')
    held.resolve(echo(oneCall ?? {}))
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(reader.getSnapshot().currentPageDoc?.paragraphs.map((p) => p.translation)).toEqual([
      'T(This is two page 1 and its first sentence.)',
      'T(The second sentence of two page 1.)',
    ])
  })

  it('asks again under the new language when it changes while a page is loading', async () => {
    const held = core.hold('openrouter_translate')
    documents['/books/One.pdf'] = fakeDocument(book('one', 1))
    await reader.openPdf('/books/One.pdf')
    await vi.waitFor(() => expect(core.callsOf('openrouter_translate')).toHaveLength(1))
    reader.setTranslationPreference({ enabled: true, targetLanguage: { code: 'fr', label: 'French' } })
    await vi.waitFor(() => expect(core.callsOf('openrouter_translate')).toHaveLength(2))
    held.resolve(echo(core.callsOf('openrouter_translate')[0] ?? {}))
    await vi.waitFor(() => expect(reader.getSnapshot().currentTranslation?.status).toBe('done'))
    expect(core.callsOf('openrouter_translate').map((c) => (c.targetLanguage as { code: string }).code)).toEqual(['zh-CN', 'fr'])
  })
})
