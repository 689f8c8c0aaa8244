// The model field of the preset editor: free text with a list of the provider's models that
// filters as the user types. This is its state and the step it takes on each event.

export interface ComboState {
  open: boolean
  /** Index into the filtered options. */
  highlight: number
}

export type ComboEvent =
  | { type: 'focus' }
  | { type: 'type' }
  | { type: 'key'; key: string }
  | { type: 'point'; index: number }
  | { type: 'pick' }
  | { type: 'blur'; intoPanel: boolean }

export const CLOSED: ComboState = { open: false, highlight: 0 }

/** The loaded model ids with repeats removed, in their order. */
export function uniqueOptions(options: readonly string[]): string[] {
  return [...new Set(options)]
}

/** The options that contain the typed text, ignoring case; all of them for blank text. */
export function filterModelOptions(options: readonly string[], value: string): string[] {
  const filter = value.trim().toLowerCase()
  const unique = uniqueOptions(options)
  return filter === '' ? unique : unique.filter((option) => option.toLowerCase().includes(filter))
}

/** The panel shows only while open and while a model list exists. */
export function isPanelShown(state: ComboState, options: readonly string[]): boolean {
  return state.open && options.length > 0
}

function opened(state: ComboState): ComboState {
  return state.open ? state : { open: true, highlight: 0 }
}

/**
 * One step. `optionCount` is the number of loaded options, `filteredCount` the number the
 * filter leaves.
 */
export function comboStep(
  state: ComboState,
  event: ComboEvent,
  optionCount: number,
  filteredCount: number,
): ComboState {
  switch (event.type) {
    case 'focus':
    case 'type':
      return optionCount > 0 ? (event.type === 'type' ? { open: true, highlight: 0 } : opened(state)) : state
    case 'point':
      return { ...state, highlight: event.index }
    case 'pick':
      return CLOSED
    case 'blur':
      return event.intoPanel ? state : CLOSED
    case 'key':
      if (event.key === 'Escape') return CLOSED
      if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && filteredCount > 0) {
        if (!state.open) return { open: true, highlight: 0 }
        const step = event.key === 'ArrowDown' ? 1 : -1
        return { open: true, highlight: Math.min(filteredCount - 1, Math.max(0, state.highlight + step)) }
      }
      return state
  }
}
