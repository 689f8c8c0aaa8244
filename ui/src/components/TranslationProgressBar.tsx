import { useRef, useState } from 'react'
import { progressBarPage } from '../lib/pdfView'
import type { PageCellState } from '../lib/translationQueue'

export interface TranslationProgressBarProps {
  statusMap: Readonly<Record<number, PageCellState>>
  currentPage: number
  progressLabel?: string | undefined
  isNeutral: boolean
  onSeekPage: (page: number) => void
}

/** One cell per page in its translation state; pointing seeks the page under the pointer. */
export function TranslationProgressBar({ statusMap, currentPage, progressLabel, isNeutral, onSeekPage }: TranslationProgressBarProps) {
  const pages = Object.keys(statusMap).map(Number).sort((a, b) => a - b)
  const count = pages.length
  const bar = useRef<HTMLDivElement>(null)
  const [drag, setDrag] = useState<number | undefined>(undefined)
  const [hover, setHover] = useState<number | undefined>(undefined)
  const pageAt = (clientX: number) => {
    const box = bar.current?.getBoundingClientRect()
    return progressBarPage(clientX, box?.left ?? 0, box?.width ?? 0, count)
  }
  const tooltip =
    drag !== undefined ? `Page ${drag}` : hover !== undefined ? `${progressLabel ?? 'Page navigation'} · Page ${hover} of ${count}` : undefined
  return (
    <div
      ref={bar}
      className="progress-bar"
      role="slider"
      tabIndex={0}
      aria-valuemin={1}
      aria-valuemax={count}
      aria-valuenow={currentPage}
      aria-label={`Page navigation, page ${currentPage} of ${count}`}
      onPointerDown={(e) => {
        e.currentTarget.setPointerCapture?.(e.pointerId)
        setDrag(pageAt(e.clientX))
      }}
      onPointerMove={(e) => {
        const page = pageAt(e.clientX)
        if (drag !== undefined) setDrag(page)
        else setHover(page)
      }}
      onPointerUp={(e) => {
        if (drag === undefined) return
        setDrag(undefined)
        onSeekPage(pageAt(e.clientX))
      }}
      onPointerCancel={() => setDrag(undefined)}
      onPointerLeave={() => setHover(undefined)}
      onKeyDown={(e) => {
        const target =
          e.key === 'ArrowLeft' || e.key === 'ArrowDown'
            ? Math.max(1, currentPage - 1)
            : e.key === 'ArrowRight' || e.key === 'ArrowUp'
              ? Math.min(count, currentPage + 1)
              : e.key === 'Home'
                ? 1
                : e.key === 'End'
                  ? count
                  : undefined
        if (target === undefined) return
        e.preventDefault()
        onSeekPage(target)
      }}
    >
      {pages.map((page, index) => (
        <span key={page} className="progress-cell" data-state={isNeutral ? 'neutral' : statusMap[page]} data-index={index} />
      ))}
      <span className="progress-bar__marker" style={{ left: `${count > 0 ? ((currentPage - 1) / count) * 100 : 0}%` }} />
      {tooltip !== undefined && <span className="progress-bar__tooltip">{tooltip}</span>}
    </div>
  )
}
