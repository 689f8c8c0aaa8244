import { MagnifyingGlassPlusIcon } from '@phosphor-icons/react'
import { useEffect, useRef, useState } from 'react'
import { lookupText } from '../lib/i18n'
import { clampZoom, ZOOM_MAX, ZOOM_MIN, ZOOM_PANEL_CLOSE_MS, ZOOM_STEP, zoomSelectValue } from '../lib/pdfView'
import type { ZoomMode } from '../lib/readerStore'

export interface ZoomControlProps {
  zoomMode: ZoomMode
  manualScale: number
  resolvedScale: number
  onZoomModeChange: (mode: ZoomMode) => void
  onManualScaleChange: (scale: number) => void
}

/** The zoom button at the page's bottom right and its panel: preset, slider, readout. */
export function ZoomControl({ zoomMode, manualScale, resolvedScale, onZoomModeChange, onManualScaleChange }: ZoomControlProps) {
  const [open, setOpen] = useState(false)
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined)
  const root = useRef<HTMLDivElement>(null)
  const percent = `${Math.round(resolvedScale * 100)}%`

  const cancelClose = () => {
    if (closeTimer.current !== undefined) clearTimeout(closeTimer.current)
    closeTimer.current = undefined
  }
  useEffect(() => cancelClose, [])
  useEffect(() => {
    if (!open) return
    const ac = new AbortController()
    document.addEventListener(
      'pointerdown',
      (event) => {
        if (root.current !== null && !root.current.contains(event.target as Node)) setOpen(false)
      },
      { signal: ac.signal },
    )
    document.addEventListener(
      'keydown',
      (event) => {
        if (event.key === 'Escape') {
          event.preventDefault()
          setOpen(false)
        }
      },
      { signal: ac.signal },
    )
    return () => ac.abort()
  }, [open])

  const choose = (value: string) => {
    if (value === 'fit-width' || value === 'fit-height') onZoomModeChange(value)
    else if (value === '100') onManualScaleChange(1)
    else if (value === '150') onManualScaleChange(1.5)
  }

  return (
    <div
      ref={root}
      className="zoom-control"
      data-overlay-open={open ? 'true' : undefined}
      onPointerLeave={() => {
        cancelClose()
        if (open) closeTimer.current = setTimeout(() => setOpen(false), ZOOM_PANEL_CLOSE_MS)
      }}
      onPointerEnter={cancelClose}
    >
      {open ? (
        <div className="zoom-control__panel">
          <select aria-label={lookupText('reader.zoomPreset')} value={zoomSelectValue(zoomMode, manualScale)} onChange={(e) => choose(e.target.value)}>
            <option value="">{lookupText('reader.zoomCustom')}</option>
            <option value="fit-width">{lookupText('reader.zoomFitWidth')}</option>
            <option value="fit-height">{lookupText('reader.zoomFitHeight')}</option>
            <option value="100">100%</option>
            <option value="150">150%</option>
          </select>
          <input
            type="range"
            aria-label="PDF zoom"
            min={ZOOM_MIN}
            max={ZOOM_MAX}
            step={ZOOM_STEP}
            value={zoomMode === 'custom' ? manualScale : clampZoom(resolvedScale)}
            onChange={(e) => onManualScaleChange(Number(e.target.value))}
          />
          <span className="zoom-control__readout">{percent}</span>
        </div>
      ) : (
        <button
          type="button"
          className="zoom-control__button"
          aria-label={lookupText('reader.openZoomControls')}
          title={lookupText('reader.zoomControls')}
          onClick={() => setOpen(true)}
        >
          <MagnifyingGlassPlusIcon size={16} aria-hidden="true" />
          <span>{percent}</span>
        </button>
      )}
    </div>
  )
}
