import { act, fireEvent, render, screen, waitFor } from '@testing-library/react'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import '../locales/shortlist'
import { ToastProvider } from '../components/ToastProvider'
import { FakeCore } from '../lib/fakeCore'
import { setLocale } from '../lib/i18n'
import type { AppSettings } from '../lib/records'
import { App } from './App'

const settings: AppSettings = {
  theme: 'dark',
  appLanguage: { code: 'fr', label: 'French' },
  defaultLanguage: { code: 'zh-CN', label: 'Chinese (Simplified)' },
  activePresetId: '',
  autoFallbackEnabled: false,
  autoTranslateNextPages: 1,
  translateAllSlowMode: false,
  accentColor: 'green',
  presets: [],
}

let core: FakeCore
let uninstall = () => {}
beforeEach(() => {
  core = new FakeCore()
  uninstall = core.install()
})
afterEach(() => {
  uninstall()
  setLocale('en')
})

describe('App', () => {
  it('speaks the stored language and paints the stored theme and accent', async () => {
    core.reply('get_app_settings', settings)
    render(
      <ToastProvider>
        <App />
      </ToastProvider>,
    )
    expect(await screen.findByText('Ouvrir un PDF ou un EPUB')).toBeInTheDocument()
    expect(screen.getByText('La traduction n’est pas encore configurée.')).toBeInTheDocument()
    expect(document.documentElement.lang).toBe('fr')
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark')
    expect(document.documentElement.style.getPropertyValue('--accent')).toBe('#4ade80')
    expect(core.windowTitle).toBe('tessary')
    expect(core.sizeConstraints).toEqual({})
  })

  it('keeps English and the defaults when the settings cannot be read', async () => {
    core.fail('get_app_settings', 'Failed to resolve app config directory.')
    const error = console.error
    console.error = () => {}
    render(
      <ToastProvider>
        <App />
      </ToastProvider>,
    )
    expect(await screen.findByText('Translation is not set up yet.')).toBeInTheDocument()
    console.error = error
  })

  it('saves the next theme when the toggle is clicked', async () => {
    core.reply('get_app_settings', { ...settings, appLanguage: { code: 'en', label: 'English' } })
    core.reply('save_app_settings', ({ settings: sent }) => sent)
    render(
      <ToastProvider>
        <App />
      </ToastProvider>,
    )
    const toggle = await screen.findByRole('button', { name: 'Theme: Dark' })
    act(() => {
      fireEvent.click(toggle)
    })
    expect(screen.getByRole('button', { name: 'Theme: System' })).toBeInTheDocument()
    await waitFor(() => expect(core.callsOf('save_app_settings')).toHaveLength(1))
    expect((core.callsOf('save_app_settings')[0]?.settings as AppSettings).theme).toBe('system')
  })
})
