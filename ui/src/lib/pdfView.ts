// The reading view's rules, apart from its components: the scale a zoom mode gives, the zoom
// select's value, wheel page flips, the sentence markers drawn over a page, the page input, the
// thumbnail store, the progress bar's page under the pointer, and the pane's multi-selection
// and copy modes.
import type { ZoomMode } from './readerStore'
import type { Paragraph, RectRecord } from './textExtraction'

export const FIT_PADDING = 20
export const ZOOM_MIN = 0.5
export const ZOOM_MAX = 2.5
export const ZOOM_STEP = 0.05
export const WHEEL_EDGE = 2
export const WHEEL_FLIP_MS = 250
export const ZOOM_PANEL_CLOSE_MS = 220
export const THUMBNAIL_WIDTH = 132
export const THUMBNAIL_QUALITY = 0.72
export const THUMBNAIL_LIMIT = 48

export const clampZoom = (scale: number) => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, scale))

export function resolveZoomScale(
  mode: ZoomMode,
  manualScale: number,
  page: { width: number; height: number } | undefined,
  container: { width: number; height: number },
): number {
  if (mode === 'custom') return clampZoom(manualScale)
  if (page === undefined || page.width <= 0 || page.height <= 0) return 1
  const width = Math.max(0, container.width - 2 * FIT_PADDING)
  const height = Math.max(0, container.height - 2 * FIT_PADDING)
  const scale = mode === 'fit-height' ? height / page.height : width / page.width
  return scale > 0 ? scale : 1
}

export type ZoomSelectValue = '' | 'fit-width' | 'fit-height' | '100' | '150'

export function zoomSelectValue(mode: ZoomMode, manualScale: number): ZoomSelectValue {
  if (mode !== 'custom') return mode
  if (Math.abs(manualScale - 1) <= 0.001) return '100'
  if (Math.abs(manualScale - 1.5) <= 0.001) return '150'
  return ''
}

export function wheelPageDirection(deltaY: number, scroll: { top: number; height: number; visible: number }): 'next' | 'prev' | undefined {
  const atTop = scroll.top <= WHEEL_EDGE
  const atBottom = scroll.top + scroll.visible >= scroll.height - WHEEL_EDGE
  if (deltaY > 0 && atBottom) return 'next'
  if (deltaY < 0 && atTop) return 'prev'
  return undefined
}

export interface MarkerBox {
  left: number
  top: number
  width: number
  height: number
}

/** A dot on each line of the marked sentence, centred on its left edge, sized by the line. */
export function dotMarker(rect: RectRecord, scale: number): MarkerBox {
  const d = Math.max(10, Math.min(18, Math.round(Math.min(rect.w, rect.h) * scale)))
  return {
    left: Math.max(0, rect.x * scale - d / 2),
    top: Math.max(0, rect.y * scale + (rect.h * scale) / 2 - d / 2),
    width: d,
    height: d,
  }
}

export function savedBox(rect: RectRecord, scale: number): MarkerBox {
  return { left: rect.x * scale, top: rect.y * scale, width: rect.w * scale, height: rect.h * scale }
}

export interface PageMarkers {
  dots: MarkerBox[]
  boxes: MarkerBox[]
}

/** Every sentence whose id matches is marked: equal texts share an id. */
export function pageMarkers(
  paragraphs: readonly Paragraph[],
  highlightPid: string | undefined,
  savedPids: readonly string[],
  scale: number,
): PageMarkers {
  const dots: MarkerBox[] = []
  const boxes: MarkerBox[] = []
  for (const p of paragraphs) {
    if (highlightPid !== undefined && p.pid === highlightPid) dots.push(...p.rects.map((r) => dotMarker(r, scale)))
    else if (savedPids.includes(p.pid)) boxes.push(...p.rects.map((r) => savedBox(r, scale)))
  }
  return { dots, boxes }
}

/** The page a committed page input goes to; undefined leaves the page as it is. */
export function committedPage(text: string, pageCount: number): number | undefined {
  if (pageCount <= 0 || !/^\d+$/.test(text.trim())) return undefined
  return Math.min(pageCount, Math.max(1, Number(text.trim())))
}

export const pageInputText = (typed: string) => typed.replace(/\D+/g, '')

export const pageTotalText = (total: number) => (Number.isFinite(total) && total > 0 ? String(total) : '-')

/** Thumbnails as data URLs by page: at most 48, the most recently stored kept. */
export class ThumbnailStore {
  private readonly entries = new Map<number, string>()

  get(page: number): string | undefined {
    return this.entries.get(page)
  }

  set(page: number, url: string): void {
    if (this.entries.get(page) === url) return
    this.entries.delete(page)
    this.entries.set(page, url)
    while (this.entries.size > THUMBNAIL_LIMIT) {
      const oldest = this.entries.keys().next().value
      if (oldest === undefined) break
      this.entries.delete(oldest)
    }
  }

  clear(): void {
    this.entries.clear()
  }

  get pages(): number[] {
    return [...this.entries.keys()]
  }
}

/**
 * The page under the pointer on the progress bar. Segment k of N covers [(k-1)/N, k/N), so the
 * page is floor(fraction x N) + 1, clamped to 1..N.
 */
export function progressBarPage(x: number, left: number, width: number, pageCount: number): number {
  if (pageCount <= 0) return 1
  const fraction = width > 0 ? (x - left) / width : 0
  return Math.min(pageCount, Math.max(1, Math.floor(fraction * pageCount) + 1))
}

/** A sentence card's key: position and id together, since equal sentences share an id. */
export const sentenceKey = (index: number, pid: string) => `${index}:${pid}`

export interface SelectionState {
  /** Sentence keys in page order. */
  selected: string[]
  anchor: number | undefined
}

export const EMPTY_SELECTION: SelectionState = { selected: [], anchor: undefined }

/** A click on the card at index i of the page's sentence keys. */
export function selectSentence(
  state: SelectionState,
  keys: readonly string[],
  i: number,
  modifiers: { shift: boolean; mod: boolean },
): SelectionState {
  const inOrder = (chosen: Set<string>) => keys.filter((key) => chosen.has(key))
  const key = keys[i]
  if (key === undefined) return state
  if (modifiers.shift) {
    const anchor = state.anchor ?? i
    const [from, to] = anchor <= i ? [anchor, i] : [i, anchor]
    const range = keys.slice(from, to + 1)
    const chosen = new Set(modifiers.mod ? [...state.selected, ...range] : range)
    return { selected: inOrder(chosen), anchor: state.anchor ?? i }
  }
  if (modifiers.mod) {
    const chosen = new Set(state.selected)
    if (chosen.has(key)) chosen.delete(key)
    else chosen.add(key)
    return { selected: inOrder(chosen), anchor: i }
  }
  return { selected: [key], anchor: i }
}

export type CopyMode = 'translation' | 'original' | 'both'

export function selectionCopyText(sentences: readonly Paragraph[], mode: CopyMode): string {
  const pieces = sentences.map((p) => {
    const translation = p.status === 'done' ? (p.translation ?? '').trim() : ''
    const source = p.source.trim()
    if (mode === 'translation') return translation
    if (mode === 'original') return source
    return [translation, source].filter((t) => t !== '').join('\n')
  })
  return pieces
    .map((t) => t.trim())
    .filter((t) => t !== '')
    .join('\n\n')
    .trim()
}
