import { CheckIcon } from '@phosphor-icons/react'
import { useEffect, useRef, useState, type KeyboardEvent } from 'react'
import { lookupText } from '../lib/i18n'
import { CLOSED, comboStep, filterModelOptions, isPanelShown, uniqueOptions, type ComboEvent } from '../lib/modelCombobox'

export interface ModelComboboxProps {
  id: string
  value: string
  options: readonly string[]
  placeholder?: string
  onChange: (value: string) => void
}

export function ModelCombobox({ id, value, options, placeholder, onChange }: ModelComboboxProps) {
  const [state, setState] = useState(CLOSED)
  const panelRef = useRef<HTMLDivElement>(null)
  const loaded = uniqueOptions(options)
  const filtered = filterModelOptions(loaded, value)
  const shown = isPanelShown(state, loaded)
  const listId = `${id}-models`

  const send = (event: ComboEvent) => setState((current) => comboStep(current, event, loaded.length, filtered.length))

  useEffect(() => {
    if (!shown) return
    panelRef.current?.querySelector<HTMLElement>(`[data-index="${state.highlight}"]`)?.scrollIntoView?.({ block: 'nearest' })
  }, [shown, state.highlight])

  const pick = (option: string) => {
    onChange(option)
    send({ type: 'pick' })
  }

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && shown) {
      const option = filtered[state.highlight]
      if (option !== undefined) {
        event.preventDefault()
        pick(option)
      }
      return
    }
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') event.preventDefault()
    if (event.key === 'Escape' && shown) event.preventDefault()
    send({ type: 'key', key: event.key })
  }

  return (
    <div className="combobox">
      <input
        id={id}
        className="text-field"
        role="combobox"
        aria-expanded={shown}
        aria-controls={shown ? listId : undefined}
        aria-autocomplete="list"
        autoComplete="off"
        spellCheck={false}
        value={value}
        placeholder={placeholder}
        onFocus={() => send({ type: 'focus' })}
        onChange={(event) => {
          onChange(event.target.value)
          send({ type: 'type' })
        }}
        onKeyDown={onKeyDown}
        onBlur={(event) => send({ type: 'blur', intoPanel: panelRef.current?.contains(event.relatedTarget) ?? false })}
      />
      {shown && (
        <div ref={panelRef} id={listId} className="combobox__panel" role="listbox" data-overlay-open="true">
          {filtered.length === 0 ? (
            <div className="combobox__empty">{lookupText('provider.noMatchingModels')}</div>
          ) : (
            filtered.map((option, index) => (
              <button
                key={option}
                type="button"
                role="option"
                tabIndex={-1}
                className="combobox__option"
                data-index={index}
                data-highlighted={index === state.highlight}
                aria-selected={option === value}
                onMouseDown={(event) => event.preventDefault()}
                onMouseEnter={() => send({ type: 'point', index })}
                onClick={() => pick(option)}
              >
                <span>{option}</span>
                {option === value && <CheckIcon size={14} aria-hidden="true" />}
              </button>
            ))
          )}
        </div>
      )}
    </div>
  )
}
