// The native window follows the interface: its title names the open book, and its minimum
// size is the reader's workspace minimum (none on the home view). Neither failure matters to
// the interface.
import { setWindowSizeConstraints, setWindowTitle } from './native'
import type { SizeConstraints } from './readerLayout'

export function syncWindowTitle(title: string, doc: Pick<Document, 'title'> | undefined = globalThis.document): Promise<void> {
  if (doc !== undefined) doc.title = title
  return setWindowTitle(title).catch((error: unknown) => {
    console.error('Failed to update window title:', error)
  })
}

export function syncWindowSizeConstraints(constraints: SizeConstraints | undefined): Promise<void> {
  return setWindowSizeConstraints(constraints ?? {}).catch(() => undefined)
}
