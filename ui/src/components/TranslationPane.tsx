import { ArrowClockwiseIcon, CheckCircleIcon, MinusIcon, PlusIcon, SlidersHorizontalIcon } from '@phosphor-icons/react'
import * as Popover from '@radix-ui/react-popover'
import { useEffect, useMemo, useState, type CSSProperties } from 'react'
import { copyText } from '../lib/clipboard'
import { classifyError } from '../lib/errorKinds'
import { lookupText } from '../lib/i18n'
import { languageOptionLabel, type Language } from '../lib/languages'
import { EMPTY_SELECTION, selectionCopyText, selectSentence, sentenceKey, type CopyMode, type SelectionState } from '../lib/pdfView'
import type { TranslationPreset } from '../lib/records'
import type { BookTranslationPref } from '../lib/storedPrefs'
import type { PageDoc } from '../lib/textExtraction'
import type { ToastOptions } from '../lib/toasts'
import { translatableSentences, type PageCellState, type PageTranslation } from '../lib/translationQueue'
import { LanguageCombobox } from './LanguageCombobox'
import { SentenceCard } from './SentenceCard'
import { TranslationProgressBar } from './TranslationProgressBar'

export const TEXT_SIZE_STEPS = [0.9, 1, 1.1, 1.2, 1.35] as const

export interface TranslationPaneProps {
  mode: 'pdf'
  translationEnabled: boolean
  targetLanguage: Language
  onTranslationPreferenceChange: (pref: BookTranslationPref) => void
  providerPresets: readonly TranslationPreset[]
  activeProviderPresetId?: string | undefined
  onActiveProviderPresetChange?: (id: string) => void
  currentPage: number
  setupRequired: boolean
  extractionProgress?: { completedCount: number; totalCount: number; progressLabel: string } | undefined
  progressLabel?: string | undefined
  progressDetailLabel?: string | undefined
  progressDetailState?: 'running' | 'stopping' | 'waiting' | 'paused' | undefined
  onOpenSettings?: () => void
  activePid?: string | undefined
  hoverPid?: string | undefined
  onHoverPid: (pid: string | undefined) => void
  statusMap: Readonly<Record<number, PageCellState>>
  onSeekPage?: (page: number) => void
  page?: PageDoc | undefined
  pageTranslation?: PageTranslation | undefined
  loadingMessage?: string | undefined
  onRetryPage: (page: number) => void
  canRetryPage: boolean
  showToast: (options: ToastOptions) => void
}

function presetTriggerLabel(preset: TranslationPreset): string {
  const label = preset.customLabel ?? preset.label
  return preset.model.trim() !== '' ? `${label} · ${preset.model.trim()}` : label
}

function OptionsMenu(props: TranslationPaneProps & { textSize: number; setTextSize: (index: number) => void }) {
  const [open, setOpen] = useState(false)
  const { providerPresets: presets, textSize } = props
  const current = presets.find((p) => p.id === props.activeProviderPresetId) ?? presets[0]
  const canSwitch = presets.length >= 2 && props.onActiveProviderPresetChange !== undefined
  const presetTitle = canSwitch ? 'Switch provider or model' : 'Only one provider/model is configured'
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button type="button" className="btn btn-ghost expandable-icon-button" aria-label={lookupText('translation.options')} data-expanded={open} data-label-direction="left">
          <span className="expandable-icon-button__label" aria-hidden="true">
            {lookupText('translation.options')}
          </span>
          <SlidersHorizontalIcon size={16} aria-hidden="true" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content className="popover-content pane-options" align="end" sideOffset={8}>
          <div className="pane-options__row">
            <span className="type-field-label">{lookupText('settings.general.translateTo')}</span>
            <LanguageCombobox
              id="translation-language-select"
              value={props.targetLanguage}
              selectedValue={props.translationEnabled ? props.targetLanguage : { code: '', label: '' }}
              hideTriggerChevron
              contentAlign="end"
              getTriggerLabel={(language) => (props.translationEnabled ? languageOptionLabel(language) : lookupText('translation.off'))}
              triggerAriaLabel={lookupText('translation.changeLanguage')}
              triggerTitle={lookupText('translation.changeLanguage')}
              onChange={(language) => props.onTranslationPreferenceChange({ enabled: true, targetLanguage: language })}
              leadingContent={({ close }) => (
                <button
                  type="button"
                  className="combobox__option"
                  aria-selected={!props.translationEnabled}
                  onClick={() => {
                    props.onTranslationPreferenceChange({ enabled: false, targetLanguage: props.targetLanguage })
                    close()
                  }}
                >
                  {lookupText('translation.off')}
                </button>
              )}
            />
          </div>
          <div className="pane-options__row">
            <span className="type-field-label">{lookupText('translation.textSize')}</span>
            <span className="pane-options__size">
              <button type="button" className="icon-button" aria-label={lookupText('translation.shrinkText')} disabled={textSize === 0} onClick={() => props.setTextSize(textSize - 1)}>
                <MinusIcon size={14} aria-hidden="true" />
              </button>
              <span>{`${Math.round((TEXT_SIZE_STEPS[textSize] ?? 1) * 100)}%`}</span>
              <button
                type="button"
                className="icon-button"
                aria-label={lookupText('translation.enlargeText')}
                disabled={textSize === TEXT_SIZE_STEPS.length - 1}
                onClick={() => props.setTextSize(textSize + 1)}
              >
                <PlusIcon size={14} aria-hidden="true" />
              </button>
            </span>
          </div>
          {current !== undefined && (
            <div className="pane-options__row">
              <select
                className="pane-options__preset"
                value={current.id}
                disabled={!canSwitch}
                title={presetTitle}
                aria-label={presetTitle}
                onChange={(e) => {
                  props.onActiveProviderPresetChange?.(e.target.value)
                  setOpen(false)
                }}
              >
                {presets.map((preset) => (
                  <option key={preset.id} value={preset.id}>
                    {presetTriggerLabel(preset)}
                  </option>
                ))}
              </select>
            </div>
          )}
          <button
            type="button"
            className="button"
            disabled={!props.canRetryPage}
            onClick={() => {
              props.onRetryPage(props.currentPage)
              setOpen(false)
            }}
          >
            <ArrowClockwiseIcon size={14} aria-hidden="true" /> {lookupText('translation.redoPage')}
          </button>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  )
}

/** The translation section of the reader's rail, for a PDF book: the current page's sentences. */
export function TranslationPane(props: TranslationPaneProps) {
  const { page, pageTranslation: record, translationEnabled, showToast } = props
  const [textSize, setTextSize] = useState(1)
  const [selection, setSelection] = useState<SelectionState>(EMPTY_SELECTION)
  const sentences = useMemo(() => translatableSentences(page), [page])
  const keys = useMemo(() => sentences.map((p, i) => sentenceKey(i, p.pid)), [sentences])
  const keysText = keys.join('|')
  useEffect(() => setSelection(EMPTY_SELECTION), [props.currentPage, keysText])
  useEffect(() => {
    const ac = new AbortController()
    document.addEventListener(
      'pointerdown',
      (event) => {
        const target = event.target as Element | null
        if (target?.closest?.('.sentence-card, .pdf-selection-toolbar') === null) setSelection(EMPTY_SELECTION)
      },
      { signal: ac.signal },
    )
    return () => ac.abort()
  }, [])

  const copy = (text: string, label: string) => {
    const trimmed = text.trim()
    if (trimmed === '') return
    copyText(trimmed).then(
      () => showToast({ message: lookupText('toast.copied', { label }), tone: 'success', durationMs: 1800 }),
      () => showToast({ message: lookupText('toast.couldNotCopy', { label: label.toLowerCase() }), detail: lookupText('toast.clipboardUnavailable'), tone: 'error' }),
    )
  }
  const copySelection = (mode: CopyMode) => {
    const chosen = sentences.filter((p, i) => selection.selected.includes(sentenceKey(i, p.pid)))
    const text = selectionCopyText(chosen, mode)
    if (text === '') {
      const key = mode === 'translation' ? 'translation.selectionNotReady' : mode === 'original' ? 'translation.noOriginalText' : 'translation.nothingReadyToCopy'
      showToast({ message: lookupText(key), durationMs: 2200 })
      return
    }
    const label = mode === 'translation' ? 'translation.selectedTranslation' : mode === 'original' ? 'translation.selectedOriginalText' : 'translation.selectedText'
    copy(text, lookupText(label))
  }

  const cards = () => (
    <div className="sentence-list">
      {sentences.some((p) => p.rects.length === 0) && <p className="pane-note">{lookupText('translation.highlightsMayBeApproximate')}</p>}
      {sentences.map((para, i) => (
        <SentenceCard
          key={sentenceKey(i, para.pid)}
          para={para}
          sentenceIndex={i}
          translationEnabled={translationEnabled}
          isActive={props.activePid === para.pid}
          isSelected={selection.selected.includes(sentenceKey(i, para.pid))}
          onHoverPid={props.onHoverPid}
          onSelect={(index, modifiers) => setSelection((state) => selectSentence(state, keys, index, modifiers))}
          onCopyText={copy}
        />
      ))}
    </div>
  )

  const body = () => {
    if (record?.status === 'unavailable') {
      return (
        <p className="pane-message">
          This page does not contain any usable text yet. Please OCR it first, then reopen it in <span className="product-name">tessary</span>.
        </p>
      )
    }
    if (translationEnabled && (record?.status === 'setup-required' || props.setupRequired)) {
      return (
        <div className="pane-message pane-setup">
          <p>{lookupText('translation.translationNotSetUp')}</p>
          <button type="button" className="button button--primary" onClick={props.onOpenSettings}>
            {lookupText('translation.openSettingsToAddProvider')}
          </button>
        </div>
      )
    }
    if (translationEnabled && record?.status === 'error') {
      const trace = record.fallbackTrace
      const message = trace?.lastError !== undefined ? classifyError(trace.lastError).message : (record.error ?? lookupText('translation.translationFailedForPage'))
      return (
        <div className="pane-message pane-error" role="alert">
          {trace !== undefined && trace.attemptCount > 1 && <p>{lookupText('translation.triedPresets', { count: String(trace.attemptCount) })}</p>}
          <p>{message}</p>
          {record.errorChecks !== undefined && record.errorChecks.length > 0 && (
            <>
              <p className="type-meta">{lookupText('translation.possibleChecks')}</p>
              <ul>
                {record.errorChecks.map((check) => (
                  <li key={check}>{check}</li>
                ))}
              </ul>
            </>
          )}
          <button type="button" className="button" onClick={() => props.onRetryPage(props.currentPage)}>
            {lookupText('translation.retryPage')}
          </button>
        </div>
      )
    }
    if (translationEnabled && record?.status === 'done' && sentences.length > 0) return cards()
    const loading =
      props.loadingMessage ??
      record?.activityMessage ??
      (record?.status === 'queued' ? 'Queued for translation...' : record?.status === 'loading' ? 'Translating this page...' : undefined)
    if (translationEnabled && loading !== undefined) {
      return (
        <div className="pane-message pane-loading">
          <span className="page-translation-spinner" aria-hidden="true" />
          <span>{loading}</span>
        </div>
      )
    }
    if (translationEnabled) return <p className="pane-message">{lookupText('translation.translationsWillAppear')}</p>
    if (sentences.length > 0) return cards()
    return <p className="pane-message">{lookupText('translation.noUsableText')}</p>
  }

  const footerProgress = () => {
    const extraction = props.extractionProgress
    if (extraction !== undefined) {
      const done = Math.min(extraction.totalCount, Math.max(0, extraction.completedCount))
      return (
        <div
          className="extraction-bar"
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={extraction.totalCount}
          aria-valuenow={done}
          aria-label={extraction.progressLabel}
          title={extraction.progressLabel}
        >
          <span className="extraction-bar__fill" style={{ width: `${extraction.totalCount > 0 ? (done / extraction.totalCount) * 100 : 0}%` }} />
        </div>
      )
    }
    if (Object.keys(props.statusMap).length > 0 && props.onSeekPage !== undefined) {
      return (
        <TranslationProgressBar
          statusMap={props.statusMap}
          currentPage={props.currentPage}
          progressLabel={props.progressLabel}
          isNeutral={!translationEnabled}
          onSeekPage={props.onSeekPage}
        />
      )
    }
    return props.progressLabel !== undefined ? <span className="type-meta">{props.progressLabel}</span> : null
  }

  return (
    <section className="translation-pane" style={{ '--translation-text-scale': TEXT_SIZE_STEPS[textSize] } as CSSProperties}>
      <header className="rail-pane-header">
        <h2 className="type-pane-title">
          {lookupText('reader.panelTranslate')}
          {record?.isCached === true && <CheckCircleIcon size={14} aria-label={lookupText('translation.cached')} className="cached-mark" />}
        </h2>
        <OptionsMenu {...props} textSize={textSize} setTextSize={setTextSize} />
      </header>
      {selection.selected.length > 1 && (
        <div className="pdf-selection-toolbar" role="toolbar" aria-label={lookupText('translation.copySelectedPassages')}>
          <span className="type-meta">{lookupText('translation.copySelected')}</span>
          {(['translation', 'original', 'both'] as const).map((mode) => (
            <button key={mode} type="button" className="button" onClick={() => copySelection(mode)}>
              {mode}
            </button>
          ))}
        </div>
      )}
      <div className="translation-pane__body">{body()}</div>
      <footer className="translation-pane__footer">
        <div className="translation-pane__progress">{footerProgress()}</div>
        {props.progressDetailLabel !== undefined && (
          <p className={`pane-detail pane-detail--${props.progressDetailState ?? 'running'}`} aria-live="polite">
            {props.progressDetailLabel}
            {(props.progressDetailState ?? 'running') === 'running' && <span className="translation-pane-ellipsis">…</span>}
          </p>
        )}
      </footer>
    </section>
  )
}
