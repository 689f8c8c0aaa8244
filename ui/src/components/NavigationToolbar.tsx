import { CaretLeftIcon, CaretRightIcon } from '@phosphor-icons/react'
import type { ReactNode } from 'react'

export interface NavigationToolbarProps {
  children: ReactNode
  previousLabel: string
  nextLabel: string
  previousDisabled: boolean
  nextDisabled: boolean
  onPrevious: () => void
  onNext: () => void
}

export function NavigationToolbar({ children, previousLabel, nextLabel, previousDisabled, nextDisabled, onPrevious, onNext }: NavigationToolbarProps) {
  return (
    <div className="navigation-toolbar">
      <button type="button" className="icon-button" aria-label={previousLabel} title={previousLabel} disabled={previousDisabled} onClick={onPrevious}>
        <CaretLeftIcon size={18} weight="bold" aria-hidden="true" />
      </button>
      <div className="navigation-toolbar__middle">{children}</div>
      <button type="button" className="icon-button" aria-label={nextLabel} title={nextLabel} disabled={nextDisabled} onClick={onNext}>
        <CaretRightIcon size={18} weight="bold" aria-hidden="true" />
      </button>
    </div>
  )
}
