import { describe, expect, it } from 'vitest'
import { CLOSED, comboStep, filterModelOptions, isPanelShown, type ComboEvent, type ComboState } from './modelCombobox'

describe('filterModelOptions', () => {
  const options = ['gpt-4o', 'GPT-5', 'gpt-4o', 'llama3.2']
  it.each([
    ['', ['gpt-4o', 'GPT-5', 'llama3.2']],
    ['  GPT ', ['gpt-4o', 'GPT-5']],
    ['mistral', []],
  ])('%j leaves %j', (value, expected) => {
    expect(filterModelOptions(options, value)).toEqual(expected)
  })
})

describe('comboStep', () => {
  const open = (highlight: number): ComboState => ({ open: true, highlight })
  it.each<[string, ComboState, ComboEvent, number, number, ComboState]>([
    ['focus opens with options', CLOSED, { type: 'focus' }, 3, 3, open(0)],
    ['focus without a list stays a text field', CLOSED, { type: 'focus' }, 0, 0, CLOSED],
    ['typing reopens at the first option', open(2), { type: 'type' }, 3, 1, open(0)],
    ['ArrowDown moves down', open(0), { type: 'key', key: 'ArrowDown' }, 3, 3, open(1)],
    ['ArrowDown stops at the last', open(2), { type: 'key', key: 'ArrowDown' }, 3, 3, open(2)],
    ['ArrowUp stops at the first', open(0), { type: 'key', key: 'ArrowUp' }, 3, 3, open(0)],
    ['ArrowDown opens a closed panel', CLOSED, { type: 'key', key: 'ArrowDown' }, 3, 3, open(0)],
    ['arrows do nothing when the filter leaves none', open(0), { type: 'key', key: 'ArrowDown' }, 3, 0, open(0)],
    ['Escape closes', open(1), { type: 'key', key: 'Escape' }, 3, 3, CLOSED],
    ['pointing highlights', open(0), { type: 'point', index: 2 }, 3, 3, open(2)],
    ['picking closes', open(1), { type: 'pick' }, 3, 3, CLOSED],
    ['leaving into the panel keeps it', open(1), { type: 'blur', intoPanel: true }, 3, 3, open(1)],
    ['leaving elsewhere closes', open(1), { type: 'blur', intoPanel: false }, 3, 3, CLOSED],
  ])('%s', (_name, state, event, count, filtered, expected) => {
    expect(comboStep(state, event, count, filtered)).toEqual(expected)
  })

  it('shows the panel only while open with a list', () => {
    expect(isPanelShown(open(0), ['a'])).toBe(true)
    expect(isPanelShown(open(0), [])).toBe(false)
    expect(isPanelShown(CLOSED, ['a'])).toBe(false)
  })
})
