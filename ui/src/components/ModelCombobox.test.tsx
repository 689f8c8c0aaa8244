import { fireEvent, render, screen } from '@testing-library/react'
import { useState } from 'react'
import { describe, expect, it, vi } from 'vitest'
import { ModelCombobox } from './ModelCombobox'

function Field({ options, onChange = () => {} }: { options: string[]; onChange?: (v: string) => void }) {
  const [value, setValue] = useState('')
  return (
    <ModelCombobox
      id="model"
      value={value}
      options={options}
      placeholder="e.g. gpt-4o-mini"
      onChange={(next) => {
        setValue(next)
        onChange(next)
      }}
    />
  )
}

describe('ModelCombobox', () => {
  it('filters while typing and picks with the keyboard', () => {
    const onChange = vi.fn()
    render(<Field options={['gpt-4o', 'gpt-5', 'gpt-4o', 'llama3.2']} onChange={onChange} />)
    const field = screen.getByRole('combobox')
    fireEvent.focus(field)
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['gpt-4o', 'gpt-5', 'llama3.2'])
    fireEvent.change(field, { target: { value: 'GPT' } })
    fireEvent.keyDown(field, { key: 'ArrowDown' })
    fireEvent.keyDown(field, { key: 'ArrowDown' })
    fireEvent.keyDown(field, { key: 'Enter' })
    expect(onChange).toHaveBeenLastCalledWith('gpt-5')
    expect(screen.queryByRole('listbox')).toBeNull()
  })

  it('says so when nothing matches, and closes on Escape', () => {
    render(<Field options={['gpt-4o']} />)
    const field = screen.getByRole('combobox')
    fireEvent.change(field, { target: { value: 'mistral' } })
    expect(screen.getByRole('listbox')).toHaveTextContent('No matching models.')
    fireEvent.keyDown(field, { key: 'Escape' })
    expect(screen.queryByRole('listbox')).toBeNull()
  })

  it('is a plain text field without a model list', () => {
    render(<Field options={[]} />)
    fireEvent.focus(screen.getByRole('combobox'))
    expect(screen.queryByRole('listbox')).toBeNull()
  })
})
