// Extraction over real books written by others, fetched by scripts/fetch-real-material into a
// cache folder (never committed): a two-column paper whose fonts carry no Unicode maps, a broken
// file, Debian's own manuals in English and Simplified Chinese (PDF.js's character maps), and
// the FHS (non-embedded standard fonts). Without the folder the tests skip, saying so.
import { existsSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import * as pdfjs from 'pdfjs-dist/legacy/build/pdf.mjs'
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { SettingsStore } from './appSettings'
import { FakeCore } from './fakeCore'
import type { OpenPdfDocument, PdfDocumentLike } from './pdfDocument'
import { ReaderStore } from './readerStore'
import { collectTextItems, detectColumnBoundaries, extractPageSentences, splitWatermarks, type PdfTextContentLike } from './textExtraction'

const here = path.dirname(fileURLToPath(import.meta.url))
const materialDir = process.env.TESSARY_REAL_MATERIAL ?? path.resolve(here, '../../../build/real-material')
const pdfjsDir = path.resolve(here, '../../node_modules/pdfjs-dist')
const available = existsSync(path.join(materialDir, '01-valid.pdf'))
if (!available) console.warn(`Real material not found in ${materialDir}: run scripts/fetch-real-material; its tests skip.`)

interface BookExpectations {
  file: string
  pages: number
  pagesWithText: number
  /** Column count of named pages. */
  columns: Record<number, number>
  /** Sentences that must come out whole on a named page. */
  sentences: Record<number, string[]>
  /** Ordinary text holding a watermark word, kept in a sentence of a named page. */
  wordsKept: Record<number, string[]>
  watermarks: string[]
}

const BOOKS: BookExpectations[] = [
  {
    file: '01-valid.pdf',
    pages: 14,
    pagesWithText: 14,
    columns: { 1: 2, 2: 2, 7: 2 },
    sentences: {
      // Runs down the left column of page 1, over several lines.
      1: [
        'Since no concrete type information is available, traditional compilers need to emit generic code that can handle all possible type combinations at runtime.',
        'They are used for small scripts as well as for complex applications.',
      ],
      2: ['In this way, the VM records a trace tree covering all the hot paths through the loop.'],
      7: ['In order to execute programs with nested loops efficiently, a tracing system needs a technique for covering the nested loops with native code without exponential trace duplication.'],
    },
    wordsKept: { 2: ['Sample program: sieve of Eratosthenes.'], 3: ['the sample program in Figure 1.'] },
    watermarks: [],
  },
  {
    file: 'debmake-doc.zh-cn.pdf',
    pages: 142,
    pagesWithText: 141,
    columns: { 20: 1, 40: 1 },
    sentences: {
      20: ['lintian命令的详细输出通常都很实用。', '您可以将下列内容写入~/.devscripts文件来进行配置。'],
      40: ['请使用《Debian政策手册》和《Debian开发者参考》作为编辑依据。'],
    },
    wordsKept: {},
    watermarks: [],
  },
  {
    file: 'debmake-doc.en.pdf',
    pages: 143,
    pagesWithText: 142,
    columns: { 20: 1 },
    sentences: {
      20: [
        'The debuild command, included in the devscripts package, builds the binary package and checks it with the lintian command.',
        'It is useful to have verbose outputs from the lintian command.',
      ],
    },
    wordsKept: {},
    watermarks: [],
  },
  {
    file: 'policy.pdf',
    pages: 193,
    pagesWithText: 192,
    columns: { 20: 1, 80: 1 },
    sentences: {
      20: [
        'Programs whose authors encourage the user to make donations are fine for the main distribution, provided that the authors do not claim that not donating is immoral, unethical, illegal or something similar; in such a case they must go in non-free.',
      ],
    },
    wordsKept: { 25: ['A sample implementation of such a whitelist'] },
    watermarks: [],
  },
  {
    file: 'fhs-3.0.pdf',
    pages: 50,
    pagesWithText: 50,
    columns: { 9: 1 },
    sentences: {
      9: [
        'It is possible to define two independent distinctions among files: shareable vs. unshareable and variable vs. static.',
        'In general, files that differ in either of these respects should be located in different directories.',
        '"Shareable" files are those that can be stored on one host and used on others.',
      ],
    },
    wordsKept: {},
    watermarks: [],
  },
]

function openBook(bytes: Uint8Array) {
  return pdfjs.getDocument({
    data: bytes,
    cMapUrl: path.join(pdfjsDir, 'cmaps') + '/',
    cMapPacked: true,
    standardFontDataUrl: path.join(pdfjsDir, 'standard_fonts') + '/',
    verbosity: 0,
  })
}

interface BookReading {
  pages: number
  pagesWithText: number
  watermarks: Set<string>
  sources: Map<number, string[]>
  columns: Map<number, number>
}

async function readBook(book: BookExpectations): Promise<BookReading> {
  const doc = await openBook(new Uint8Array(readFileSync(path.join(materialDir, book.file)))).promise
  const named = new Set([...Object.keys(book.columns), ...Object.keys(book.sentences), ...Object.keys(book.wordsKept)].map(Number))
  const reading: BookReading = { pages: doc.numPages, pagesWithText: 0, watermarks: new Set(), sources: new Map(), columns: new Map() }
  try {
    for (let n = 1; n <= doc.numPages; n++) {
      const page = await doc.getPage(n)
      const { paragraphs, watermarks } = await extractPageSentences(page as never, 'realbook0000', n - 1)
      if (paragraphs.length > 0) reading.pagesWithText++
      for (const text of watermarks) reading.watermarks.add(text)
      if (named.has(n)) {
        reading.sources.set(n, paragraphs.map((p) => p.source))
        const viewport = page.getViewport({ scale: 1 })
        const items = collectTextItems((await page.getTextContent()) as unknown as PdfTextContentLike, viewport)
        reading.columns.set(n, detectColumnBoundaries(splitWatermarks(items).content, viewport.width).length - 1)
      }
      page.cleanup()
    }
  } finally {
    await doc.destroy()
  }
  return reading
}

describe.skipIf(!available)('real books (fetched by scripts/fetch-real-material)', () => {
  describe.each(BOOKS)('$file', (book) => {
    let reading: BookReading
    beforeAll(async () => {
      reading = await readBook(book)
    }, 120_000)

    it('opens with its pages, and text on the pages that have it', () => {
      expect({ pages: reading.pages, pagesWithText: reading.pagesWithText }).toEqual({ pages: book.pages, pagesWithText: book.pagesWithText })
    })

    it('finds the columns of the named pages', () => {
      expect(Object.fromEntries(Object.keys(book.columns).map((n) => [n, reading.columns.get(Number(n))]))).toEqual(book.columns)
    })

    it('cuts the named sentences whole', () => {
      for (const [page, sentences] of Object.entries(book.sentences)) {
        const sources = reading.sources.get(Number(page)) ?? []
        for (const sentence of sentences) expect(sources, `page ${page}`).toContain(sentence)
      }
    })

    it('keeps ordinary words and finds the watermarks there are', () => {
      for (const [page, texts] of Object.entries(book.wordsKept)) {
        const sources = reading.sources.get(Number(page)) ?? []
        for (const text of texts) expect(sources.some((s) => s.includes(text)), `page ${page}: ${text}`).toBe(true)
      }
      expect([...reading.watermarks]).toEqual(book.watermarks)
    })
  })

  describe('03-invalid.pdf', () => {
    let core: FakeCore
    let uninstall = () => {}
    beforeAll(() => {
      core = new FakeCore()
      uninstall = core.install()
    })
    afterAll(() => uninstall())

    it('fails to open with the reader status text instead of hanging', async () => {
      const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
      const bytes = [...readFileSync(path.join(materialDir, '03-invalid.pdf'))]
      core.reply('get_app_settings', { presets: [] }).reply('read_pdf_file', bytes)
      const settings = new SettingsStore()
      const open: OpenPdfDocument = (data) => {
        const task = openBook(data)
        return { promise: task.promise as unknown as Promise<PdfDocumentLike>, destroy: () => task.destroy() }
      }
      const reader = new ReaderStore({ settings, openPdfDocument: open })
      await expect(reader.openPdf('/books/03-invalid.pdf')).rejects.toBeDefined()
      expect(reader.getSnapshot().documentStatus).toBe('Failed to load PDF during parse PDF: Invalid PDF structure.')
      expect(reader.getSnapshot().view).toBe('reader')
      error.mockRestore()
    })
  })
})
