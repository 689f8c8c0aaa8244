import { FolderOpenIcon, GearIcon, InfoIcon, TrashIcon } from '@phosphor-icons/react'
import { useEffect, useState } from 'react'
import { lookupText } from '../lib/i18n'
import { libraryEntry, progressText, timeSinceOpened, type RecentBookRecord } from '../lib/library'
import { invoke } from '../lib/native'
import type { RecentBookEntry } from '../lib/readerStore'
import type { Theme } from '../lib/theme'
import { FileIcon } from './FileIcon'
import { ThemeToggle } from './ThemeToggle'

export interface HomeViewProps {
  onOpenBook: (entry: RecentBookEntry) => void
  onOpenFile: () => void
  onOpenAbout?: () => void
  onOpenSettings?: () => void
  /** Settings loaded and no usable preset. */
  showTranslationSetupCallout?: boolean
  theme: Theme
  onThemeToggle: () => void
  showUpdateAction?: boolean
  onInstallUpdate?: () => void
  /** The clock of the "opened ago" texts. */
  now?: () => number
}

function BookCard({ entry, now, onOpen, onRemove }: { entry: RecentBookEntry; now: number; onOpen: () => void; onRemove: () => void }) {
  const [menu, setMenu] = useState<{ x: number; y: number } | undefined>(undefined)
  useEffect(() => {
    if (menu === undefined) return
    const ac = new AbortController()
    const close = () => setMenu(undefined)
    document.addEventListener('pointerdown', close, { signal: ac.signal })
    document.addEventListener('keydown', (e) => e.key === 'Escape' && close(), { signal: ac.signal })
    return () => ac.abort()
  }, [menu])
  return (
    <li
      className="book-card"
      onContextMenu={(e) => {
        e.preventDefault()
        setMenu({ x: e.clientX, y: e.clientY })
      }}
    >
      <button type="button" className="book-card__open" onClick={onOpen}>
        <FileIcon kind={entry.fileType === 'epub' ? 'epub' : 'pdf'} className="book-card__icon" />
        <span className="book-card__text">
          <span className="book-card__title">{entry.title}</span>
          <span className="book-card__meta type-meta">{`${progressText(entry.progress)} · ${timeSinceOpened(entry.lastOpenedAt, now)}`}</span>
        </span>
      </button>
      <button
        type="button"
        className="icon-button book-card__remove"
        aria-label={lookupText('home.removeFromRecentWithTitle', { title: entry.title })}
        title={lookupText('home.removeFromRecent')}
        onClick={onRemove}
      >
        <TrashIcon size={16} aria-hidden="true" />
      </button>
      {menu !== undefined && (
        <div role="menu" data-state="open" className="menu-content book-card__menu" style={{ left: menu.x, top: menu.y }}>
          <button
            type="button"
            role="menuitem"
            className="book-card__menu-item"
            onPointerDown={(e) => e.stopPropagation()}
            onClick={() => {
              setMenu(undefined)
              onRemove()
            }}
          >
            <TrashIcon size={14} aria-hidden="true" /> {lookupText('home.remove')}
          </button>
        </div>
      )}
    </li>
  )
}

/** The home screen: the open area and the library of recent books. */
export function HomeView({
  onOpenBook,
  onOpenFile,
  onOpenAbout,
  onOpenSettings,
  showTranslationSetupCallout = false,
  theme,
  onThemeToggle,
  showUpdateAction = false,
  onInstallUpdate,
  now = Date.now,
}: HomeViewProps) {
  const [books, setBooks] = useState<RecentBookEntry[]>([])
  const [loading, setLoading] = useState(true)
  useEffect(() => {
    let current = true
    invoke<RecentBookRecord[]>('get_recent_books').then(
      (records) => {
        if (current) setBooks(records.map(libraryEntry))
      },
      (error: unknown) => console.error('Failed to load recent books:', error),
    ).finally(() => {
      if (current) setLoading(false)
    })
    return () => {
      current = false
    }
  }, [])
  const remove = (entry: RecentBookEntry) => {
    invoke('remove_recent_book', { id: entry.id }).then(
      () => setBooks((list) => list.filter((book) => book.id !== entry.id)),
      (error: unknown) => console.error('Failed to remove book:', error),
    )
  }
  const at = now()
  return (
    <main className="start-screen" data-testid="start-screen">
      <header className="start-screen__header">
        <div className="start-screen__tools">
          {showUpdateAction && onInstallUpdate !== undefined && (
            <button type="button" className="button" onClick={onInstallUpdate}>
              {lookupText('common.update')}
            </button>
          )}
          <button type="button" className="icon-button" aria-label={lookupText('common.about')} title={lookupText('common.about')} onClick={onOpenAbout}>
            <InfoIcon size={18} aria-hidden="true" />
          </button>
          <ThemeToggle theme={theme} onToggle={onThemeToggle} showHoverLabel hoverLabel="theme.switch" />
          <button type="button" className="icon-button" aria-label={lookupText('common.settings')} title={lookupText('common.settings')} onClick={onOpenSettings}>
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
          <h1 className="start-screen__wordmark" aria-label="tessary">
            tessary
          </h1>
          <p className="start-screen__subtitle">{lookupText('home.languageBarriersRemoved')}</p>
        </div>
        <button type="button" className="open-area" onClick={onOpenFile}>
          <FolderOpenIcon className="open-area__icon" size={32} aria-hidden="true" />
          <span className="type-pane-title">{lookupText('home.openPdfOrEpub')}</span>
          <span className="open-area__hint">{lookupText('home.clickToBrowse')}</span>
          <span className="kbd">{lookupText('home.shortcutHint')}</span>
        </button>
        {loading ? (
          <span className="home-spinner" role="status" aria-label={lookupText('common.loading')} />
        ) : (
          books.length > 0 && (
            <section className="library">
              <h2 className="type-label-caps">{lookupText('home.recent')}</h2>
              <ul className="library__list">
                {books.map((entry) => (
                  <BookCard key={entry.id} entry={entry} now={at} onOpen={() => onOpenBook(entry)} onRemove={() => remove(entry)} />
                ))}
              </ul>
            </section>
          )
        )}
      </div>
      <p className="start-screen__disclaimer">{lookupText('home.translationDisclaimer')}</p>
    </main>
  )
}
