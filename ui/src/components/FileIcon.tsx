import { FileTextIcon } from '@phosphor-icons/react'

export interface FileIconProps {
  kind: string
  size?: number
  className?: string
}

/** A book's icon: an open book for EPUB, a document for anything else. */
export function FileIcon({ kind, size = 18, className }: FileIconProps) {
  if (kind !== 'epub') return <FileTextIcon size={size} className={className} aria-hidden="true" />
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" className={className} aria-hidden="true" data-kind="epub">
      <path d="M4 4.5A1.5 1.5 0 0 1 5.5 3H18v15H5.5A1.5 1.5 0 0 0 4 19.5z" fill="currentColor" fillOpacity="0.15" stroke="currentColor" strokeWidth="1.5" />
      <path d="M4 19.5A1.5 1.5 0 0 0 5.5 21H18v-3" fill="currentColor" fillOpacity="0.15" stroke="currentColor" strokeWidth="1.5" />
    </svg>
  )
}
