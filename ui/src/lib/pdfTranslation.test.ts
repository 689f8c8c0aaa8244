import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { classifyError } from './errorKinds'
import { FakeCore } from './fakeCore'
import { lookupText } from './i18n'
import type { InvokeArgs } from './native'
import { PdfTranslationQueue, type QueueBook, type TranslationHost } from './pdfTranslation'
import type { FallbackTrace, TranslationPreset } from './records'
import type { PageDoc } from './textExtraction'
import { buildPageStatusMap, pagesAhead, takeNextPage, TIMEOUT_MESSAGE, type PageTranslation } from './translationQueue'

const NOW = 1_700_000_000_000
const preset: TranslationPreset = { id: 'p1', label: 'Echo', providerKind: 'openai-compatible', apiKeyConfigured: false, model: 'echo-model', codingPlan: false }
const trace: FallbackTrace = { requestedPresetId: 'p1', finalPresetId: 'p1', usedFallback: false, attemptedPresetIds: ['p1'], attemptCount: 1 }

function page(n: number, sources: string[] = [`The first sentence of page ${n}.`, `The second sentence of page ${n}.`]): PageDoc {
  return { page: n, isExtracted: true, paragraphs: sources.map((source, i) => ({ pid: `doc:p${n}:${i}`, page: n, source, status: 'idle', rects: [] })) }
}

let core: FakeCore
let uninstall = () => {}
beforeEach(() => {
  vi.useFakeTimers()
  core = new FakeCore()
  uninstall = core.install()
})
afterEach(() => {
  uninstall()
  vi.useRealTimers()
})

const echo = ({ sentences }: InvokeArgs) => ({
  results: (sentences as { sid: string; text: string }[]).map((s) => ({ sid: s.sid, translation: `T(${s.text})` })),
  fallbackTrace: trace,
})

function harness(pages: PageDoc[]) {
  const book: QueueBook = { fileType: 'pdf', docId: 'doc', pages, pageTranslations: {} }
  const toasts: string[] = []
  const fallbackToasts: FallbackTrace[] = []
  const host: TranslationHost = {
    book: () => book,
    update: ({ inFlightPage: _f, setupNotice: _s, ...change }) => Object.assign(book, change),
    settingsLoaded: () => true,
    translationEnabled: () => true,
    presetInUse: () => preset,
    targetLanguage: () => ({ label: 'Chinese (Simplified)', code: 'zh-CN' }),
    showToast: (t) => toasts.push(t.message),
    showFallbackToast: (t) => fallbackToasts.push(t),
    now: () => NOW,
  }
  const queue = new PdfTranslationQueue(host)
  const record = (n: number): PageTranslation | undefined => book.pageTranslations[n]
  return { book, queue, toasts, fallbackToasts, record }
}

const settle = () => vi.advanceTimersByTimeAsync(0)

describe('queue steps', () => {
  it.each<[number, number, number, number[]]>([
    [10, 11, 3, [10, 11]],
    [2, 5, 0, [2]],
    [1, 5, Number.NaN, [1, 2]],
    [4, 9, 2.7, [4, 5, 6]],
  ])('pages ahead of %i in %i with %d ahead', (current, count, ahead, expected) => {
    expect(pagesAhead(current, count, ahead)).toEqual(expected)
  })

  it('takes foreground pages before background ones and skips pages in flight', () => {
    expect(takeNextPage({ foregroundQueue: [3, 4], backgroundQueue: [4, 5], inFlightPages: [3] })).toEqual({
      page: 4,
      foregroundQueue: [3],
      backgroundQueue: [5],
    })
    expect(takeNextPage({ foregroundQueue: [], backgroundQueue: [5], inFlightPages: [5] })).toEqual({ foregroundQueue: [], backgroundQueue: [5] })
  })

  it('shows background-queued pages as untranslated', () => {
    const short = { page: 3, isExtracted: true, paragraphs: [{ pid: 'x', page: 3, source: 'p. 3', status: 'idle' as const, rects: [] }] }
    const done = { ...page(4), paragraphs: page(4).paragraphs.map((p) => ({ ...p, status: 'done' as const, translation: 'x' })) }
    expect(buildPageStatusMap([page(1), page(2), short, done], { 2: { page: 2, displayText: '', previousContext: '', nextContext: '', status: 'loading' } }, { foregroundQueue: [], inFlightPage: undefined })).toEqual({
      1: 'untranslated',
      2: 'queued',
      3: 'not-translatable',
      4: 'translated',
    })
  })
})

describe('page requests', () => {
  it('sends the current page, then the page ahead, each with its request id', async () => {
    core.reply('openrouter_translate', echo)
    const { book, queue, record } = harness([page(1), page(2)])
    queue.enqueuePages([1, 2])
    await settle()
    const calls = core.callsOf('openrouter_translate')
    expect(calls.map((c) => c.requestId)).toEqual([`pdf-page:1:0:0:${NOW}`, `pdf-page:2:0:0:${NOW}`])
    expect(calls[0]).toEqual({
      presetId: 'p1',
      model: 'echo-model',
      temperature: 0,
      targetLanguage: { label: 'Chinese (Simplified)', code: 'zh-CN' },
      sentences: [
        { sid: 'doc:p1:0', text: 'The first sentence of page 1.' },
        { sid: 'doc:p1:1', text: 'The second sentence of page 1.' },
      ],
      forceFreshIds: [],
      requestId: `pdf-page:1:0:0:${NOW}`,
    })
    expect(record(1)?.status).toBe('done')
    expect(record(1)?.translatedText).toBe('T(The first sentence of page 1.)\n\nT(The second sentence of page 1.)')
    expect(book.pages[1]?.paragraphs.map((p) => p.status)).toEqual(['done', 'done'])
  })

  it('does not ask for a page whose sentences are all translated', async () => {
    const translated = { ...page(1), paragraphs: page(1).paragraphs.map((p) => ({ ...p, status: 'done' as const, translation: 'ready' })) }
    const { queue, record } = harness([translated])
    queue.enqueuePages([1])
    await settle()
    expect(core.callsOf('openrouter_translate')).toEqual([])
    expect(record(1)?.translatedText).toBe('ready\n\nready')
  })

  it.each<[string, (args: InvokeArgs) => unknown, string]>([
    ['a reply missing one translation', ({ sentences }) => ({ results: [{ sid: (sentences as { sid: string }[])[0]?.sid, translation: 'x' }], fallbackTrace: trace }), 'Translation returned incomplete segment results.'],
    ['a reply with a blank translation', ({ sentences }) => ({ results: (sentences as { sid: string }[]).map((s) => ({ sid: s.sid, translation: ' ' })), fallbackTrace: trace }), 'Translation returned incomplete segment results.'],
    ['a failure of the core', () => { throw 'Echo returned unreadable JSON.' }, lookupText('error.providerResponse')],
  ])('makes the page an error for %s', async (_name, reply, message) => {
    core.reply('openrouter_translate', reply)
    const { book, queue, record } = harness([page(1)])
    queue.enqueuePages([1])
    await settle()
    expect(record(1)).toMatchObject({ status: 'error', error: message })
    expect(book.pages[0]?.paragraphs.map((p) => p.status)).toEqual(['error', 'error'])
  })

  it('gives up on a page after 95 seconds with the timeout text', async () => {
    core.hold('openrouter_translate')
    const { queue, record } = harness([page(1)])
    queue.enqueuePages([1])
    await vi.advanceTimersByTimeAsync(94_999)
    expect(record(1)?.status).toBe('loading')
    await vi.advanceTimersByTimeAsync(1)
    expect(record(1)).toMatchObject({ status: 'error', error: classifyError(TIMEOUT_MESSAGE).message })
    expect(classifyError(TIMEOUT_MESSAGE).kind).toBe('timeout')
  })

  it('drops a reply that arrives after the session changed, and asks again', async () => {
    const held = core.hold('openrouter_translate')
    core.reply('openrouter_translate', echo)
    const { queue, record } = harness([page(1)])
    queue.enqueuePages([1])
    await settle()
    queue.resetForLanguage()
    queue.enqueuePages([1])
    await settle()
    held.resolve({ results: [{ sid: 'doc:p1:0', translation: 'stale' }, { sid: 'doc:p1:1', translation: 'stale' }], fallbackTrace: trace })
    await settle()
    expect(core.callsOf('openrouter_translate').map((c) => c.requestId)).toEqual([`pdf-page:1:0:0:${NOW}`, `pdf-page:1:0:1:${NOW}`])
    expect(record(1)?.translatedText).toBe('T(The first sentence of page 1.)\n\nT(The second sentence of page 1.)')
  })

  it('redoes a translated page with every id forced fresh under the next version', async () => {
    core.reply('openrouter_translate', echo)
    const { queue, fallbackToasts } = harness([page(1)])
    queue.enqueuePages([1])
    await settle()
    queue.redoPage(1)
    await settle()
    const redo = core.callsOf('openrouter_translate')[1]
    expect(redo?.requestId).toBe(`pdf-page:1:1:0:${NOW}`)
    expect(redo?.forceFreshIds).toEqual(['doc:p1:0', 'doc:p1:1'])
    expect(fallbackToasts).toEqual([trace])
  })

  it('asks once for a page that always fails, until the user or the page asks again', async () => {
    core.fail('openrouter_translate', 'Echo returned unreadable JSON.')
    const { queue } = harness([page(1), page(2)])
    for (let i = 0; i < 5; i++) {
      queue.enqueuePages([1])
      await settle()
    }
    expect(core.callsOf('openrouter_translate')).toHaveLength(1)
    queue.enqueuePages([1], { retryFailed: true })
    await settle()
    expect(core.callsOf('openrouter_translate')).toHaveLength(2)
  })

  it('shows fallback progress only for a current request', async () => {
    core.hold('openrouter_translate')
    core.hold('openrouter_translate')
    const { queue, record, toasts } = harness([page(1)])
    queue.enqueuePages([1])
    await settle()
    const first = `pdf-page:1:0:0:${NOW}`
    queue.onFallbackProgress(first, 'Echo failed. Trying Backup (2 of 2).')
    expect(record(1)?.activityMessage).toBe('Echo failed. Trying Backup (2 of 2).')
    queue.resetForBook()
    queue.enqueuePages([1])
    await settle()
    queue.onFallbackProgress(first, 'old news')
    expect(record(1)?.activityMessage).toBe('Translating this page...')
    expect(toasts).toEqual(['Echo failed. Trying Backup (2 of 2).'])
  })
})

describe('cached translations', () => {
  it('fills whole pages from the sentence cache and leaves partial ones', async () => {
    core.reply('get_cached_pdf_page_translations', ({ pages }) =>
      (pages as { page: number; paragraphs: { sid: string }[] }[]).map(({ page: n, paragraphs }) => ({
        page: n,
        translations: (n === 1 ? paragraphs : paragraphs.slice(0, 1)).map((p) => ({ sid: p.sid, translation: ` cached ${p.sid} ` })),
      })),
    )
    const { queue, record } = harness([page(1), page(2)])
    await queue.lookupCached()
    expect(record(1)).toMatchObject({ status: 'done', isCached: true, translatedText: 'cached doc:p1:0\n\ncached doc:p1:1' })
    expect(record(2)).toBeUndefined()
  })
})
