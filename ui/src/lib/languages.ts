// Target languages: the 96 listed languages, the special entries "Follow system" and
// "App language", custom languages the user names, the sections of the language pickers, and
// the rule that turns a chosen language into the concrete language of a request.
import { lookupText } from './i18n'

export interface Language {
  code: string
  label: string
}

export const SYSTEM_LANGUAGE_CODE = 'system'
export const APP_LANGUAGE_CODE = 'app-language'
export const CUSTOM_LANGUAGE_PREFIX = 'custom:'

export const LANGUAGES: readonly Language[] = (
  [
    ['af', 'Afrikaans'], ['sq', 'Albanian'], ['am', 'Amharic'], ['ar', 'Arabic'],
    ['hy', 'Armenian'], ['as', 'Assamese'], ['az', 'Azerbaijani'], ['eu', 'Basque'],
    ['be', 'Belarusian'], ['bn', 'Bengali'], ['bs', 'Bosnian'], ['bg', 'Bulgarian'],
    ['my', 'Burmese'], ['ca', 'Catalan'], ['zh-CN', 'Chinese (Simplified)'],
    ['zh-TW', 'Chinese (Traditional)'], ['hr', 'Croatian'], ['cs', 'Czech'], ['da', 'Danish'],
    ['nl', 'Dutch'], ['en', 'English'], ['et', 'Estonian'], ['tl', 'Filipino'], ['fi', 'Finnish'],
    ['fr', 'French'], ['gl', 'Galician'], ['ka', 'Georgian'], ['de', 'German'], ['el', 'Greek'],
    ['gu', 'Gujarati'], ['ha', 'Hausa'], ['he', 'Hebrew'], ['hi', 'Hindi'], ['hu', 'Hungarian'],
    ['is', 'Icelandic'], ['ig', 'Igbo'], ['id', 'Indonesian'], ['ga', 'Irish'], ['it', 'Italian'],
    ['ja', 'Japanese'], ['jv', 'Javanese'], ['kn', 'Kannada'], ['kk', 'Kazakh'], ['km', 'Khmer'],
    ['ko', 'Korean'], ['ku', 'Kurdish'], ['ky', 'Kyrgyz'], ['lo', 'Lao'], ['lv', 'Latvian'],
    ['lt', 'Lithuanian'], ['lb', 'Luxembourgish'], ['mk', 'Macedonian'], ['ms', 'Malay'],
    ['ml', 'Malayalam'], ['mt', 'Maltese'], ['mi', 'Maori'], ['mr', 'Marathi'],
    ['mn', 'Mongolian'], ['ne', 'Nepali'], ['no', 'Norwegian'], ['or', 'Odia'], ['ps', 'Pashto'],
    ['fa', 'Persian'], ['pl', 'Polish'], ['pt', 'Portuguese'], ['pt-BR', 'Portuguese (Brazil)'],
    ['pt-PT', 'Portuguese (Portugal)'], ['pa', 'Punjabi'], ['ro', 'Romanian'], ['ru', 'Russian'],
    ['sr-Cyrl', 'Serbian (Cyrillic)'], ['sr-Latn', 'Serbian (Latin)'], ['si', 'Sinhala'],
    ['sk', 'Slovak'], ['sl', 'Slovenian'], ['so', 'Somali'], ['es', 'Spanish'],
    ['es-419', 'Spanish (Latin America)'], ['sw', 'Swahili'], ['sv', 'Swedish'], ['tg', 'Tajik'],
    ['ta', 'Tamil'], ['tt', 'Tatar'], ['te', 'Telugu'], ['th', 'Thai'], ['tr', 'Turkish'],
    ['tk', 'Turkmen'], ['uk', 'Ukrainian'], ['ur', 'Urdu'], ['uz', 'Uzbek'], ['vi', 'Vietnamese'],
    ['cy', 'Welsh'], ['xh', 'Xhosa'], ['yi', 'Yiddish'], ['yo', 'Yoruba'], ['zu', 'Zulu'],
  ] as const
).map(([code, label]) => ({ code, label }))

/** The seven interface languages, in the order the pickers show them. */
export const COMMON_LANGUAGE_CODES = ['zh-CN', 'zh-TW', 'en', 'ja', 'ko', 'es', 'fr'] as const

export const DEFAULT_TARGET_LANGUAGE: Language = { code: 'zh-CN', label: 'Chinese (Simplified)' }

const OWN_NAMES: Readonly<Record<string, string>> = { 'zh-CN': '简体中文', 'zh-TW': '繁體中文' }

const byCode = new Map(LANGUAGES.map((language) => [language.code, language]))
const byLowerCode = new Map(LANGUAGES.map((language) => [language.code.toLowerCase(), language]))
const ENGLISH: Language = byCode.get('en') ?? { code: 'en', label: 'English' }

export function listedLanguage(code: string): Language | undefined {
  return byCode.get(code)
}

export function commonLanguages(): Language[] {
  return COMMON_LANGUAGE_CODES.map((code) => byCode.get(code) ?? { code, label: code })
}

export function followSystemLanguage(): Language {
  return { code: SYSTEM_LANGUAGE_CODE, label: lookupText('languages.followSystem') }
}

export function appLanguageEntry(): Language {
  return { code: APP_LANGUAGE_CODE, label: lookupText('languages.app') }
}

export function isCustomLanguage(language: Language | undefined): boolean {
  return language !== undefined && language.code.startsWith(CUSTOM_LANGUAGE_PREFIX)
}

/** Trimmed, with every run of white space one space. */
export function collapseText(text: string): string {
  return text.trim().replace(/\s+/gu, ' ')
}

/** Accents dropped, lower-cased, every run of other than a-z and 0-9 one space. */
export function searchForm(text: string): string {
  return text
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim()
}

/**
 * The code part of a custom language. A name with no Latin letters or digits (粤语) has an
 * empty search form; it keeps its own lower-cased words instead, so that two such languages
 * never share one code.
 */
export function languageSlug(text: string): string {
  const form = searchForm(text)
  const words = form !== '' ? form : collapseText(text).toLowerCase()
  return words.split(' ').filter(Boolean).join('-')
}

/** The name of a language in that language itself, as the web view knows it. */
export type OwnLanguageName = (code: string) => string | undefined

export const ownLanguageName: OwnLanguageName = (code) => {
  try {
    const name = new Intl.DisplayNames([code], { type: 'language' }).of(code)
    return name === undefined || name === '' || name === code ? undefined : name
  } catch {
    return undefined
  }
}

export function languageOptionLabel(language: Language, nameOf: OwnLanguageName = ownLanguageName): string {
  if (language.code === SYSTEM_LANGUAGE_CODE) return lookupText('languages.followSystem')
  if (language.code === APP_LANGUAGE_CODE || isCustomLanguage(language)) return language.label
  return OWN_NAMES[language.code] ?? nameOf(language.code) ?? language.label
}

export function cacheLanguageLabel(code: string, nameOf: OwnLanguageName = ownLanguageName): string {
  if (code.startsWith(CUSTOM_LANGUAGE_PREFIX)) {
    return code
      .slice(CUSTOM_LANGUAGE_PREFIX.length)
      .split('-')
      .filter(Boolean)
      .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
      .join(' ')
  }
  return languageOptionLabel({ code, label: byCode.get(code)?.label ?? code }, nameOf)
}

/**
 * Whether a language matches a typed query, given the query's search form and its collapsed
 * text. A query in a script without Latin letters has an empty search form; it still matches
 * through its text, so typing 日本語 finds Japanese by its own name.
 */
export function matchesLanguageQuery(
  language: Language,
  query: string,
  collapsedQuery: string,
  nameOf: OwnLanguageName = ownLanguageName,
): boolean {
  if (query === '' && collapsedQuery === '') return true
  const lowered = collapsedQuery.toLowerCase()
  return [language.label, language.code, languageOptionLabel(language, nameOf)]
    .filter((text) => text !== '')
    .some(
      (text) =>
        (query !== '' && searchForm(text).includes(query)) ||
        (lowered !== '' && text.toLowerCase().includes(lowered)),
    )
}

export function customLanguageCandidate(query: string, value: Language | undefined): Language | undefined {
  const typed = collapseText(query)
  if (typed === '') return undefined
  const form = searchForm(typed)
  const sameName = (label: string) =>
    form !== '' ? searchForm(label) === form : collapseText(label).toLowerCase() === typed.toLowerCase()
  const listed = LANGUAGES.some(
    (language) => sameName(language.label) || language.code.toLowerCase() === typed.toLowerCase(),
  )
  if (listed) return undefined
  if (value !== undefined && isCustomLanguage(value) && sameName(value.label)) return undefined
  return { label: typed, code: CUSTOM_LANGUAGE_PREFIX + languageSlug(typed) }
}

export type LanguageSectionId = 'leading' | 'common' | 'all' | 'app-search'

export interface LanguageSection {
  id: LanguageSectionId
  title?: string
  items: Language[]
}

function listSections(query: string, leading: Language[], nameOf: OwnLanguageName): LanguageSection[] {
  const typed = collapseText(query)
  if (typed !== '') {
    const form = searchForm(typed)
    const items = LANGUAGES.filter((language) => matchesLanguageQuery(language, form, typed, nameOf))
    return items.length > 0 ? [{ id: 'all', items }] : []
  }
  const sections: LanguageSection[] = [
    { id: 'leading', items: leading },
    { id: 'common', items: commonLanguages() },
    { id: 'all', title: lookupText('languages.all'), items: [...LANGUAGES] },
  ]
  return sections.filter((section) => section.items.length > 0)
}

/** The book's language picker in the translation pane. */
export function defaultLanguageSections(query: string, nameOf = ownLanguageName): LanguageSection[] {
  return listSections(query, [], nameOf)
}

/** The settings' "Translate to" picker: "App language" leads. */
export function defaultTargetSections(query: string, nameOf = ownLanguageName): LanguageSection[] {
  return listSections(query, [appLanguageEntry()], nameOf)
}

/** The settings' "App language" picker: "Follow system", then the seven interface languages. */
export function interfaceLanguageSections(query: string, nameOf = ownLanguageName): LanguageSection[] {
  const typed = collapseText(query)
  const system = followSystemLanguage()
  if (typed === '') {
    return [
      { id: 'leading', items: [system] },
      { id: 'common', items: commonLanguages() },
    ]
  }
  const form = searchForm(typed)
  const items = [system, ...commonLanguages()].filter((language) =>
    matchesLanguageQuery(language, form, typed, nameOf),
  )
  return [{ id: 'app-search', items }]
}

/** The interface-language setting: "Follow system" unless it names one of the seven exactly. */
export function normalizeAppLanguage(language: Language | null | undefined): Language {
  const code = (language?.code ?? '').trim()
  if (!(COMMON_LANGUAGE_CODES as readonly string[]).includes(code)) return followSystemLanguage()
  const label = (language?.label ?? '').trim()
  return { code, label: label !== '' ? label : (byCode.get(code)?.label ?? code) }
}

/** The default target language of the settings; any code is kept, custom ones included. */
export function normalizeDefaultLanguage(language: Language | null | undefined): Language {
  const trimmedCode = (language?.code ?? '').trim()
  if (trimmedCode === APP_LANGUAGE_CODE) return appLanguageEntry()
  const code = trimmedCode !== '' ? trimmedCode : DEFAULT_TARGET_LANGUAGE.code
  const label = (language?.label ?? '').trim()
  return { code, label: label !== '' ? label : (byCode.get(code)?.label ?? code) }
}

/** The listed language a locale tag stands for (the default target language for none). */
export function languageForLocale(locale: string | null | undefined): Language {
  const tag = collapseText(locale ?? '')
  if (tag === '') return DEFAULT_TARGET_LANGUAGE
  const exact = byLowerCode.get(tag.toLowerCase())
  if (exact !== undefined) return exact
  const normalized = tag.replace(/_/g, '-').toLowerCase()
  if (normalized.startsWith('zh')) {
    const traditional =
      normalized.includes('hant') || ['-tw', '-hk', '-mo'].some((end) => normalized.endsWith(end))
    return byCode.get(traditional ? 'zh-TW' : 'zh-CN') ?? DEFAULT_TARGET_LANGUAGE
  }
  const base = normalized.split('-')[0] ?? ''
  return byLowerCode.get(base) ?? ENGLISH
}

/** The concrete target language of a request: never "Follow system", never "App language". */
export function resolveTargetLanguage(
  chosen: Language | null | undefined,
  appLanguage: Language | null | undefined,
  browserLanguage: string,
): Language {
  const target = normalizeDefaultLanguage(chosen)
  if (target.code !== APP_LANGUAGE_CODE) return target
  const app = normalizeAppLanguage(appLanguage)
  return app.code === SYSTEM_LANGUAGE_CODE ? languageForLocale(browserLanguage) : app
}

/** The web view's language: its first preferred language, else its language, else "en". */
export function browserLanguage(navigator: { languages?: readonly string[]; language?: string } | undefined): string {
  const preferred = navigator?.languages?.find((code) => code.trim() !== '')
  if (preferred !== undefined) return preferred
  const single = navigator?.language ?? ''
  return single.trim() !== '' ? single : 'en'
}
