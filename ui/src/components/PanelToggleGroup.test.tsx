import { fireEvent, render, screen } from '@testing-library/react'
import { useState } from 'react'
import { describe, expect, it } from 'vitest'
import { DEFAULT_PANELS, type PanelVisibility } from '../lib/readerLayout'
import { PanelToggleGroup } from './PanelToggleGroup'

function Group({ initial }: { initial: PanelVisibility }) {
  const [panels, setPanels] = useState(initial)
  return <PanelToggleGroup panels={panels} onChange={setPanels} />
}

describe('PanelToggleGroup', () => {
  it('shows each panel as pressed or not, in order', () => {
    render(<Group initial={DEFAULT_PANELS} />)
    const buttons = screen.getAllByRole('button')
    expect(buttons.map((b) => [b.textContent, b.getAttribute('aria-pressed')])).toEqual([
      ['Navigate', 'false'],
      ['Original', 'true'],
      ['Translate', 'true'],
      ['AI Chat', 'false'],
    ])
    expect(screen.getByRole('group', { name: 'Reader panels' })).toBeInTheDocument()
  })

  it('disables the toggle of the only visible panel', () => {
    render(<Group initial={DEFAULT_PANELS} />)
    fireEvent.click(screen.getByRole('button', { name: 'Translate' }))
    expect(screen.getByRole('button', { name: 'Original' })).toBeDisabled()
    fireEvent.click(screen.getByRole('button', { name: 'AI Chat' }))
    expect(screen.getByRole('button', { name: 'Original' })).toBeEnabled()
  })
})
