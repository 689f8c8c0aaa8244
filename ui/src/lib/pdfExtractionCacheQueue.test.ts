import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  ExtractionWriteQueue,
  extractionOrder,
  hydrateExtractedPages,
  mergeQueuedPages,
  nearbyPages,
  type ExtractedPagePayload,
} from './pdfExtractionCacheQueue'
import { emptyPage, startExtractionRun, type ExtractionRunHost } from './pdfExtractionRun'
import type { PageDoc } from './textExtraction'

const payload = (page: number, source = `Sentence of page ${page}.`): ExtractedPagePayload => ({
  page,
  paragraphs: [{ pid: `d:p${page}:1`, page, source, rects: [] }],
  watermarks: [],
})

describe('page order', () => {
  it.each([
    [5, 1, [1, 2]],
    [5, 3, [3, 2, 4]],
    [1, 1, [1]],
    [0, 1, []],
  ])('nearby pages of %i pages around %i', (total, current, expected) => {
    expect(nearbyPages(total, current)).toEqual(expected)
  })

  it.each<[number, number, number[], number[]]>([
    [5, 1, [], [1, 2, 3, 4, 5]],
    [5, 3, [], [3, 2, 4, 1, 5]],
    [6, 5, [4], [5, 6, 3, 2, 1]],
    [0, 1, [], []],
  ])('extraction order of %i pages from %i without %j', (total, current, done, expected) => {
    expect(extractionOrder(total, current, done)).toEqual(expected)
  })

  it('fills only pages not yet extracted, and the first result wins', () => {
    const pages: PageDoc[] = [emptyPage(1), { page: 2, isExtracted: true, paragraphs: [] }, emptyPage(3)]
    const filled = hydrateExtractedPages(pages, [payload(1), payload(2)])
    expect(filled.map((p) => [p.page, p.isExtracted, p.paragraphs.map((s) => s.status)])).toEqual([
      [1, true, ['idle']],
      [2, true, []],
      [3, false, []],
    ])
  })

  it('merges queued pages by page, the later one replacing', () => {
    expect(mergeQueuedPages([payload(3), payload(1)], [payload(3, 'New.')]).map((p) => [p.page, p.paragraphs[0]?.source])).toEqual([
      [1, 'Sentence of page 1.'],
      [3, 'New.'],
    ])
  })
})

describe('the write queue', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('writes 12 pages at once and the thirteenth 250 ms after it came', async () => {
    const write = vi.fn<(docId: string, pages: ExtractedPagePayload[]) => Promise<void>>(() => Promise.resolve())
    const queue = new ExtractionWriteQueue(write)
    for (let n = 1; n <= 13; n++) queue.enqueue('doc', payload(n))
    await vi.advanceTimersByTimeAsync(0)
    expect(write.mock.calls.map(([, pages]) => (pages as ExtractedPagePayload[]).map((p) => p.page))).toEqual([
      [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12],
    ])
    await vi.advanceTimersByTimeAsync(249)
    expect(write).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(write.mock.calls[1]).toEqual(['doc', [payload(13)]])
  })

  it('restarts its timer with each page of a burst', async () => {
    const write = vi.fn<(docId: string, pages: ExtractedPagePayload[]) => Promise<void>>(() => Promise.resolve())
    const queue = new ExtractionWriteQueue(write)
    queue.enqueue('doc', payload(1))
    await vi.advanceTimersByTimeAsync(200)
    queue.enqueue('doc', payload(2))
    await vi.advanceTimersByTimeAsync(200)
    expect(write).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(50)
    expect(write).toHaveBeenCalledWith('doc', [payload(1), payload(2)])
  })

  it('drops the pending pages of another book and keeps writing after a failure', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    const write = vi.fn().mockRejectedValueOnce('disk full').mockResolvedValue(undefined)
    const queue = new ExtractionWriteQueue(write)
    queue.enqueue('first', payload(1))
    await queue.flush()
    queue.enqueue('first', payload(2))
    queue.enqueue('second', payload(5))
    await queue.flush()
    expect(write.mock.calls.map(([docId, pages]) => [docId, (pages as ExtractedPagePayload[]).map((p) => p.page)])).toEqual([
      ['first', [1]],
      ['second', [5]],
    ])
    expect(error).toHaveBeenCalledWith('Failed to cache extracted PDF pages:', 'disk full')
    error.mockRestore()
  })

  it('never lets two writes overlap', async () => {
    let release = () => {}
    const order: string[] = []
    const write = vi.fn((_doc: string, pages: ExtractedPagePayload[]) => {
      order.push(`start ${pages[0]?.page}`)
      return new Promise<void>((resolve) => {
        release = () => {
          order.push(`end ${pages[0]?.page}`)
          resolve()
        }
      })
    })
    const queue = new ExtractionWriteQueue(write)
    queue.enqueue('doc', payload(1))
    void queue.flush()
    queue.enqueue('doc', payload(2))
    const second = queue.flush()
    await vi.advanceTimersByTimeAsync(0)
    release()
    await vi.advanceTimersByTimeAsync(0)
    release()
    await second
    expect(order).toEqual(['start 1', 'end 1', 'start 2', 'end 2'])
  })
})

interface RunScript {
  total: number
  current: number
  status?: { cachedPageCount: number; isComplete: boolean } | 'fails'
  cached?: number[]
  failingPages?: number[]
  cacheFailsAfter?: number
  staleAfterCuts?: number
}

function runHost(script: RunScript) {
  let pages: PageDoc[] = []
  let stale = false
  const reads: number[][] = []
  const cut: number[] = []
  const written: number[][] = []
  const queue = new ExtractionWriteQueue(async (_doc, payloads) => {
    written.push(payloads.map((p) => p.page))
  })
  const host: ExtractionRunHost = {
    docId: 'doc',
    totalPages: script.total,
    currentPage: () => script.current,
    isStale: () => stale,
    getPages: () => pages,
    setPages: (next) => {
      pages = next
    },
    setLoadState: () => undefined,
    enterStage: () => undefined,
    queue,
    getPage: async (n) => ({
      getViewport: () => ({ width: 600, height: 800, transform: [1, 0, 0, -1, 0, 800], scale: 1 }),
      getTextContent: async () => ({ items: [], styles: {} }),
      cleanup: () => undefined,
      pageNumber: n,
    }),
    yieldToInterface: () => Promise.resolve(),
    readStatus: async () => {
      if (script.status === 'fails') throw 'unreadable cache'
      return script.status ?? { cachedPageCount: 0, isComplete: false }
    },
    readPages: async (_doc, requested) => {
      reads.push([...requested])
      if (script.cacheFailsAfter !== undefined && reads.length > script.cacheFailsAfter) throw 'cache went away'
      return requested.filter((n) => script.cached?.includes(n)).map((n) => payload(n))
    },
    extract: async (_page, _docId, pageIndex) => {
      const n = pageIndex + 1
      cut.push(n)
      if (cut.length === script.staleAfterCuts) stale = true
      if (script.failingPages?.includes(n)) throw new Error('bad page')
      return { paragraphs: [{ pid: `d:p${n}:2`, page: n, source: `Cut page ${n}.`, status: 'idle', rects: [] }], watermarks: [] }
    },
  }
  return {
    host,
    reads,
    cut,
    written,
    pages: () => pages,
  }
}

describe('the extraction run', () => {
  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
  })
  afterEach(() => vi.restoreAllMocks())

  it('fills a fully cached book from the cache, nearest first, cutting and writing nothing', async () => {
    const run = runHost({ total: 30, current: 3, status: { cachedPageCount: 30, isComplete: true }, cached: Array.from({ length: 30 }, (_, i) => i + 1) })
    const { background } = await startExtractionRun(run.host)
    await background
    expect(run.reads[0]).toEqual([3, 2, 4])
    expect(run.reads[1]).toEqual([1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27])
    expect(run.reads[2]).toEqual([28, 29, 30])
    expect(run.cut).toEqual([])
    expect(run.written).toEqual([])
    expect(run.pages().every((p) => p.isExtracted)).toBe(true)
  })

  it('cuts what a partly cached book lacks, nearest first, and writes it back', async () => {
    const run = runHost({ total: 5, current: 3, cached: [2] })
    const { background } = await startExtractionRun(run.host)
    await background
    expect(run.cut).toEqual([3, 4, 1, 5])
    expect(run.written).toEqual([[1, 3, 4, 5]])
  })

  it('cuts live when the status cannot be read', async () => {
    const run = runHost({ total: 2, current: 1, status: 'fails' })
    await (await startExtractionRun(run.host)).background
    expect(run.cut).toEqual([1, 2])
  })

  it('marks a page that cannot be cut as extracted with nothing on it, and goes on', async () => {
    const run = runHost({ total: 3, current: 1, failingPages: [2] })
    await (await startExtractionRun(run.host)).background
    expect(run.pages().map((p) => [p.page, p.isExtracted, p.paragraphs.length])).toEqual([
      [1, true, 1],
      [2, true, 0],
      [3, true, 1],
    ])
    expect(run.written).toEqual([[1, 3]])
  })

  it('cuts live the cached pages whose chunk failed to load', async () => {
    const run = runHost({ total: 4, current: 1, status: { cachedPageCount: 4, isComplete: true }, cached: [1, 2, 3, 4], cacheFailsAfter: 1 })
    await (await startExtractionRun(run.host)).background
    expect(run.cut).toEqual([3, 4])
    expect(run.pages().every((p) => p.isExtracted)).toBe(true)
  })

  it('stops a stale run at its next step, flushing what it cut', async () => {
    const run = runHost({ total: 5, current: 1, staleAfterCuts: 2 })
    await (await startExtractionRun(run.host)).background
    expect(run.cut).toEqual([1, 2])
    expect(run.written).toEqual([[1]])
  })
})
