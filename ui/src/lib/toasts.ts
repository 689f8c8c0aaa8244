// The toast list: at most four short messages, each leaving by itself after its duration with
// a short exit animation. Timers are owned here and all cancelled by `dispose`.

export type ToastTone = 'neutral' | 'success' | 'error'

export interface ToastOptions {
  message: string
  detail?: string
  actionLabel?: string
  onAction?: () => void
  tone?: ToastTone
  durationMs?: number
}

export interface Toast {
  readonly id: number
  readonly message: string
  readonly detail: string | undefined
  readonly actionLabel: string | undefined
  readonly onAction: (() => void) | undefined
  readonly tone: ToastTone
  readonly durationMs: number
  readonly isExiting: boolean
}

export const MAX_TOASTS = 4
export const DEFAULT_TOAST_DURATION_MS = 3600
export const TOAST_EXIT_MS = 180

type TimerId = ReturnType<typeof setTimeout>

export class ToastList {
  private toasts: readonly Toast[] = []
  private nextId = 1
  private readonly stayTimers = new Map<number, TimerId>()
  private readonly exitTimers = new Map<number, TimerId>()
  private readonly listeners = new Set<() => void>()

  /** `prefersReducedMotion` is asked each time a toast begins to leave. */
  constructor(private readonly prefersReducedMotion: () => boolean = () => false) {}

  get current(): readonly Toast[] {
    return this.toasts
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener)
    return () => {
      this.listeners.delete(listener)
    }
  }

  show(options: ToastOptions): void {
    const toast: Toast = {
      id: this.nextId++,
      message: options.message,
      detail: options.detail,
      actionLabel: options.actionLabel,
      onAction: options.onAction,
      tone: options.tone ?? 'neutral',
      durationMs: options.durationMs ?? DEFAULT_TOAST_DURATION_MS,
      isExiting: false,
    }
    const all = [...this.toasts, toast]
    // Older toasts pushed out by newer ones vanish at once, without their exit animation.
    for (const pushedOut of all.slice(0, Math.max(0, all.length - MAX_TOASTS))) {
      this.cancelTimers(pushedOut.id)
    }
    this.toasts = all.slice(-MAX_TOASTS)
    this.stayTimers.set(
      toast.id,
      setTimeout(() => this.beginExit(toast.id), toast.durationMs),
    )
    this.changed()
  }

  /** Starts the exit of a toast; does nothing for one that is gone or already leaving. */
  beginExit(id: number): void {
    const toast = this.toasts.find((t) => t.id === id)
    if (toast === undefined || toast.isExiting) return
    this.clearTimer(this.stayTimers, id)
    this.toasts = this.toasts.map((t) => (t.id === id ? { ...t, isExiting: true } : t))
    const exitMs = this.prefersReducedMotion() ? 0 : TOAST_EXIT_MS
    this.exitTimers.set(
      id,
      setTimeout(() => this.remove(id), exitMs),
    )
    this.changed()
  }

  /** The action button: runs the handler, then the toast leaves. */
  runAction(id: number): void {
    const toast = this.toasts.find((t) => t.id === id)
    if (toast === undefined) return
    toast.onAction?.()
    this.beginExit(id)
  }

  /** Cancels every pending timer and empties the list. */
  dispose(): void {
    for (const toast of this.toasts) this.cancelTimers(toast.id)
    this.toasts = []
    this.changed()
  }

  private remove(id: number): void {
    this.cancelTimers(id)
    this.toasts = this.toasts.filter((t) => t.id !== id)
    this.changed()
  }

  private cancelTimers(id: number): void {
    this.clearTimer(this.stayTimers, id)
    this.clearTimer(this.exitTimers, id)
  }

  private clearTimer(timers: Map<number, TimerId>, id: number): void {
    const timer = timers.get(id)
    if (timer !== undefined) clearTimeout(timer)
    timers.delete(id)
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener()
  }
}

/** Whether a toast shows its action button: only with both a label and a handler. */
export function hasToastAction(toast: Toast): boolean {
  return toast.actionLabel !== undefined && toast.actionLabel !== '' && toast.onAction !== undefined
}
