import { act, fireEvent, render, screen } from '@testing-library/react'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { ToastOptions } from '../lib/toasts'
import { ToastProvider, useToast } from './ToastProvider'

let show: (options: ToastOptions) => void = () => {}
function Grab() {
  show = useToast().showToast
  return null
}

beforeEach(() => {
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

function mount() {
  render(
    <ToastProvider>
      <Grab />
    </ToastProvider>,
  )
}

describe('ToastProvider', () => {
  it('shows a toast as a status and lets it leave on dismiss', () => {
    mount()
    act(() => show({ message: 'Preset saved.', tone: 'success' }))
    expect(screen.getByRole('status')).toHaveTextContent('Preset saved.')
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss notification' }))
    expect(screen.getByRole('status')).toHaveAttribute('data-exiting', 'true')
    act(() => vi.advanceTimersByTime(180))
    expect(screen.queryByRole('status')).toBeNull()
  })

  it('runs the action and closes the toast', () => {
    mount()
    const onAction = vi.fn()
    act(() => show({ message: 'Retried with B.', actionLabel: 'Use for this session', onAction }))
    fireEvent.click(screen.getByRole('button', { name: 'Use for this session' }))
    expect(onAction).toHaveBeenCalledOnce()
    act(() => vi.advanceTimersByTime(180))
    expect(screen.queryByRole('status')).toBeNull()
  })

  it('with reduced motion a toast leaves at once', () => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query.includes('reduce') }))
    mount()
    act(() => show({ message: 'x', durationMs: 1800 }))
    act(() => vi.advanceTimersByTime(1800))
    act(() => vi.advanceTimersByTime(1))
    expect(screen.queryByRole('status')).toBeNull()
  })

  it('useToast outside the provider fails', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(() => render(<Grab />)).toThrow('useToast must be used within a ToastProvider')
  })
})
