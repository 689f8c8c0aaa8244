import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react'
import { ReaderScreen } from '../components/ReaderScreen'
import { ConfirmDialog } from '../components/ConfirmDialog'
import { HomeView } from '../components/HomeView'
import { useToast } from '../components/ToastProvider'
import { useLocale } from '../components/useLocale'
import { SettingsStore } from '../lib/appSettings'
import { lookupText } from '../lib/i18n'
import { applyInterfaceLanguage, watchSystemLanguage } from '../lib/interfaceLanguage'
import { browserLanguage } from '../lib/languages'
import type { OpenPdfDocument } from '../lib/pdfDocument'
import { presetInUse, presetSetUp } from '../lib/providers'
import { describeFocus, hasOpenOverlay, readerKeyIntent } from '../lib/readerKeys'
import { DEFAULT_PANELS, isRailVisible, togglePanel, windowMinSize, windowTitle, type PanelVisibility } from '../lib/readerLayout'
import { ReaderStore } from '../lib/readerStore'
import { browserStorage, loadPdfNavPrefs, savePdfNavPrefs, type PdfNavTab } from '../lib/storedPrefs'
import { applyAppearance, colorSchemeQuery } from '../lib/theme'
import { syncWindowSizeConstraints, syncWindowTitle } from '../lib/windowChrome'

export interface AppProps {
  /** The live settings; a fresh store reading the core when none is given. */
  store?: SettingsStore
  /** The PDF engine; PDF.js itself when none is given. */
  openPdfDocument?: OpenPdfDocument
}

const lazyEngine: OpenPdfDocument = (bytes) => {
  const loading = import('../lib/pdfEngine').then((engine) => engine.openPdfDocument(bytes))
  return {
    promise: loading.then((task) => task.promise),
    destroy: () => loading.then((task) => task.destroy()),
  }
}

/** The root of the interface: the live settings, the reader, the interface language, the
 *  appearance and the window. */
export function App({ store: given, openPdfDocument = lazyEngine }: AppProps) {
  const [store] = useState(() => given ?? new SettingsStore())
  const { settings, loaded } = useSyncExternalStore(store.subscribe, store.getSnapshot)
  const [systemLanguage, setSystemLanguage] = useState(() => browserLanguage(globalThis.navigator))
  const { showToast } = useToast()
  const [reader] = useState(
    () =>
      new ReaderStore({
        settings: store,
        openPdfDocument,
        storage: browserStorage(),
        browserLanguage: () => browserLanguage(globalThis.navigator),
        backgroundNotifyMs: 100,
      }),
  )
  const view = useSyncExternalStore(reader.subscribe, reader.getSnapshot)
  const [panels, setPanels] = useState<PanelVisibility>(DEFAULT_PANELS)
  const [navPrefs] = useState(() => loadPdfNavPrefs(browserStorage()))
  const [navTab, setNavTab] = useState<PdfNavTab>(navPrefs.tab)
  useLocale()

  // The one PDF engine worker is made when the interface starts, just after the first paint,
  // so the first book opened does not wait for the worker's script.
  useEffect(() => {
    if (typeof Worker === 'undefined') return
    const timer = setTimeout(() => {
      import('../lib/pdfEngine').then(
        (engine) => engine.installPdfEngine(),
        (error: unknown) => console.error('Failed to start the PDF engine:', error),
      )
    }, 0)
    return () => clearTimeout(timer)
  }, [])

  useEffect(() => reader.setToastSink(showToast), [reader, showToast])
  useEffect(() => reader.start(), [reader])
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

  useEffect(() => {
    void syncWindowTitle(windowTitle(view.view, view.title))
  }, [view.view, view.title])
  // The window's minimum size follows the reader's workspace; none on the home view.
  useLayoutEffect(() => {
    const shell = view.view === 'reader' ? document.querySelector('.reader-shell') : null
    const header = shell?.querySelector('.reader-header')
    if (shell === null || shell === undefined || header === null || header === undefined) {
      void syncWindowSizeConstraints(undefined)
      return
    }
    const style = getComputedStyle(shell)
    const px = (value: string) => Number.parseFloat(value) || 0
    void syncWindowSizeConstraints(
      windowMinSize('reader', panels, {
        paddingLeft: px(style.paddingLeft),
        paddingRight: px(style.paddingRight),
        paddingTop: px(style.paddingTop),
        paddingBottom: px(style.paddingBottom),
        headerHeight: header.getBoundingClientRect().height,
        rowGap: px(style.rowGap),
      }),
    )
  }, [view.view, panels])

  // Showing the rail again beside the page brings the page back to its width.
  const railVisible = isRailVisible(panels)
  const railWasVisible = useRef(railVisible)
  useEffect(() => {
    const appeared = railVisible && !railWasVisible.current
    railWasVisible.current = railVisible
    const s = reader.getSnapshot()
    if (appeared && panels.original && s.fileType === 'pdf' && s.zoomMode !== 'fit-width') reader.setZoomMode('fit-width')
  }, [railVisible, panels.original, reader])

  const changeNavTab = useCallback(
    (tab: PdfNavTab) => {
      setNavTab(tab)
      savePdfNavPrefs(browserStorage(), { ...navPrefs, tab })
    },
    [navPrefs],
  )

  useEffect(() => {
    const ac = new AbortController()
    window.addEventListener(
      'keydown',
      (event) => {
        const intent = readerKeyIntent(
          event,
          describeFocus(document.activeElement),
          { view: reader.getSnapshot().view, panels, overlayOpen: hasOpenOverlay(document) },
        )
        if (intent === undefined) return
        const s = reader.getSnapshot()
        event.preventDefault()
        switch (intent) {
          case 'open-file':
            void reader.openBookFile()
            break
          case 'toggle-chat':
            setPanels((p) => togglePanel(p, 'chat'))
            break
          case 'hide-chat':
            setPanels((p) => togglePanel(p, 'chat'))
            break
          case 'close-book':
            reader.closeBook()
            break
          case 'previous-page':
            reader.goToPage(s.currentPage - 1)
            break
          case 'next-page':
            reader.goToPage(s.currentPage + 1)
            break
          case 'zoom-in':
            reader.setManualScale(s.resolvedScale + 0.05)
            break
          case 'zoom-out':
            reader.setManualScale(s.resolvedScale - 0.05)
            break
          case 'zoom-fit-width':
            reader.setZoomMode('fit-width')
            break
        }
      },
      { signal: ac.signal },
    )
    return () => ac.abort()
  }, [reader, panels])

  const setUp = presetSetUp(presetInUse(settings, view.sessionFallbackPresetId))

  const prompt = view.reconnectPrompt
  const dialogs = (
    <>
      <ConfirmDialog
        open={view.bookNotFound !== undefined}
        onOpenChange={(open) => !open && reader.dismissBookNotFound()}
        title={lookupText('dialog.bookNotFoundTitle')}
        description={lookupText('dialog.bookNotFoundDescription')}
        actions={[
          {
            label: lookupText('dialog.locateDocument'),
            variant: 'primary',
            onSelect: () => view.bookNotFound !== undefined && void reader.locateBook(view.bookNotFound),
          },
        ]}
      />
      <ConfirmDialog
        open={view.reconnectPrompt !== undefined}
        onOpenChange={(open) => !open && reader.dismissReconnectPrompt()}
        title={lookupText(view.reconnectPrompt?.mode === 'similar' ? 'dialog.reconnectBook' : 'dialog.differentDocument')}
        description={lookupText(view.reconnectPrompt?.mode === 'similar' ? 'dialog.fileNotExactMatch' : 'dialog.fileDifferentDocument')}
        actions={
          view.reconnectPrompt === undefined
            ? []
            : view.reconnectPrompt.mode === 'similar'
              ? [
                  { label: lookupText('dialog.sameBook'), variant: 'primary', onSelect: () => prompt && void reader.reconnect(prompt) },
                  { label: lookupText('dialog.differentBookOpenAsNew'), onSelect: () => prompt && void reader.openAsNew(prompt) },
                ]
              : [
                  { label: lookupText('dialog.openAsNewBook'), variant: 'primary', onSelect: () => prompt && void reader.openAsNew(prompt) },
                  { label: lookupText('dialog.chooseAnotherFile'), onSelect: () => prompt && void reader.locateBook(prompt.book) },
                ]
        }
      />
    </>
  )
  if (view.view === 'reader') {
    return (
      <>
        <ReaderScreen
          reader={reader}
          view={view}
          settings={settings}
          panels={panels}
          onPanelsChange={setPanels}
          navTab={navTab}
          onNavTabChange={changeNavTab}
          theme={settings.theme}
          onThemeToggle={() => void store.toggleTheme()}
          showToast={showToast}
        />
        {dialogs}
      </>
    )
  }
  return (
    <>
      <HomeView
        theme={settings.theme}
        onThemeToggle={() => void store.toggleTheme()}
        showTranslationSetupCallout={loaded && !setUp}
        onOpenFile={() => void reader.openBookFile()}
        onOpenBook={(entry) => void reader.openRecentBook(entry)}
      />
      {dialogs}
    </>
  )
}
