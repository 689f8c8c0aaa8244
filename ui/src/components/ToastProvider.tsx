import { CheckCircleIcon, InfoIcon, WarningCircleIcon, XIcon } from '@phosphor-icons/react'
import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react'
import { lookupText } from '../lib/i18n'
import { REDUCED_MOTION_QUERY } from '../lib/theme'
import { hasToastAction, ToastList, type Toast, type ToastOptions } from '../lib/toasts'

interface ToastApi {
  showToast: (options: ToastOptions) => void
}

const ToastContext = createContext<ToastApi | null>(null)

function prefersReducedMotion(): boolean {
  return globalThis.matchMedia?.(REDUCED_MOTION_QUERY).matches ?? false
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [list] = useState(() => new ToastList(prefersReducedMotion))
  const toasts = useSyncExternalStore(list.subscribe, () => list.current)
  useEffect(() => () => list.dispose(), [list])
  const api = useMemo<ToastApi>(() => ({ showToast: (options) => list.show(options) }), [list])
  return (
    <ToastContext.Provider value={api}>
      {children}
      <div className="toast-viewport" aria-live="polite" aria-atomic="true">
        {toasts.map((toast) => (
          <ToastCard key={toast.id} toast={toast} list={list} />
        ))}
      </div>
    </ToastContext.Provider>
  )
}

const TONE_ICONS = { neutral: InfoIcon, success: CheckCircleIcon, error: WarningCircleIcon } as const

function ToastCard({ toast, list }: { toast: Toast; list: ToastList }) {
  const Icon = TONE_ICONS[toast.tone]
  return (
    <div role="status" className={`toast toast--${toast.tone}`} data-exiting={toast.isExiting}>
      <span className="toast__icon" aria-hidden="true">
        <Icon size={14} weight="fill" />
      </span>
      <div className="toast__text">
        <div className="toast__message">{toast.message}</div>
        {toast.detail !== undefined && toast.detail !== '' && <div className="toast__detail">{toast.detail}</div>}
        {hasToastAction(toast) && (
          <button type="button" className="toast__action" onClick={() => list.runAction(toast.id)}>
            {toast.actionLabel}
          </button>
        )}
      </div>
      <button
        type="button"
        className="toast__dismiss"
        aria-label={lookupText('toast.dismiss')}
        onClick={() => list.beginExit(toast.id)}
      >
        <XIcon size={12} aria-hidden="true" />
      </button>
    </div>
  )
}

export function useToast(): ToastApi {
  const api = useContext(ToastContext)
  if (api === null) throw new Error('useToast must be used within a ToastProvider')
  return api
}
