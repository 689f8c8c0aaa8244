import * as Dialog from '@radix-ui/react-dialog'
import { lookupText } from '../lib/i18n'

export interface ConfirmAction {
  label: string
  variant?: 'primary' | 'danger'
  onSelect: () => void
}

export interface ConfirmDialogProps {
  open: boolean
  /** Called with false when the cancel button, Escape or a click on the overlay closes it. */
  onOpenChange: (open: boolean) => void
  title: string
  description: string
  cancelLabel?: string
  actions: readonly ConfirmAction[]
}

/** A question asked before something is deleted, discarded or reconnected. Its actions only
 *  report the choice; the caller closes the dialog and does the work. */
export function ConfirmDialog({ open, onOpenChange, title, description, cancelLabel, actions }: ConfirmDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog--confirm">
          <Dialog.Title className="dialog__title type-title-large">{title}</Dialog.Title>
          <Dialog.Description className="dialog__description type-meta">{description}</Dialog.Description>
          <div className="dialog__actions">
            <Dialog.Close asChild>
              <button type="button" className="button">
                {cancelLabel ?? lookupText('common.cancel')}
              </button>
            </Dialog.Close>
            {actions.map((action) => (
              <button
                key={action.label}
                type="button"
                className={action.variant === undefined ? 'button' : `button button--${action.variant}`}
                onClick={action.onSelect}
              >
                {action.label}
              </button>
            ))}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  )
}
