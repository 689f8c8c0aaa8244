import { afterEach, describe, expect, it, vi } from 'vitest'
import '../locales/shortlist'
import { lookupText, setLocale } from './i18n'
import { applyInterfaceLanguage, interfaceLocaleCode, watchSystemLanguage } from './interfaceLanguage'
import { normalizeAppLanguage } from './languages'

afterEach(() => {
  setLocale('en')
})

describe('the interface language', () => {
  it.each([
    [{ code: 'ja', label: 'Japanese' }, 'fr-FR', 'ja'],
    [{ code: 'system', label: 'Follow system' }, 'zh-TW', 'zh-TW'],
    [{ code: 'system', label: 'Follow system' }, 'zh-HK', 'en'],
    [{ code: 'system', label: 'Follow system' }, 'de-DE', 'en'],
    [{ code: 'app-language', label: 'App language' }, 'ko-KR', 'ko'],
    [{ code: 'system', label: 'Follow system' }, '', 'en'],
    [undefined, 'es-MX', 'es'],
    [normalizeAppLanguage({ code: 'de', label: 'German' }), 'de', 'en'],
  ])('setting %j with system language %j speaks %s', (setting, system, locale) => {
    expect(applyInterfaceLanguage(setting, system)).toBe(locale)
  })

  it('keeps an explicit code for the locale rules to settle', () => {
    expect(interfaceLocaleCode({ code: 'zh-CN', label: '' }, 'en')).toBe('zh-CN')
  })

  it('changes every looked-up text at once', () => {
    applyInterfaceLanguage({ code: 'ko', label: 'Korean' }, 'en')
    expect(lookupText('common.settings')).toBe('설정')
  })

  it('reads the system language again on languagechange until disposed', () => {
    const target = new EventTarget()
    const onChange = vi.fn()
    const stop = watchSystemLanguage(target as unknown as Window, onChange)
    target.dispatchEvent(new Event('languagechange'))
    stop()
    target.dispatchEvent(new Event('languagechange'))
    expect(onChange).toHaveBeenCalledOnce()
  })
})
