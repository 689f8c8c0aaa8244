import { afterEach, describe, expect, it } from 'vitest'
import { registerLocale, setLocale } from './i18n'
import {
  activePresetOf,
  apiKeyFieldDisplay,
  applyPresetEdit,
  buildPresetLabel,
  canLoadModels,
  canonicalProviderKind,
  canSavePreset,
  clampPagesAhead,
  createPreset,
  finalizeEditedPreset,
  isPresetUnchanged,
  localizeTestResult,
  makeUniqueLabel,
  missingPresetField,
  modelsUnavailableHint,
  newPresetId,
  normalizeLoadedPreset,
  normalizeLoadedSettings,
  normalizeReasoningLevel,
  prepareSettingsForSave,
  presetForCommand,
  presetInUse,
  presetSetUp,
  presetSaveStatusOf,
  presetValidity,
  providerPickerLabel,
  renamePreset,
  usesCodingPlanKey,
  withTypedApiKey,
  wireProviderKind,
} from './providers'
import type { AppSettings, TranslationPreset } from './records'

afterEach(() => {
  setLocale('en')
})

function preset(overrides: Partial<TranslationPreset> = {}): TranslationPreset {
  return {
    id: 'p1',
    label: '',
    providerKind: 'openai',
    apiKeyConfigured: true,
    model: 'gpt-5.4-mini',
    codingPlan: false,
    ...overrides,
  }
}

describe('kinds', () => {
  it.each([
    ['open-router', 'openrouter', 'open-router', 'OpenRouter'],
    ['openrouter', 'openrouter', 'open-router', 'OpenRouter'],
    ['deep-seek', 'deepseek', 'deep-seek', 'DeepSeek'],
    ['open-ai-compatible', 'openai-compatible', 'open-ai-compatible', 'Custom'],
    ['google-gemini', 'google-gemini', 'google-gemini', 'Google Gemini'],
    ['zai', 'zai', 'zai', 'Z.ai'],
    ['', 'openai-compatible', 'open-ai-compatible', 'Custom'],
    ['OpenAI', 'openai-compatible', 'open-ai-compatible', 'Custom'],
    [undefined, 'openai-compatible', 'open-ai-compatible', 'Custom'],
  ])('%j reads %s, is sent as %s, shown %s', (kind, canonical, wire, picker) => {
    expect([canonicalProviderKind(kind), wireProviderKind(kind), providerPickerLabel(kind)]).toEqual([
      canonical,
      wire,
      picker,
    ])
  })
})

describe('labels', () => {
  it.each([
    ['openrouter', 'openrouter/free', 'OpenRouter · free'],
    ['google-gemini', 'gemini-2.5-flash', 'Gemini · gemini-2.5-flash'],
    ['siliconflow-cn', 'Qwen/Qwen3-235B-A22B', 'SiliconFlow.cn · Qwen3-235B-A22B'],
    ['openrouter', 'anthropic/', 'OpenRouter'],
    ['ollama', '  ', 'Ollama'],
    ['deep-seek', ' deepseek-chat ', 'DeepSeek · deepseek-chat'],
  ])('%s with %j is %j', (kind, model, label) => {
    expect(buildPresetLabel(kind, model)).toBe(label)
  })

  it.each([
    ['A', [], 'A'],
    ['A', ['A'], 'A (2)'],
    ['A', ['A', 'A (2)', 'A (3)'], 'A (4)'],
  ])('unique %j among %j is %j', (label, taken, unique) => {
    expect(makeUniqueLabel(label, taken)).toBe(unique)
  })

  it('two presets of one kind and model: the edited one gets " (2)"', () => {
    const first = normalizeLoadedPreset(preset({ id: 'a' }))
    const second = normalizeLoadedPreset(preset({ id: 'b' }))
    expect(second.label).toBe(first.label)
    expect(finalizeEditedPreset(second, [first, second]).label).toBe('OpenAI · gpt-5.4-mini (2)')
  })

  it('a loaded preset takes its custom name as label and ignores the core label', () => {
    expect(normalizeLoadedPreset(preset({ label: 'core label' })).label).toBe('OpenAI · gpt-5.4-mini')
    expect(normalizeLoadedPreset(preset({ customLabel: 'Mine' })).label).toBe('Mine')
  })
})

describe('reasoning levels', () => {
  it.each([
    ['deepseek', 'max', 'max'],
    ['deepseek', 'low', 'off'],
    ['dashscope', 'max', 'high'],
    ['siliconflow-com', 'medium', 'off'],
    ['openai', 'max', 'off'],
    ['openai', 'medium', 'medium'],
    ['modelscope', 'high', 'off'],
    ['openai-compatible', 'high', 'off'],
    ['ollama', undefined, 'off'],
  ])('%s with %j shows %s', (kind, level, shown) => {
    expect(normalizeReasoningLevel(kind, level)).toBe(shown)
  })

  it.each([
    [{ providerKind: 'deep-seek', thinking: 'max', reasoning: 'high' }, { thinking: 'max' }],
    [{ providerKind: 'dashscope', thinking: 'max' }, { thinking: 'high' }],
    [{ providerKind: 'openrouter', thinking: 'high', reasoning: 'low' }, { reasoning: 'low' }],
    [{ providerKind: 'modelscope', thinking: 'high', reasoning: 'low' }, {}],
  ] as const)('a loaded %j keeps only %j', (fields, levels) => {
    const loaded = normalizeLoadedPreset(preset(fields))
    expect({ thinking: loaded.thinking, reasoning: loaded.reasoning }).toEqual({
      thinking: undefined,
      reasoning: undefined,
      ...levels,
    })
  })
})

describe('editing', () => {
  it('Custom with a typed base URL switched to Ollama takes Ollama defaults', () => {
    const custom = finalizeEditedPreset(
      preset({ providerKind: 'openai-compatible', baseUrl: 'http://my.host/v1', model: 'm', customLabel: 'Mine' }),
      [],
    )
    const outcome = applyPresetEdit(custom, { ...custom, providerKind: 'ollama' }, [custom])
    expect(outcome.kindChanged).toBe(true)
    expect(outcome.preset).toMatchObject({ model: '', baseUrl: 'http://127.0.0.1:11434/v1', label: 'Ollama' })
    expect(outcome.preset.customLabel).toBeUndefined()
  })

  it('Ollama switched to Custom keeps its base URL', () => {
    const ollama = finalizeEditedPreset(preset({ providerKind: 'ollama', baseUrl: 'http://box:11434/v1' }), [])
    const outcome = applyPresetEdit(ollama, { ...ollama, providerKind: 'openai-compatible' }, [ollama])
    expect(outcome.preset.baseUrl).toBe('http://box:11434/v1')
  })

  it('a model change drops the custom name; a rename survives other edits', () => {
    const named = finalizeEditedPreset(renamePreset(preset(), '  Work  '), [])
    expect(named.customLabel).toBe('Work')
    const reasoned = applyPresetEdit(named, { ...named, reasoning: 'high' }, [named])
    expect(reasoned.preset.customLabel).toBe('Work')
    const remodelled = applyPresetEdit(named, { ...named, model: 'gpt-5' }, [named])
    expect(remodelled.preset.customLabel).toBeUndefined()
    expect(renamePreset(named, '  ').customLabel).toBeUndefined()
  })

  it.each([
    ['openrouter', 'http://typed', false, undefined],
    ['deepseek', 'http://typed', false, 'https://api.deepseek.com'],
    ['zai', 'http://typed', true, 'https://api.z.ai/api/coding/paas/v4'],
    ['bigmodel', undefined, false, 'https://open.bigmodel.cn/api/paas/v4'],
    ['openai', 'http://typed', true, 'https://api.openai.com/v1'],
    ['ollama', '  ', false, 'http://127.0.0.1:11434/v1'],
    ['ollama', ' http://box/v1 ', false, 'http://box/v1'],
    ['openai-compatible', '  ', false, undefined],
  ])('%s with base URL %j and coding plan %s uses %j', (kind, baseUrl, codingPlan, expected) => {
    const edited = finalizeEditedPreset(preset({ providerKind: kind, codingPlan, ...(baseUrl === undefined ? {} : { baseUrl }) }), [])
    expect(edited.baseUrl).toBe(expected)
  })

  it('reports a changed base URL as typed', () => {
    const before = preset({ providerKind: 'openai-compatible', baseUrl: 'http://a' })
    expect(applyPresetEdit(before, { ...before, baseUrl: 'http://a ' }, []).baseUrlChanged).toBe(true)
    expect(applyPresetEdit(undefined, before, []).baseUrlChanged).toBe(true)
  })
})

describe('readiness', () => {
  const custom = createPreset('openai-compatible', [], 'new')
  it.each([
    ['a new Custom preset', custom, '', false, 'Add API key'],
    ['with a key', custom, 'sk-1', false, 'Add Base URL'],
    ['with both', { ...custom, baseUrl: 'http://h/v1' }, 'sk-1', true, 'Add model'],
    ['with a model too', { ...custom, baseUrl: 'http://h/v1', model: 'm' }, 'sk-1', true, undefined],
    ['an Ollama preset needs no key', preset({ providerKind: 'ollama', baseUrl: 'http://h', apiKeyConfigured: false }), '', true, undefined],
    ['a saved key counts', preset({ apiKeyConfigured: true }), '', true, undefined],
    ['a key of spaces does not', preset({ apiKeyConfigured: false }), '  ', false, 'Add API key'],
  ])('%s', (_name, p, draft, savable, missing) => {
    expect(canSavePreset(p, draft)).toBe(savable)
    expect(missingPresetField(p, draft)).toBe(missing)
    expect(presetValidity(p, draft).isValid).toBe(missing === undefined)
    expect(presetSaveStatusOf(p, draft)).toEqual(missing === undefined ? { state: 'saved' } : { state: 'invalid', detail: missing })
  })

  it.each([
    [{ kind: 'openrouter', apiKeyConfigured: true }, true],
    [{ kind: 'deepseek', apiKey: '  ' }, false],
    [{ kind: 'ollama', baseUrl: 'http://h' }, true],
    [{ kind: 'ollama', baseUrl: ' ' }, false],
    [{ kind: 'openai-compatible', baseUrl: 'http://h', apiKey: 'k' }, true],
    [{ kind: 'openai-compatible', baseUrl: 'http://h' }, false],
    [{ kind: 'minimax-io', apiKey: 'k' }, true],
  ])('canLoadModels %j is %s', (input, expected) => {
    expect(canLoadModels(input)).toBe(expected)
  })

  it.each([
    [preset({ providerKind: 'openai-compatible', baseUrl: '' }), '', 'Add Base URL and API key to load models.'],
    [preset({ providerKind: 'ollama', baseUrl: '' }), '', 'Add Base URL to load models.'],
    [preset({ apiKeyConfigured: false }), '', 'Add API key to load models automatically.'],
    [preset({ apiKeyConfigured: false }), 'k', 'The model list will load automatically when this provider is ready.'],
  ])('hint for %j', (p, draft, hint) => {
    expect(modelsUnavailableHint(p, draft)).toBe(hint)
  })

  it('compares a draft with its saved copy', () => {
    const saved = normalizeLoadedPreset(preset())
    expect(isPresetUnchanged({ preset: { ...saved, model: ' gpt-5.4-mini ' }, savedPreset: saved })).toBe(true)
    expect(isPresetUnchanged({ preset: saved, savedPreset: saved, apiKeyInput: 'k' })).toBe(false)
    expect(isPresetUnchanged({ preset: { ...saved, reasoning: 'high' }, savedPreset: saved })).toBe(false)
    expect(isPresetUnchanged({ preset: saved, savedPreset: undefined })).toBe(false)
  })
})

describe('API key field and coding plan', () => {
  it.each([
    [{ apiKeyConfigured: true, apiKeyInput: '' }, { displayValue: '', showsSavedMask: true, placeholder: 'Key saved. Tap to change' }],
    [{ apiKeyConfigured: true, apiKeyInput: 'sk-new' }, { displayValue: 'sk-new', showsSavedMask: false, placeholder: 'key' }],
    [{ apiKeyConfigured: false, apiKeyInput: '  ' }, { displayValue: '', showsSavedMask: false, placeholder: 'key' }],
  ])('%j', (input, display) => {
    expect(apiKeyFieldDisplay(input)).toEqual(display)
  })

  it('uses the plain hint when the locale lacks the saved-key text', () => {
    registerLocale('zz', { 'settings.apiKeySavedPlaceholder': '' })
    setLocale('zz')
    expect(apiKeyFieldDisplay({ apiKeyConfigured: true, apiKeyInput: '' }).placeholder).toBe('key')
  })

  it.each([
    ['minimax-io', ' sk-cp-abc', true],
    ['minimaxi', 'sk-cp-abc', true],
    ['minimax-io', 'sk-abc', false],
    ['zai', 'sk-cp-abc', false],
  ])('%s key %j is a coding-plan key: %s', (kind, key, expected) => {
    expect(usesCodingPlanKey(kind, key)).toBe(expected)
  })

  it('a typed coding-plan key switches the plan on; deleting it leaves it on', () => {
    const minimax = preset({ providerKind: 'minimax-io' })
    const on = withTypedApiKey(minimax, 'sk-cp-123')
    expect(on.codingPlan).toBe(true)
    expect(withTypedApiKey(on, '').codingPlan).toBe(true)
  })
})

describe('commands and settings', () => {
  it('sends a typed key only for kinds that use one, in the core spelling', () => {
    expect(presetForCommand(preset({ providerKind: 'openrouter' }), '  sk-1 ')).toMatchObject({ apiKey: 'sk-1', providerKind: 'open-router' })
    expect(presetForCommand(preset({ providerKind: 'ollama' }), 'sk-1').apiKey).toBeUndefined()
    expect(presetForCommand(preset(), '').apiKey).toBeUndefined()
  })

  it('prepares every preset of a save the same way', () => {
    const settings = { presets: [preset({ id: 'a', providerKind: 'deepseek' }), preset({ id: 'b' })] } as AppSettings
    const prepared = prepareSettingsForSave(settings, { b: 'kb' })
    expect(prepared.presets.map((p) => [p.providerKind, p.apiKey])).toEqual([
      ['deep-seek', undefined],
      ['openai', 'kb'],
    ])
  })

  it('normalises settings from the core', () => {
    const loaded = normalizeLoadedSettings({
      theme: 'dark',
      appLanguage: { code: 'de', label: 'German' },
      defaultLanguage: { code: '', label: '' },
      activePresetId: 'x',
      autoTranslateNextPages: 35,
      accentColor: 'yellow',
      presets: [preset({ providerKind: 'open-router', model: 'openrouter/free' })],
    } as unknown as AppSettings)
    expect(loaded).toMatchObject({
      theme: 'dark',
      appLanguage: { code: 'system', label: 'Follow system' },
      defaultLanguage: { code: 'zh-CN', label: 'Chinese (Simplified)' },
      autoFallbackEnabled: false,
      translateAllSlowMode: false,
      autoTranslateNextPages: 20,
      accentColor: 'blue',
      activePresetId: 'x',
    })
    expect(loaded.presets[0]).toMatchObject({ providerKind: 'openrouter', label: 'OpenRouter · free' })
  })

  it.each([
    [35, 20],
    [2.7, 2],
    [-3, 0],
    ['5', 1],
    [Infinity, 1],
    [Number.NaN, 1],
  ])('clampPagesAhead(%j) is %i', (value, pages) => {
    expect(clampPagesAhead(value)).toBe(pages)
  })

  it('the active preset is the named one, else the first', () => {
    const a = preset({ id: 'a' })
    const b = preset({ id: 'b' })
    expect(activePresetOf({ presets: [a, b], activePresetId: 'b' })).toBe(b)
    expect(activePresetOf({ presets: [a, b], activePresetId: 'gone' })).toBe(a)
    expect(activePresetOf({ presets: [], activePresetId: 'a' })).toBeUndefined()
  })

  it('new ids are UUIDs, or a dated id without them', () => {
    expect(newPresetId({ randomUUID: () => '0-0-0-0-0' })).toBe('0-0-0-0-0')
    expect(newPresetId({})).toMatch(/^preset-\d+-[0-9a-z]{6}$/)
  })
})

describe('localizeTestResult', () => {
  it.each([
    [
      { presetId: 'a', label: 'A', ok: true, message: 'Short translation test passed.' },
      { presetId: 'a', label: 'A', ok: true, message: 'Short translation test passed.' },
    ],
    [
      { presetId: 'a', label: 'A', ok: false, message: 'A returned 429', detail: 'A returned 429 Too Many Requests' },
      { presetId: 'a', label: 'A', ok: false, message: 'Too many requests right now. Please wait a moment and try again.', detail: 'A returned 429 Too Many Requests' },
    ],
    [
      { presetId: 'a', label: 'A', ok: false, message: 'Model is required.' },
      { presetId: 'a', label: 'A', ok: false, message: 'Model is required.' },
    ],
  ])('%j', (result, localized) => {
    expect(localizeTestResult(result)).toEqual(localized)
  })
})

describe('presetInUse', () => {
  const a = preset({ id: 'a' })
  const b = preset({ id: 'b', apiKeyConfigured: false })
  it.each([
    ['the active preset', undefined, 'a'],
    ['the session fallback', 'b', 'b'],
    ['a fallback that is gone', 'deleted', 'a'],
  ])('%s', (_name, fallback, id) => {
    expect(presetInUse({ presets: [a, b], activePresetId: 'a' }, fallback)?.id).toBe(id)
  })

  it('is set up only when valid without a key draft', () => {
    expect([presetSetUp(a), presetSetUp(b), presetSetUp(undefined)]).toEqual([true, false, false])
  })
})
