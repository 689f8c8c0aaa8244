// One PDF page cut into the reading units of the whole reader: sentences with their ids, texts
// and rectangles, plus the texts of the page's watermarks. Every translation, cache entry,
// highlight and annotation of a PDF book is keyed by the ids made here, and the core reads the
// document id back out of them, so the id forms, the hash and the cutting rules are stored
// data: changing any of them makes earlier caches and annotations stop matching.
import {
  buildReadingText,
  normalizeSentenceText,
  segmentSentences,
  type PdfTextItem,
  type Reading,
  type SentenceCut,
  type TextLine,
} from './readingText'

export type { PdfTextItem, TextLine } from './readingText'

export interface RectRecord {
  page: number
  x: number
  y: number
  w: number
  h: number
}

export type ParagraphStatus = 'idle' | 'loading' | 'done' | 'error'

/** One sentence of a PDF page (or one paragraph of an EPUB section). */
export interface Paragraph {
  pid: string
  page: number
  source: string
  translation?: string
  status: ParagraphStatus
  /** One box per text line of the sentence (PDF); empty for EPUB. */
  rects: RectRecord[]
  epubHref?: string
  sectionTitle?: string
}

/** One page of the open book. */
export interface PageDoc {
  page: number
  title?: string
  isExtracted: boolean
  paragraphs: Paragraph[]
  watermarks?: string[]
}

export interface ExtractedPage {
  paragraphs: Paragraph[]
  watermarks: string[]
}

// The parts of PDF.js's page and text content read here.
export interface PdfViewportLike {
  width: number
  height: number
  transform: number[]
  scale: number
}
export interface PdfTextContentItem {
  str: string
  transform: number[]
  width: number
  dir: string
  fontName: string
}
export interface PdfTextContentLike {
  items: ReadonlyArray<PdfTextContentItem | { type: string }>
  styles: Readonly<Record<string, { vertical?: boolean } | undefined>>
}
export interface PdfPageLike {
  getViewport(options: { scale: number }): PdfViewportLike
  getTextContent(): Promise<PdfTextContentLike>
}

/** The 32-bit hash of a sentence's UTF-16 code units (djb2 with XOR), lowercase hexadecimal. */
export function hashSentenceText(text: string): string {
  let h = 5381
  for (let i = 0; i < text.length; i++) {
    h = (Math.imul(h, 33) ^ text.charCodeAt(i)) >>> 0
  }
  return h.toString(16)
}

export function sentenceId(docId: string, page: number, source: string): string {
  return `${docId}:p${page}:${hashSentenceText(source)}`
}

/** Text that is worth translating: at least 8 code units once punctuation, symbols and white
 *  space are gone. */
export function isTranslatableText(text: string): boolean {
  return text.replace(/[\p{P}\p{S}\p{White_Space}]/gu, '').length >= 8
}

export function pageDisplayText(page: PageDoc | undefined): string {
  if (page === undefined) return ''
  return page.paragraphs
    .map((p) => p.source.trim())
    .filter((s) => s !== '')
    .join('\n\n')
}

export interface PageTextContext {
  page: number
  displayText: string
  previousContext: string
  nextContext: string
}

export function pageTextContext(pages: readonly PageDoc[], page: number): PageTextContext {
  const find = (n: number) => pages.find((p) => p.page === n)
  return {
    page,
    displayText: pageDisplayText(find(page)),
    previousContext: pageDisplayText(find(page - 1)),
    nextContext: pageDisplayText(find(page + 1)),
  }
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = await globalThis.crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>)
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('')
}

export interface BookIdentity {
  docId: string
  title: string
}

/** The path's last part without its extension ("Untitled" for none). */
export function baseName(filePath: string): string {
  const last = filePath.split(/[/\\]/).pop() ?? ''
  const name = last === '' ? 'Untitled' : last
  return name.replace(/\.[^.]*$/, '')
}

/**
 * The document id and title of an opened book. A same-book reconnect keeps the library
 * entry's id; otherwise the id is the file's hash and the entry's title is kept only when the
 * entry is the same document.
 */
export function resolveDocumentIdentity(input: {
  hash: string
  filePath: string
  identity?: BookIdentity
  sameBookReconnect?: boolean
}): BookIdentity {
  const { hash, filePath, identity } = input
  if (input.sameBookReconnect === true && identity !== undefined) {
    const title = identity.title.trim()
    return { docId: identity.docId, title: title !== '' ? title : baseName(filePath) }
  }
  const docId = hash.slice(0, 12)
  const title = identity?.title.trim() ?? ''
  return { docId, title: identity !== undefined && identity.docId === docId && title !== '' ? title : baseName(filePath) }
}

/** The product of two affine matrices, as PDF.js's `Util.transform`. */
export function multiplyTransform(m1: readonly number[], m2: readonly number[]): number[] {
  const [a1 = 1, b1 = 0, c1 = 0, d1 = 1, e1 = 0, f1 = 0] = m1
  const [a2 = 1, b2 = 0, c2 = 0, d2 = 1, e2 = 0, f2 = 0] = m2
  return [
    a1 * a2 + c1 * b2,
    b1 * a2 + d1 * b2,
    a1 * c2 + c1 * d2,
    b1 * c2 + d1 * d2,
    a1 * e2 + c1 * f2 + e1,
    b1 * e2 + d1 * f2 + f1,
  ]
}

const isContentItem = (item: PdfTextContentItem | { type: string }): item is PdfTextContentItem =>
  typeof (item as PdfTextContentItem).str === 'string'

export function collectTextItems(content: PdfTextContentLike, viewport: PdfViewportLike): PdfTextItem[] {
  const items: PdfTextItem[] = []
  for (const raw of content.items) {
    if (!isContentItem(raw)) continue
    const text = raw.str.trim()
    if (text === '') continue
    const [a = 1, b = 0, c = 0, d = 1, e = 0, f = 0] = multiplyTransform(viewport.transform, raw.transform)
    const h = Math.hypot(c, d)
    const styleVertical = content.styles[raw.fontName]?.vertical === true
    items.push({
      text,
      x: e,
      y: f - h,
      w: raw.width * viewport.scale,
      h,
      lineId: -1,
      isVertical: styleVertical || raw.dir === 'ttb' || Math.abs(b) + Math.abs(c) > Math.abs(a) + Math.abs(d),
      columnIndex: 0,
      rotation: (Math.atan2(b, a) * 180) / Math.PI,
      direction: raw.dir,
      styleVertical,
    })
  }
  return items
}

const WATERMARK_WORDS = [
  /^(educational|sample|draft|confidential|watermark|preview|demo)$/i,
  /^(educational\s*sample|sample\s*copy|not\s*for\s*distribution)$/i,
]

export const isVerticalItem = (item: PdfTextItem) => item.styleVertical || item.direction === 'ttb' || item.isVertical

export function median(values: readonly number[]): number {
  if (values.length === 0) return 0
  const sorted = [...values].sort((a, b) => a - b)
  const mid = Math.floor(sorted.length / 2)
  return sorted.length % 2 === 1 ? (sorted[mid] ?? 0) : ((sorted[mid - 1] ?? 0) + (sorted[mid] ?? 0)) / 2
}

const lineTolerance = (item: PdfTextItem) => Math.max(2, 0.6 * item.h)

/**
 * Splits off the watermark items. A watermark word ("DRAFT", "Sample") counts only when it
 * stands alone on its line or is set at least twice the page's median text height: in TeX
 * output a word in another font is an item of its own, and ordinary sentences hold such words
 * ("The watermark package", "Default is DRAFT."). Text rotated away from the page's axes is a
 * watermark whatever it says.
 */
export function splitWatermarks(items: readonly PdfTextItem[]): { content: PdfTextItem[]; watermarks: PdfTextItem[] } {
  const medianHeight = median(items.map((item) => item.h))
  const aloneOnLine = (item: PdfTextItem) =>
    !items.some((other) => other !== item && Math.abs(other.y - item.y) <= lineTolerance(item))
  const content: PdfTextItem[] = []
  const watermarks: PdfTextItem[] = []
  for (const item of items) {
    const word = WATERMARK_WORDS.some((pattern) => pattern.test(item.text.toLowerCase()))
    const wordMark = word && (aloneOnLine(item) || item.h >= 2 * medianHeight)
    const rotated = !isVerticalItem(item) && Math.abs(item.rotation) > 10 && Math.abs(item.rotation) < 170
    ;(wordMark || rotated ? watermarks : content).push(item)
  }
  return { content, watermarks }
}

export function detectPageOrientation(items: readonly PdfTextItem[]): Reading {
  let v = 0
  let h = 0
  for (const item of items) {
    if (item.styleVertical) v += 4
    else h += 2
    if (item.direction === 'ttb') v += 3
    else if (item.direction === 'ltr' || item.direction === 'rtl') h += 1
    if (item.isVertical) v += 1
    else h += 0.5
  }
  return v > h ? 'vertical' : 'horizontal'
}

/** The share of the page width a gap between neighbours of a row must pass to count as a
 *  column gutter: 1.5 % (about 9 pt on Letter or A4), below real papers' 12 to 24 pt gutters
 *  and above word spaces. */
export const GUTTER_GAP_SHARE = 0.015

/** Column boundaries from the gutters that enough rows agree on: [0, ..., W]. */
export function detectColumnBoundaries(items: readonly PdfTextItem[], pageWidth: number): number[] {
  const W = pageWidth
  if (items.length === 0) return [0, W]
  const rows: { meanY: number; items: PdfTextItem[] }[] = []
  let row: { meanY: number; items: PdfTextItem[] } | undefined
  for (const item of [...items].sort((a, b) => a.y - b.y)) {
    if (row !== undefined && Math.abs(item.y - row.meanY) <= 10) {
      row.items.push(item)
      row.meanY = row.items.reduce((sum, it) => sum + it.y, 0) / row.items.length
    } else {
      row = { meanY: item.y, items: [item] }
      rows.push(row)
    }
  }
  const gaps: number[] = []
  for (const { items: rowItems } of rows) {
    const sorted = [...rowItems].sort((a, b) => a.x - b.x)
    for (let i = 1; i < sorted.length; i++) {
      const prev = sorted[i - 1]
      const next = sorted[i]
      if (prev === undefined || next === undefined) continue
      const right = prev.x + prev.w
      if (next.x - right > GUTTER_GAP_SHARE * W) gaps.push((right + next.x) / 2)
    }
  }
  if (gaps.length === 0) return [0, W]
  const bins = new Array<number>(100).fill(0)
  for (const gap of gaps) {
    const bin = Math.min(99, Math.max(0, Math.floor(gap / (W / 100))))
    bins[bin] = (bins[bin] ?? 0) + 1
  }
  const threshold = Math.max(3, 0.15 * rows.length)
  const candidates: number[] = []
  let peak = -1
  for (let bin = 0; bin < 100; bin++) {
    const count = bins[bin] ?? 0
    if (count >= threshold) {
      if (peak < 0 || count > (bins[peak] ?? 0)) peak = bin
    }
    const runEnds = peak >= 0 && (count < threshold || bin === 99)
    if (runEnds) {
      candidates.push((peak + 0.5) * (W / 100))
      peak = -1
    }
  }
  const boundaries = [0]
  for (const candidate of candidates) {
    if (candidate >= (boundaries[boundaries.length - 1] ?? 0) + 0.2 * W) boundaries.push(candidate)
  }
  boundaries.push(W)
  return boundaries
}

export function buildHorizontalLines(items: readonly PdfTextItem[]): TextLine[] {
  const lines: TextLine[] = []
  for (const item of [...items].sort((a, b) => a.y - b.y || a.x - b.x)) {
    const tolerance = lineTolerance(item)
    const line = lines.find((l) => Math.abs(l.y - item.y) <= tolerance)
    if (line === undefined) {
      lines.push({ id: lines.length, y: item.y, items: [item] })
    } else {
      line.items.push(item)
      line.y = line.items.reduce((sum, it) => sum + it.y, 0) / line.items.length
    }
  }
  for (const line of lines) {
    line.items.sort((a, b) => a.x - b.x)
    for (const item of line.items) item.lineId = line.id
  }
  return lines.sort((a, b) => a.y - b.y)
}

export function buildVerticalLines(items: readonly PdfTextItem[]): TextLine[] {
  const tolerance = Math.max(6, 0.5 * median(items.map((item) => Math.max(item.w, item.h))))
  const centre = (item: PdfTextItem) => item.x + item.w / 2
  const lines: TextLine[] = []
  for (const item of [...items].sort((a, b) => b.x - a.x || a.y - b.y)) {
    const line = lines.find((l) => Math.abs(l.y - centre(item)) <= tolerance)
    if (line === undefined) {
      lines.push({ id: lines.length, y: centre(item), items: [item] })
    } else {
      line.items.push(item)
      line.y = line.items.reduce((sum, it) => sum + centre(it), 0) / line.items.length
    }
  }
  for (const line of lines) {
    line.items.sort((a, b) => a.y - b.y)
    for (const item of line.items) item.lineId = line.id
  }
  return lines.sort((a, b) => b.y - a.y)
}

/** One rectangle per line a sentence's items lie on, in order of first appearance. */
export function lineRects(items: readonly PdfTextItem[], page: number): RectRecord[] {
  const groups = new Map<number, PdfTextItem[]>()
  for (const item of items) {
    const group = groups.get(item.lineId)
    if (group === undefined) groups.set(item.lineId, [item])
    else group.push(item)
  }
  return [...groups.values()].map((group) => {
    const x = Math.min(...group.map((it) => it.x))
    const y = Math.min(...group.map((it) => it.y))
    const right = Math.max(...group.map((it) => it.x + it.w))
    const bottom = Math.max(...group.map((it) => it.y + it.h))
    return { page, x, y, w: right - x, h: bottom - y }
  })
}

function cutLines(lines: readonly TextLine[], reading: Reading): SentenceCut[] {
  return segmentSentences(buildReadingText(lines, reading))
}

/** Keeps the vertical text's items and what lies near it or in the top quarter (short). */
export function filterVerticalPageItems(items: readonly PdfTextItem[], pageHeight: number): PdfTextItem[] {
  const vertical = items.filter(isVerticalItem)
  if (vertical.length === 0) return [...items]
  const top = Math.min(...vertical.map((it) => it.y))
  const bottom = Math.max(...vertical.map((it) => it.y + it.h))
  const g = median(vertical.map((it) => Math.max(it.w, it.h)))
  const margin = Math.max(2 * g, 0.03 * pageHeight)
  return items.filter(
    (item) =>
      isVerticalItem(item) ||
      (item.y < 0.25 * pageHeight && item.text.length <= 24) ||
      (item.y + item.h >= top - margin && item.y <= bottom + margin),
  )
}

function verticalPageSentences(items: readonly PdfTextItem[], W: number, H: number): SentenceCut[] {
  const kept = filterVerticalPageItems(items, H)
  const horizontal = kept.filter((item) => !isVerticalItem(item))
  const headings = cutLines(buildHorizontalLines(horizontal), 'horizontal').filter((cut) => {
    const left = Math.min(...cut.items.map((it) => it.x))
    const right = Math.max(...cut.items.map((it) => it.x + it.w))
    const topY = Math.min(...cut.items.map((it) => it.y))
    return normalizeSentenceText(cut.text).length <= 24 && topY < 0.22 * H && right - left < 0.35 * W
  })
  const body = cutLines(buildVerticalLines(kept.filter(isVerticalItem)), 'vertical')
  return [...headings, ...body]
}

function horizontalPageSentences(items: readonly PdfTextItem[], W: number): SentenceCut[] {
  const boundaries = detectColumnBoundaries(items, W)
  const columnCount = boundaries.length - 1
  if (columnCount <= 1) return cutLines(buildHorizontalLines(items), 'horizontal')
  const columns: PdfTextItem[][] = Array.from({ length: columnCount }, () => [])
  for (const item of items) {
    const centre = item.x + item.w / 2
    let column = 0
    for (let a = 0; a < columnCount; a++) {
      if ((boundaries[a] ?? 0) <= centre && centre < (boundaries[a + 1] ?? 0)) {
        column = a
        break
      }
    }
    item.columnIndex = column
    columns[column]?.push(item)
  }
  return columns.filter((column) => column.length > 0).flatMap((column) => cutLines(buildHorizontalLines(column), 'horizontal'))
}

/** The sentences and watermarks of a page's text items (page size W x H at scale 1). */
export function extractParagraphs(
  items: readonly PdfTextItem[],
  docId: string,
  pageIndex: number,
  pageWidth: number,
  pageHeight: number,
): ExtractedPage {
  const { content, watermarks } = splitWatermarks(items)
  const page = pageIndex + 1
  const cuts =
    content.length === 0
      ? []
      : detectPageOrientation(content) === 'vertical'
        ? verticalPageSentences(content, pageWidth, pageHeight)
        : horizontalPageSentences(content, pageWidth)
  const paragraphs: Paragraph[] = []
  for (const cut of cuts) {
    const source = normalizeSentenceText(cut.text)
    if (source === '') continue
    paragraphs.push({ pid: sentenceId(docId, page, source), page, source, status: 'idle', rects: lineRects(cut.items, page) })
  }
  return { paragraphs, watermarks: watermarks.map((item) => item.text) }
}

/** Cuts one page of an open PDF into sentences, at scale 1, without rendering. */
export async function extractPageSentences(page: PdfPageLike, docId: string, pageIndex: number): Promise<ExtractedPage> {
  const viewport = page.getViewport({ scale: 1 })
  const content = await page.getTextContent()
  return extractParagraphs(collectTextItems(content, viewport), docId, pageIndex, viewport.width, viewport.height)
}
