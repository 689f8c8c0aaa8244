// Every text the interface shows is looked up here by key, in the current interface language,
// falling back to English and then to the key itself. The English table is the reference: its
// keys are the only keys, and its placeholders ("{count}") the only names a text may fill.
import english from '../locales/en.json'

export type TextKey = keyof typeof english
export type LocaleTable = Readonly<Record<string, string>>
/** Placeholder values, already turned into text (numbers as their decimal text). */
export type TextParams = Readonly<Record<string, string>>

export const ENGLISH_LOCALE = 'en'

const registry = new Map<string, LocaleTable>([[ENGLISH_LOCALE, english]])
let currentCode = ENGLISH_LOCALE
let currentTable: LocaleTable = english
const listeners = new Set<() => void>()

/** Adds or replaces the table of one locale. */
export function registerLocale(code: string, table: LocaleTable): void {
  registry.set(code, table)
  if (code === currentCode) currentTable = table
}

/**
 * Makes a registered locale current: the exact code, else the code's language part ("en-US"
 * gives "en"), else English. Returns the code that became current.
 */
export function setLocale(code: string): string {
  const language = code.split('-')[0] ?? code
  const chosen = registry.has(code) ? code : registry.has(language) ? language : ENGLISH_LOCALE
  const table = registry.get(chosen) ?? english
  if (chosen !== currentCode || table !== currentTable) {
    currentCode = chosen
    currentTable = table
    for (const listener of [...listeners]) listener()
  }
  return chosen
}

export function currentLocale(): string {
  return currentCode
}

/** Called after every change of the current locale; returns the unsubscribe function. */
export function subscribeLocale(listener: () => void): () => void {
  listeners.add(listener)
  return () => {
    listeners.delete(listener)
  }
}

/** True when the locale's own table (the current one by default) has a non-empty text. */
export function hasLocalText(key: string, code?: string): boolean {
  const table = code === undefined ? currentTable : registry.get(code)
  const text = table === undefined ? undefined : ownText(table, key)
  return text !== undefined && text !== ''
}

const PLACEHOLDER = /\{([A-Za-z]+)\}/g

/**
 * The text of a key with its placeholders filled. Placeholders are replaced in one pass over
 * the table's text, so a value that itself holds a placeholder name (a book titled "{count}")
 * is shown as it is and never expanded again. A placeholder without a value stays as written.
 */
export function lookupText(key: TextKey, params?: TextParams): string {
  const text = ownText(currentTable, key) ?? ownText(english, key) ?? key
  if (params === undefined) return text
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.hasOwn(params, name) ? (params[name] ?? whole) : whole,
  )
}

function ownText(table: LocaleTable, key: string): string | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined
}
