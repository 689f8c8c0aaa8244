// The reading text of a run of text lines and its cutting into sentences. Items are joined
// the way a reader would read them: one space between words of separate items, none inside
// CJK or vertical text, none before punctuation, and a line that ends in a hyphen joined
// directly to the next. Every code unit of the text knows the item it came from, so each
// sentence knows its items (and so its rectangles on the page).

/** One text item of a page at scale 1: top-left origin, y growing downwards. */
export interface PdfTextItem {
  text: string
  x: number
  /** Top edge. */
  y: number
  w: number
  h: number
  /** -1 until a line is built over it. */
  lineId: number
  isVertical: boolean
  columnIndex: number
  /** Degrees. */
  rotation: number
  /** The engine's writing direction: "ltr", "rtl", "ttb" or other. */
  direction: string
  styleVertical: boolean
}

export interface TextLine {
  id: number
  /** Running mean: the items' top y (horizontal lines) or centre x (vertical lines). */
  y: number
  items: PdfTextItem[]
}

export interface ReadingUnit {
  char: string
  item: PdfTextItem
  itemIndex: number
}

export interface ReadingText {
  text: string
  /** One entry per code point of the items' texts. */
  units: ReadingUnit[]
  /** One entry per UTF-16 code unit of `text`: the index into `units`, -1 for an inserted space. */
  outputMap: number[]
}

export type Reading = 'horizontal' | 'vertical'

const CJK = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}]/u
const LATIN_OR_NUMBER = /[\p{Script=Latin}\p{N}]/u
const PUNCTUATION_OR_SYMBOL = /[\p{P}\p{S}]/u
const WHITE_SPACE = /\p{White_Space}/u

const OPENING = new Set([
  '\u0028', '\u0022', '\u0027', '\u201C', '\u2018', '\u00AB', '\u2039', '\u300C', '\u300E', '\uFF08',
  '\uFF3B', '\u3010', '\u3008', '\u300A', '\u3014', '\uFF5B',
])
const CLOSING = new Set([
  '\u0029', '\u0022', '\u0027', '\u201D', '\u2019', '\u00BB', '\u203A', '\u300D', '\u300F', '\uFF09',
  '\uFF3D', '\u3011', '\u3009', '\u300B', '\u3015', '\uFF5D', '\u3017', '\u3019', '\u301B',
])
const TERMINALS = new Set(['.', '!', '?', '\u3002', '\uFF01', '\uFF1F', '\uFF61', '\uFF0E'])
const OPENING_QUOTES = new Set(['\u0022', '\u0027', '\u201C', '\u2018', '\u00AB', '\u2039', '\u300C', '\u300E'])
const STRAIGHT_QUOTES = new Set(['\u0022', '\u0027'])
// After these a word keeps its space. The sentence ends are among them: without the space
// "world. This" would read "world.This", which no segmenter splits.
const SPACE_KEEPING = new Set([',', ';', ':', '.', '!', '?'])

// Every code point of a page passes these tests, most of them ASCII: answer those without a
// Unicode property match.
const ASCII_PUNCTUATION_OR_SYMBOL = /[!-/:-@[-`{-~]/
const isAscii = (c: string) => c.length === 1 && c.charCodeAt(0) < 0x80
export const isCjk = (c: string) => c.charCodeAt(0) >= 0x1100 && CJK.test(c)
export const isWhiteSpace = (c: string) =>
  isAscii(c) ? c === ' ' || (c >= '\t' && c <= '\r') : WHITE_SPACE.test(c)
const isLatinOrNumber = (c: string) =>
  isAscii(c) ? (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') : LATIN_OR_NUMBER.test(c)
const isPunctuationOrSymbol = (c: string) => (isAscii(c) ? ASCII_PUNCTUATION_OR_SYMBOL.test(c) : PUNCTUATION_OR_SYMBOL.test(c))

/** Whether white space between P and N reads as one space. A word, or a quote or bracket
 *  opening one, keeps its space after a word, a sentence end or a closing mark; none is kept
 *  before other punctuation ("Hello , world") or inside CJK text. */
export function whiteSpaceJoins(p: string | undefined, n: string | undefined): boolean {
  if (p === undefined || n === undefined) return false
  // A straight quote before white space closes; one after white space opens.
  const pOpens = OPENING.has(p) && !STRAIGHT_QUOTES.has(p)
  const nOpens = OPENING.has(n) && (STRAIGHT_QUOTES.has(n) || !CLOSING.has(n))
  const nCloses = CLOSING.has(n) && !nOpens
  if (isCjk(p) || isCjk(n) || pOpens || nCloses) return false
  const opensWord = nOpens || (isLatinOrNumber(n) && !isPunctuationOrSymbol(n))
  return opensWord && (isLatinOrNumber(p) || SPACE_KEEPING.has(p) || CLOSING.has(p))
}

/** Whether two neighbouring items, the first ending in P and the next starting with C, read
 *  with a space between them. */
export function itemsJoin(
  p: string | undefined,
  c: string,
  pItem: PdfTextItem | undefined,
  cItem: PdfTextItem,
  reading: Reading,
): boolean {
  if (p === undefined || pItem === undefined || reading === 'vertical') return false
  if (pItem.isVertical || cItem.isVertical) return false
  // An item that starts with a straight quote opens with it.
  const cOpens = OPENING.has(c) && (STRAIGHT_QUOTES.has(c) || !CLOSING.has(c))
  if (isCjk(p) || isCjk(c) || (OPENING.has(p) && !STRAIGHT_QUOTES.has(p)) || (CLOSING.has(c) && !cOpens)) return false
  if (cOpens) return isLatinOrNumber(p) || SPACE_KEEPING.has(p) || CLOSING.has(p)
  return isLatinOrNumber(c) && (isLatinOrNumber(p) || SPACE_KEEPING.has(p))
}

export function buildReadingText(lines: readonly TextLine[], reading: Reading): ReadingText {
  const items = lines.flatMap((line) =>
    [...line.items].sort((a, b) => (reading === 'vertical' ? a.y - b.y : a.x - b.x)),
  )
  const units: ReadingUnit[] = []
  items.forEach((item, itemIndex) => {
    for (const char of item.text) units.push({ char, item, itemIndex })
  })
  // The next non-white-space unit after each position, found once from the end.
  const nextSolid: (ReadingUnit | undefined)[] = new Array(units.length)
  let following: ReadingUnit | undefined
  for (let i = units.length - 1; i >= 0; i--) {
    nextSolid[i] = following
    const unit = units[i]
    if (unit !== undefined && !isWhiteSpace(unit.char)) following = unit
  }

  let text = ''
  const outputMap: number[] = []
  let previous: ReadingUnit | undefined
  const appendSpace = () => {
    text += ' '
    outputMap.push(-1)
  }
  units.forEach((unit, index) => {
    if (isWhiteSpace(unit.char)) {
      const next = nextSolid[index]
      if (whiteSpaceJoins(previous?.char, next?.char) && !text.endsWith(' ')) appendSpace()
      return
    }
    if (
      previous !== undefined &&
      previous.item !== unit.item &&
      !text.endsWith(' ') &&
      itemsJoin(previous.char, unit.char, previous.item, unit.item, reading)
    ) {
      appendSpace()
    }
    text += unit.char
    for (let k = 0; k < unit.char.length; k++) outputMap.push(index)
    previous = unit
  })
  return { text, units, outputMap }
}

const CJK_NEIGHBOURS = (text: string, i: number) => {
  const before = text[i - 1]
  const after = text[i + 1]
  return before !== undefined && after !== undefined && isCjk(before) && isCjk(after)
}

/** "." and "," between two CJK characters become U+30FB and U+3001; lengths are kept. */
export function normalizeCjkPunctuation(text: string): string {
  let out = ''
  for (let i = 0; i < text.length; i++) {
    const c = text[i] ?? ''
    if (c === '.' && CJK_NEIGHBOURS(text, i)) out += '\u30FB'
    else if (c === ',' && CJK_NEIGHBOURS(text, i)) out += '\u3001'
    else out += c
  }
  return out
}

/** The final text of a sentence: CJK punctuation made uniform and stray apostrophes before
 *  CJK text dropped. */
export function normalizeSentenceText(text: string): string {
  const base = normalizeCjkPunctuation(text)
  let out = ''
  for (let i = 0; i < base.length; i++) {
    const c = base[i] ?? ''
    if (c === '\uFF0C' && CJK_NEIGHBOURS(base, i)) {
      out += '\u3001'
      continue
    }
    if (c === "'") {
      const next = base[i + 1]
      if (CJK_NEIGHBOURS(base, i)) continue
      const before = out[out.length - 1]
      const startsRun = before === undefined || isPunctuationOrSymbol(before) || isWhiteSpace(before)
      if (startsRun && next !== undefined && isCjk(next)) continue
    }
    out += c
  }
  return out
}

export interface Span {
  start: number
  end: number
}

function segmenterLocale(text: string): string {
  if (/[\p{Script=Hiragana}\p{Script=Katakana}]/u.test(text)) return 'ja'
  if (/\p{Script=Hangul}/u.test(text)) return 'ko'
  if (/\p{Script=Han}/u.test(text)) return 'zh'
  return 'en'
}

const isBlank = (text: string, span: Span) => text.slice(span.start, span.end).trim() === ''

const segmenters = new Map<string, Intl.Segmenter>()

function segmenterSpans(text: string): Span[] | undefined {
  const Segmenter = (Intl as { Segmenter?: typeof Intl.Segmenter }).Segmenter
  if (Segmenter === undefined) return undefined
  try {
    const locale = segmenterLocale(text)
    let segmenter = segmenters.get(locale)
    if (segmenter === undefined) {
      segmenter = new Segmenter(locale, { granularity: 'sentence' })
      segmenters.set(locale, segmenter)
    }
    const spans: Span[] = []
    for (const { index, segment } of segmenter.segment(text)) {
      const span = { start: index, end: index + segment.length }
      if (!isBlank(text, span)) spans.push(span)
    }
    return spans.length > 0 ? spans : undefined
  } catch {
    return undefined
  }
}

const isBoundaryUnit = (c: string) =>
  isWhiteSpace(c) || TERMINALS.has(c) || CLOSING.has(c) || c === '\u2026' || c === '\u2025'

/** Sentence spans by rule, for web views without a sentence segmenter. */
export function ruleSpans(text: string): Span[] {
  const spans: Span[] = []
  let start = 0
  let i = 0
  while (i < text.length) {
    if (!isBoundaryUnit(text[i] ?? '')) {
      i++
      continue
    }
    let runEnd = i
    let hasTerminal = false
    while (runEnd < text.length && isBoundaryUnit(text[runEnd] ?? '')) {
      if (TERMINALS.has(text[runEnd] ?? '')) hasTerminal = true
      runEnd++
    }
    if (hasTerminal) {
      spans.push({ start, end: runEnd })
      start = runEnd
    }
    i = runEnd
  }
  if (start < text.length) spans.push({ start, end: text.length })
  const solid = spans.filter((span) => !isBlank(text, span))
  return solid.length > 0 ? solid : [{ start: 0, end: text.length }]
}

/**
 * Gives a quote that opens the next sentence to that sentence. A straight quote counts as
 * opening only where no white space follows it (`end."Next`); followed by white space it closes
 * its sentence (`He said "Hi." Then`) and stays with it.
 */
export function fixOpeningQuotes(text: string, spans: readonly Span[]): Span[] {
  const fixed = spans.map((span) => ({ ...span }))
  for (let k = 0; k < fixed.length - 1; k++) {
    const span = fixed[k]
    const next = fixed[k + 1]
    if (span === undefined || next === undefined) continue
    let e = span.end
    while (e > span.start && isWhiteSpace(text[e - 1] ?? '')) e--
    const closedBySpace = e < span.end
    let o = e
    while (o > span.start && OPENING_QUOTES.has(text[o - 1] ?? '')) {
      if (closedBySpace && STRAIGHT_QUOTES.has(text[o - 1] ?? '')) break
      o--
    }
    if (o >= e || !endsSentence(text, o, span.start)) continue
    span.end = o
    next.start = o
  }
  return fixed.filter((span) => !isBlank(text, span))
}

function endsSentence(text: string, o: number, floor: number): boolean {
  for (let i = o - 1; i >= floor; i--) {
    const c = text[i] ?? ''
    if (isWhiteSpace(c) || CLOSING.has(c)) continue
    return TERMINALS.has(c)
  }
  return false
}

/** The sentence spans of a reading text (over its CJK-normalised form, which keeps lengths). */
export function sentenceSpans(text: string): Span[] {
  if (text.trim() === '') return []
  const normalized = normalizeCjkPunctuation(text)
  const segmented = segmenterSpans(normalized)
  return segmented !== undefined ? fixOpeningQuotes(normalized, segmented) : ruleSpans(normalized)
}

export interface SentenceCut {
  text: string
  items: PdfTextItem[]
}

/** The sentences of a reading text: each span's trimmed text and its items in order of first
 *  appearance. An item split by a boundary belongs to both sentences. */
export function segmentSentences(reading: ReadingText): SentenceCut[] {
  const cuts: SentenceCut[] = []
  for (const span of sentenceSpans(reading.text)) {
    const items: PdfTextItem[] = []
    const seen = new Set<PdfTextItem>()
    for (let i = span.start; i < span.end; i++) {
      const unitIndex = reading.outputMap[i] ?? -1
      const item = unitIndex >= 0 ? reading.units[unitIndex]?.item : undefined
      if (item !== undefined && !seen.has(item)) {
        seen.add(item)
        items.push(item)
      }
    }
    const text = reading.text.slice(span.start, span.end).trim()
    if (items.length > 0 && text !== '') cuts.push({ text, items })
  }
  return cuts
}
