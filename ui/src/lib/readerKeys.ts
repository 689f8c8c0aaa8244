// The window's keyboard shortcuts of the home view and the reader, decided from the key, where
// the focus is and what is open. A key that a dialog, menu, select or pop-up has handled, or
// that reaches the window while one of them is open, never closes the book; arrow keys move a
// focused slider or select, never the page.
import type { PanelVisibility } from './readerLayout'
import { visiblePanelCount } from './readerLayout'

export type ReaderKeyIntent =
  | 'open-file'
  | 'toggle-chat'
  | 'hide-chat'
  | 'close-book'
  | 'previous-page'
  | 'next-page'
  | 'zoom-in'
  | 'zoom-out'
  | 'zoom-fit-width'

export interface KeyPress {
  key: string
  ctrlKey: boolean
  metaKey: boolean
  altKey: boolean
  defaultPrevented: boolean
}

export interface KeyFocus {
  /** A text input, a text area or an editable element: it keeps every key. */
  inTextEntry: boolean
  /** A slider or a select: it keeps the arrow and page keys. */
  inSliderOrSelect: boolean
}

export interface KeyScene {
  view: 'home' | 'reader'
  panels: PanelVisibility
  /** A dialog, menu, select list or pop-up is open. */
  overlayOpen: boolean
}

const PAGE_KEYS: Readonly<Record<string, ReaderKeyIntent>> = {
  ArrowLeft: 'previous-page',
  PageUp: 'previous-page',
  ArrowRight: 'next-page',
  PageDown: 'next-page',
}

const ZOOM_KEYS: Readonly<Record<string, ReaderKeyIntent>> = {
  '=': 'zoom-in',
  '+': 'zoom-in',
  '-': 'zoom-out',
  '0': 'zoom-fit-width',
}

export function readerKeyIntent(press: KeyPress, focus: KeyFocus, scene: KeyScene): ReaderKeyIntent | undefined {
  if (focus.inTextEntry) return undefined
  const mod = press.ctrlKey || press.metaKey
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key
  if (mod && key === 'o') return 'open-file'
  if (mod && key === 'k') return 'toggle-chat'
  if (key === 'Escape') {
    if (press.defaultPrevented || scene.overlayOpen) return undefined
    if (scene.panels.chat) return visiblePanelCount(scene.panels) > 1 ? 'hide-chat' : undefined
    return scene.view === 'reader' ? 'close-book' : undefined
  }
  if (scene.view !== 'reader' || press.defaultPrevented) return undefined
  if (mod && !press.altKey) return ZOOM_KEYS[key]
  const page = PAGE_KEYS[key]
  if (page === undefined || mod || press.altKey) return undefined
  return focus.inSliderOrSelect || scene.overlayOpen ? undefined : page
}

/** The part of an element the focus test reads. */
export interface FocusedElement {
  tagName: string
  isContentEditable?: boolean
  getAttribute(name: string): string | null
}

const TEXT_INPUT_TYPES = new Set(['', 'text', 'search', 'email', 'url', 'tel', 'password', 'number'])
const SLIDER_OR_SELECT_ROLES = new Set(['slider', 'combobox', 'listbox', 'option', 'spinbutton', 'menu', 'menuitem'])

export function describeFocus(element: FocusedElement | null | undefined): KeyFocus {
  if (element === null || element === undefined) return { inTextEntry: false, inSliderOrSelect: false }
  const tag = element.tagName.toLowerCase()
  const type = (element.getAttribute('type') ?? '').toLowerCase()
  const role = (element.getAttribute('role') ?? '').toLowerCase()
  const inTextEntry =
    tag === 'textarea' || element.isContentEditable === true || (tag === 'input' && TEXT_INPUT_TYPES.has(type))
  const inSliderOrSelect =
    tag === 'select' || (tag === 'input' && type === 'range') || SLIDER_OR_SELECT_ROLES.has(role)
  return { inTextEntry, inSliderOrSelect }
}

/** What Radix and our own pop-ups mark while open. */
export const OPEN_OVERLAY_SELECTOR = [
  '[role="dialog"][data-state="open"]',
  '[role="alertdialog"][data-state="open"]',
  '[role="menu"][data-state="open"]',
  '[role="listbox"][data-state="open"]',
  '[data-radix-popper-content-wrapper]',
  '[data-overlay-open="true"]',
].join(', ')

export function hasOpenOverlay(root: Pick<ParentNode, 'querySelector'>): boolean {
  return root.querySelector(OPEN_OVERLAY_SELECTOR) !== null
}
