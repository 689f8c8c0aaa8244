import { useEffect, useLayoutEffect, useState, useSyncExternalStore } from 'react'
import { StartScreen } from '../components/StartScreen'
import { useLocale } from '../components/useLocale'
import { SettingsStore } from '../lib/appSettings'
import { applyInterfaceLanguage, watchSystemLanguage } from '../lib/interfaceLanguage'
import { browserLanguage } from '../lib/languages'
import { presetInUse, presetSetUp } from '../lib/providers'
import { windowTitle } from '../lib/readerLayout'
import { applyAppearance, colorSchemeQuery } from '../lib/theme'
import { syncWindowSizeConstraints, syncWindowTitle } from '../lib/windowChrome'

export interface AppProps {
  /** The live settings; a fresh store reading the core when none is given. */
  store?: SettingsStore
}

/** The root of the interface: the live settings, the interface language, the appearance and
 *  the window, with the start screen for now. */
export function App({ store: given }: AppProps) {
  const [store] = useState(() => given ?? new SettingsStore())
  const { settings, loaded } = useSyncExternalStore(store.subscribe, store.getSnapshot)
  const [systemLanguage, setSystemLanguage] = useState(() => browserLanguage(globalThis.navigator))
  useLocale()

  useEffect(() => {
    void store.load()
  }, [store])

  useEffect(
    () => watchSystemLanguage(window, () => setSystemLanguage(browserLanguage(globalThis.navigator))),
    [],
  )

  // Before paint, so the first frame already speaks the chosen language.
  // The page's language follows, so that Chinese and Japanese text takes its own glyphs.
  useLayoutEffect(() => {
    document.documentElement.lang = applyInterfaceLanguage(settings.appLanguage, systemLanguage)
  }, [settings.appLanguage, systemLanguage])

  useEffect(
    () => applyAppearance(document.documentElement, settings.theme, settings.accentColor, colorSchemeQuery()),
    [settings.theme, settings.accentColor],
  )

  // The start screen: the product name as title and no bounds on the window's size.
  useEffect(() => {
    void syncWindowTitle(windowTitle('home', null))
    void syncWindowSizeConstraints(undefined)
  }, [])

  const setUp = presetSetUp(presetInUse(settings, undefined))

  return (
    <StartScreen
      theme={settings.theme}
      onThemeToggle={() => void store.toggleTheme()}
      showTranslationSetupCallout={loaded && !setUp}
    />
  )
}
