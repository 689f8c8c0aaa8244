import { describe, expect, it } from 'vitest'
import {
  BOOK_TRANSLATION_PREFS_KEY,
  DEFAULT_PDF_NAV_PREFS,
  loadBookTranslationPrefs,
  loadPdfNavPrefs,
  parseStoredWidth,
  readMigratedKey,
  resolveBookTranslationPref,
  saveBookTranslationPrefs,
  savePdfNavPrefs,
  withFirstBookPref,
  type KeyValueStorage,
} from './storedPrefs'

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial))
  const storage: KeyValueStorage = {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  }
  return { storage, items }
}

const failing: KeyValueStorage = {
  getItem: () => {
    throw new Error('SecurityError')
  },
  setItem: () => {
    throw new Error('QuotaExceededError')
  },
  removeItem: () => {},
}

describe('width parsing', () => {
  it.each([
    ['0', 252, 1, 252],
    ['-5', 252, 1, 252],
    ['12.5', 252, 1, 252],
    ['abc', 252, 1, 252],
    ['', 252, 1, 252],
    [null, 252, 1, 252],
    [' 300 ', 252, 1, 300],
    ['0', 0, 0, 0],
    ['480', 0, 0, 480],
    ['1e3', 0, 0, 0],
    ['0x10', 0, 0, 0],
    ['12.0', 0, 0, 12],
  ])('%j (default %i, at least %i) reads %i', (text, fallback, minimum, expected) => {
    expect(parseStoredWidth(text, fallback, minimum)).toBe(expected)
  })
})

describe('PDF navigation preferences', () => {
  it('moves a legacy value to its new key on first read', () => {
    const { storage, items } = memoryStorage({ 'corvane.pdfNav.tab': 'contents' })
    expect(loadPdfNavPrefs(storage).tab).toBe('contents')
    expect(items.get('tessary.pdfNav.tab')).toBe('contents')
    expect(items.has('corvane.pdfNav.tab')).toBe(false)
  })

  it('prefers the new key and leaves a legacy one until the next save', () => {
    const { storage, items } = memoryStorage({ 'tessary.pdfNav.tab': 'thumbnails', 'corvane.pdfNav.tab': 'contents' })
    expect(readMigratedKey(storage, 'tessary.pdfNav.tab', 'corvane.pdfNav.tab')).toBe('thumbnails')
    expect(items.has('corvane.pdfNav.tab')).toBe(true)
    savePdfNavPrefs(storage, loadPdfNavPrefs(storage))
    expect([...items.keys()].filter((key) => key.startsWith('corvane.'))).toEqual([])
  })

  it.each([
    [{}, DEFAULT_PDF_NAV_PREFS],
    [
      {
        'tessary.pdfNav.tab': 'other',
        'tessary.pdfNav.collapsed': 'TRUE',
        'tessary.pdfNav.sidebarWidth': '0',
        'tessary.pdfNav.leftPaneWidth': '0',
        'corvane.pdfNav.rightPaneWidth': '410',
      },
      { tab: 'thumbnails', collapsed: false, sidebarWidth: 252, leftPaneWidth: 0, rightPaneWidth: 410 },
    ],
    [{ 'tessary.pdfNav.collapsed': 'true' }, { ...DEFAULT_PDF_NAV_PREFS, collapsed: true }],
  ])('reads %j', (stored, prefs) => {
    expect(loadPdfNavPrefs(memoryStorage(stored).storage)).toEqual(prefs)
  })

  it('writes the five values as text', () => {
    const { storage, items } = memoryStorage()
    savePdfNavPrefs(storage, { tab: 'contents', collapsed: true, sidebarWidth: 300, leftPaneWidth: 0, rightPaneWidth: 12 })
    expect(Object.fromEntries(items)).toEqual({
      'tessary.pdfNav.tab': 'contents',
      'tessary.pdfNav.collapsed': 'true',
      'tessary.pdfNav.sidebarWidth': '300',
      'tessary.pdfNav.leftPaneWidth': '0',
      'tessary.pdfNav.rightPaneWidth': '12',
    })
  })

  it('falls back to the defaults when storage fails', () => {
    expect(loadPdfNavPrefs(failing)).toEqual(DEFAULT_PDF_NAV_PREFS)
    expect(() => savePdfNavPrefs(failing, DEFAULT_PDF_NAV_PREFS)).not.toThrow()
  })
})

describe('book translation preferences', () => {
  const zh = { code: 'zh-CN', label: 'Chinese (Simplified)' }
  const ja = { code: 'ja', label: 'Japanese' }

  it('keeps well-formed entries only', () => {
    const { storage } = memoryStorage({
      [BOOK_TRANSLATION_PREFS_KEY]: JSON.stringify({
        good: { enabled: false, targetLanguage: ja },
        textFlag: { enabled: 'true', targetLanguage: ja },
        noLanguage: { enabled: true },
        numberCode: { enabled: true, targetLanguage: { code: 1, label: 'x' } },
      }),
    })
    expect(loadBookTranslationPrefs(storage)).toEqual({ good: { enabled: false, targetLanguage: ja } })
  })

  it.each([['not json'], ['[1,2]'], ['null']])('reads %j as empty', (text) => {
    expect(loadBookTranslationPrefs(memoryStorage({ [BOOK_TRANSLATION_PREFS_KEY]: text }).storage)).toEqual({})
  })

  it('survives a failing storage', () => {
    expect(loadBookTranslationPrefs(failing)).toEqual({})
    expect(() => saveBookTranslationPrefs(failing, {})).not.toThrow()
  })

  it.each([
    ['a first open', 'doc', {}, { enabled: true, targetLanguage: zh }, true],
    ['a stored language', 'doc', { doc: { enabled: false, targetLanguage: ja } }, { enabled: false, targetLanguage: ja }, false],
    ['a stored system language', 'doc', { doc: { enabled: false, targetLanguage: { code: 'system', label: '' } } }, { enabled: false, targetLanguage: zh }, true],
    ['a blank stored code', 'doc', { doc: { enabled: true, targetLanguage: { code: ' ', label: '' } } }, { enabled: true, targetLanguage: zh }, true],
    ['no book', '', {}, { enabled: true, targetLanguage: zh }, false],
  ])('%s', (_name, docId, prefs, pref, needsStoring) => {
    expect(resolveBookTranslationPref(docId, prefs, zh)).toEqual({ pref, needsStoring })
  })

  it('stores a first preference but never overwrites an entry', () => {
    const pref = { enabled: true, targetLanguage: zh }
    expect(withFirstBookPref({}, 'doc', pref)).toEqual({ doc: pref })
    expect(withFirstBookPref({ doc: { enabled: true, targetLanguage: { code: 'system', label: '' } } }, 'doc', pref)).toBeUndefined()
  })
})
