// The live settings of the interface: the defaults until the core answers, then what the core
// stored. Every save goes through one ordered chain and its reply replaces the live settings.
import { invoke } from './native'
import { defaultAppSettings, normalizeLoadedSettings, prepareSettingsForSave } from './providers'
import type { AppSettings } from './records'
import { createSaveChain } from './saveChain'
import { nextTheme } from './theme'

export interface SettingsState {
  settings: AppSettings
  /** False until the first load has answered or failed. */
  loaded: boolean
}

export class SettingsStore {
  private state: SettingsState = { settings: defaultAppSettings(), loaded: false }
  private readonly listeners = new Set<() => void>()
  private readonly chain = createSaveChain(
    async ({ settings, keyDrafts }: { settings: AppSettings; keyDrafts: Readonly<Record<string, string>> }) => {
      const saved = await invoke<AppSettings>('save_app_settings', {
        settings: prepareSettingsForSave(settings, keyDrafts),
      })
      const normalized = normalizeLoadedSettings(saved)
      this.set({ settings: normalized })
      return normalized
    },
  )

  get current(): SettingsState {
    return this.state
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener)
    return () => {
      this.listeners.delete(listener)
    }
  }

  getSnapshot = (): SettingsState => this.state

  async load(): Promise<void> {
    try {
      const settings = await invoke<AppSettings>('get_app_settings')
      this.set({ settings: normalizeLoadedSettings(settings), loaded: true })
    } catch (error) {
      console.error('Failed to load app settings:', error)
      this.set({ loaded: true })
    }
  }

  /** One link of the save chain; resolves to the settings as the core saved them. */
  save(settings: AppSettings, keyDrafts: Readonly<Record<string, string>> = {}): Promise<AppSettings> {
    return this.chain({ settings, keyDrafts })
  }

  /** The theme toggle: the next theme shows at once, then the settings are saved. */
  toggleTheme(): Promise<void> {
    const settings = { ...this.state.settings, theme: nextTheme(this.state.settings.theme) }
    this.set({ settings })
    return this.save(settings).then(
      () => undefined,
      (error: unknown) => {
        console.error('Failed to save theme:', error)
      },
    )
  }

  private set(change: Partial<SettingsState>): void {
    this.state = { ...this.state, ...change }
    for (const listener of [...this.listeners]) listener()
  }
}
