// The reader's workspace: up to three columns (navigation, original, and a rail holding the
// translation above the chat), their flex weights per set of visible columns, the minimum
// sizes that also bound the window, and the resizing of two neighbours by a handle.

export const READER_PANELS = ['navigation', 'original', 'translation', 'chat'] as const
export type ReaderPanel = (typeof READER_PANELS)[number]
export type PanelVisibility = Readonly<Record<ReaderPanel, boolean>>

export const COLUMNS = ['navigation', 'original', 'rail'] as const
export type Column = (typeof COLUMNS)[number]
export const RAIL_SECTIONS = ['translation', 'chat'] as const
export type RailSection = (typeof RAIL_SECTIONS)[number]

export const DEFAULT_PANELS: PanelVisibility = {
  navigation: false,
  original: true,
  translation: true,
  chat: false,
}

export const HANDLE_SIZE = 12
export const COLUMN_WEIGHTS: Readonly<Record<Column, number>> = { navigation: 260, original: 620, rail: 480 }
export const SECTION_WEIGHTS: Readonly<Record<RailSection, number>> = { translation: 60, chat: 40 }
export const MIN_WIDTHS: Readonly<Record<ReaderPanel, number>> = {
  navigation: 220,
  original: 360,
  translation: 320,
  chat: 280,
}
export const MIN_HEIGHTS: Readonly<Record<ReaderPanel, number>> = {
  navigation: 240,
  original: 240,
  translation: 220,
  chat: 180,
}

/** Weights by layout key ("original:rail"), kept in memory for the run of the interface. */
export type StoredWeights = Readonly<Record<string, Readonly<Record<string, number>>>>

export function visiblePanelCount(panels: PanelVisibility): number {
  return READER_PANELS.filter((panel) => panels[panel]).length
}

/** Flips a panel; the last visible panel stays, and original returns should none be left. */
export function togglePanel(panels: PanelVisibility, panel: ReaderPanel): PanelVisibility {
  if (panels[panel] && visiblePanelCount(panels) === 1) return panels
  const next = { ...panels, [panel]: !panels[panel] }
  return visiblePanelCount(next) === 0 ? { ...next, original: true } : next
}

export function isRailVisible(panels: PanelVisibility): boolean {
  return panels.translation || panels.chat
}

export function visibleColumns(panels: PanelVisibility): Column[] {
  return COLUMNS.filter((column) => (column === 'rail' ? isRailVisible(panels) : panels[column]))
}

export function visibleRailSections(panels: PanelVisibility): RailSection[] {
  return RAIL_SECTIONS.filter((section) => panels[section])
}

export function layoutKey(visible: readonly string[]): string {
  return visible.join(':')
}

export function resolveLayoutWeights(
  stored: StoredWeights,
  visible: readonly string[],
  defaults: Readonly<Record<string, number>>,
): Record<string, number> {
  const entry = stored[layoutKey(visible)]
  const usable = entry !== undefined && visible.every((key) => (entry[key] ?? 0) > 0)
  return Object.fromEntries(visible.map((key) => [key, (usable ? entry[key] : defaults[key]) ?? 1]))
}

export interface PairSizes {
  leading: number
  trailing: number
}

/**
 * Moves the boundary between two neighbours by `delta`, keeping their total and each minimum.
 * When the minimums do not fit into the total, the leading minimum wins and the pair grows.
 */
export function resizePair(
  leading: number,
  trailing: number,
  leadingMin: number,
  trailingMin: number,
  delta: number,
): PairSizes {
  const lead = Math.max(0, leading)
  const total = lead + Math.max(0, trailing)
  const newLeading = Math.max(leadingMin, Math.min(lead + delta, total - trailingMin))
  return { leading: newLeading, trailing: Math.max(trailingMin, total - newLeading) }
}

export function columnMinWidth(column: Column, panels: PanelVisibility): number {
  if (column !== 'rail') return MIN_WIDTHS[column]
  return Math.max(0, ...visibleRailSections(panels).map((section) => MIN_WIDTHS[section]))
}

export function railMinHeight(panels: PanelVisibility): number {
  const sections = visibleRailSections(panels)
  const heights = sections.map((section) => MIN_HEIGHTS[section])
  if (heights.length === 0) return 0
  return heights.reduce((sum, height) => sum + height, 0) + HANDLE_SIZE * (heights.length - 1)
}

export function workspaceMinWidth(panels: PanelVisibility): number {
  const columns = visibleColumns(panels)
  const widths = columns.reduce((sum, column) => sum + columnMinWidth(column, panels), 0)
  return widths + HANDLE_SIZE * Math.max(0, columns.length - 1)
}

export function workspaceMinHeight(panels: PanelVisibility): number {
  return Math.max(
    panels.navigation ? MIN_HEIGHTS.navigation : 0,
    panels.original ? MIN_HEIGHTS.original : 0,
    railMinHeight(panels),
  )
}

/**
 * The weights stored for a layout after a drag: the visible columns' current weights with the
 * two dragged neighbours replaced by their new sizes in pixels.
 */
export function weightsAfterDrag(
  stored: StoredWeights,
  visible: readonly string[],
  defaults: Readonly<Record<string, number>>,
  pair: readonly [string, string],
  sizes: PairSizes,
): StoredWeights {
  const current = resolveLayoutWeights(stored, visible, defaults)
  return {
    ...stored,
    [layoutKey(visible)]: { ...current, [pair[0]]: sizes.leading, [pair[1]]: sizes.trailing },
  }
}

/** The label of the handle after the navigation column ("Resize navigation and … panels"). */
export function navigationHandleLabel(next: Column): string {
  return `Resize navigation and ${next === 'rail' ? 'right rail' : 'original'} panels`
}

export const PRODUCT_NAME = 'tessary'

/** The window and document title: the product name, and the book's title in the reader. */
export function windowTitle(view: 'home' | 'reader', bookTitle: string | null | undefined): string {
  const title = (bookTitle ?? '').trim()
  return view === 'reader' && title !== '' ? `${PRODUCT_NAME} · ${title}` : PRODUCT_NAME
}

export interface ShellMetrics {
  paddingLeft: number
  paddingRight: number
  paddingTop: number
  paddingBottom: number
  headerHeight: number
  rowGap: number
}

export interface SizeConstraints {
  minWidth: number
  minHeight: number
}

/** The window's minimum size in the reader; none (cleared) on the home view. */
export function windowMinSize(
  view: 'home' | 'reader',
  panels: PanelVisibility,
  shell: ShellMetrics | undefined,
): SizeConstraints | undefined {
  if (view !== 'reader' || shell === undefined) return undefined
  return {
    minWidth: Math.ceil(workspaceMinWidth(panels) + shell.paddingLeft + shell.paddingRight),
    minHeight: Math.ceil(
      workspaceMinHeight(panels) +
        shell.paddingTop +
        shell.paddingBottom +
        Math.ceil(shell.headerHeight) +
        shell.rowGap,
    ),
  }
}

export interface ReadingProgress {
  totalPages: number
  percent: number
}

export function readingProgress(
  fileType: 'pdf' | 'epub',
  currentPage: number,
  enginePageCount: number | undefined,
  pageListLength: number,
  epubTotal: number,
): ReadingProgress {
  const total =
    fileType === 'pdf' ? (enginePageCount ?? pageListLength) : epubTotal === 0 ? pageListLength : epubTotal
  if (!(Number.isFinite(total) && total > 0)) return { totalPages: 0, percent: 0 }
  const page = Math.min(total, Math.max(1, currentPage))
  return { totalPages: total, percent: (page / total) * 100 }
}

/** How one column or rail section is laid out in its flex row (column) or flex column (rail). */
export interface FlexPlacement {
  flexGrow: number
  flexShrink: number
  flexBasis: number
  /** Minimum width for a column, minimum height for a rail section. */
  minSize: number
  hidden: boolean
}

const HIDDEN: FlexPlacement = { flexGrow: 0, flexShrink: 0, flexBasis: 0, minSize: 0, hidden: true }

export function columnPlacement(column: Column, panels: PanelVisibility, stored: StoredWeights): FlexPlacement {
  const visible = visibleColumns(panels)
  if (!visible.includes(column)) return HIDDEN
  const weights = resolveLayoutWeights(stored, visible, COLUMN_WEIGHTS)
  return { flexGrow: weights[column] ?? 1, flexShrink: 1, flexBasis: 0, minSize: columnMinWidth(column, panels), hidden: false }
}

export function railSectionPlacement(section: RailSection, panels: PanelVisibility, stored: StoredWeights): FlexPlacement {
  const visible = visibleRailSections(panels)
  if (!visible.includes(section)) return HIDDEN
  const grow = visible.length === 1 ? 1 : (resolveLayoutWeights(stored, visible, SECTION_WEIGHTS)[section] ?? 1)
  return { flexGrow: grow, flexShrink: 1, flexBasis: 0, minSize: MIN_HEIGHTS[section], hidden: false }
}
