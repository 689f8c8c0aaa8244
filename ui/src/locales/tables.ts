// The translated locale tables by locale code (English is the reference table of i18n).
import es from './es.json'
import fr from './fr.json'
import ja from './ja.json'
import ko from './ko.json'
import zhCN from './zh-CN.json'
import zhTW from './zh-TW.json'

export const TRANSLATED_LOCALES = { fr, ko, 'zh-CN': zhCN, 'zh-TW': zhTW, es, ja } as const
