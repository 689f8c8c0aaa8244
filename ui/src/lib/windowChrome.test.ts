import { afterEach, describe, expect, it, vi } from 'vitest'
import { FakeCore } from './fakeCore'
import { DEFAULT_PANELS, windowMinSize, windowTitle } from './readerLayout'
import { syncWindowSizeConstraints, syncWindowTitle } from './windowChrome'

let uninstall = () => {}
afterEach(() => {
  uninstall()
  vi.restoreAllMocks()
})

describe('window chrome', () => {
  it('titles the page and the window alike', async () => {
    const core = new FakeCore()
    uninstall = core.install()
    const doc = { title: '' }
    await syncWindowTitle(windowTitle('reader', ' Moby-Dick '), doc)
    expect([doc.title, core.windowTitle]).toEqual(['tessary · Moby-Dick', 'tessary · Moby-Dick'])
  })

  it('logs a refused title and ignores a refused size', async () => {
    const core = new FakeCore().fail('plugin:window|set_title', 'not allowed').fail('plugin:window|set_size_constraints', 'not allowed')
    uninstall = core.install()
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    await syncWindowTitle('tessary', { title: '' })
    await expect(syncWindowSizeConstraints({ minWidth: 1, minHeight: 1 })).resolves.toBeUndefined()
    expect(error).toHaveBeenCalledWith('Failed to update window title:', 'not allowed')
  })

  it('bounds the window in the reader and clears the bounds at home', async () => {
    const core = new FakeCore()
    uninstall = core.install()
    const shell = { paddingLeft: 0, paddingRight: 0, paddingTop: 0, paddingBottom: 0, headerHeight: 0, rowGap: 0 }
    await syncWindowSizeConstraints(windowMinSize('reader', DEFAULT_PANELS, shell))
    expect(core.sizeConstraints).toEqual({ minWidth: 692, minHeight: 240 })
    await syncWindowSizeConstraints(windowMinSize('home', DEFAULT_PANELS, shell))
    expect(core.sizeConstraints).toEqual({})
  })
})
