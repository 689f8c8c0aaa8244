import { afterEach, describe, expect, it } from 'vitest'
import '../locales/shortlist'
import { classifyError, errorDetail, ErrorPolicy, PHRASE_GROUPS, type ErrorKind } from './errorKinds'
import { setLocale } from './i18n'

afterEach(() => {
  setLocale('en')
})

describe('classifyError', () => {
  it.each<[string, unknown, ErrorKind, string, string | undefined]>([
    [
      'a missing key',
      'DeepSeek API key is missing.',
      'setup-required',
      'Translation is not set up yet.',
      'DeepSeek API key is missing.',
    ],
    [
      '401 before timeout',
      'OpenAI · gpt returned 401 after a timeout',
      'invalid-api-key',
      'This API key was not accepted. Check it and try again.',
      'OpenAI · gpt returned 401 after a timeout',
    ],
    [
      'model with not found',
      'The model `gpt-9` was not found',
      'model',
      'This model is not available for the selected provider. Check the model name in Settings.',
      'The model `gpt-9` was not found',
    ],
    [
      'not found without model',
      'HTTP 404 Not Found',
      'base-url',
      'This provider address looks wrong. Check the Base URL and try again.',
      'HTTP 404 Not Found',
    ],
    [
      'a failed send',
      'error sending request for url (https://api.example/v1/chat/completions)',
      'network-request',
      'Could not reach the translation service.',
      'error sending request for url (https://api.example/v1/chat/completions)',
    ],
    [
      'Too Many Requests in any case',
      'tOO mAnY rEqUeStS',
      'rate-limit',
      'Too many requests right now. Please wait a moment and try again.',
      'tOO mAnY rEqUeStS',
    ],
    [
      'insufficient funds',
      'Insufficient balance',
      'usage-limit',
      'This account may be out of credits or usage.',
      'Insufficient balance',
    ],
    [
      'context length',
      '{"error":"context_length_exceeded"}',
      'context-limit',
      'This page is too large for the current model to translate in one go. Try again with a larger model or cleaner OCR text.',
      '{"error":"context_length_exceeded"}',
    ],
    [
      'an outage',
      'Service Unavailable',
      'provider-unavailable',
      'The translation service is temporarily unavailable. Please try again shortly.',
      'Service Unavailable',
    ],
    [
      'a local save failure',
      'Translation succeeded, but tessary could not save these results locally: disk full',
      'local-cache',
      'The translation finished, but tessary could not update its local cache. You may need to translate this page again later.',
      'Translation succeeded, but tessary could not save these results locally: disk full',
    ],
    [
      'a local save failure whose cause holds a phrase of an earlier group',
      'Translation succeeded, but tessary could not save these results locally: 503',
      'provider-unavailable',
      'The translation service is temporarily unavailable. Please try again shortly.',
      'Translation succeeded, but tessary could not save these results locally: 503',
    ],
    [
      'an unreadable reply',
      'Failed to parse translation JSON: expected value at line 1 column 1',
      'provider-response',
      'The translation service replied, but the result could not be understood. Please try again.',
      'Failed to parse translation JSON: expected value at line 1 column 1',
    ],
    [
      'the interface timeout',
      'Translation timed out after 90 seconds while waiting for this page.',
      'timeout',
      'The provider took too long to respond. Please try again.',
      'Translation timed out after 90 seconds while waiting for this page.',
    ],
    [
      'incomplete translations (the core alone knows the phrase)',
      'Ollama · llama3.2 returned incomplete translations.',
      'unknown',
      'Ollama · llama3.2 returned incomplete translations.',
      undefined,
    ],
    [
      'the interface incomplete result',
      '  Translation returned incomplete segment results.  ',
      'unknown',
      'Translation returned incomplete segment results.',
      undefined,
    ],
    ['only spaces', '   ', 'unknown', 'Translation failed.', undefined],
    ['an error object', new Error('Unknown preset: abc'), 'unknown', 'Unknown preset: abc', undefined],
    ['a value with no text', { status: 429 }, 'rate-limit', 'Too many requests right now. Please wait a moment and try again.', '{"status":429}'],
    ['undefined', undefined, 'unknown', 'Unknown error', undefined],
  ])('%s', (_name, value, kind, message, detail) => {
    const classified = classifyError(value)
    expect([classified.kind, classified.message]).toEqual([kind, message])
    expect(errorDetail(value)).toBe(detail)
  })

  it('gives four checks for network failures only', () => {
    expect(classifyError('connection refused').checks).toEqual([
      'Check your network connection.',
      'If you use a VPN or proxy, make sure it allows this request.',
      'Check the Base URL in Settings.',
      'The service may be temporarily unavailable.',
    ])
    expect(classifyError('429').checks).toBeUndefined()
  })

  it('speaks the interface language, keeping the raw text', () => {
    setLocale('fr')
    const classified = classifyError('Rate limit exceeded')
    expect(classified.message).toBe('Trop de requêtes pour le moment. Patientez un instant, puis réessayez.')
    expect(classified.rawMessage).toBe('Rate limit exceeded')
  })

  // Each phrase on its own lands in its own group, so the file's order is the order of test.
  it.each(
    PHRASE_GROUPS.flatMap((group) =>
      group.phrases.map((parts) => [parts.join(' … ').toUpperCase(), group.kind] as const),
    ),
  )('phrase %j gives %s', (text, kind) => {
    expect(classifyError(text).kind).toBe(kind)
  })
})

describe('ErrorPolicy', () => {
  it.each([
    ['rate-limit', 'retry'],
    ['network-request', 'retry'],
    ['timeout', 'retry'],
    ['provider-unavailable', 'retry'],
    ['provider-response', 'retry'],
    ['unknown', 'retry'],
    ['usage-limit', 'pause'],
    ['context-limit', 'skip'],
    ['setup-required', 'stop'],
    ['invalid-api-key', 'stop'],
    ['model', 'stop'],
    ['base-url', 'stop'],
    ['local-cache', 'stop'],
    ['something-else', 'stop'],
  ])('%s → %s', (kind, policy) => {
    expect(ErrorPolicy(kind)).toBe(policy)
  })
})
