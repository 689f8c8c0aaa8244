import { HouseIcon } from '@phosphor-icons/react'
import { useCallback } from 'react'
import { lookupText } from '../lib/i18n'
import { columnPlacement, railSectionPlacement, type FlexPlacement, type PanelVisibility } from '../lib/readerLayout'
import type { ReaderStore, ReaderView } from '../lib/readerStore'
import { readerStatusText } from '../lib/pdfExtractionCacheQueue'
import type { AppSettings } from '../lib/records'
import type { PdfNavTab } from '../lib/storedPrefs'
import type { Theme } from '../lib/theme'
import type { ToastOptions } from '../lib/toasts'
import { DocumentStatusSurface } from './DocumentStatusSurface'
import { PanelToggleGroup } from './PanelToggleGroup'
import { PdfNavigationSidebar } from './PdfNavigationSidebar'
import { PdfViewer } from './PdfViewer'
import { ThemeToggle } from './ThemeToggle'
import { TranslationPane } from './TranslationPane'

export interface ReaderScreenProps {
  reader: ReaderStore
  view: ReaderView
  settings: AppSettings
  panels: PanelVisibility
  onPanelsChange: (panels: PanelVisibility) => void
  navTab: PdfNavTab
  onNavTabChange: (tab: PdfNavTab) => void
  theme: Theme
  onThemeToggle: () => void
  showToast: (options: ToastOptions) => void
}

function placementStyle(placement: FlexPlacement, axis: 'width' | 'height') {
  if (placement.hidden) return { flex: '0 0 0', [axis]: 0, [axis === 'width' ? 'minWidth' : 'minHeight']: 0, overflow: 'hidden' }
  return { flex: `${placement.flexGrow} ${placement.flexShrink} ${placement.flexBasis}px`, [axis === 'width' ? 'minWidth' : 'minHeight']: placement.minSize }
}

/** The reader: a header with the panel toggles, and the navigation, original and rail columns. */
export function ReaderScreen({ reader, view, settings, panels, onPanelsChange, navTab, onNavTabChange, theme, onThemeToggle, showToast }: ReaderScreenProps) {
  const flip = useCallback((direction: 'next' | 'prev') => reader.flipPage(direction), [reader])
  const setResolved = useCallback((scale: number) => reader.setResolvedScale(scale), [reader])
  const navigate = useCallback((page: number) => reader.goToPage(page), [reader])
  const doc = view.pdfDocument
  const extracting = view.documentStatus === readerStatusText('extracting-text')
  const stored = {}
  const original = () => {
    if (doc !== undefined) {
      return (
        <PdfViewer
          pdfDoc={doc}
          pageSizes={view.pageSizes}
          currentPage={view.currentPage}
          zoomMode={view.zoomMode}
          manualScale={view.manualScale}
          scrollAnchor={view.scrollAnchor}
          paragraphs={view.currentPageDoc?.paragraphs ?? []}
          highlightPid={view.hoverPid ?? view.activePid}
          onNavigateToPage={navigate}
          onRequestPageChange={flip}
          onZoomModeChange={(mode) => reader.setZoomMode(mode)}
          onManualScaleChange={(scale) => reader.setManualScale(scale)}
          onResolvedScaleChange={setResolved}
          overlayStatusMessage={extracting ? view.documentStatus : undefined}
          overlayProgress={extracting ? view.loadingProgress : undefined}
        />
      )
    }
    if (view.documentStatus !== undefined || view.loadingProgress !== undefined) {
      return (
        <DocumentStatusSurface message={view.documentStatus ?? readerStatusText('loading-document')} progress={view.loadingProgress} variant="blocking" />
      )
    }
    return <p className="reader-empty">{lookupText('reader.noDocumentLoaded')}</p>
  }
  return (
    <main className="reader-shell" data-testid="reader">
      <header className="reader-header">
        <div className="reader-header__start">
          <button type="button" className="icon-button" aria-label={lookupText('common.home')} title={lookupText('common.home')} onClick={() => reader.closeBook()}>
            <HouseIcon size={18} aria-hidden="true" />
          </button>
          <span className="reader-header__title type-section-title">{view.title ?? ''}</span>
        </div>
        <PanelToggleGroup panels={panels} onChange={onPanelsChange} />
        <div className="reader-header__end">
          <ThemeToggle theme={theme} onToggle={onThemeToggle} showHoverLabel hoverLabel="theme.switch" />
        </div>
      </header>
      <div className="reader-workspace">
        <div className="reader-column" style={placementStyle(columnPlacement('navigation', panels, stored), 'width')}>
          {panels.navigation &&
            (doc !== undefined ? (
              <PdfNavigationSidebar
                docId={view.docId}
                pdfDoc={doc}
                pageSizes={view.pageSizes}
                currentPage={view.currentPage}
                outline={view.outline}
                activeTab={navTab}
                onTabChange={onNavTabChange}
                onNavigate={navigate}
              />
            ) : (
              <p className="reader-empty">{lookupText('nav.noContents')}</p>
            ))}
        </div>
        <div className="reader-column reader-column--original" style={placementStyle(columnPlacement('original', panels, stored), 'width')}>
          {panels.original && original()}
        </div>
        <div className="reader-column reader-rail" style={placementStyle(columnPlacement('rail', panels, stored), 'width')}>
          <div className="reader-rail__section" style={placementStyle(railSectionPlacement('translation', panels, stored), 'height')}>
            {panels.translation &&
              (doc === undefined ? (
                <p className="reader-empty">Translations will appear here.</p>
              ) : (
                <TranslationPane
                  mode="pdf"
                  translationEnabled={view.translationEnabled}
                  targetLanguage={view.paneTargetLanguage}
                  onTranslationPreferenceChange={(pref) => reader.setTranslationPreference(pref)}
                  providerPresets={settings.presets}
                  activeProviderPresetId={view.presetInUse?.id}
                  onActiveProviderPresetChange={(id) => void reader.activatePreset(id)}
                  currentPage={view.currentPage}
                  setupRequired={view.setupRequired}
                  extractionProgress={view.extractionProgress}
                  progressLabel={view.progressLabel}
                  progressDetailLabel={view.progressDetailLabel}
                  activePid={view.activePid}
                  hoverPid={view.hoverPid}
                  onHoverPid={(pid) => reader.setHoverPid(pid)}
                  statusMap={view.statusMap}
                  onSeekPage={(page) => reader.seekPage(page)}
                  page={view.currentPageDoc}
                  pageTranslation={view.currentTranslation}
                  loadingMessage={view.loadingMessage}
                  onRetryPage={(page) => reader.redoPage(page)}
                  canRetryPage={view.canRetryPage}
                  showToast={showToast}
                />
              ))}
          </div>
        </div>
      </div>
    </main>
  )
}
