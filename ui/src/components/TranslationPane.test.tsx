import { fireEvent, render, screen } from '@testing-library/react'
import { describe, expect, it, vi } from 'vitest'
import type { PageDoc } from '../lib/textExtraction'
import type { PageTranslation } from '../lib/translationQueue'
import { TranslationPane, type TranslationPaneProps } from './TranslationPane'

const same = 'The very same sentence twice.'
const page: PageDoc = {
  page: 1,
  isExtracted: true,
  paragraphs: [same, 'Another sentence in between.', same].map((source, i) => ({
    pid: source === same ? 'doc:p1:same' : `doc:p1:${i}`,
    page: 1,
    source,
    translation: `T(${source})`,
    status: 'done',
    rects: [{ page: 1, x: 0, y: i * 10, w: 10, h: 10 }],
  })),
}
const record = (status: PageTranslation['status']): PageTranslation => ({ page: 1, displayText: '', previousContext: '', nextContext: '', status })

function renderPane(props: Partial<TranslationPaneProps>) {
  const all: TranslationPaneProps = {
    mode: 'pdf',
    translationEnabled: true,
    targetLanguage: { code: 'fr', label: 'French' },
    onTranslationPreferenceChange: vi.fn(),
    providerPresets: [],
    currentPage: 1,
    setupRequired: false,
    onHoverPid: vi.fn(),
    statusMap: { 1: 'translated', 2: 'untranslated' },
    onSeekPage: vi.fn(),
    page,
    pageTranslation: record('done'),
    onRetryPage: vi.fn(),
    canRetryPage: true,
    showToast: vi.fn(),
    ...props,
  }
  return render(<TranslationPane {...all} />)
}

describe('TranslationPane', () => {
  it('keys equal sentences by place, so selecting one never selects its twin', () => {
    renderPane({})
    const cards = document.querySelectorAll('.sentence-card')
    expect(cards).toHaveLength(3)
    fireEvent.click(cards[2] as Element)
    expect(document.querySelectorAll('.sentence-card.is-selected')).toHaveLength(1)
    expect(cards[2]).toHaveClass('is-selected')
  })

  it.each<[string, Partial<TranslationPaneProps>, string]>([
    ['a page without usable text', { pageTranslation: record('unavailable') }, 'This page does not contain any usable text yet. Please OCR it first, then reopen it in tessary.'],
    ['translation off on a page of short text', { translationEnabled: false, page: { ...page, paragraphs: [] } }, 'This page does not contain any usable text yet.'],
    ['a queued page', { pageTranslation: record('queued'), loadingMessage: 'Queued behind page 3.' }, 'Queued behind page 3.'],
    ['no preset set up', { pageTranslation: record('idle'), setupRequired: true }, 'Translation is not set up yet.'],
  ])('shows %s', (_name, props, text) => {
    renderPane(props)
    expect(document.querySelector('.translation-pane__body')?.textContent).toBe(text + (props.setupRequired ? 'Open Settings to add a provider.' : ''))
  })

  it('shows a failed page with its retry', () => {
    const onRetryPage = vi.fn()
    renderPane({ pageTranslation: { ...record('error'), error: 'Could not reach the translation service.', errorChecks: ['Check your network connection.'] }, onRetryPage })
    expect(screen.getByRole('alert')).toHaveTextContent('Could not reach the translation service.Possible checksCheck your network connection.Retry page')
    fireEvent.click(screen.getByRole('button', { name: 'Retry page' }))
    expect(onRetryPage).toHaveBeenCalledWith(1)
  })
})
