import { describe, expect, it } from 'vitest'
import { describeFocus, readerKeyIntent, type KeyFocus, type KeyPress, type KeyScene } from './readerKeys'
import { DEFAULT_PANELS } from './readerLayout'

const press = (key: string, extra: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  defaultPrevented: false,
  ...extra,
})
const free: KeyFocus = { inTextEntry: false, inSliderOrSelect: false }
const reader: KeyScene = { view: 'reader', panels: DEFAULT_PANELS, overlayOpen: false }
const withChat: KeyScene = { ...reader, panels: { ...DEFAULT_PANELS, chat: true } }
const chatOnly: KeyScene = {
  ...reader,
  panels: { navigation: false, original: false, translation: false, chat: true },
}

describe('readerKeyIntent', () => {
  it.each<[string, KeyPress, KeyFocus, KeyScene, string | undefined]>([
    ['Ctrl+O opens a file', press('o', { ctrlKey: true }), free, { ...reader, view: 'home' }, 'open-file'],
    ['Cmd+O too', press('O', { metaKey: true }), free, reader, 'open-file'],
    ['Ctrl+K toggles the chat', press('k', { ctrlKey: true }), free, reader, 'toggle-chat'],
    ['Escape closes the book', press('Escape'), free, reader, 'close-book'],
    ['Escape hides a visible chat first', press('Escape'), free, withChat, 'hide-chat'],
    ['Escape with the chat as the only panel', press('Escape'), free, chatOnly, undefined],
    ['Escape at home', press('Escape'), free, { ...reader, view: 'home' }, undefined],
    ['Escape handled by a dialog', press('Escape', { defaultPrevented: true }), free, reader, undefined],
    ['Escape while a menu is open', press('Escape'), free, { ...reader, overlayOpen: true }, undefined],
    ['Escape in a text field', press('Escape'), { ...free, inTextEntry: true }, reader, undefined],
    ['Right arrow flips forward', press('ArrowRight'), free, reader, 'next-page'],
    ['Page Up flips back', press('PageUp'), free, reader, 'previous-page'],
    ['an arrow on a focused slider', press('ArrowLeft'), { ...free, inSliderOrSelect: true }, reader, undefined],
    ['an arrow while a select is open', press('ArrowRight'), free, { ...reader, overlayOpen: true }, undefined],
    ['an arrow someone handled', press('ArrowRight', { defaultPrevented: true }), free, reader, undefined],
    ['an arrow at home', press('ArrowRight'), free, { ...reader, view: 'home' }, undefined],
    ['Alt+Left is the browser’s', press('ArrowLeft', { altKey: true }), free, reader, undefined],
    ['Ctrl+= zooms in', press('=', { ctrlKey: true }), free, reader, 'zoom-in'],
    ['Ctrl++ zooms in', press('+', { ctrlKey: true }), free, reader, 'zoom-in'],
    ['Ctrl+- zooms out', press('-', { ctrlKey: true }), free, reader, 'zoom-out'],
    ['Ctrl+0 fits the width', press('0', { metaKey: true }), free, reader, 'zoom-fit-width'],
    ['Ctrl+O in a text field', press('o', { ctrlKey: true }), { ...free, inTextEntry: true }, reader, undefined],
  ])('%s', (_name, key, focus, scene, intent) => {
    expect(readerKeyIntent(key, focus, scene)).toBe(intent)
  })
})

describe('describeFocus', () => {
  const element = (tagName: string, attributes: Record<string, string> = {}, isContentEditable = false) => ({
    tagName,
    isContentEditable,
    getAttribute: (name: string) => attributes[name] ?? null,
  })
  it.each([
    [element('INPUT'), { inTextEntry: true, inSliderOrSelect: false }],
    [element('INPUT', { type: 'search' }), { inTextEntry: true, inSliderOrSelect: false }],
    [element('INPUT', { type: 'range' }), { inTextEntry: false, inSliderOrSelect: true }],
    [element('INPUT', { type: 'checkbox' }), { inTextEntry: false, inSliderOrSelect: false }],
    [element('TEXTAREA'), { inTextEntry: true, inSliderOrSelect: false }],
    [element('DIV', {}, true), { inTextEntry: true, inSliderOrSelect: false }],
    [element('SPAN', { role: 'slider' }), { inTextEntry: false, inSliderOrSelect: true }],
    [element('BUTTON', { role: 'combobox' }), { inTextEntry: false, inSliderOrSelect: true }],
    [element('SELECT'), { inTextEntry: false, inSliderOrSelect: true }],
    [element('BUTTON'), { inTextEntry: false, inSliderOrSelect: false }],
    [null, { inTextEntry: false, inSliderOrSelect: false }],
  ])('%#', (el, focus) => {
    expect(describeFocus(el)).toEqual(focus)
  })
})
