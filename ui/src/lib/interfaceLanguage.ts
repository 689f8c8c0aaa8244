// Which locale the interface speaks: the interface-language setting (the open settings
// dialog's unsaved choice while it is open), or the system's language for "Follow system",
// read again whenever the web view reports a change of its languages.
import { setLocale } from './i18n'
import { APP_LANGUAGE_CODE, SYSTEM_LANGUAGE_CODE, type Language } from './languages'

export function interfaceLocaleCode(appLanguage: Language | undefined, systemLanguage: string): string {
  const code = (appLanguage?.code ?? '').trim()
  if (code === '' || code === SYSTEM_LANGUAGE_CODE || code === APP_LANGUAGE_CODE) {
    return systemLanguage.trim() !== '' ? systemLanguage : 'en'
  }
  return code
}

/** Makes the chosen language current; returns the locale that became current. */
export function applyInterfaceLanguage(appLanguage: Language | undefined, systemLanguage: string): string {
  return setLocale(interfaceLocaleCode(appLanguage, systemLanguage))
}

type LanguageEvents = Pick<Window, 'addEventListener' | 'removeEventListener'>

/** Calls `onChange` after every "languagechange" of the web view; returns the disposer. */
export function watchSystemLanguage(target: LanguageEvents, onChange: () => void): () => void {
  const handler = () => onChange()
  target.addEventListener('languagechange', handler)
  return () => target.removeEventListener('languagechange', handler)
}
