import { CopyIcon } from '@phosphor-icons/react'
import { useState } from 'react'
import { lookupText } from '../lib/i18n'
import type { Paragraph } from '../lib/textExtraction'

export interface SentenceCardProps {
  para: Paragraph
  sentenceIndex: number
  translationEnabled: boolean
  isActive: boolean
  isSelected: boolean
  onHoverPid: (pid: string | undefined) => void
  onSelect: (index: number, modifiers: { shift: boolean; mod: boolean }) => void
  onCopyText: (text: string, label: string) => void
}

function shownTranslation(para: Paragraph): string {
  if (para.status === 'loading') return lookupText('translation.translating')
  if (para.status === 'error') return lookupText('translation.translationFailedForPage')
  const text = (para.translation ?? '').trim()
  return text !== '' ? text : lookupText('translation.translationsWillAppear')
}

/** One sentence of the page: its translation on top, the original below. */
export function SentenceCard({ para, sentenceIndex, translationEnabled, isActive, isSelected, onHoverPid, onSelect, onCopyText }: SentenceCardProps) {
  const [hovered, setHovered] = useState(false)
  const [focused, setFocused] = useState(false)
  const [copyRow, setCopyRow] = useState<'translation' | 'source' | undefined>(undefined)
  const revealed = !translationEnabled || hovered || focused || isSelected || isActive
  const translated = para.status === 'done' && (para.translation ?? '').trim() !== ''
  const classes = [
    'sentence-card',
    isActive && !hovered ? 'is-linked-active' : '',
    isSelected ? 'is-selected' : '',
    translationEnabled ? '' : 'is-original-primary',
  ].filter(Boolean)
  return (
    <div
      className={classes.join(' ')}
      data-pid={para.pid}
      data-status={para.status}
      tabIndex={0}
      onPointerEnter={() => {
        setHovered(true)
        onHoverPid(para.pid)
      }}
      onPointerLeave={() => {
        setHovered(false)
        setCopyRow(undefined)
        onHoverPid(undefined)
      }}
      onFocus={() => {
        setFocused(true)
        onHoverPid(para.pid)
      }}
      onBlur={(e) => {
        if (e.currentTarget.contains(e.relatedTarget as Node | null)) return
        setFocused(false)
        setCopyRow(undefined)
        onHoverPid(undefined)
      }}
      onClick={(e) => onSelect(sentenceIndex, { shift: e.shiftKey, mod: e.ctrlKey || e.metaKey })}
    >
      {translationEnabled && (
        <div className="sentence-card__row sentence-card__translation" onPointerEnter={() => setCopyRow('translation')}>
          <p className={para.status === 'loading' ? 'translation-loading-text' : undefined}>{shownTranslation(para)}</p>
          <button
            type="button"
            className="icon-button sentence-card__copy"
            aria-label={lookupText('translation.copyTranslation')}
            title={lookupText('translation.copyTranslation')}
            disabled={!translated}
            tabIndex={copyRow === 'translation' ? 0 : -1}
            onClick={(e) => {
              e.stopPropagation()
              onCopyText(para.translation ?? '', 'Translation')
            }}
          >
            <CopyIcon size={14} aria-hidden="true" />
          </button>
        </div>
      )}
      <div className="sentence-card__row sentence-card__source" data-revealed={revealed} aria-hidden={!revealed} onPointerEnter={() => setCopyRow('source')}>
        <p>{para.source}</p>
        <button
          type="button"
          className="icon-button sentence-card__copy"
          aria-label={lookupText('translation.copyOriginalText')}
          title={lookupText('translation.copyOriginalText')}
          disabled={para.source.trim() === '' || !revealed}
          tabIndex={copyRow === 'source' ? 0 : -1}
          onClick={(e) => {
            e.stopPropagation()
            onCopyText(para.source, 'Original text')
          }}
        >
          <CopyIcon size={14} aria-hidden="true" />
        </button>
      </div>
    </div>
  )
}
