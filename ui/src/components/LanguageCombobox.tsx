import { CaretDownIcon, CheckIcon } from '@phosphor-icons/react'
import * as Popover from '@radix-ui/react-popover'
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react'
import { lookupText, type TextKey } from '../lib/i18n'
import { customLanguageCandidate, defaultLanguageSections, languageOptionLabel, type Language, type LanguageSection } from '../lib/languages'

export interface LanguageComboboxProps {
  id?: string
  value: Language
  onChange: (language: Language) => void
  selectedValue?: Language | undefined
  buildSections?: (query: string) => LanguageSection[]
  allowCustom?: boolean
  getOptionLabel?: (language: Language) => string
  getTriggerLabel?: (language: Language) => string
  leadingContent?: ReactNode | ((helpers: { close: () => void }) => ReactNode)
  searchPlaceholderKey?: TextKey
  hideTriggerChevron?: boolean
  contentAlign?: 'start' | 'center' | 'end'
  triggerAriaLabel?: string
  triggerTitle?: string
  triggerClassName?: string
}

/** A language picker: a search field, the sections of languages, and a custom language. */
export function LanguageCombobox({
  id,
  value,
  onChange,
  selectedValue,
  buildSections = defaultLanguageSections,
  allowCustom = true,
  getOptionLabel = languageOptionLabel,
  getTriggerLabel = getOptionLabel,
  leadingContent,
  searchPlaceholderKey = 'languages.search',
  hideTriggerChevron = false,
  contentAlign = 'start',
  triggerAriaLabel,
  triggerTitle,
  triggerClassName,
}: LanguageComboboxProps) {
  const [open, setOpen] = useState(false)
  const [query, setQuery] = useState('')
  const [highlight, setHighlight] = useState(0)
  const search = useRef<HTMLInputElement>(null)
  const sections = useMemo(() => buildSections(query), [buildSections, query])
  const custom = allowCustom ? customLanguageCandidate(query, value) : undefined
  const entries = useMemo(() => [...sections.flatMap((s) => s.items), ...(custom ? [custom] : [])], [sections, custom])
  const marked = (selectedValue ?? value).code
  useEffect(() => setHighlight(0), [query, open])
  useEffect(() => {
    if (!open) return
    const frame = requestAnimationFrame(() => search.current?.select())
    return () => cancelAnimationFrame(frame)
  }, [open])
  const close = () => {
    setOpen(false)
    setQuery('')
  }
  const pick = (language: Language) => {
    onChange(language)
    close()
  }
  let index = -1
  const option = (language: Language, label: string) => {
    index += 1
    const mine = index
    return (
      <button
        key={`${language.code}-${mine}`}
        type="button"
        role="option"
        aria-selected={language.code === marked}
        data-highlighted={mine === highlight}
        className="combobox__option"
        onPointerMove={() => setHighlight(mine)}
        onClick={() => pick(language)}
      >
        <span>{label}</span>
        {language.code === marked && <CheckIcon size={14} aria-hidden="true" />}
      </button>
    )
  }
  return (
    <Popover.Root open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
      <Popover.Trigger asChild>
        <button id={id} type="button" className={triggerClassName ?? 'button'} aria-label={triggerAriaLabel} title={triggerTitle}>
          <span>{getTriggerLabel(value)}</span>
          {!hideTriggerChevron && <CaretDownIcon size={12} aria-hidden="true" />}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content className="popover-content language-combobox" align={contentAlign} sideOffset={8} onWheel={(e) => e.stopPropagation()}>
          {typeof leadingContent === 'function' ? leadingContent({ close }) : leadingContent}
          <input
            ref={search}
            className="text-field"
            placeholder={lookupText(searchPlaceholderKey)}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'ArrowDown') {
                e.preventDefault()
                setHighlight((h) => Math.min(entries.length - 1, h + 1))
              } else if (e.key === 'ArrowUp') {
                e.preventDefault()
                setHighlight((h) => Math.max(0, h - 1))
              } else if (e.key === 'Enter') {
                e.preventDefault()
                const chosen = entries[highlight]
                if (chosen !== undefined) pick(chosen)
              }
            }}
          />
          <div className="language-combobox__list" role="listbox">
            {sections.map((section) => (
              <div key={section.id} className="language-combobox__section">
                {section.title !== undefined && <div className="type-label-caps">{section.title}</div>}
                {section.items.map((language) => option(language, getOptionLabel(language)))}
              </div>
            ))}
            {custom !== undefined && option(custom, lookupText('languages.useCustom', { label: custom.label }))}
            {entries.length === 0 && <div className="combobox__empty">{lookupText('languages.noResults')}</div>}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  )
}
