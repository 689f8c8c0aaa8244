// Writes small text-only PDF files for tests and benchmarks: pages of text runs placed by
// their top-left corner (the reader's page coordinates at scale 1, y growing downwards), in
// Helvetica, Times or a non-embedded Simplified Chinese font (Adobe-GB1, UCS-2 encoding) that
// PDF.js can read only with its character maps.

const FONTS = {
  F1: '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
  F2: '<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>',
  F3:
    '<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H /DescendantFonts ' +
    '[<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo ' +
    '<< /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> /FontDescriptor << /Type /FontDescriptor ' +
    '/FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] /ItalicAngle 0 /Ascent 880 ' +
    '/Descent -120 /CapHeight 880 /StemV 93 >> /DW 1000 >>] >>',
}

const FONT_OF = { helvetica: 'F1', times: 'F2', cjk: 'F3' }

function latinString(text) {
  let out = '('
  for (const char of text) {
    const code = char.codePointAt(0)
    if (char === '(' || char === ')' || char === '\\') out += `\\${char}`
    else if (code >= 32 && code < 127) out += char
    else if (code < 256) out += `\\${code.toString(8).padStart(3, '0')}`
    else out += '?'
  }
  return `${out})`
}

function ucs2String(text) {
  let hex = ''
  for (let i = 0; i < text.length; i++) hex += text.charCodeAt(i).toString(16).padStart(4, '0')
  return `<${hex}>`
}

/**
 * pages: [{ width = 612, height = 792, runs: [{ x, y, text, size = 12, font = 'helvetica',
 * angle = 0 }] }]; returns the file's bytes.
 */
export function textPdf(pages) {
  const objects = []
  const add = (body) => {
    objects.push(body)
    return objects.length
  }
  const catalog = add('')
  const pagesId = add('')
  const fontIds = Object.fromEntries(Object.entries(FONTS).map(([name, body]) => [name, add(body)]))
  const fontResources = Object.entries(fontIds)
    .map(([name, id]) => `/${name} ${id} 0 R`)
    .join(' ')
  const pageIds = []
  for (const page of pages) {
    const width = page.width ?? 612
    const height = page.height ?? 792
    const ops = []
    for (const run of page.runs) {
      const size = run.size ?? 12
      const font = FONT_OF[run.font ?? 'helvetica']
      const radians = ((run.angle ?? 0) * Math.PI) / 180
      const cos = Math.cos(radians)
      const sin = Math.sin(radians)
      const baseline = height - run.y - size
      const shown = font === 'F3' ? ucs2String(run.text) : latinString(run.text)
      const m = [cos, sin, -sin, cos, run.x, baseline].map((v) => Number(v.toFixed(4)))
      ops.push(`BT /${font} ${size} Tf ${m.join(' ')} Tm ${shown} Tj ET`)
    }
    const stream = ops.join('\n')
    const contents = add(`<< /Length ${Buffer.byteLength(stream, 'latin1')} >>\nstream\n${stream}\nendstream`)
    pageIds.push(
      add(
        `<< /Type /Page /Parent ${pagesId} 0 R /MediaBox [0 0 ${width} ${height}] ` +
          `/Resources << /Font << ${fontResources} >> >> /Contents ${contents} 0 R >>`,
      ),
    )
  }
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesId} 0 R >>`
  objects[pagesId - 1] = `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(' ')}] /Count ${pageIds.length} >>`

  let text = '%PDF-1.4\n%\u00e2\u00e3\u00cf\u00d3\n'
  const offsets = []
  objects.forEach((body, index) => {
    offsets.push(Buffer.byteLength(text, 'latin1'))
    text += `${index + 1} 0 obj\n${body}\nendobj\n`
  })
  const xref = Buffer.byteLength(text, 'latin1')
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`
  for (const offset of offsets) text += `${String(offset).padStart(10, '0')} 00000 n \n`
  text += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`
  return new Uint8Array(Buffer.from(text, 'latin1'))
}

const WORDS = (
  'the reader keeps each page beside its translation so that a sentence can be read in both ' +
  'languages at once while the model works through the pages ahead of the one on screen'
).split(' ')

/** A book of `pageCount` Letter pages, each holding `sentencesPerPage` numbered sentences
 *  wrapped over lines of about 80 characters. */
export function bookPdf(pageCount, sentencesPerPage = 8) {
  const pages = []
  for (let p = 1; p <= pageCount; p++) {
    const sentences = []
    for (let s = 1; s <= sentencesPerPage; s++) {
      const words = Array.from({ length: 10 + ((p + s) % 7) }, (_, k) => WORDS[(p * 7 + s * 3 + k) % WORDS.length])
      sentences.push(`Page ${p} sentence ${s}: ${words.join(' ')}.`)
    }
    const lines = []
    let line = ''
    for (const word of sentences.join(' ').split(' ')) {
      if (line !== '' && line.length + word.length + 1 > 80) {
        lines.push(line)
        line = word
      } else {
        line = line === '' ? word : `${line} ${word}`
      }
    }
    if (line !== '') lines.push(line)
    pages.push({ runs: lines.map((text, i) => ({ x: 72, y: 72 + i * 16, text, size: 11 })) })
  }
  return textPdf(pages)
}
