import { describe, expect, it } from 'vitest'
import {
  committedPage,
  dotMarker,
  pageMarkers,
  progressBarPage,
  resolveZoomScale,
  selectionCopyText,
  selectSentence,
  ThumbnailStore,
  wheelPageDirection,
  zoomSelectValue,
  EMPTY_SELECTION,
} from './pdfView'
import type { Paragraph } from './textExtraction'

describe('zoom', () => {
  it.each<[Parameters<typeof resolveZoomScale>, number]>([
    [['fit-width', 1, { width: 600, height: 800 }, { width: 1000, height: 700 }], 1.6],
    [['fit-height', 1, { width: 600, height: 800 }, { width: 1000, height: 840 }], 1],
    [['custom', 3, { width: 600, height: 800 }, { width: 1000, height: 700 }], 2.5],
    [['fit-width', 1, { width: 0, height: 800 }, { width: 1000, height: 700 }], 1],
    [['fit-width', 1, { width: 600, height: 800 }, { width: 30, height: 700 }], 1],
  ])('%j gives %d', (args, scale) => {
    expect(resolveZoomScale(...args)).toBeCloseTo(scale)
  })

  it.each([
    ['fit-width', 1.2, 'fit-width'],
    ['custom', 1.0004, '100'],
    ['custom', 1.5, '150'],
    ['custom', 1.25, ''],
  ] as const)('the select shows %s %d as %j', (mode, scale, value) => {
    expect(zoomSelectValue(mode, scale)).toBe(value)
  })
})

describe('wheel flips', () => {
  it.each([
    [120, { top: 398, height: 1000, visible: 600 }, 'next'],
    [120, { top: 300, height: 1000, visible: 600 }, undefined],
    [-120, { top: 2, height: 1000, visible: 600 }, 'prev'],
    [-120, { top: 3, height: 1000, visible: 600 }, undefined],
  ] as const)('delta %i at %j gives %s', (delta, scroll, direction) => {
    expect(wheelPageDirection(delta, scroll)).toBe(direction)
  })
})

const sentence = (pid: string, rects: Paragraph['rects'], extra: Partial<Paragraph> = {}): Paragraph => ({ pid, page: 1, source: `Text ${pid}.`, status: 'idle', rects, ...extra })

describe('markers', () => {
  it.each([
    [{ page: 1, x: 100, y: 200, w: 300, h: 12 }, 1, { left: 94, top: 200, width: 12, height: 12 }],
    [{ page: 1, x: 2, y: 0, w: 300, h: 4 }, 1, { left: 0, top: 0, width: 10, height: 10 }],
    [{ page: 1, x: 100, y: 200, w: 300, h: 30 }, 2, { left: 191, top: 421, width: 18, height: 18 }],
  ])('a dot for %j at scale %d', (rect, scale, box) => {
    expect(dotMarker(rect, scale)).toEqual(box)
  })

  it('marks a hovered sentence with dots and no box, and every equal sentence', () => {
    const r = (y: number) => ({ page: 1, x: 10, y, w: 100, h: 10 })
    const paragraphs = [sentence('a', [r(0), r(10), r(20)]), sentence('b', [r(40)]), sentence('a', [r(60)])]
    const markers = pageMarkers(paragraphs, 'a', ['a', 'b'], 1)
    expect(markers.dots).toHaveLength(4)
    expect(markers.boxes).toEqual([{ left: 10, top: 40, width: 100, height: 10 }])
  })
})

describe('page input', () => {
  it.each([
    ['0', 10, 1],
    ['99', 10, 10],
    ['4', 10, 4],
    ['', 10, undefined],
    ['3', 0, undefined],
  ])('%j of %i pages goes to %s', (text, count, page) => {
    expect(committedPage(text, count)).toBe(page)
  })
})

describe('the progress bar', () => {
  it.each([
    [0, 1],
    [12, 1],
    [24.9, 1],
    [25, 2],
    [55, 3],
    [99.9, 4],
    [100, 4],
    [-5, 1],
    [130, 4],
  ])('a pointer at %d of 100 over 4 pages seeks page %i', (x, page) => {
    expect(progressBarPage(x, 0, 100, 4)).toBe(page)
  })
})

describe('thumbnails', () => {
  it('keeps the 48 most recently stored', () => {
    const store = new ThumbnailStore()
    for (let page = 1; page <= 60; page++) store.set(page, `url-${page}`)
    store.set(5, 'url-5')
    store.set(20, 'again')
    expect(store.pages).toHaveLength(48)
    expect(store.get(12)).toBeUndefined()
    expect(store.get(13)).toBeUndefined()
    expect(store.get(5)).toBe('url-5')
    expect(store.pages.at(-1)).toBe(20)
  })
})

describe('selection and copying', () => {
  const keys = ['0:a', '1:b', '2:a', '3:c']
  it.each<[string, { selected: string[]; anchor: number | undefined }, number, { shift: boolean; mod: boolean }, string[]]>([
    ['a plain click', { selected: ['1:b'], anchor: 1 }, 3, { shift: false, mod: false }, ['3:c']],
    ['shift without an anchor', EMPTY_SELECTION, 2, { shift: true, mod: false }, ['2:a']],
    ['shift from an anchor', { selected: ['0:a'], anchor: 0 }, 2, { shift: true, mod: false }, ['0:a', '1:b', '2:a']],
    ['mod and shift extending', { selected: ['3:c'], anchor: 1 }, 0, { shift: true, mod: true }, ['0:a', '1:b', '3:c']],
    ['mod toggling off', { selected: ['0:a', '2:a'], anchor: 0 }, 2, { shift: false, mod: true }, ['0:a']],
  ])('%s', (_name, state, i, modifiers, selected) => {
    expect(selectSentence(state, keys, i, modifiers).selected).toEqual(selected)
  })

  const done = sentence('a', [], { status: 'done', translation: ' Eins. ' })
  const loading = sentence('b', [], { status: 'loading', translation: 'old' })
  it.each([
    ['translation', 'Eins.'],
    ['original', 'Text a.\n\nText b.'],
    ['both', 'Eins.\nText a.\n\nText b.'],
  ] as const)('copies %s', (mode, text) => {
    expect(selectionCopyText([done, loading], mode)).toBe(text)
  })
})
