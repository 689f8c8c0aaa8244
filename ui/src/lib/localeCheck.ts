// The check that keeps the translated tables in step with English: the same keys, no
// placeholder that the English text lacks (a translation may leave one out, never add one),
// and the product name kept as it is wherever English names it.
// It runs in the tests and stops the build (see vite.config.ts).
import type { LocaleTable } from './i18n'

const PLACEHOLDER = /\{([A-Za-z]+)\}/g
export const PRODUCT_NAME = 'tessary'

export function placeholderNames(text: string): Set<string> {
  return new Set(Array.from(text.matchAll(PLACEHOLDER), (match) => match[1] ?? ''))
}

/** One line per fault of the table, empty when the table fits the reference. */
export function localeTableProblems(
  code: string,
  table: LocaleTable,
  reference: LocaleTable,
): string[] {
  const problems: string[] = []
  for (const key of Object.keys(reference)) {
    if (!Object.hasOwn(table, key)) problems.push(`${code}: missing key "${key}"`)
  }
  for (const [key, text] of Object.entries(table)) {
    const english = reference[key]
    if (english === undefined) {
      problems.push(`${code}: key "${key}" is not in the English table`)
      continue
    }
    if (typeof text !== 'string') {
      problems.push(`${code}: "${key}" is not a text`)
      continue
    }
    const allowed = placeholderNames(english)
    for (const name of placeholderNames(text)) {
      if (!allowed.has(name)) problems.push(`${code}: "${key}" uses {${name}}, which English lacks`)
    }
    if (english.includes(PRODUCT_NAME) && !text.includes(PRODUCT_NAME)) {
      problems.push(`${code}: "${key}" does not name ${PRODUCT_NAME}`)
    }
  }
  return problems
}

export function allLocaleProblems(
  tables: Readonly<Record<string, LocaleTable>>,
  reference: LocaleTable,
): string[] {
  return Object.entries(tables).flatMap(([code, table]) =>
    localeTableProblems(code, table, reference),
  )
}
