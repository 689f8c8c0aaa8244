// Copying text: the web view's clipboard, else a hidden text area and the copy command.
import { lookupText } from './i18n'

export async function copyText(text: string): Promise<void> {
  try {
    if (globalThis.navigator?.clipboard?.writeText === undefined) throw new Error('no clipboard')
    await globalThis.navigator.clipboard.writeText(text)
    return
  } catch {
    // Fall back to the copy command below.
  }
  const area = document.createElement('textarea')
  area.value = text
  area.readOnly = true
  area.style.position = 'fixed'
  area.style.opacity = '0'
  document.body.append(area)
  area.select()
  const copied = document.execCommand?.('copy') ?? false
  area.remove()
  if (!copied) throw new Error(lookupText('translation.clipboardUnavailable'))
}
