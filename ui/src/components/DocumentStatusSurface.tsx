export interface DocumentStatusSurfaceProps {
  message: string
  progress?: number | undefined
  variant: 'blocking' | 'overlay'
}

/** The reader's status while a book loads (or after it failed), with its progress bar. */
export function DocumentStatusSurface({ message, progress, variant }: DocumentStatusSurfaceProps) {
  const filled = progress === undefined ? undefined : Math.min(100, Math.max(0, progress))
  return (
    <div className={`document-status document-status--${variant}`} role="status" aria-live="polite">
      <span className="document-status__message">{message}</span>
      {filled !== undefined && (
        <span className="document-status__bar" aria-hidden="true">
          <span className="document-status__fill" style={{ width: `${filled}%` }} />
        </span>
      )}
    </div>
  )
}
