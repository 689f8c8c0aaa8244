import { fireEvent, render, screen } from '@testing-library/react'
import { describe, expect, it, vi } from 'vitest'
import { ConfirmDialog } from './ConfirmDialog'

function mount(onSelect = vi.fn(), onOpenChange = vi.fn()) {
  render(
    <ConfirmDialog
      open
      onOpenChange={onOpenChange}
      title="Delete preset"
      description="Remove OpenRouter · free? You can add it again later."
      cancelLabel="Keep"
      actions={[{ label: 'Delete', variant: 'danger', onSelect }]}
    />,
  )
  return { onSelect, onOpenChange }
}

describe('ConfirmDialog', () => {
  it('Escape closes it without running an action', () => {
    const { onSelect, onOpenChange } = mount()
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' })
    expect(onOpenChange).toHaveBeenCalledWith(false)
    expect(onSelect).not.toHaveBeenCalled()
  })

  it('cancel closes; an action only reports the choice', () => {
    const { onSelect, onOpenChange } = mount()
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }))
    expect(onSelect).toHaveBeenCalledOnce()
    expect(onOpenChange).not.toHaveBeenCalled()
    fireEvent.click(screen.getByRole('button', { name: 'Keep' }))
    expect(onOpenChange).toHaveBeenCalledWith(false)
  })

  it('the cancel button reads Cancel by default', () => {
    render(<ConfirmDialog open onOpenChange={() => {}} title="t" description="d" actions={[]} />)
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeInTheDocument()
  })
})
