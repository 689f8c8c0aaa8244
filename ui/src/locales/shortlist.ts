// Registers the interface languages other than English, before anything renders.
import { registerLocale } from '../lib/i18n'
import { TRANSLATED_LOCALES } from './tables'

for (const [code, table] of Object.entries(TRANSLATED_LOCALES)) registerLocale(code, table)
