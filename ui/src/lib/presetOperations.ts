// The preset operations that talk to the core while the settings are open: loading a preset's
// model list and testing one preset or all of them. Each stores its outcome under the preset's
// id when it arrives, whatever happened meanwhile; failures become toasts and messages.
import { classifyError, errorDetail, errorValueText } from './errorKinds'
import { lookupText } from './i18n'
import { invoke } from './native'
import { localizeTestResult, presetForCommand } from './providers'
import type { PresetTestResult, TargetLanguage, TranslationPreset } from './records'
import type { ToastOptions } from './toasts'

/** Where the operations read presets: the dialog's draft, else the live settings. */
export interface PresetSource {
  preset(id: string): TranslationPreset | undefined
  presets(): readonly TranslationPreset[]
  keyDraft(id: string): string
  /** The settings' default target language, resolved to a concrete one. */
  targetLanguage(): TargetLanguage
}

export interface PresetOperationsState {
  presetModels: Readonly<Record<string, readonly string[]>>
  presetModelMessages: Readonly<Record<string, string>>
  presetModelsLoadingById: Readonly<Record<string, boolean>>
  presetModelsAutoLoadedById: Readonly<Record<string, boolean>>
  presetStatuses: Readonly<Record<string, PresetTestResult>>
  presetTestRunningId: string | undefined
  testAllRunning: boolean
}

export const MODELS_UNAVAILABLE = 'Could not load models. You can still type one manually.'
const TEST_FAILURE_TOAST_MS = 5200
const TEST_FAILURES_TOAST_MS = 5600

function initialState(): PresetOperationsState {
  return {
    presetModels: {},
    presetModelMessages: {},
    presetModelsLoadingById: {},
    presetModelsAutoLoadedById: {},
    presetStatuses: {},
    presetTestRunningId: undefined,
    testAllRunning: false,
  }
}

function without<T>(record: Readonly<Record<string, T>>, key: string): Record<string, T> {
  const { [key]: _removed, ...rest } = record
  return rest
}

export class PresetOperations {
  private state = initialState()
  private readonly listeners = new Set<() => void>()

  constructor(
    private readonly source: PresetSource,
    private readonly showToast: (toast: ToastOptions) => void,
  ) {}

  get current(): PresetOperationsState {
    return this.state
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener)
    return () => {
      this.listeners.delete(listener)
    }
  }

  getSnapshot = (): PresetOperationsState => this.state

  /** Everything is dropped when the settings dialog closes. */
  reset(): void {
    this.set(initialState())
  }

  async fetchPresetModels(id: string, automatic: boolean): Promise<void> {
    const preset = this.source.preset(id)
    if (preset === undefined) return
    this.set({
      presetModelsAutoLoadedById: automatic
        ? { ...this.state.presetModelsAutoLoadedById, [id]: true }
        : this.state.presetModelsAutoLoadedById,
      presetModelsLoadingById: { ...this.state.presetModelsLoadingById, [id]: true },
      presetModelMessages: without(this.state.presetModelMessages, id),
    })
    try {
      const models = await invoke<string[]>('list_preset_models', {
        preset: presetForCommand(preset, this.source.keyDraft(id)),
      })
      this.set({ presetModels: { ...this.state.presetModels, [id]: models } })
    } catch (error) {
      console.error('Failed to fetch preset models:', error)
      const classified = classifyError(error)
      const message = classified.kind === 'unknown' ? MODELS_UNAVAILABLE : classified.message
      this.set({ presetModelMessages: { ...this.state.presetModelMessages, [id]: message } })
    } finally {
      this.set({ presetModelsLoadingById: { ...this.state.presetModelsLoadingById, [id]: false } })
    }
  }

  async testPreset(id: string): Promise<void> {
    const preset = this.source.preset(id)
    if (preset === undefined) return
    this.set({ presetTestRunningId: id, presetStatuses: without(this.state.presetStatuses, id) })
    try {
      const result = localizeTestResult(
        await invoke<PresetTestResult>('test_translation_preset', {
          preset: presetForCommand(preset, this.source.keyDraft(id)),
          targetLanguage: this.source.targetLanguage(),
        }),
      )
      this.storeResult(result)
      if (!result.ok) this.failureToast(result)
    } catch (error) {
      console.error('Failed to test preset:', error)
      const classified = classifyError(error)
      const result: PresetTestResult = { presetId: id, label: preset.label, ok: false, message: classified.message }
      const detail = errorDetail(error)
      if (detail !== undefined) result.detail = detail
      this.storeResult(result)
      this.failureToast(result)
    } finally {
      if (this.state.presetTestRunningId === id) this.set({ presetTestRunningId: undefined })
    }
  }

  async testAllPresets(): Promise<void> {
    this.set({ testAllRunning: true })
    try {
      const results = await invoke<PresetTestResult[]>('test_all_translation_presets', {
        presets: this.source.presets().map((preset) => presetForCommand(preset, this.source.keyDraft(preset.id))),
        targetLanguage: this.source.targetLanguage(),
      })
      const localized = results.map(localizeTestResult)
      for (const result of localized) this.storeResult(result)
      const failed = localized.filter((result) => !result.ok)
      const [only] = failed
      if (failed.length === 1 && only !== undefined) {
        this.failureToast(only)
      } else if (failed.length > 1) {
        this.showToast({
          tone: 'error',
          message: lookupText('toast.presetTestsFailed', { count: String(failed.length) }),
          detail: lookupText('toast.hoverWarningForDetails'),
          durationMs: TEST_FAILURES_TOAST_MS,
        })
      }
    } catch (error) {
      console.error('Failed to test all presets:', error)
      this.showToast({
        tone: 'error',
        message: lookupText('toast.couldNotTestAllPresets'),
        detail: errorValueText(error).trim(),
        durationMs: TEST_FAILURE_TOAST_MS,
      })
    } finally {
      this.set({ testAllRunning: false })
    }
  }

  private storeResult(result: PresetTestResult): void {
    this.set({ presetStatuses: { ...this.state.presetStatuses, [result.presetId]: result } })
  }

  private failureToast(result: PresetTestResult): void {
    const toast: ToastOptions = { tone: 'error', message: result.message, durationMs: TEST_FAILURE_TOAST_MS }
    if (result.detail !== undefined) toast.detail = result.detail
    this.showToast(toast)
  }

  private set(change: Partial<PresetOperationsState>): void {
    this.state = { ...this.state, ...change }
    for (const listener of [...this.listeners]) listener()
  }
}
