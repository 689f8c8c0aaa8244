import { afterEach, describe, expect, it } from 'vitest'
import '../locales/shortlist'
import { currentLocale, hasLocalText, lookupText, registerLocale, setLocale, type TextKey } from './i18n'

afterEach(() => {
  setLocale('en')
})

describe('setLocale', () => {
  it.each([
    ['fr', 'fr'],
    ['zh-CN', 'zh-CN'],
    ['zh-TW', 'zh-TW'],
    ['en-US', 'en'],
    ['ja-JP', 'ja'],
    ['ko-KR', 'ko'],
    ['es-419', 'es'],
    ['zh', 'en'],
    ['zh-HK', 'en'],
    ['zh-SG', 'en'],
    ['pt-BR', 'en'],
    ['de', 'en'],
    ['', 'en'],
  ])('%j makes %j current', (code, expected) => {
    expect(setLocale(code)).toBe(expected)
    expect(currentLocale()).toBe(expected)
  })
})

describe('lookupText', () => {
  it('falls back from the current table to English, then to the key', () => {
    registerLocale('xx', { 'common.save': 'Sauve', 'common.off': '' })
    setLocale('xx')
    expect(lookupText('common.save')).toBe('Sauve')
    expect(lookupText('common.off')).toBe('')
    expect(lookupText('common.cancel')).toBe('Cancel')
    expect(lookupText('no.such.key' as TextKey)).toBe('no.such.key')
  })

  it.each<[TextKey, Record<string, string>, string]>([
    ['toast.copied', { label: 'Translation' }, 'Translation copied.'],
    ['toast.copied', { label: '{label}' }, '{label} copied.'],
    ['cache.deleteBookCacheDescription', { title: '{count}' }, 'Delete cached pages for {count}? This can\'t be undone.'],
    [
      'translation.annotationNeedsReview',
      { count: '2', plural: 's' },
      '2 annotations need review on this page.',
    ],
    [
      'translation.annotationNeedsReview',
      { count: '1', plural: '' },
      '1 annotation need review on this page.',
    ],
    [
      'readerStatus.translateAll.transientRetryLabel',
      { error: 'Timeout on {page}', page: '4', remainingSeconds: '30' },
      'Timeout on {page} on page 4. Retrying in 30s',
    ],
    ['toast.presetTestsFailed', {}, '{count} preset tests failed.'],
    ['common.save', { unused: 'x' }, 'Save'],
    ['about.version', { appVersion: '$&1.4.0' }, 'Version v$&1.4.0'],
  ])('%s with %j', (key, params, expected) => {
    expect(lookupText(key, params)).toBe(expected)
  })

  it('reads the current table after a switch', () => {
    setLocale('ja')
    expect(lookupText('theme.switch')).toBe('テーマ')
    setLocale('fr-CA')
    expect(lookupText('common.settings')).toBe('Réglages')
  })
})

describe('hasLocalText', () => {
  it('answers for the current table or the one named', () => {
    registerLocale('yy', { 'languages.search': 'Chercher', 'languages.searchOrCustom': '' })
    setLocale('yy')
    expect(hasLocalText('languages.search')).toBe(true)
    expect(hasLocalText('languages.searchOrCustom')).toBe(false)
    expect(hasLocalText('languages.searchSupported')).toBe(false)
    expect(hasLocalText('languages.searchSupported', 'en')).toBe(true)
    expect(hasLocalText('languages.search', 'unregistered')).toBe(false)
  })
})
