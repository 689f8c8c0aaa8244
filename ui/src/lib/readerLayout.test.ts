import { describe, expect, it } from 'vitest'
import {
  columnPlacement,
  DEFAULT_PANELS,
  railSectionPlacement,
  navigationHandleLabel,
  readingProgress,
  resizePair,
  resolveLayoutWeights,
  togglePanel,
  visibleColumns,
  visibleRailSections,
  weightsAfterDrag,
  windowMinSize,
  windowTitle,
  workspaceMinHeight,
  workspaceMinWidth,
  type PanelVisibility,
} from './readerLayout'

const ALL: PanelVisibility = { navigation: true, original: true, translation: true, chat: true }
const CHAT_ONLY: PanelVisibility = { navigation: false, original: false, translation: false, chat: true }

describe('panels', () => {
  it.each([
    ['hiding the only visible panel', CHAT_ONLY, 'chat', CHAT_ONLY],
    ['showing chat', DEFAULT_PANELS, 'chat', { ...DEFAULT_PANELS, chat: true }],
    ['hiding translation', DEFAULT_PANELS, 'translation', { ...DEFAULT_PANELS, translation: false }],
    ['showing navigation', DEFAULT_PANELS, 'navigation', { ...DEFAULT_PANELS, navigation: true }],
  ] as const)('%s', (_name, panels, panel, expected) => {
    expect(togglePanel(panels, panel)).toEqual(expected)
  })

  it('hiding translation while chat is hidden hides the rail', () => {
    const panels = togglePanel(DEFAULT_PANELS, 'translation')
    expect(visibleColumns(panels)).toEqual(['original'])
    expect(visibleRailSections(panels)).toEqual([])
  })

  it.each([
    ['the defaults', DEFAULT_PANELS, 692, 240],
    ['all four', ALL, 924, 412],
    ['chat only', CHAT_ONLY, 280, 180],
    ['the rail with both sections', { ...CHAT_ONLY, translation: true }, 320, 412],
  ])('workspace minimum with %s', (_name, panels, width, height) => {
    expect([workspaceMinWidth(panels), workspaceMinHeight(panels)]).toEqual([width, height])
  })
})

describe('resizePair', () => {
  it.each([
    ['500 px right, stopped by the rail minimum', [700, 500, 360, 320, 500], { leading: 880, trailing: 320 }],
    ['500 px left, stopped by the original minimum', [700, 500, 360, 320, -500], { leading: 360, trailing: 840 }],
    ['a small move', [700, 500, 360, 320, 25], { leading: 725, trailing: 475 }],
    ['minimums larger than the total: the leading one wins', [300, 300, 360, 320, 0], { leading: 360, trailing: 320 }],
    ['negative sizes count as zero', [-10, 600, 220, 360, 0], { leading: 220, trailing: 380 }],
  ] as const)('%s', (_name, [leading, trailing, leadingMin, trailingMin, delta], expected) => {
    expect(resizePair(leading, trailing, leadingMin, trailingMin, delta)).toEqual(expected)
  })
})

describe('weights', () => {
  const defaults = { navigation: 260, original: 620, rail: 480 }
  it.each([
    ['nothing stored', {}, { original: 620, rail: 480 }],
    ['stored for the layout', { 'original:rail': { original: 700, rail: 300 } }, { original: 700, rail: 300 }],
    ['stored with a zero', { 'original:rail': { original: 0, rail: 300 } }, { original: 620, rail: 480 }],
    ['stored for another layout', { 'navigation:original:rail': { navigation: 1, original: 1, rail: 1 } }, { original: 620, rail: 480 }],
  ])('%s', (_name, stored, expected) => {
    expect(resolveLayoutWeights(stored, ['original', 'rail'], defaults)).toEqual(expected)
  })

  it('a drag stores the pair in pixels beside the other columns', () => {
    const stored = weightsAfterDrag({}, ['navigation', 'original', 'rail'], defaults, ['original', 'rail'], {
      leading: 880,
      trailing: 320,
    })
    expect(stored).toEqual({ 'navigation:original:rail': { navigation: 260, original: 880, rail: 320 } })
  })

  it.each([
    ['original', 'Resize navigation and original panels'],
    ['rail', 'Resize navigation and right rail panels'],
  ] as const)('handle after navigation, before %s', (next, label) => {
    expect(navigationHandleLabel(next)).toBe(label)
  })
})

describe('window', () => {
  it.each([
    ['reader', 'Moby-Dick ', 'tessary · Moby-Dick'],
    ['reader', '   ', 'tessary'],
    ['reader', null, 'tessary'],
    ['home', 'Moby-Dick', 'tessary'],
  ] as const)('%s with %j', (view, title, expected) => {
    expect(windowTitle(view, title)).toBe(expected)
  })

  const shell = { paddingLeft: 12, paddingRight: 12, paddingTop: 10, paddingBottom: 10, headerHeight: 47.2, rowGap: 8 }
  it('bounds the window in the reader and clears the bound at home', () => {
    expect(windowMinSize('reader', DEFAULT_PANELS, shell)).toEqual({ minWidth: 716, minHeight: 316 })
    expect(windowMinSize('home', DEFAULT_PANELS, shell)).toBeUndefined()
    expect(windowMinSize('reader', DEFAULT_PANELS, undefined)).toBeUndefined()
  })
})

describe('readingProgress', () => {
  it.each([
    ['a PDF', ['pdf', 5, 10, 10, 1], { totalPages: 10, percent: 50 }],
    ['a PDF before the engine count', ['pdf', 2, undefined, 4, 1], { totalPages: 4, percent: 50 }],
    ['an EPUB', ['epub', 3, undefined, 2, 12], { totalPages: 12, percent: 25 }],
    ['an EPUB without a total', ['epub', 1, undefined, 4, 0], { totalPages: 4, percent: 25 }],
    ['a page beyond the end', ['pdf', 40, 10, 10, 1], { totalPages: 10, percent: 100 }],
    ['page 0', ['pdf', 0, 4, 4, 1], { totalPages: 4, percent: 25 }],
    ['no pages', ['pdf', 1, 0, 0, 1], { totalPages: 0, percent: 0 }],
  ] as const)('%s', (_name, [type, page, engine, list, epub], expected) => {
    expect(readingProgress(type, page, engine, list, epub)).toEqual(expected)
  })
})

describe('placements', () => {
  it('gives visible columns their weights and minimums, hidden ones nothing', () => {
    expect(columnPlacement('original', DEFAULT_PANELS, {})).toEqual({ flexGrow: 620, flexShrink: 1, flexBasis: 0, minSize: 360, hidden: false })
    expect(columnPlacement('rail', { ...DEFAULT_PANELS, chat: true }, { 'original:rail': { original: 700, rail: 500 } })).toMatchObject({ flexGrow: 500, minSize: 320 })
    expect(columnPlacement('navigation', DEFAULT_PANELS, {})).toMatchObject({ flexGrow: 0, minSize: 0, hidden: true })
  })

  it('lets one rail section fill the rail and weighs two', () => {
    expect(railSectionPlacement('translation', DEFAULT_PANELS, {})).toMatchObject({ flexGrow: 1, minSize: 220 })
    const both = { ...DEFAULT_PANELS, chat: true }
    expect([railSectionPlacement('translation', both, {}).flexGrow, railSectionPlacement('chat', both, {}).flexGrow]).toEqual([60, 40])
    expect(railSectionPlacement('chat', DEFAULT_PANELS, {}).hidden).toBe(true)
  })
})
