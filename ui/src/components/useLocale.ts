import { useSyncExternalStore } from 'react'
import { currentLocale, subscribeLocale } from '../lib/i18n'

/** The current interface locale; a component that uses it renders again when it changes. */
export function useLocale(): string {
  return useSyncExternalStore(subscribeLocale, currentLocale)
}
