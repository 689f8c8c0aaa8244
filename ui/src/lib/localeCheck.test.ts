import { describe, expect, it } from 'vitest'
import english from '../locales/en.json'
import { TRANSLATED_LOCALES } from '../locales/tables'
import { allLocaleProblems, localeTableProblems } from './localeCheck'

describe('locale tables', () => {
  it('every translated table has exactly the English keys and placeholders', () => {
    expect(allLocaleProblems(TRANSLATED_LOCALES, english)).toEqual([])
  })

  it('all seven languages are there', () => {
    expect(Object.keys(TRANSLATED_LOCALES).sort()).toEqual(['es', 'fr', 'ja', 'ko', 'zh-CN', 'zh-TW'])
  })
})

describe('localeTableProblems', () => {
  const reference = {
    'toast.copied': '{label} copied.',
    'home.recent': 'Recent',
    'error.localCache': 'tessary could not update its cache.',
  }
  it.each([
    ['a fitting table', { 'toast.copied': '{label} copié.', 'home.recent': 'Récents', 'error.localCache': 'tessary …' }, []],
    ['a dropped placeholder', { 'toast.copied': 'Copié.', 'home.recent': 'R', 'error.localCache': 'tessary' }, []],
    [
      'a missing key',
      { 'toast.copied': '{label}', 'error.localCache': 'tessary' },
      ['xx: missing key "home.recent"'],
    ],
    [
      'an extra key',
      { 'toast.copied': '{label}', 'home.recent': 'R', 'error.localCache': 'tessary', 'home.extra': 'E' },
      ['xx: key "home.extra" is not in the English table'],
    ],
    [
      'a foreign placeholder',
      { 'toast.copied': '{name} copié.', 'home.recent': 'R', 'error.localCache': 'tessary' },
      ['xx: "toast.copied" uses {name}, which English lacks'],
    ],
    [
      'a translated product name',
      { 'toast.copied': '{label}', 'home.recent': 'R', 'error.localCache': 'Tessaire' },
      ['xx: "error.localCache" does not name tessary'],
    ],
  ])('%s', (_name, table, problems) => {
    expect(localeTableProblems('xx', table, reference)).toEqual(problems)
  })
})
