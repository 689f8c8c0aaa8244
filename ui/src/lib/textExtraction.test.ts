import { describe, expect, it } from 'vitest'
import { fixOpeningQuotes, ruleSpans, sentenceSpans, type PdfTextItem } from './readingText'
import {
  detectColumnBoundaries,
  detectPageOrientation,
  extractParagraphs,
  hashSentenceText,
  isTranslatableText,
  pageTextContext,
  resolveDocumentIdentity,
  sentenceId,
  splitWatermarks,
} from './textExtraction'

const W = 612
const H = 792

function item(text: string, x: number, y: number, extra: Partial<PdfTextItem> = {}): PdfTextItem {
  const h = extra.h ?? 12
  return {
    text,
    x,
    y,
    w: extra.w ?? text.length * h * 0.5,
    h,
    lineId: -1,
    isVertical: false,
    columnIndex: 0,
    rotation: 0,
    direction: 'ltr',
    styleVertical: false,
    ...extra,
  }
}

const sources = (items: PdfTextItem[], width = W) => extractParagraphs(items, 'doc', 0, width, H).paragraphs.map((p) => p.source)

describe('hashSentenceText and sentence ids', () => {
  it.each([
    ['abc', 'b873285'],
    ['', '1505'],
    ['a', '2b5c4'],
  ])('%j hashes to %s', (text, hash) => {
    expect(hashSentenceText(text)).toBe(hash)
  })

  it('forms the id from the document id, the page and the hash', () => {
    expect(sentenceId('0123456789ab', 7, 'abc')).toBe('0123456789ab:p7:b873285')
  })

  it('gives two equal sentences of a page the same id', () => {
    const page = extractParagraphs([item('Same words here.', 72, 72), item('Same words here.', 72, 300)], 'doc', 2, W, H)
    expect(page.paragraphs.map((p) => p.pid)).toEqual(['doc:p3:' + hashSentenceText('Same words here.'), 'doc:p3:' + hashSentenceText('Same words here.')])
  })
})

describe('isTranslatableText', () => {
  it.each([
    ['Chapter 1.', true],
    ['p. 12', false],
    ['— — — ! ?', false],
    ['中文测试句子八个', true],
    ['中文测试句子。', false],
  ])('%j is %s', (text, expected) => {
    expect(isTranslatableText(text)).toBe(expected)
  })
})

describe('lines and spacing', () => {
  it.each<[string, PdfTextItem[], string[]]>([
    ['words in separate items get one space', [item('Hello', 72, 72), item('world.', 110, 72)], ['Hello world.']],
    ['white space before punctuation is dropped', [item('Hello , world', 72, 72)], ['Hello, world']],
    ['white space inside CJK text is removed', [item('中 文', 72, 72)], ['中文']],
    ['a hyphen at a line end joins the next line', [item('An exam-', 72, 72), item('ple here.', 72, 88)], ['An exam-ple here.']],
    ['Japanese items join without spaces', [item('これは', 72, 72), item('日本語です。', 110, 72)], ['これは日本語です。']],
    ['a full stop between Han characters does not end the sentence', [item('漢.字の文です。', 72, 72)], ['漢・字の文です。']],
    [
      'the space after a full stop is kept across items',
      [item('The end of the world.', 72, 72), item('This starts anew.', 72, 88)],
      ['The end of the world.', 'This starts anew.'],
    ],
    [
      'the space after a question mark is kept inside an item',
      [item('Is it the world?  This is next.', 72, 72)],
      ['Is it the world?', 'This is next.'],
    ],
    ['a bracket opening after a word keeps its space', [item('A word (aside) here.', 72, 72)], ['A word (aside) here.']],
    ['a quote opening an item keeps the space before it', [item('It ends here.', 72, 72), item('"Quoted" words follow.', 72, 88)], ['It ends here.', '"Quoted" words follow.']],
    ['a comma keeps its space across items', [item('First,', 72, 72), item('second.', 72, 88)], ['First, second.']],
  ])('%s', (_name, items, expected) => {
    expect(sources(items)).toEqual(expected)
  })

  it('puts one item split into two sentences into both', () => {
    const page = extractParagraphs([item('First one here. Second one here.', 72, 100, { w: 200 })], 'doc', 0, W, H)
    expect(page.paragraphs.map((p) => p.source)).toEqual(['First one here.', 'Second one here.'])
    expect(page.paragraphs.map((p) => p.rects)).toEqual([
      [{ page: 1, x: 72, y: 100, w: 200, h: 12 }],
      [{ page: 1, x: 72, y: 100, w: 200, h: 12 }],
    ])
  })

  it('gives a sentence one rectangle per line', () => {
    const page = extractParagraphs(
      [item('A sentence that', 72, 100, { w: 90 }), item('runs on', 170, 101, { w: 40 }), item('over two lines.', 72, 116, { w: 80 })],
      'doc',
      0,
      W,
      H,
    )
    expect(page.paragraphs).toHaveLength(1)
    expect(page.paragraphs[0]?.rects).toEqual([
      { page: 1, x: 72, y: 100, w: 138, h: 13 },
      { page: 1, x: 72, y: 116, w: 80, h: 12 },
    ])
  })
})

describe('CJK punctuation and quotes', () => {
  it.each<[string, string, string[]]>([
    ['a fullwidth comma between Han characters', '中文，句子。', ['中文、句子。']],
    ['an apostrophe between Han characters', "中'文句子。", ['中文句子。']],
    ['an apostrophe opening Han text', "说：'中文句子。", ['说：中文句子。']],
    ['an opening quote after a full stop goes to the next sentence', 'He left.“Next one starts here.', ['He left.', '“Next one starts here.']],
    ['a straight quote closing a sentence stays with it', 'He said "Hi." Then he left.', ['He said "Hi."', 'Then he left.']],
    ['a straight quote opening the next sentence goes with it', 'It is easy."Shared" files are here.', ['It is easy.', '"Shared" files are here.']],
  ])('%s', (_name, text, expected) => {
    expect(sources([item(text, 72, 72, { w: 300 })])).toEqual(expected)
  })

  it('moves an opening quote after a full stop to the next span', () => {
    const text = 'One. “Two.'
    expect(fixOpeningQuotes(text, [{ start: 0, end: 6 }, { start: 6, end: 10 }])).toEqual([
      { start: 0, end: 5 },
      { start: 5, end: 10 },
    ])
  })

  it.each<[string, string[]]>([
    ['One. Two! Three', ['One. ', 'Two! ', 'Three']],
    ['中文。句子！', ['中文。', '句子！']],
    ['no end at all', ['no end at all']],
    ['   ', ['   ']],
  ])('the rule fallback cuts %j', (text, expected) => {
    expect(ruleSpans(text).map((s) => text.slice(s.start, s.end))).toEqual(expected)
  })

  it('gives no spans for blank text', () => {
    expect(sentenceSpans('  \n ')).toEqual([])
  })
})

describe('watermarks', () => {
  const body = [item('An ordinary line of body text.', 72, 200), item('Another ordinary line here.', 72, 216)]
  it.each<[string, PdfTextItem, boolean]>([
    ['DRAFT alone on its line', item('DRAFT', 250, 400), true],
    ['Not for distribution alone on its line', item('Not for distribution', 200, 400), true],
    ['Draft copy', item('Draft copy', 250, 400), false],
    ['a rotated item', item('Anything', 200, 400, { rotation: 45 }), true],
    ['a vertical item rotated 90 degrees', item('縦書き', 200, 400, { rotation: 90, isVertical: true }), false],
    ['a large DRAFT sharing a line', item('DRAFT', 300, 200, { h: 40 }), true],
  ])('%s: %s', (_name, candidate, isWatermark) => {
    const { watermarks } = splitWatermarks([...body, candidate])
    expect(watermarks.map((w) => w.text)).toEqual(isWatermark ? [candidate.text] : [])
  })

  it('keeps a watermark word set in another font inside a sentence', () => {
    const items = [item('The', 72, 300, { w: 20 }), item('watermark', 95, 300, { w: 55 }), item('package is used.', 153, 300, { w: 90 })]
    const page = extractParagraphs(items, 'doc', 0, W, H)
    expect(page.paragraphs.map((p) => p.source)).toEqual(['The watermark package is used.'])
    expect(page.watermarks).toEqual([])
  })

  it('returns the watermarks of a page that has nothing else', () => {
    expect(extractParagraphs([item('SAMPLE', 200, 300)], 'doc', 0, W, H)).toEqual({ paragraphs: [], watermarks: ['SAMPLE'] })
  })
})

function twoColumnPage(gutter: number, rows = 20): PdfTextItem[] {
  const items: PdfTextItem[] = []
  const leftWidth = 220
  for (let r = 0; r < rows; r++) {
    const y = 72 + r * 14
    items.push(item(r === rows - 1 ? 'left column ends here.' : `left ${r} words run down`, 72, y, { w: leftWidth }))
    items.push(item(r === rows - 1 ? 'right column ends here.' : `right ${r} words run down`, 72 + leftWidth + gutter, y, { w: 230 }))
  }
  return items
}

describe('columns', () => {
  it.each([
    [24, 3],
    [12, 3],
    [4, 2],
  ])('a page with a %i pt gutter has %i boundaries', (gutter, count) => {
    expect(detectColumnBoundaries(twoColumnPage(gutter), W)).toHaveLength(count)
  })

  it('reads the left column before the right one', () => {
    const page = sources(twoColumnPage(18))
    expect(page).toHaveLength(2)
    expect(page[0]).toMatch(/^left 0 words run down left 1 .* left column ends here\.$/)
    expect(page[1]).toMatch(/^right 0 words run down .* right column ends here\.$/)
  })

  it('keeps word spaces at scattered places from making columns', () => {
    const items: PdfTextItem[] = []
    for (let r = 0; r < 30; r++) {
      const split = 100 + ((r * 37) % 300)
      items.push(item('words', 72, 72 + r * 14, { w: split - 72 }), item('more words', split + 10, 72 + r * 14, { w: 540 - split - 10 }))
    }
    expect(detectColumnBoundaries(items, W)).toEqual([0, W])
  })

  it('ignores a boundary candidate closer than a fifth of the page to the last one', () => {
    const items: PdfTextItem[] = []
    for (let r = 0; r < 10; r++) items.push(item('a', 20, 72 + r * 14, { w: 30 }), item('b', 70, 72 + r * 14, { w: 400 }))
    expect(detectColumnBoundaries(items, W)).toEqual([0, W])
  })
})

describe('orientation and vertical pages', () => {
  it('reads a page whose scores tie as horizontal', () => {
    // A vertical style with no direction scores 4 against 0.5; a plain left-to-right item
    // scores 3.5 for horizontal: together 4 against 4.
    const styled = item('x', 0, 0, { styleVertical: true, direction: 'other', isVertical: false })
    const plain = item('y', 0, 0, { direction: 'ltr' })
    const undirected = item('z', 0, 0, { direction: 'other' })
    expect(detectPageOrientation([styled, plain])).toBe('horizontal')
    expect(detectPageOrientation([styled, undirected])).toBe('vertical')
  })

  it('keeps a short title above the vertical text and drops a far page number', () => {
    const column = (x: number, text: string) => item(text, x, 150, { w: 14, h: 140, styleVertical: true, isVertical: true, direction: 'ttb' })
    const items = [item('第一章', 260, 60, { w: 40 }), column(400, '縦に書かれた文です。'), column(380, '次の行も続きます。'), item('12', 300, 760, { w: 10 })]
    const page = extractParagraphs(items, 'doc', 0, W, H)
    expect(page.paragraphs.map((p) => p.source)).toEqual(['第一章', '縦に書かれた文です。', '次の行も続きます。'])
  })
})

describe('page text and identity', () => {
  it('joins a page with its neighbours', () => {
    const para = (source: string) => ({ pid: source, page: 1, source, status: 'idle' as const, rects: [] })
    const pages = [
      { page: 1, isExtracted: true, paragraphs: [para(' One. '), para(' ')] },
      { page: 2, isExtracted: true, paragraphs: [para('Two.'), para('Three.')] },
    ]
    expect(pageTextContext(pages, 2)).toEqual({ page: 2, displayText: 'Two.\n\nThree.', previousContext: 'One.', nextContext: '' })
  })

  it.each([
    [{ hash: 'abcdef0123456789', filePath: '/b/My Book.pdf' }, { docId: 'abcdef012345', title: 'My Book' }],
    [{ hash: 'abcdef0123456789', filePath: 'C:\\b\\x.tar.pdf' }, { docId: 'abcdef012345', title: 'x.tar' }],
    [{ hash: 'abcdef0123456789', filePath: '/b/', identity: { docId: 'abcdef012345', title: ' Kept ' } }, { docId: 'abcdef012345', title: 'Kept' }],
    [{ hash: 'abcdef0123456789', filePath: '/b/', identity: { docId: 'other0000000', title: 'Other' } }, { docId: 'abcdef012345', title: 'Untitled' }],
    [
      { hash: 'abcdef0123456789', filePath: '/b/new.pdf', identity: { docId: 'old000000000', title: '' }, sameBookReconnect: true },
      { docId: 'old000000000', title: 'new' },
    ],
  ])('resolves %j', (input, expected) => {
    expect(resolveDocumentIdentity(input)).toEqual(expected)
  })
})
