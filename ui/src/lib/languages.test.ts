import { afterEach, describe, expect, it } from 'vitest'
import '../locales/shortlist'
import { setLocale } from './i18n'
import {
  cacheLanguageLabel,
  customLanguageCandidate,
  defaultLanguageSections,
  defaultTargetSections,
  interfaceLanguageSections,
  LANGUAGES,
  languageForLocale,
  languageOptionLabel,
  normalizeAppLanguage,
  normalizeDefaultLanguage,
  resolveTargetLanguage,
  searchForm,
  browserLanguage,
} from './languages'

afterEach(() => {
  setLocale('en')
})

describe('the language list', () => {
  it('holds 96 unique codes', () => {
    expect(LANGUAGES).toHaveLength(96)
    expect(new Set(LANGUAGES.map((l) => l.code)).size).toBe(96)
  })
})

describe('languageForLocale', () => {
  it.each([
    ['pt-BR', 'pt-BR'],
    ['PT-br', 'pt-BR'],
    ['es-MX', 'es'],
    ['zh-Hant-HK', 'zh-TW'],
    ['zh-MO', 'zh-TW'],
    ['zh_TW', 'zh-TW'],
    ['zh-HK', 'zh-TW'],
    ['zh-SG', 'zh-CN'],
    ['zh', 'zh-CN'],
    ['zh-Hans', 'zh-CN'],
    ['sr-Cyrl-RS', 'en'],
    ['nb-NO', 'en'],
    ['ja', 'ja'],
    ['fr_CA', 'fr'],
    ['  de-AT ', 'de'],
    ['', 'zh-CN'],
    [null, 'zh-CN'],
  ])('%j → %s', (locale, code) => {
    expect(languageForLocale(locale).code).toBe(code)
  })
})

describe('resolveTargetLanguage', () => {
  const app = { code: 'app-language', label: 'App language' }
  it.each([
    ['App language, Follow system, browser ja', app, { code: 'system', label: '' }, 'ja', { code: 'ja', label: 'Japanese' }],
    ['App language, interface fr', app, { code: 'fr', label: 'French' }, 'ja', { code: 'fr', label: 'French' }],
    ['App language, unknown interface code', app, { code: 'de', label: 'German' }, 'es-MX', { code: 'es', label: 'Spanish' }],
    ['a listed language', { code: 'de', label: 'German' }, undefined, 'ja', { code: 'de', label: 'German' }],
    ['a custom language', { code: 'custom:old-norse', label: 'Old Norse' }, undefined, 'en', { code: 'custom:old-norse', label: 'Old Norse' }],
    ['an empty code', { code: ' ', label: '' }, undefined, 'en', { code: 'zh-CN', label: 'Chinese (Simplified)' }],
    ['nothing chosen', undefined, undefined, 'en', { code: 'zh-CN', label: 'Chinese (Simplified)' }],
  ])('%s', (_name, chosen, appLanguage, browser, expected) => {
    expect(resolveTargetLanguage(chosen, appLanguage, browser)).toEqual(expected)
  })
})

describe('normalising the two settings', () => {
  it.each([
    [{ code: 'ZH-CN', label: 'Chinese' }, { code: 'system', label: 'Follow system' }],
    [{ code: 'de', label: 'German' }, { code: 'system', label: 'Follow system' }],
    [{ code: '', label: 'x' }, { code: 'system', label: 'Follow system' }],
    [null, { code: 'system', label: 'Follow system' }],
    [{ code: ' ja ', label: '' }, { code: 'ja', label: 'Japanese' }],
    [{ code: 'zh-TW', label: ' 繁體中文 ' }, { code: 'zh-TW', label: '繁體中文' }],
  ])('interface language %j', (stored, expected) => {
    expect(normalizeAppLanguage(stored)).toEqual(expected)
  })

  it.each([
    [{ code: '', label: '' }, { code: 'zh-CN', label: 'Chinese (Simplified)' }],
    [{ code: 'app-language', label: 'whatever' }, { code: 'app-language', label: 'App language' }],
    [{ code: 'custom:klingon', label: ' klingon ' }, { code: 'custom:klingon', label: 'klingon' }],
    [{ code: 'xx', label: '' }, { code: 'xx', label: 'xx' }],
  ])('default language %j', (stored, expected) => {
    expect(normalizeDefaultLanguage(stored)).toEqual(expected)
  })

  it('labels App language in the current interface language', () => {
    setLocale('ja')
    expect(normalizeDefaultLanguage({ code: 'app-language', label: '' }).label).toBe('アプリの言語')
  })
})

describe('custom languages', () => {
  it.each([
    ['klingon', undefined, { label: 'klingon', code: 'custom:klingon' }],
    ['  Old \t  Norse  ', undefined, { label: 'Old Norse', code: 'custom:old-norse' }],
    ['old norse', { code: 'custom:old-norse', label: 'Old Norse' }, undefined],
    ['FRENCH', undefined, undefined],
    ['pt-br', undefined, undefined],
    ['Français', undefined, { label: 'Français', code: 'custom:francais' }],
    ['粤语', undefined, { label: '粤语', code: 'custom:粤语' }],
    ['   ', undefined, undefined],
  ])('%j (current %j)', (query, value, expected) => {
    expect(customLanguageCandidate(query, value)).toEqual(expected)
  })

  it.each([
    ['custom:old-norse', 'Old Norse'],
    ['custom:--sea--elvish', 'Sea Elvish'],
    ['zh-TW', '繁體中文'],
    ['de', 'Deutsch'],
  ])('cache label of %s is %s', (code, label) => {
    expect(cacheLanguageLabel(code)).toBe(label)
  })
})

describe('picker sections', () => {
  const ids = (sections: { id: string; items: { code: string }[] }[]) =>
    sections.map((s) => [s.id, s.items.length])

  it('without a query: leading, common, then all languages', () => {
    expect(ids(defaultTargetSections(''))).toEqual([
      ['leading', 1],
      ['common', 7],
      ['all', 96],
    ])
    expect(ids(defaultLanguageSections('  '))).toEqual([
      ['common', 7],
      ['all', 96],
    ])
    expect(defaultLanguageSections('')[1]?.title).toBe('All languages')
  })

  it.each([
    ['ger', ['de']],
    ['de', ['de']],
    ['GERMAN', ['de']],
    ['Deutsch', ['de']],
    ['日本語', ['ja']],
    ['portuguese (brazil)', ['pt-BR']],
    ['klingon', []],
  ])('searching %j lists %j', (query, codes) => {
    const sections = defaultLanguageSections(query)
    const found = sections.flatMap((s) => s.items.map((l) => l.code))
    expect(found.filter((code) => codes.includes(code))).toEqual(codes)
    if (codes.length === 0) expect(sections).toEqual([])
  })

  it('the interface picker offers Follow system and the seven languages', () => {
    expect(interfaceLanguageSections('').map((s) => s.items.map((l) => l.code))).toEqual([
      ['system'],
      ['zh-CN', 'zh-TW', 'en', 'ja', 'ko', 'es', 'fr'],
    ])
    expect(interfaceLanguageSections('fol')[0]?.items.map((l) => l.code)).toEqual(['system'])
  })
})

describe('labels', () => {
  it.each([
    [{ code: 'system', label: 'x' }, 'Follow system'],
    [{ code: 'app-language', label: 'App language' }, 'App language'],
    [{ code: 'zh-CN', label: 'Chinese (Simplified)' }, '简体中文'],
    [{ code: 'ja', label: 'Japanese' }, '日本語'],
    [{ code: 'ko', label: 'Korean' }, '한국어'],
    [{ code: 'custom:klingon', label: 'klingon' }, 'klingon'],
  ])('%j shows %j', (language, label) => {
    expect(languageOptionLabel(language)).toBe(label)
  })

  it('falls back to the list label when the name facility has none', () => {
    expect(languageOptionLabel({ code: 'de', label: 'German' }, () => undefined)).toBe('German')
  })

  it.each([
    ['Français', 'francais'],
    ['Portuguese (Brazil)', 'portuguese brazil'],
  ])('search form of %j is %j', (text, form) => {
    expect(searchForm(text)).toBe(form)
  })
})

describe('browserLanguage', () => {
  it.each([
    [{ languages: ['ja-JP', 'en'], language: 'en' }, 'ja-JP'],
    [{ languages: [], language: 'fr' }, 'fr'],
    [{ languages: [], language: '' }, 'en'],
    [undefined, 'en'],
  ])('%j → %s', (navigator, language) => {
    expect(browserLanguage(navigator)).toBe(language)
  })
})
