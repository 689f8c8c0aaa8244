// The interface's view of a failure. Every failure of a translation, look-up, preset test or
// model list is one text; its kind comes from the phrases it holds, read from the same phrase
// file as the core's fallback rule, so the two can never disagree about a text.
import errorPhrases from '../../../shared-data/error_phrases.json'
import { lookupText, type TextKey } from './i18n'

export const ERROR_KINDS = [
  'setup-required',
  'invalid-api-key',
  'model',
  'base-url',
  'network-request',
  'rate-limit',
  'usage-limit',
  'context-limit',
  'provider-unavailable',
  'local-cache',
  'provider-response',
  'timeout',
  'unknown',
] as const
export type ErrorKind = (typeof ERROR_KINDS)[number]

export interface ClassifiedError {
  kind: ErrorKind
  /** Shown to the user, in the interface language. */
  message: string
  /** The failure's own text, trimmed, case kept. */
  rawMessage: string
  /** What to check; only for "network-request". */
  checks?: string[]
}

export type ErrorPolicyValue = 'retry' | 'pause' | 'skip' | 'stop'

/** A phrase hits when the lower-cased text holds every one of its parts. */
type Phrase = readonly string[]

interface PhraseGroup {
  kind: ErrorKind
  phrases: readonly Phrase[]
}

function isErrorKind(value: string): value is ErrorKind {
  return (ERROR_KINDS as readonly string[]).includes(value)
}

/** The groups in their order of test. Phrases the core alone tests are left out. */
export const PHRASE_GROUPS: readonly PhraseGroup[] = errorPhrases.groups.map((group) => {
  if (!isErrorKind(group.kind)) throw new Error(`error_phrases.json: unknown kind ${group.kind}`)
  return {
    kind: group.kind,
    phrases: group.phrases.map((phrase): Phrase => (typeof phrase === 'string' ? [phrase] : phrase)),
  }
})

const MESSAGE_KEYS: Readonly<Record<Exclude<ErrorKind, 'unknown'>, TextKey>> = {
  'setup-required': 'error.translationNotSetUp',
  'invalid-api-key': 'error.invalidApiKey',
  model: 'error.modelNotAvailable',
  'base-url': 'error.baseUrl',
  'network-request': 'error.networkRequest',
  'rate-limit': 'error.rateLimit',
  'usage-limit': 'error.usageLimit',
  'context-limit': 'error.contextLimit',
  'provider-unavailable': 'error.providerTemporarilyUnavailable',
  'local-cache': 'error.localCache',
  'provider-response': 'error.providerResponse',
  timeout: 'error.providerTimedOut',
}

const NETWORK_CHECK_KEYS: readonly TextKey[] = [
  'error.checkNetworkConnection',
  'error.checkVpnOrProxy',
  'error.checkBaseUrlInSettings',
  'error.serviceTemporarilyUnavailable',
]

/** An error object gives its message, a text itself, anything else its JSON text. */
export function errorValueText(value: unknown): string {
  if (value instanceof Error) return value.message
  if (typeof value === 'string') return value
  try {
    const json = JSON.stringify(value)
    if (typeof json === 'string') return json
  } catch {
    // Cycles and BigInts have no JSON text.
  }
  return lookupText('error.unknown')
}

export function errorKindOf(text: string): ErrorKind {
  const lowered = text.trim().toLowerCase()
  for (const group of PHRASE_GROUPS) {
    if (group.phrases.some((parts) => parts.every((part) => lowered.includes(part)))) {
      return group.kind
    }
  }
  return 'unknown'
}

export function classifyError(value: unknown): ClassifiedError {
  const rawMessage = errorValueText(value).trim()
  const kind = errorKindOf(rawMessage)
  if (kind === 'unknown') {
    return {
      kind,
      message: rawMessage === '' ? lookupText('error.translationFailed') : rawMessage,
      rawMessage,
    }
  }
  const classified: ClassifiedError = { kind, message: lookupText(MESSAGE_KEYS[kind]), rawMessage }
  if (kind === 'network-request') classified.checks = NETWORK_CHECK_KEYS.map((key) => lookupText(key))
  return classified
}

/** The failure's own text, when it says more than the message shown for its kind. */
export function errorDetail(value: unknown): string | undefined {
  const classified = classifyError(value)
  const detail = classified.rawMessage.trim()
  return detail !== '' && detail !== classified.message ? detail : undefined
}

/** What Translate All in slow mode does after a page failed with this kind. */
export function ErrorPolicy(kind: string): ErrorPolicyValue {
  switch (kind) {
    case 'rate-limit':
    case 'network-request':
    case 'timeout':
    case 'provider-unavailable':
    case 'provider-response':
    case 'unknown':
      return 'retry'
    case 'usage-limit':
      return 'pause'
    case 'context-limit':
      return 'skip'
    default:
      return 'stop'
  }
}
