// What the interface keeps in the web view's local storage: the PDF navigation preferences
// (moved over from the names of the earlier product on first read) and each book's
// translation preference. Storage that fails or is full never stops the interface.
import type { Language } from './languages'

/** The part of the web view's Storage used here. */
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>

export type PdfNavTab = 'thumbnails' | 'contents'

export interface PdfNavPrefs {
  tab: PdfNavTab
  collapsed: boolean
  sidebarWidth: number
  leftPaneWidth: number
  rightPaneWidth: number
}

export const DEFAULT_PDF_NAV_PREFS: PdfNavPrefs = {
  tab: 'thumbnails',
  collapsed: false,
  sidebarWidth: 252,
  leftPaneWidth: 0,
  rightPaneWidth: 0,
}

const PDF_NAV_FIELDS = ['tab', 'collapsed', 'sidebarWidth', 'leftPaneWidth', 'rightPaneWidth'] as const
type PdfNavField = (typeof PDF_NAV_FIELDS)[number]

const pdfNavKey = (field: PdfNavField) => `tessary.pdfNav.${field}`
const legacyPdfNavKey = (field: PdfNavField) => `corvane.pdfNav.${field}`

export const BOOK_TRANSLATION_PREFS_KEY = 'tessary.bookTranslationPrefs.v1'

/**
 * The key's value; without one, the legacy key's value, which is then moved to the key.
 * Null when neither holds a value.
 */
export function readMigratedKey(storage: KeyValueStorage, key: string, legacyKey: string): string | null {
  const value = storage.getItem(key)
  if (value !== null) return value
  const legacy = storage.getItem(legacyKey)
  if (legacy === null) return null
  storage.setItem(key, legacy)
  storage.removeItem(legacyKey)
  return legacy
}

/** A stored width: a decimal number that is whole and at least `minimum`, else the fallback. */
export function parseStoredWidth(text: string | null, fallback: number, minimum: number): number {
  const trimmed = text?.trim() ?? ''
  if (!/^[+-]?\d+(\.\d+)?$/.test(trimmed)) return fallback
  const value = Number(trimmed)
  return Number.isInteger(value) && value >= minimum ? value : fallback
}

export function loadPdfNavPrefs(storage: KeyValueStorage | undefined): PdfNavPrefs {
  if (storage === undefined) return { ...DEFAULT_PDF_NAV_PREFS }
  try {
    const read = (field: PdfNavField) => readMigratedKey(storage, pdfNavKey(field), legacyPdfNavKey(field))
    const d = DEFAULT_PDF_NAV_PREFS
    return {
      tab: read('tab') === 'contents' ? 'contents' : 'thumbnails',
      collapsed: read('collapsed') === 'true',
      sidebarWidth: parseStoredWidth(read('sidebarWidth'), d.sidebarWidth, 1),
      leftPaneWidth: parseStoredWidth(read('leftPaneWidth'), d.leftPaneWidth, 0),
      rightPaneWidth: parseStoredWidth(read('rightPaneWidth'), d.rightPaneWidth, 0),
    }
  } catch {
    return { ...DEFAULT_PDF_NAV_PREFS }
  }
}

export function savePdfNavPrefs(storage: KeyValueStorage | undefined, prefs: PdfNavPrefs): void {
  if (storage === undefined) return
  try {
    for (const field of PDF_NAV_FIELDS) {
      storage.setItem(pdfNavKey(field), String(prefs[field]))
      storage.removeItem(legacyPdfNavKey(field))
    }
  } catch {
    // A full or failing storage only loses the preference.
  }
}

export interface BookTranslationPref {
  enabled: boolean
  targetLanguage: Language
}

export type BookTranslationPrefs = Readonly<Record<string, BookTranslationPref>>

function isBookTranslationPref(value: unknown): value is BookTranslationPref {
  if (typeof value !== 'object' || value === null) return false
  const { enabled, targetLanguage } = value as Record<string, unknown>
  if (typeof enabled !== 'boolean' || typeof targetLanguage !== 'object' || targetLanguage === null) return false
  const { code, label } = targetLanguage as Record<string, unknown>
  return typeof code === 'string' && typeof label === 'string'
}

/** The stored map; malformed entries are dropped, unreadable text gives an empty map. */
export function loadBookTranslationPrefs(storage: KeyValueStorage | undefined): BookTranslationPrefs {
  try {
    const text = storage?.getItem(BOOK_TRANSLATION_PREFS_KEY) ?? null
    if (text === null) return {}
    const parsed: unknown = JSON.parse(text)
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return {}
    const prefs: Record<string, BookTranslationPref> = {}
    for (const [docId, entry] of Object.entries(parsed)) {
      if (isBookTranslationPref(entry)) {
        prefs[docId] = {
          enabled: entry.enabled,
          targetLanguage: { code: entry.targetLanguage.code, label: entry.targetLanguage.label },
        }
      }
    }
    return prefs
  } catch {
    return {}
  }
}

/** Writes the whole map; a failed write keeps the preference in memory only. */
export function saveBookTranslationPrefs(storage: KeyValueStorage | undefined, prefs: BookTranslationPrefs): void {
  try {
    storage?.setItem(BOOK_TRANSLATION_PREFS_KEY, JSON.stringify(prefs))
  } catch {
    // Ignored: the caller keeps the changed preference in force.
  }
}

export interface ResolvedBookPref {
  pref: BookTranslationPref
  /** True when the result is new for this book and should be stored. */
  needsStoring: boolean
}

/**
 * The preference in force for a book: its own entry when that names a language, else the
 * settings' default language (keeping the entry's on/off switch, on when there is no entry).
 */
export function resolveBookTranslationPref(
  docId: string | null | undefined,
  prefs: BookTranslationPrefs,
  defaultLanguage: Language,
): ResolvedBookPref {
  const entry = docId ? prefs[docId] : undefined
  const code = entry?.targetLanguage.code.trim() ?? ''
  if (entry !== undefined && code !== '' && code !== 'system') return { pref: entry, needsStoring: false }
  return {
    pref: { enabled: entry?.enabled ?? true, targetLanguage: defaultLanguage },
    needsStoring: Boolean(docId),
  }
}

/** The map with a first preference for a book that has none; an existing entry stays. */
export function withFirstBookPref(
  prefs: BookTranslationPrefs,
  docId: string,
  pref: BookTranslationPref,
): BookTranslationPrefs | undefined {
  return Object.hasOwn(prefs, docId) ? undefined : { ...prefs, [docId]: pref }
}

/** The local storage of the web view, or none where reading it throws. */
export function browserStorage(): KeyValueStorage | undefined {
  try {
    return globalThis.localStorage
  } catch {
    return undefined
  }
}
