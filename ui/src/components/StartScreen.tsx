import { FolderOpenIcon, GearIcon } from '@phosphor-icons/react'
import { lookupText } from '../lib/i18n'
import type { Theme } from '../lib/theme'
import { ThemeToggle } from './ThemeToggle'

export interface StartScreenProps {
  theme: Theme
  onThemeToggle: () => void
  /** Settings loaded and no usable preset. */
  showTranslationSetupCallout?: boolean
  onOpenFile?: () => void
  onOpenSettings?: () => void
}

/** What the window shows at start: the product's name, the open area and the setup call-out. */
export function StartScreen({
  theme,
  onThemeToggle,
  showTranslationSetupCallout = false,
  onOpenFile,
  onOpenSettings,
}: StartScreenProps) {
  return (
    <main className="start-screen" data-testid="start-screen">
      <header className="start-screen__header">
        <div className="start-screen__tools">
          <ThemeToggle theme={theme} onToggle={onThemeToggle} showHoverLabel hoverLabel="theme.switch" />
          <button
            type="button"
            className="icon-button"
            aria-label={lookupText('common.settings')}
            title={lookupText('common.settings')}
            onClick={onOpenSettings}
          >
            <GearIcon size={18} aria-hidden="true" />
          </button>
        </div>
        {showTranslationSetupCallout && (
          <div className="setup-callout" role="note">
            <span>{lookupText('home.translationNotSetUp')}</span>
            <button type="button" className="link-button" onClick={onOpenSettings}>
              {lookupText('home.openSettings')}
            </button>
          </div>
        )}
      </header>
      <div className="start-screen__main">
        <div className="start-screen__brand">
          <h1 className="start-screen__wordmark">tessary</h1>
          <p className="start-screen__subtitle">{lookupText('home.languageBarriersRemoved')}</p>
        </div>
        <button type="button" className="open-area" onClick={onOpenFile}>
          <FolderOpenIcon className="open-area__icon" size={32} aria-hidden="true" />
          <span className="type-pane-title">{lookupText('home.openPdfOrEpub')}</span>
          <span className="open-area__hint">{lookupText('home.clickToBrowse')}</span>
          <span className="kbd">{lookupText('home.shortcutHint')}</span>
        </button>
      </div>
      <p className="start-screen__disclaimer">{lookupText('home.translationDisclaimer')}</p>
    </main>
  )
}
