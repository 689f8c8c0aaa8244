// The records the interface exchanges with the core, in their JSON form (camelCase keys).
import type { Language } from './languages'
import type { AccentColor, Theme } from './theme'

export const PROVIDER_KIND_IDS = [
  'openrouter',
  'deepseek',
  'ollama',
  'openai-compatible',
  'openai',
  'google-gemini',
  'siliconflow-cn',
  'siliconflow-com',
  'dashscope',
  'modelscope',
  'minimax-io',
  'minimaxi',
  'zai',
  'bigmodel',
] as const
export type ProviderKind = (typeof PROVIDER_KIND_IDS)[number]

export const REASONING_LEVELS = ['off', 'low', 'medium', 'high', 'max'] as const
export type ProviderReasoningMode = (typeof REASONING_LEVELS)[number]

/** {code, label}: the interface language and the default target language of the settings. */
export type SettingsLanguage = Language
/** {label, code}: the target language of a request. */
export type TargetLanguage = Language

export interface TranslationPreset {
  id: string
  label: string
  /** Canonical while the interface holds it; the wire spelling when sent to the core. */
  providerKind: string
  baseUrl?: string
  /** Only ever a key the user has just typed: the core never sends one back. */
  apiKey?: string
  apiKeyConfigured: boolean
  model: string
  thinking?: ProviderReasoningMode
  reasoning?: ProviderReasoningMode
  codingPlan: boolean
  /** The name the user gave the preset; shown instead of the label when set. */
  customLabel?: string
}

export interface AppSettings {
  theme: Theme
  appLanguage: SettingsLanguage
  defaultLanguage: SettingsLanguage
  activePresetId: string
  autoFallbackEnabled: boolean
  autoTranslateNextPages: number
  translateAllSlowMode: boolean
  accentColor: AccentColor
  presets: TranslationPreset[]
}

export interface PresetTestResult {
  presetId: string
  label: string
  ok: boolean
  message: string
  detail?: string
}

export interface FallbackTrace {
  requestedPresetId: string
  finalPresetId: string
  usedFallback: boolean
  attemptedPresetIds: string[]
  attemptCount: number
  lastError?: string
}
