import { fireEvent, render, screen } from '@testing-library/react'
import { useState } from 'react'
import { describe, expect, it } from 'vitest'
import { nextTheme, type Theme } from '../lib/theme'
import { ThemeToggle } from './ThemeToggle'

function Toggle() {
  const [theme, setTheme] = useState<Theme>('system')
  return <ThemeToggle theme={theme} onToggle={() => setTheme(nextTheme)} showHoverLabel />
}

describe('ThemeToggle', () => {
  it('names the theme in force and cycles system, light, dark, system', () => {
    render(<Toggle />)
    const names = [screen.getByRole('button').getAttribute('aria-label')]
    for (let i = 0; i < 3; i++) {
      fireEvent.click(screen.getByRole('button'))
      names.push(screen.getByRole('button').getAttribute('aria-label'))
    }
    expect(names).toEqual(['Theme: System', 'Theme: Light', 'Theme: Dark', 'Theme: System'])
  })

  it('shows the hover label only when asked', () => {
    const { rerender } = render(<ThemeToggle theme="dark" onToggle={() => {}} showHoverLabel />)
    expect(screen.getByText('Theme')).toBeInTheDocument()
    rerender(<ThemeToggle theme="dark" onToggle={() => {}} />)
    expect(screen.queryByText('Theme')).toBeNull()
  })
})
