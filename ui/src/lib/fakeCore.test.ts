import { afterEach, describe, expect, it } from 'vitest'
import { FakeCore } from './fakeCore'
import { invoke, listen, setWindowTitle } from './native'

let uninstall = () => {}
afterEach(() => uninstall())

function installed(): FakeCore {
  const core = new FakeCore()
  uninstall = core.install()
  return core
}

describe('FakeCore', () => {
  it('answers scripted commands over JSON and records the calls', async () => {
    const core = installed()
    core.reply('get_recent_books', []).replyOnce('get_recent_books', [{ id: 'a', missing: undefined }])
    expect(await invoke('get_recent_books')).toEqual([{ id: 'a' }])
    expect(await invoke('get_recent_books')).toEqual([])
    expect(core.callsOf('get_recent_books')).toHaveLength(2)
  })

  it('rejects with the error text, and for unscripted commands', async () => {
    const core = installed()
    core.fail('save_app_settings', 'disk full')
    await expect(invoke('save_app_settings', { settings: {} })).rejects.toBe('disk full')
    await expect(invoke('no_such_command')).rejects.toBe('Command no_such_command not found')
  })

  it('holds a call until the test settles it', async () => {
    const core = installed()
    const held = core.hold('get_app_settings')
    const reply = invoke('get_app_settings')
    held.resolve({ theme: 'dark' })
    expect(await reply).toEqual({ theme: 'dark' })
  })

  it('sends events only while the page listens', async () => {
    const core = installed()
    const seen: unknown[] = []
    expect(core.emit('translation-fallback-progress', { requestId: 'r', message: 'm' })).toBe(false)
    const stop = await listen<{ message: string }>('translation-fallback-progress', (e) => seen.push(e.payload))
    expect(core.emit('translation-fallback-progress', { requestId: 'r', message: 'm' })).toBe(true)
    stop()
    await Promise.resolve()
    expect(core.listenerCount('translation-fallback-progress')).toBe(0)
    expect(seen).toEqual([{ requestId: 'r', message: 'm' }])
  })

  it('plays the window plugin', async () => {
    const core = installed()
    await setWindowTitle('tessary · Book')
    expect(core.windowTitle).toBe('tessary · Book')
  })
})
