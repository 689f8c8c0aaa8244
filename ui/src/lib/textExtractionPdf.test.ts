// The extraction over a real PDF read by PDF.js (its Node build), written by the test: Type 1
// standard fonts, a word set in another font, a rotated stamp, and Chinese text in a
// non-embedded font that PDF.js reads only with its character maps.
import { fileURLToPath } from 'node:url'
import * as pdfjs from 'pdfjs-dist/legacy/build/pdf.mjs'
import { describe, expect, it } from 'vitest'
import { textPdf } from '../../../e2e/lib/text-pdf.mjs'
import { extractPageSentences } from './textExtraction'

const assetDir = (name: string) => fileURLToPath(new URL(`../../node_modules/pdfjs-dist/${name}/`, import.meta.url))

async function open(bytes: Uint8Array) {
  return pdfjs.getDocument({
    data: bytes,
    cMapUrl: assetDir('cmaps'),
    cMapPacked: true,
    standardFontDataUrl: assetDir('standard_fonts'),
    verbosity: 0,
  }).promise
}

describe('extraction through PDF.js', () => {
  it('cuts a generated page into sentences with their lines, and finds its stamp', async () => {
    const doc = await open(
      textPdf([
        {
          runs: [
            { x: 72, y: 72, text: 'The first sentence runs over' },
            { x: 72, y: 88, text: 'two lines. The' },
            { x: 150, y: 88, text: 'watermark', font: 'times' },
            { x: 205, y: 88, text: 'package is named.' },
            { x: 72, y: 120, text: '中文的句子在这里。第二句也在这里。', font: 'cjk' },
            { x: 150, y: 400, text: 'DRAFT', size: 72, angle: 45 },
          ],
        },
      ]),
    )
    const page = await doc.getPage(1)
    const { paragraphs, watermarks } = await extractPageSentences(page, '0123456789ab', 0)
    expect(paragraphs.map((p) => p.source)).toEqual([
      'The first sentence runs over two lines.',
      'The watermark package is named.',
      '中文的句子在这里。',
      '第二句也在这里。',
    ])
    expect(watermarks).toEqual(['DRAFT'])
    const [first] = paragraphs
    expect(first?.pid).toMatch(/^0123456789ab:p1:[0-9a-f]+$/)
    expect(first?.rects.map((r) => [r.page, Math.round(r.x), Math.round(r.y), Math.round(r.h)])).toEqual([
      [1, 72, 72, 12],
      [1, 72, 88, 12],
    ])
    await doc.destroy()
  })
})
