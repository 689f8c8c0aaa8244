import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { hasToastAction, ToastList } from './toasts'

beforeEach(() => {
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
})

const messages = (list: ToastList) => list.current.map((t) => t.message)

describe('ToastList', () => {
  it('keeps the last four; the oldest vanishes at once', () => {
    const list = new ToastList()
    for (const message of ['1', '2', '3', '4', '5']) list.show({ message })
    expect(messages(list)).toEqual(['2', '3', '4', '5'])
    expect(list.current.map((t) => t.id)).toEqual([2, 3, 4, 5])
    expect(vi.getTimerCount()).toBe(4)
  })

  it('a toast without tone or duration is neutral, stays 3,600 ms and leaves in 180 ms', () => {
    const list = new ToastList()
    list.show({ message: 'Saved' })
    expect(list.current[0]).toMatchObject({ tone: 'neutral', durationMs: 3600, isExiting: false })
    vi.advanceTimersByTime(3599)
    expect(list.current[0]?.isExiting).toBe(false)
    vi.advanceTimersByTime(1)
    expect(list.current[0]?.isExiting).toBe(true)
    vi.advanceTimersByTime(179)
    expect(messages(list)).toEqual(['Saved'])
    vi.advanceTimersByTime(1)
    expect(messages(list)).toEqual([])
  })

  it.each([
    [false, 180],
    [true, 0],
  ])('dismissing twice starts one exit (reduced motion %s: gone after %i ms)', (reduced, exitMs) => {
    const list = new ToastList(() => reduced)
    list.show({ message: 'x', durationMs: 5200 })
    const id = list.current[0]?.id ?? 0
    list.beginExit(id)
    vi.advanceTimersByTime(exitMs > 0 ? exitMs - 1 : 0)
    list.beginExit(id)
    if (exitMs > 0) expect(messages(list)).toEqual(['x'])
    vi.advanceTimersByTime(1)
    expect(messages(list)).toEqual([])
    expect(vi.getTimerCount()).toBe(0)
  })

  it('the action runs its handler and closes the toast', () => {
    const list = new ToastList()
    const onAction = vi.fn()
    list.show({ message: 'Retried', actionLabel: 'Use for this session', onAction, tone: 'success' })
    list.runAction(list.current[0]?.id ?? 0)
    expect(onAction).toHaveBeenCalledOnce()
    expect(list.current[0]?.isExiting).toBe(true)
    vi.advanceTimersByTime(180)
    expect(list.current).toEqual([])
  })

  it('a stay timer of a pushed-out toast does nothing', () => {
    const list = new ToastList()
    list.show({ message: 'old', durationMs: 1000 })
    for (const message of ['a', 'b', 'c', 'd']) list.show({ message, durationMs: 5000 })
    vi.advanceTimersByTime(1000)
    expect(list.current.every((t) => !t.isExiting)).toBe(true)
  })

  it('dispose cancels every timer', () => {
    const list = new ToastList()
    list.show({ message: 'a' })
    list.show({ message: 'b' })
    list.beginExit(list.current[0]?.id ?? 0)
    list.dispose()
    expect(vi.getTimerCount()).toBe(0)
    expect(list.current).toEqual([])
  })

  it.each([
    [{ actionLabel: 'Open Settings', onAction: () => {} }, true],
    [{ actionLabel: 'Open Settings' }, false],
    [{ onAction: () => {} }, false],
  ])('action button shown for %j: %s', (options, shown) => {
    const list = new ToastList()
    list.show({ message: 'm', ...options })
    const toast = list.current[0]
    expect(toast && hasToastAction(toast)).toBe(shown)
  })
})
