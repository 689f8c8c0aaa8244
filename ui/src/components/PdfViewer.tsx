import { useEffect, useLayoutEffect, useRef, useState } from 'react'
import { lookupText } from '../lib/i18n'
import type { PdfDocumentLike } from '../lib/pdfDocument'
import { committedPage, pageInputText, pageTotalText, resolveZoomScale, WHEEL_FLIP_MS, wheelPageDirection } from '../lib/pdfView'
import type { PageSize, ScrollAnchor, ZoomMode } from '../lib/readerStore'
import type { Paragraph } from '../lib/textExtraction'
import { DocumentStatusSurface } from './DocumentStatusSurface'
import { NavigationToolbar } from './NavigationToolbar'
import { PdfPage, type SelectionText } from './PdfPage'
import { ZoomControl } from './ZoomControl'

export interface PdfViewerProps {
  pdfDoc: PdfDocumentLike
  pageSizes: readonly PageSize[]
  currentPage: number
  zoomMode: ZoomMode
  manualScale: number
  scrollAnchor: ScrollAnchor
  paragraphs: readonly Paragraph[]
  highlightPid?: string | undefined
  savedHighlightPids?: readonly string[]
  onNavigateToPage: (page: number) => void
  onRequestPageChange: (direction: 'next' | 'prev') => void
  onZoomModeChange: (mode: ZoomMode) => void
  onManualScaleChange: (scale: number) => void
  onResolvedScaleChange: (scale: number) => void
  overlayStatusMessage?: string | undefined
  overlayProgress?: number | undefined
  onSelectionText?: (selection: SelectionText) => void
  onClearSelection?: () => void
}

function PageInput({ currentPage, pageCount, onNavigateToPage }: { currentPage: number; pageCount: number; onNavigateToPage: (page: number) => void }) {
  const [editing, setEditing] = useState(false)
  const [text, setText] = useState(String(currentPage))
  const input = useRef<HTMLInputElement>(null)
  useEffect(() => setText(String(currentPage)), [currentPage])
  useEffect(() => {
    if (editing) {
      input.current?.focus()
      input.current?.select()
    }
  }, [editing])
  const commit = () => {
    const page = committedPage(text, pageCount)
    setEditing(false)
    if (page === undefined) {
      setText(String(currentPage))
      return
    }
    setText(String(page))
    if (page !== currentPage) onNavigateToPage(page)
  }
  return (
    <span className="page-input">
      {editing ? (
        <input
          ref={input}
          className="page-input__field"
          inputMode="numeric"
          aria-label={lookupText('reader.currentPage')}
          value={text}
          onChange={(e) => setText(pageInputText(e.target.value))}
          onBlur={commit}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault()
              commit()
            } else if (e.key === 'Escape') {
              e.preventDefault()
              e.stopPropagation()
              setText(String(currentPage))
              setEditing(false)
            }
          }}
        />
      ) : (
        <button type="button" className="page-input__button" aria-label={lookupText('reader.currentPage')} onClick={() => setEditing(true)}>
          {currentPage}
        </button>
      )}
      <span className="page-input__total">/ {pageTotalText(pageCount)}</span>
    </span>
  )
}

/** The original panel of a PDF book: the page with its toolbar, zoom and wheel flips. */
export function PdfViewer(props: PdfViewerProps) {
  const { pdfDoc, pageSizes, currentPage, zoomMode, manualScale, scrollAnchor, onResolvedScaleChange, onRequestPageChange } = props
  const scrollArea = useRef<HTMLDivElement>(null)
  const [container, setContainer] = useState({ width: 0, height: 0 })
  const lastFlip = useRef(0)
  const pageCount = pageSizes.length
  const size = pageSizes[currentPage - 1]
  const hasPage = size !== undefined

  useLayoutEffect(() => {
    const area = scrollArea.current
    if (area === null) return
    const measure = () => {
      const next = { width: Math.round(area.clientWidth), height: Math.round(area.clientHeight) }
      setContainer((prev) => (prev.width === next.width && prev.height === next.height ? prev : next))
    }
    measure()
    if (typeof ResizeObserver === 'undefined') {
      window.addEventListener('resize', measure)
      return () => window.removeEventListener('resize', measure)
    }
    const observer = new ResizeObserver(measure)
    observer.observe(area)
    return () => observer.disconnect()
  }, [hasPage])

  const scale = resolveZoomScale(zoomMode, manualScale, size, container)
  useEffect(() => onResolvedScaleChange(scale), [scale, onResolvedScaleChange])

  useLayoutEffect(() => {
    const area = scrollArea.current
    if (area === null) return
    const jump = () => {
      area.scrollTop = scrollAnchor === 'bottom' ? area.scrollHeight : 0
    }
    jump()
    const frame = requestAnimationFrame(jump)
    return () => cancelAnimationFrame(frame)
  }, [currentPage, scrollAnchor])

  useEffect(() => {
    const area = scrollArea.current
    if (area === null) return
    const ac = new AbortController()
    area.addEventListener(
      'wheel',
      (event) => {
        const direction = wheelPageDirection(event.deltaY, { top: area.scrollTop, height: area.scrollHeight, visible: area.clientHeight })
        if (direction === undefined) return
        const now = Date.now()
        if (now - lastFlip.current < WHEEL_FLIP_MS) return
        lastFlip.current = now
        onRequestPageChange(direction)
      },
      { signal: ac.signal, passive: true },
    )
    return () => ac.abort()
  }, [onRequestPageChange, hasPage])

  if (size === undefined) return <div className="pdf-viewer-empty">{lookupText('reader.loadingPage')}</div>
  return (
    <div className="pdf-viewer-shell">
      <NavigationToolbar
        previousLabel={lookupText('reader.previousPage')}
        nextLabel={lookupText('reader.nextPage')}
        previousDisabled={currentPage <= 1}
        nextDisabled={currentPage >= pageCount}
        onPrevious={() => props.onNavigateToPage(currentPage - 1)}
        onNext={() => props.onNavigateToPage(currentPage + 1)}
      >
        <PageInput currentPage={currentPage} pageCount={pageCount} onNavigateToPage={props.onNavigateToPage} />
      </NavigationToolbar>
      <div className="pdf-viewer" ref={scrollArea}>
        <div className="pdf-viewer__page">
          <PdfPage
            pdfDoc={pdfDoc}
            pageNumber={currentPage}
            scale={scale}
            baseWidth={size.width}
            baseHeight={size.height}
            paragraphs={props.paragraphs}
            highlightPid={props.highlightPid}
            savedHighlightPids={props.savedHighlightPids ?? []}
            {...(props.onSelectionText ? { onSelectionText: props.onSelectionText } : {})}
            {...(props.onClearSelection ? { onClearSelection: props.onClearSelection } : {})}
          />
        </div>
      </div>
      {props.overlayStatusMessage !== undefined && (
        <DocumentStatusSurface message={props.overlayStatusMessage} progress={props.overlayProgress} variant="overlay" />
      )}
      <ZoomControl
        zoomMode={zoomMode}
        manualScale={manualScale}
        resolvedScale={scale}
        onZoomModeChange={props.onZoomModeChange}
        onManualScaleChange={props.onManualScaleChange}
      />
    </div>
  )
}
