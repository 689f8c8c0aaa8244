import { useEffect, useMemo, useRef, type CSSProperties } from 'react'
import type { PdfDocumentLike, RenderTaskLike } from '../lib/pdfDocument'
// PDF.js itself loads with the first book, not with the start page.
const loadTextLayerBuilder = () => import('../lib/pdfEngine').then((engine) => engine.loadTextLayerBuilder())
import { pageMarkers } from '../lib/pdfView'
import type { Paragraph } from '../lib/textExtraction'

export interface SelectionText {
  text: string
  position: { x: number; y: number }
}

export interface PdfPageProps {
  pdfDoc: PdfDocumentLike
  pageNumber: number
  scale: number
  baseWidth: number
  baseHeight: number
  paragraphs: readonly Paragraph[]
  highlightPid?: string | undefined
  savedHighlightPids?: readonly string[]
  onSelectionText?: (selection: SelectionText) => void
  onClearSelection?: () => void
}

const isCancellation = (error: unknown) => error instanceof Error && error.name === 'RenderingCancelledException'

/** One page: the canvas, PDF.js's selectable text layer over it, and the sentence markers. */
export function PdfPage({
  pdfDoc,
  pageNumber,
  scale,
  baseWidth,
  baseHeight,
  paragraphs,
  highlightPid,
  savedHighlightPids = [],
  onSelectionText,
  onClearSelection,
}: PdfPageProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null)
  const textLayerRef = useRef<HTMLDivElement>(null)

  // One drawing at a time: a change of document, page or scale cancels the drawing in progress.
  useEffect(() => {
    const canvas = canvasRef.current
    const layer = textLayerRef.current
    if (canvas === null) return
    let cancelled = false
    let task: RenderTaskLike | undefined
    const draw = async () => {
      const page = await pdfDoc.getPage(pageNumber)
      try {
        if (cancelled) return
        const viewport = page.getViewport({ scale })
        const size = (target: HTMLCanvasElement) => {
          target.width = Math.floor(viewport.width)
          target.height = Math.floor(viewport.height)
          target.style.width = `${Math.floor(viewport.width)}px`
          target.style.height = `${Math.floor(viewport.height)}px`
        }
        size(canvas)
        canvas.getContext('2d')?.clearRect(0, 0, canvas.width, canvas.height)
        const offscreen = document.createElement('canvas')
        size(offscreen)
        const context = offscreen.getContext('2d')
        if (context === null || page.render === undefined) return
        task = page.render({ canvasContext: context, viewport, canvas: offscreen })
        await task.promise
        if (cancelled) return
        size(canvas)
        const visible = canvas.getContext('2d')
        visible?.clearRect(0, 0, canvas.width, canvas.height)
        visible?.drawImage(offscreen, 0, 0)
        if (layer === null) return
        const TextLayerBuilder = await loadTextLayerBuilder()
        if (cancelled) return
        layer.replaceChildren()
        layer.className = 'pdf-text-layer'
        const builder = new TextLayerBuilder({ pdfPage: page as never })
        builder.div.classList.add('pdf-text-layer-inner')
        await builder.render({ viewport: viewport as never, images: undefined as never })
        if (!cancelled) layer.append(builder.div)
      } finally {
        try {
          page.cleanup()
        } catch {
          // ignored
        }
      }
    }
    draw().catch((error: unknown) => {
      if (!isCancellation(error) && !cancelled) console.error(`Failed to render PDF page ${pageNumber}:`, error)
    })
    return () => {
      cancelled = true
      task?.cancel()
      layer?.replaceChildren()
      canvas.getContext('2d')?.clearRect(0, 0, canvas.width, canvas.height)
      canvas.width = 0
      canvas.height = 0
    }
  }, [pdfDoc, pageNumber, scale])

  const markers = useMemo(
    () => pageMarkers(paragraphs, highlightPid, savedHighlightPids, scale),
    [paragraphs, highlightPid, savedHighlightPids, scale],
  )

  const onMouseUp = () => {
    const selection = window.getSelection()
    const text = (selection?.toString() ?? '').replace(/\s+/g, ' ').trim()
    if (selection === null || selection.rangeCount === 0 || text === '') {
      onClearSelection?.()
      return
    }
    const range = selection.getRangeAt(0)
    if (textLayerRef.current === null || !textLayerRef.current.contains(range.commonAncestorContainer)) return
    const box = range.getBoundingClientRect()
    if (box.width === 0 && box.height === 0) {
      onClearSelection?.()
      return
    }
    onSelectionText?.({ text, position: { x: box.left + box.width / 2, y: box.bottom + 8 } })
  }

  const style = { width: baseWidth * scale, height: baseHeight * scale, '--scale-factor': scale, '--total-scale-factor': scale } as CSSProperties
  return (
    <div className="pdf-page" style={style} data-page-number={pageNumber} onMouseUp={onMouseUp}>
      <canvas ref={canvasRef} className="pdf-canvas" />
      <div ref={textLayerRef} className="pdf-text-layer" />
      <div className="pdf-overlay" aria-hidden="true">
        {markers.dots.map((box, i) => (
          <span key={`d${i}`} className="pdf-highlight" style={box} />
        ))}
        {markers.boxes.map((box, i) => (
          <span key={`b${i}`} className="pdf-highlight-saved" style={box} />
        ))}
      </div>
    </div>
  )
}
