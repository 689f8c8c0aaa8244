import * as ScrollArea from '@radix-ui/react-scroll-area'
import * as Tabs from '@radix-ui/react-tabs'
import { useEffect, useState } from 'react'
import { Virtuoso } from 'react-virtuoso'
import { lookupText } from '../lib/i18n'
import type { OutlineEntry, PdfDocumentLike, RenderTaskLike } from '../lib/pdfDocument'
import { THUMBNAIL_QUALITY, THUMBNAIL_WIDTH, ThumbnailStore } from '../lib/pdfView'
import type { PageSize } from '../lib/readerStore'
import type { PdfNavTab } from '../lib/storedPrefs'

export interface PdfNavigationSidebarProps {
  docId: string
  pdfDoc: PdfDocumentLike
  pageSizes: readonly PageSize[]
  currentPage: number
  outline: readonly OutlineEntry[]
  activeTab: PdfNavTab
  onTabChange: (tab: PdfNavTab) => void
  onNavigate: (page: number) => void
}

const isCancellation = (error: unknown) => error instanceof Error && error.name === 'RenderingCancelledException'

function PdfThumbnailCard({ pdfDoc, pageNumber, size, active, store, onNavigate }: {
  pdfDoc: PdfDocumentLike
  pageNumber: number
  size: PageSize | undefined
  active: boolean
  store: ThumbnailStore
  onNavigate: (page: number) => void
}) {
  const [url, setUrl] = useState(() => store.get(pageNumber))
  useEffect(() => {
    if (store.get(pageNumber) !== undefined) return
    let cancelled = false
    let task: RenderTaskLike | undefined
    const render = async () => {
      const page = await pdfDoc.getPage(pageNumber)
      try {
        if (cancelled) return
        const base = page.getViewport({ scale: 1 })
        const viewport = page.getViewport({ scale: THUMBNAIL_WIDTH / base.width })
        const canvas = document.createElement('canvas')
        canvas.width = Math.floor(viewport.width)
        canvas.height = Math.floor(viewport.height)
        const context = canvas.getContext('2d')
        if (context === null || page.render === undefined) return
        task = page.render({ canvasContext: context, viewport, canvas })
        await task.promise
        if (cancelled) return
        const data = canvas.toDataURL('image/jpeg', THUMBNAIL_QUALITY)
        store.set(pageNumber, data)
        setUrl(data)
      } finally {
        try {
          page.cleanup()
        } catch {
          // ignored
        }
      }
    }
    render().catch((error: unknown) => {
      if (!isCancellation(error) && !cancelled) console.error(`Failed to render PDF thumbnail for page ${pageNumber}:`, error)
    })
    return () => {
      cancelled = true
      task?.cancel()
    }
  }, [pdfDoc, pageNumber, store])

  const ratio = size !== undefined && size.width > 0 && size.height > 0 ? `${size.width} / ${size.height}` : '0.72'
  return (
    <button type="button" className="thumbnail-card" data-active={active} aria-current={active ? 'page' : undefined} onClick={() => onNavigate(pageNumber)}>
      <span className="thumbnail-card__preview" style={{ aspectRatio: ratio }}>
        {url !== undefined ? (
          <img src={url} alt={lookupText('nav.thumbnailForPage', { pageNumber: String(pageNumber) })} />
        ) : (
          <span className="thumbnail-card__placeholder" />
        )}
      </span>
      <span className="thumbnail-card__label">{`${lookupText('reader.page')} ${pageNumber}`}</span>
    </button>
  )
}

/** The active outline entry: the last whose page is at most the current page, else the first. */
export function activeOutlineEntry(outline: readonly OutlineEntry[], currentPage: number): string | undefined {
  let active = outline[0]?.id
  for (const entry of outline) if (entry.page <= currentPage) active = entry.id
  return active
}

export function PdfNavigationSidebar({ docId, pdfDoc, pageSizes, currentPage, outline, activeTab, onTabChange, onNavigate }: PdfNavigationSidebarProps) {
  const [store] = useState(() => new ThumbnailStore())
  useEffect(() => () => store.clear(), [docId, store])
  const activeId = activeOutlineEntry(outline, currentPage)
  return (
    <aside className="pdf-navigation" aria-label={lookupText('nav.pdfNavigation')}>
      <Tabs.Root className="pdf-navigation__tabs" value={activeTab} onValueChange={(value) => onTabChange(value === 'contents' ? 'contents' : 'thumbnails')}>
        <Tabs.List className="pdf-navigation__tab-list" aria-label={lookupText('nav.pdfNavigationViews')}>
          <Tabs.Trigger className="pdf-navigation__tab" value="thumbnails">
            {lookupText('nav.thumbnails')}
          </Tabs.Trigger>
          <Tabs.Trigger className="pdf-navigation__tab" value="contents">
            {lookupText('nav.contents')}
          </Tabs.Trigger>
        </Tabs.List>
        <Tabs.Content className="pdf-navigation__panel" value="thumbnails">
          <Virtuoso
            className="pdf-navigation__thumbnails"
            totalCount={pageSizes.length}
            increaseViewportBy={400}
            itemContent={(index) => (
              <PdfThumbnailCard
                key={`${docId}-${index + 1}`}
                pdfDoc={pdfDoc}
                pageNumber={index + 1}
                size={pageSizes[index]}
                active={index + 1 === currentPage}
                store={store}
                onNavigate={onNavigate}
              />
            )}
          />
        </Tabs.Content>
        <Tabs.Content className="pdf-navigation__panel" value="contents">
          {outline.length === 0 ? (
            <p className="pdf-navigation__empty">{lookupText('nav.noContents')}</p>
          ) : (
            <ScrollArea.Root className="pdf-navigation__scroll">
              <ScrollArea.Viewport className="pdf-navigation__viewport">
                {outline.map((entry) => (
                  <button
                    key={entry.id}
                    type="button"
                    className="outline-entry"
                    data-active={entry.id === activeId}
                    style={{ paddingLeft: 12 + 14 * entry.depth }}
                    onClick={() => onNavigate(entry.page)}
                  >
                    <span className="outline-entry__title">{entry.title}</span>
                    <span className="outline-entry__page">{entry.page}</span>
                  </button>
                ))}
              </ScrollArea.Viewport>
              <ScrollArea.Scrollbar orientation="vertical" className="scrollbar">
                <ScrollArea.Thumb className="scrollbar__thumb" />
              </ScrollArea.Scrollbar>
            </ScrollArea.Root>
          )}
        </Tabs.Content>
      </Tabs.Root>
    </aside>
  )
}
