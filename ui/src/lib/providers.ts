// Everything the interface knows about provider kinds and presets: canonical kinds and their
// wire spelling, preset labels, the normalisation of presets and settings as they arrive from
// the core and after each edit, readiness, the API key field and the coding plan. No state.
import { classifyError, errorDetail } from './errorKinds'
import { hasLocalText, lookupText } from './i18n'
import { normalizeAppLanguage, normalizeDefaultLanguage, DEFAULT_TARGET_LANGUAGE } from './languages'
import { CODING_PLAN_KEY_PREFIX, providerKindInfo, type ProviderKindInfo } from './providerCatalogue'
import {
  PROVIDER_KIND_IDS,
  type AppSettings,
  type PresetTestResult,
  type ProviderKind,
  type ProviderReasoningMode,
  type TranslationPreset,
} from './records'
import { normalizeAccentColor, normalizeTheme } from './theme'

export { normalizeAccentColor } from './theme'

const KIND_ALIASES: Readonly<Record<string, ProviderKind>> = {
  'open-router': 'openrouter',
  'deep-seek': 'deepseek',
  'open-ai-compatible': 'openai-compatible',
}

/** One of the fourteen kinds; the core's other spellings map to theirs; anything else is Custom. */
export function canonicalProviderKind(kind: unknown): ProviderKind {
  if (typeof kind !== 'string') return 'openai-compatible'
  const known = PROVIDER_KIND_IDS.find((id) => id === kind)
  return known ?? KIND_ALIASES[kind] ?? 'openai-compatible'
}

function infoOf(kind: unknown): ProviderKindInfo {
  return providerKindInfo(canonicalProviderKind(kind))
}

export function wireProviderKind(kind: unknown): string {
  return infoOf(kind).wireKind
}

export function providerPickerLabel(kind: unknown): string {
  return infoOf(kind).pickerLabel
}

/** The kind label and the model's last path segment: OpenRouter · free. */
export function buildPresetLabel(kind: unknown, model: string | undefined): string {
  const trimmed = (model ?? '').trim()
  const shortModel = trimmed.slice(trimmed.lastIndexOf('/') + 1)
  const kindLabel = infoOf(kind).kindLabel
  return shortModel === '' ? kindLabel : `${kindLabel} · ${shortModel}`
}

export function makeUniqueLabel(label: string, taken: Iterable<string>): string {
  const names = new Set(taken)
  if (!names.has(label)) return label
  for (let n = 2; ; n++) {
    const candidate = `${label} (${n})`
    if (!names.has(candidate)) return candidate
  }
}

/** The name a preset is shown by. */
export function presetDisplayName(preset: TranslationPreset): string {
  return preset.customLabel !== undefined && preset.customLabel !== '' ? preset.customLabel : preset.label
}

export function normalizeReasoningLevel(kind: unknown, level: unknown): ProviderReasoningMode {
  const canonical = canonicalProviderKind(kind)
  const info = providerKindInfo(canonical)
  if (info.levelControl === 'none') return 'off'
  if (canonical === 'deepseek') {
    return level === 'high' || level === 'max' ? level : 'off'
  }
  if (info.levelControl === 'thinking') return level === 'high' || level === 'max' ? 'high' : 'off'
  return level === 'low' || level === 'medium' || level === 'high' ? level : 'off'
}

/** Removes both levels and sets the one the kind carries, from the preset's own values. */
function withKindLevels(preset: TranslationPreset, kind: ProviderKind): TranslationPreset {
  const { thinking, reasoning, ...rest } = preset
  const control = providerKindInfo(kind).levelControl
  if (control === 'thinking') return { ...rest, thinking: normalizeReasoningLevel(kind, thinking) }
  if (control === 'reasoning') return { ...rest, reasoning: normalizeReasoningLevel(kind, reasoning) }
  return rest
}

export function normalizeLoadedPreset(preset: TranslationPreset): TranslationPreset {
  const kind = canonicalProviderKind(preset.providerKind)
  const customLabel = preset.customLabel !== undefined && preset.customLabel !== '' ? preset.customLabel : undefined
  return withKindLevels(
    {
      ...preset,
      providerKind: kind,
      codingPlan: preset.codingPlan === true,
      apiKeyConfigured: preset.apiKeyConfigured === true,
      label: customLabel ?? buildPresetLabel(kind, preset.model),
    },
    kind,
  )
}

/** autoTranslateNextPages: a whole number of pages in 0..20 (1 for anything not a number). */
export function clampPagesAhead(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 1
  return Math.min(20, Math.max(0, Math.floor(value)))
}

export function normalizeLoadedSettings(settings: AppSettings): AppSettings {
  return {
    ...settings,
    theme: normalizeTheme(settings.theme),
    appLanguage: normalizeAppLanguage(settings.appLanguage),
    defaultLanguage: normalizeDefaultLanguage(settings.defaultLanguage),
    autoFallbackEnabled: settings.autoFallbackEnabled === true,
    translateAllSlowMode: settings.translateAllSlowMode === true,
    autoTranslateNextPages: clampPagesAhead(settings.autoTranslateNextPages),
    accentColor: normalizeAccentColor(settings.accentColor),
    presets: (settings.presets ?? []).map(normalizeLoadedPreset),
  }
}

/** The settings until the core has answered. */
export function defaultAppSettings(): AppSettings {
  return {
    activePresetId: '',
    autoFallbackEnabled: false,
    autoTranslateNextPages: 1,
    appLanguage: { code: 'system', label: lookupText('languages.followSystem') },
    translateAllSlowMode: false,
    defaultLanguage: { ...DEFAULT_TARGET_LANGUAGE },
    theme: 'system',
    accentColor: 'blue',
    presets: [],
  }
}

function editedBaseUrl(preset: TranslationPreset, kind: ProviderKind): string | undefined {
  const info = providerKindInfo(kind)
  if (kind === 'openrouter') return undefined
  if (preset.codingPlan && info.codingPlan === 'base-url') return info.codingPlanBaseUrl
  const typed = (preset.baseUrl ?? '').trim()
  if (kind === 'ollama') return typed !== '' ? typed : info.defaultBaseUrl
  if (kind === 'openai-compatible') return typed !== '' ? typed : undefined
  return info.defaultBaseUrl
}

/** A preset after an edit: canonical kind, its label made unique, the kind's base URL rule. */
export function finalizeEditedPreset(
  preset: TranslationPreset,
  allPresets: readonly TranslationPreset[],
): TranslationPreset {
  const kind = canonicalProviderKind(preset.providerKind)
  const model = preset.model.trim()
  const takenNames = allPresets.filter((other) => other.id !== preset.id).map(presetDisplayName)
  const { customLabel, baseUrl: _typedBaseUrl, ...rest } = preset
  const finished: TranslationPreset = {
    ...rest,
    providerKind: kind,
    model,
    label: makeUniqueLabel(buildPresetLabel(kind, model), takenNames),
    codingPlan: preset.codingPlan === true,
  }
  if (customLabel !== undefined && customLabel !== '') finished.customLabel = customLabel
  const baseUrl = editedBaseUrl(preset, kind)
  if (baseUrl !== undefined) finished.baseUrl = baseUrl
  return withKindLevels(finished, kind)
}

export interface PresetEditOutcome {
  preset: TranslationPreset
  kindChanged: boolean
  baseUrlChanged: boolean
}

export function applyPresetEdit(
  previous: TranslationPreset | undefined,
  edited: TranslationPreset,
  allPresets: readonly TranslationPreset[],
): PresetEditOutcome {
  const kindChanged = previous !== undefined && previous.providerKind !== edited.providerKind
  const modelChanged = previous !== undefined && previous.model.trim() !== edited.model.trim()
  const baseUrlChanged = (previous?.baseUrl ?? '') !== (edited.baseUrl ?? '')
  let next = edited
  if (kindChanged) {
    const { customLabel: _dropped, baseUrl, ...rest } = edited
    next = { ...rest, model: '' }
    if (canonicalProviderKind(edited.providerKind) === 'openai-compatible' && baseUrl !== undefined) {
      next.baseUrl = baseUrl
    }
  } else if (modelChanged) {
    const { customLabel: _dropped, ...rest } = edited
    next = rest
  }
  return { preset: finalizeEditedPreset(next, allPresets), kindChanged, baseUrlChanged }
}

/** A rename sets only the custom name (blank removes it) and is then an ordinary edit. */
export function renamePreset(preset: TranslationPreset, name: string): TranslationPreset {
  const { customLabel: _old, ...rest } = preset
  const trimmed = name.trim()
  return trimmed === '' ? rest : { ...rest, customLabel: trimmed }
}

export interface PresetValidity {
  provider: boolean
  model: boolean
  baseUrl: boolean
  apiKey: boolean
  isValid: boolean
}

export function presetValidity(preset: TranslationPreset, keyDraft = ''): PresetValidity {
  const info = infoOf(preset.providerKind)
  const model = preset.model.trim() !== ''
  const baseUrl = !info.baseUrlEditable || (preset.baseUrl ?? '').trim() !== ''
  const apiKey = !info.needsApiKey || keyDraft.trim() !== '' || preset.apiKeyConfigured === true
  return { provider: true, model, baseUrl, apiKey, isValid: model && baseUrl && apiKey }
}

export function canSavePreset(preset: TranslationPreset, keyDraft = ''): boolean {
  const validity = presetValidity(preset, keyDraft)
  return validity.provider && validity.baseUrl && validity.apiKey
}

export type MissingPresetField = 'Add API key' | 'Add Base URL' | 'Add model'

export function missingPresetField(preset: TranslationPreset, keyDraft = ''): MissingPresetField | undefined {
  const validity = presetValidity(preset, keyDraft)
  if (!validity.apiKey) return 'Add API key'
  if (!validity.baseUrl) return 'Add Base URL'
  if (!validity.model) return 'Add model'
  return undefined
}

export type PresetSaveState = 'pristine' | 'dirty' | 'saving' | 'saved' | 'invalid' | 'error'

export interface PresetSaveStatus {
  state: PresetSaveState
  detail?: string
}

export function presetSaveStatusOf(preset: TranslationPreset, keyDraft = ''): PresetSaveStatus {
  const missing = missingPresetField(preset, keyDraft)
  return missing === undefined ? { state: 'saved' } : { state: 'invalid', detail: missing }
}

export interface ModelLoadInput {
  kind: unknown
  baseUrl?: string
  apiKey?: string
  apiKeyConfigured?: boolean
}

export function canLoadModels({ kind, baseUrl, apiKey, apiKeyConfigured }: ModelLoadInput): boolean {
  const canonical = canonicalProviderKind(kind)
  const hasKey = (apiKey ?? '').trim() !== '' || apiKeyConfigured === true
  const hasBaseUrl = (baseUrl ?? '').trim() !== ''
  if (canonical === 'ollama') return hasBaseUrl
  if (canonical === 'openai-compatible') return hasBaseUrl && hasKey
  return hasKey
}

export function modelsUnavailableHint(preset: TranslationPreset, keyDraft = ''): string {
  const info = infoOf(preset.providerKind)
  if (info.baseUrlEditable && (preset.baseUrl ?? '').trim() === '') {
    return lookupText(info.needsApiKey ? 'provider.addBaseUrlAndApiKeyToLoad' : 'provider.addBaseUrlToLoad')
  }
  if (info.needsApiKey && keyDraft.trim() === '' && preset.apiKeyConfigured !== true) {
    return lookupText('provider.addApiKeyToLoad')
  }
  return lookupText('provider.modelsWillLoadAutomatically')
}

export function isPresetUnchanged(input: {
  preset: TranslationPreset | undefined
  savedPreset: TranslationPreset | undefined
  apiKeyInput?: string
}): boolean {
  const { preset, savedPreset } = input
  if (preset === undefined || savedPreset === undefined) return false
  if ((input.apiKeyInput ?? '').trim() !== '') return false
  const key = (p: TranslationPreset) => {
    const kind = canonicalProviderKind(p.providerKind)
    return [
      p.label,
      p.customLabel ?? '',
      kind,
      p.model.trim(),
      (p.baseUrl ?? '').trim(),
      p.apiKeyConfigured === true,
      normalizeReasoningLevel(kind, p.thinking),
      normalizeReasoningLevel(kind, p.reasoning),
    ]
  }
  const [a, b] = [key(preset), key(savedPreset)]
  return a.every((value, i) => value === b[i])
}

export interface ApiKeyFieldDisplay {
  displayValue: string
  placeholder: string
  showsSavedMask: boolean
}

/** A stored key is never shown: the field only knows that one is configured. */
export function apiKeyFieldDisplay(input: { apiKeyConfigured: boolean; apiKeyInput: string }): ApiKeyFieldDisplay {
  const typed = input.apiKeyInput.trim() !== ''
  const showsSavedMask = input.apiKeyConfigured && !typed
  return {
    displayValue: typed ? input.apiKeyInput : '',
    showsSavedMask,
    placeholder:
      showsSavedMask && hasLocalText('settings.apiKeySavedPlaceholder')
        ? lookupText('settings.apiKeySavedPlaceholder')
        : 'key',
  }
}

export function hasCodingPlan(kind: unknown): boolean {
  return infoOf(kind).codingPlan !== 'none'
}

export function usesCodingPlanKey(kind: unknown, key: string): boolean {
  return infoOf(kind).codingPlan === 'key-prefix' && key.trim().startsWith(CODING_PLAN_KEY_PREFIX)
}

/** Typing a coding-plan key turns the switch on; only the switch turns it off. */
export function withTypedApiKey(preset: TranslationPreset, key: string): TranslationPreset {
  return !preset.codingPlan && usesCodingPlanKey(preset.providerKind, key) ? { ...preset, codingPlan: true } : preset
}

export function newPresetId(random: { randomUUID?: () => string } | undefined = globalThis.crypto): string {
  if (typeof random?.randomUUID === 'function') return random.randomUUID()
  const suffix = Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join('')
  return `preset-${Date.now()}-${suffix}`
}

export function createPreset(kind: unknown, existing: readonly TranslationPreset[], id = newPresetId()): TranslationPreset {
  const canonical = canonicalProviderKind(kind)
  const preset: TranslationPreset = {
    id,
    label: '',
    providerKind: canonical,
    apiKeyConfigured: false,
    model: '',
    codingPlan: false,
  }
  const baseUrl = providerKindInfo(canonical).defaultBaseUrl
  if (baseUrl !== undefined) preset.baseUrl = baseUrl
  return finalizeEditedPreset(preset, existing)
}

export function activePresetOf(settings: Pick<AppSettings, 'presets' | 'activePresetId'>): TranslationPreset | undefined {
  return settings.presets.find((preset) => preset.id === settings.activePresetId) ?? settings.presets[0]
}

/** A preset as a command argument: a freshly typed key travels with it, in the core's kind spelling. */
export function presetForCommand(preset: TranslationPreset, keyDraft = ''): TranslationPreset {
  const key = keyDraft.trim()
  const withKey = infoOf(preset.providerKind).needsApiKey && key !== '' ? { ...preset, apiKey: key } : preset
  return { ...withKey, providerKind: wireProviderKind(preset.providerKind) }
}

export function prepareSettingsForSave(
  settings: AppSettings,
  keyDrafts: Readonly<Record<string, string>> = {},
): AppSettings {
  return {
    ...settings,
    presets: settings.presets.map((preset) => presetForCommand(preset, keyDrafts[preset.id] ?? '')),
  }
}

/** A preset test's result with its failure told in the interface language. */
export function localizeTestResult(result: PresetTestResult): PresetTestResult {
  if (result.ok) return result
  const raw = result.detail ?? result.message
  const localized: PresetTestResult = { ...result, message: classifyError(raw).message }
  delete localized.detail
  const detail = errorDetail(raw)
  if (detail !== undefined) localized.detail = detail
  return localized
}

/** The preset translations use: the session's fallback choice while it exists, else the active one. */
export function presetInUse(
  settings: Pick<AppSettings, 'presets' | 'activePresetId'>,
  sessionFallbackPresetId: string | undefined,
): TranslationPreset | undefined {
  const fallback =
    sessionFallbackPresetId === undefined
      ? undefined
      : settings.presets.find((preset) => preset.id === sessionFallbackPresetId)
  return fallback ?? activePresetOf(settings)
}

/** Usable for translating: valid without a key draft. */
export function presetSetUp(preset: TranslationPreset | undefined): boolean {
  return preset !== undefined && presetValidity(preset).isValid
}
