import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeCore } from './fakeCore'
import { MODELS_UNAVAILABLE, PresetOperations, type PresetSource } from './presetOperations'
import type { TranslationPreset } from './records'
import type { ToastOptions } from './toasts'

const presets: TranslationPreset[] = [
  { id: 'a', label: 'OpenRouter · free', providerKind: 'openrouter', apiKeyConfigured: false, model: 'openrouter/free', codingPlan: false },
  { id: 'b', label: 'Ollama · llama3.2', providerKind: 'ollama', baseUrl: 'http://127.0.0.1:11434/v1', apiKeyConfigured: false, model: 'llama3.2', codingPlan: false },
  { id: 'c', label: 'DeepSeek · deepseek-chat', providerKind: 'deepseek', apiKeyConfigured: true, model: 'deepseek-chat', codingPlan: false },
]
const source: PresetSource = {
  preset: (id) => presets.find((p) => p.id === id),
  presets: () => presets,
  keyDraft: (id) => (id === 'a' ? 'sk-or-typed' : ''),
  targetLanguage: () => ({ code: 'fr', label: 'French' }),
}

let core: FakeCore
let uninstall = () => {}
let toasts: ToastOptions[]
let operations: PresetOperations
beforeEach(() => {
  core = new FakeCore()
  uninstall = core.install()
  toasts = []
  operations = new PresetOperations(source, (toast) => toasts.push(toast))
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  uninstall()
  vi.restoreAllMocks()
})

describe('model lists', () => {
  it('sends the preset in the core spelling with its typed key and keeps the reply', async () => {
    core.reply('list_preset_models', ['openrouter/free', 'x/y'])
    await operations.fetchPresetModels('a', true)
    expect(core.callsOf('list_preset_models')[0]?.preset).toMatchObject({ providerKind: 'open-router', apiKey: 'sk-or-typed' })
    expect(operations.current).toMatchObject({
      presetModels: { a: ['openrouter/free', 'x/y'] },
      presetModelsAutoLoadedById: { a: true },
      presetModelsLoadingById: { a: false },
    })
  })

  it.each([
    ['an unknown failure', 'something odd', MODELS_UNAVAILABLE],
    ['a classified one', 'OpenRouter returned 401 Unauthorized', 'This API key was not accepted. Check it and try again.'],
  ])('%s leaves a message', async (_name, error, message) => {
    core.fail('list_preset_models', error)
    await operations.fetchPresetModels('a', false)
    expect(operations.current.presetModelMessages).toEqual({ a: message })
    expect(operations.current.presetModelsAutoLoadedById).toEqual({})
  })

  it('does nothing for a preset that is gone', async () => {
    await operations.fetchPresetModels('zz', false)
    expect(core.calls).toEqual([])
  })
})

describe('preset tests', () => {
  it('a failed result is localised, stored and toasted', async () => {
    core.reply('test_translation_preset', {
      presetId: 'c',
      label: 'DeepSeek · deepseek-chat',
      ok: false,
      message: 'DeepSeek returned 429',
      detail: 'DeepSeek returned 429 Too Many Requests',
    })
    await operations.testPreset('c')
    expect(core.callsOf('test_translation_preset')[0]).toMatchObject({
      preset: { providerKind: 'deep-seek' },
      targetLanguage: { code: 'fr', label: 'French' },
    })
    const stored = operations.current.presetStatuses.c
    expect(stored?.message).toBe('Too many requests right now. Please wait a moment and try again.')
    expect(toasts).toEqual([
      { tone: 'error', message: stored?.message, detail: 'DeepSeek returned 429 Too Many Requests', durationMs: 5200 },
    ])
    expect(operations.current.presetTestRunningId).toBeUndefined()
  })

  it('a command failure becomes a failed result of that preset', async () => {
    core.fail('test_translation_preset', 'tessary could not read the settings')
    await operations.testPreset('b')
    expect(operations.current.presetStatuses.b).toEqual({
      presetId: 'b',
      label: 'Ollama · llama3.2',
      ok: false,
      message: 'tessary could not read the settings',
    })
    expect(toasts).toHaveLength(1)
  })

  it.each([
    ['one failure shows its message', ['c'], 'This API key was not accepted. Check it and try again.', 5200],
    ['three failures show their count', ['a', 'b', 'c'], '3 preset tests failed.', 5600],
  ])('test all: %s', async (_name, failing, message, durationMs) => {
    core.reply('test_all_translation_presets', () =>
      presets.map((p) => ({
        presetId: p.id,
        label: p.label,
        ok: !failing.includes(p.id),
        message: failing.includes(p.id) ? `${p.label} returned 401` : 'Short translation test passed.',
      })),
    )
    await operations.testAllPresets()
    expect(toasts).toHaveLength(1)
    expect(toasts[0]).toMatchObject({ tone: 'error', message, durationMs })
    if (failing.length > 1) expect(toasts[0]?.detail).toBe('Hover the warning icon beside each provider to see the exact error.')
    expect(Object.keys(operations.current.presetStatuses)).toEqual(['a', 'b', 'c'])
    expect(operations.current.testAllRunning).toBe(false)
  })

  it('test all that fails outright tells so with the raw text', async () => {
    core.fail('test_all_translation_presets', 'Failed to resolve app config directory.')
    await operations.testAllPresets()
    expect(toasts).toEqual([
      { tone: 'error', message: 'Could not test all presets.', detail: 'Failed to resolve app config directory.', durationMs: 5200 },
    ])
  })
})
