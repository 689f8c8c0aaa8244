import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { SettingsStore } from './appSettings'
import { FakeCore } from './fakeCore'
import type { AppSettings } from './records'
import { createSaveChain } from './saveChain'

let core: FakeCore
let uninstall = () => {}
beforeEach(() => {
  core = new FakeCore()
  uninstall = core.install()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  uninstall()
  vi.restoreAllMocks()
})

const stored: AppSettings = {
  theme: 'dark',
  appLanguage: { code: 'ja', label: 'Japanese' },
  defaultLanguage: { code: 'fr', label: 'French' },
  activePresetId: 'p',
  autoFallbackEnabled: true,
  autoTranslateNextPages: 3,
  translateAllSlowMode: false,
  accentColor: 'teal',
  presets: [],
}

describe('createSaveChain', () => {
  it('runs saves in issue order, past a failure, each caller getting its own outcome', async () => {
    const started: string[] = []
    const held: Array<(ok: boolean) => void> = []
    const chain = createSaveChain(
      (name: string) =>
        new Promise<string>((resolve, reject) => {
          started.push(name)
          held.push((ok) => (ok ? resolve(name) : reject(new Error(name))))
        }),
    )
    const first = chain('first')
    const second = chain('second')
    await Promise.resolve()
    expect(started).toEqual(['first'])
    held[0]?.(false)
    await expect(first).rejects.toThrow('first')
    await vi.waitFor(() => expect(started).toEqual(['first', 'second']))
    held[1]?.(true)
    await expect(second).resolves.toBe('second')
  })
})

describe('SettingsStore', () => {
  it('starts from the defaults and takes the normalised reply', async () => {
    core.reply('get_app_settings', { ...stored, accentColor: 'yellow' })
    const store = new SettingsStore()
    expect(store.current).toMatchObject({ loaded: false, settings: { theme: 'system', accentColor: 'blue' } })
    await store.load()
    expect(store.current).toMatchObject({ loaded: true, settings: { theme: 'dark', accentColor: 'blue' } })
  })

  it('keeps the defaults when the first load fails', async () => {
    core.fail('get_app_settings', 'Failed to resolve app config directory.')
    const store = new SettingsStore()
    await store.load()
    expect(store.current.loaded).toBe(true)
    expect(store.current.settings.presets).toEqual([])
    expect(console.error).toHaveBeenCalledWith('Failed to load app settings:', 'Failed to resolve app config directory.')
  })

  it('the theme toggle shows at once and saves through the chain in order', async () => {
    core.reply('get_app_settings', { ...stored, theme: 'system' })
    core.reply('save_app_settings', ({ settings }) => settings)
    const store = new SettingsStore()
    await store.load()
    const toggles = [store.toggleTheme(), store.toggleTheme(), store.toggleTheme()]
    expect(store.current.settings.theme).toBe('system')
    await Promise.all(toggles)
    const sent = core.callsOf('save_app_settings').map((args) => (args.settings as AppSettings).theme)
    expect(sent).toEqual(['light', 'dark', 'system'])
    expect(store.current.settings.theme).toBe('system')
  })

  it('sends presets in the core spelling with the typed key', async () => {
    core.reply('save_app_settings', ({ settings }) => ({ ...(settings as AppSettings), presets: [] }))
    const store = new SettingsStore()
    await store.save(
      {
        ...stored,
        presets: [{ id: 'p', label: '', providerKind: 'openrouter', apiKeyConfigured: false, model: 'm', codingPlan: false }],
      },
      { p: ' sk-or-1 ' },
    )
    const sent = core.callsOf('save_app_settings')[0]?.settings as AppSettings
    expect(sent.presets[0]).toMatchObject({ providerKind: 'open-router', apiKey: 'sk-or-1' })
  })

  it('a failed toggle keeps the shown theme and lets the next save run', async () => {
    core.failOnce('save_app_settings', 'tessary could not save settings')
    core.reply('save_app_settings', ({ settings }) => settings)
    const store = new SettingsStore()
    await store.toggleTheme()
    expect(store.current.settings.theme).toBe('light')
    await store.toggleTheme()
    expect(core.callsOf('save_app_settings')).toHaveLength(2)
    expect(store.current.settings.theme).toBe('dark')
  })
})
