import { afterEach, describe, expect, it } from 'vitest'
import {
  createPortTransport,
  getVersion,
  invoke,
  listen,
  openDocumentDialog,
  setTransport,
  setWindowSizeConstraints,
  type InvokeArgs,
  type Transport,
} from './native'

// A fake core at the value level: records calls and answers from a table.
function fakeTransport(answers: Record<string, unknown> = {}) {
  const calls: Array<{ cmd: string; args: InvokeArgs }> = []
  let deliver: ((event: string, payload: unknown) => void) | null = null
  const transport: Transport = {
    invoke(cmd, args) {
      calls.push({ cmd, args })
      if (cmd in answers) return Promise.resolve(answers[cmd])
      if (cmd.startsWith('plugin:event|')) return Promise.resolve(null)
      return Promise.reject(`Command ${cmd} not found`)
    },
    onEvent(d) {
      deliver = d
      return () => {
        deliver = null
      }
    },
  }
  return { transport, calls, emit: (event: string, payload: unknown) => deliver?.(event, payload) }
}

// Plays the core's bridge on the far end of the port: every call is answered by `answer`,
// which may also push events first.
function bridgeOnPort(
  answer: (call: { id: number; cmd: string; args: string }, post: (m: unknown) => void) => void,
) {
  let remote: MessagePort | null = null
  const received: Array<{ cmd: string; args: unknown }> = []
  const transport = createPortTransport((port) => {
    remote = port
    port.onmessage = (message: MessageEvent) => {
      const call = message.data as { id: number; cmd: string; args: string }
      received.push({ cmd: call.cmd, args: JSON.parse(call.args) })
      answer(call, (m) => port.postMessage(m))
    }
  })
  return { transport, received, close: () => remote?.close() }
}

afterEach(() => setTransport(null))

describe('invoke over the bridge port', () => {
  it('sends the arguments as JSON text and parses the reply with JSON.parse', async () => {
    const bridge = bridgeOnPort((call, post) =>
      post({ kind: 'reply', id: call.id, ok: true, payload: '{"theme":"dark","fontSize":16}' }),
    )
    setTransport(bridge.transport)
    await expect(invoke('get_app_settings', { path: '/home/u/Книга.pdf' })).resolves.toEqual({
      theme: 'dark',
      fontSize: 16,
    })
    expect(bridge.received).toEqual([{ cmd: 'get_app_settings', args: { path: '/home/u/Книга.pdf' } }])
    bridge.close()
  })

  it('rejects with the error text itself', async () => {
    const bridge = bridgeOnPort((call, post) =>
      post({ kind: 'reply', id: call.id, ok: false, payload: `Command ${call.cmd} not found` }),
    )
    setTransport(bridge.transport)
    await expect(invoke('x')).rejects.toBe('Command x not found')
    bridge.close()
  })

  it('matches replies to calls by id whatever order they come back in', async () => {
    const held: Array<() => void> = []
    const bridge = bridgeOnPort((call, post) => {
      held.push(() => post({ kind: 'reply', id: call.id, ok: true, payload: JSON.stringify(call.cmd) }))
      if (held.length === 2) held.reverse().forEach((send) => send())
    })
    setTransport(bridge.transport)
    const [first, second] = await Promise.all([invoke('first'), invoke('second')])
    expect([first, second]).toEqual(['first', 'second'])
    bridge.close()
  })

  it('delivers an event sent before a reply before that reply settles', async () => {
    const seen: string[] = []
    const bridge = bridgeOnPort((call, post) => {
      if (call.cmd === 'openrouter_translate') {
        post({ kind: 'event', event: 'translation-fallback-progress', payload: '{"requestId":"r1","message":"next"}' })
        post({ kind: 'event', event: 'other-event', payload: '{}' })
      }
      post({ kind: 'reply', id: call.id, ok: true, payload: 'null' })
    })
    setTransport(bridge.transport)
    const unlisten = await listen<{ requestId: string }>('translation-fallback-progress', (e) =>
      seen.push(`event ${e.payload.requestId}`),
    )
    await invoke('openrouter_translate', { requestId: 'r1' }).then(() => seen.push('reply'))
    expect(seen).toEqual(['event r1', 'reply'])
    unlisten()
    await invoke('after')
    expect(bridge.received.map((c) => c.cmd)).toEqual([
      'plugin:event|listen',
      'openrouter_translate',
      'plugin:event|unlisten',
      'after',
    ])
    bridge.close()
  })
})

describe('listen and the plugin helpers', () => {
  it('registers with the core, delivers only its own event, and stops after unlisten', async () => {
    const fake = fakeTransport()
    setTransport(fake.transport)
    const got: unknown[] = []
    const unlisten = await listen('translation-fallback-failure', (e) => got.push(e.payload))
    fake.emit('translation-fallback-failure', { requestId: 'a' })
    fake.emit('translation-fallback-progress', { requestId: 'b' })
    unlisten()
    unlisten()
    fake.emit('translation-fallback-failure', { requestId: 'c' })
    expect(got).toEqual([{ requestId: 'a' }])
    expect(fake.calls).toEqual([
      { cmd: 'plugin:event|listen', args: { event: 'translation-fallback-failure', id: 1 } },
      { cmd: 'plugin:event|unlisten', args: { event: 'translation-fallback-failure', id: 1 } },
    ])
  })

  it('a listen the core refuses rejects and delivers nothing', async () => {
    const fake = fakeTransport()
    fake.transport.invoke = () => Promise.reject('Event name bad name is not allowed')
    setTransport(fake.transport)
    const got: unknown[] = []
    await expect(listen('bad name', (e) => got.push(e))).rejects.toBe('Event name bad name is not allowed')
    fake.emit('bad name', {})
    expect(got).toEqual([])
  })

  it('calls the plugin operations by their granted names', async () => {
    const fake = fakeTransport({
      'plugin:app|version': '1.4.0',
      'plugin:window|set_size_constraints': null,
      'plugin:dialog|open': '/books/a.PDF',
    })
    setTransport(fake.transport)
    await expect(getVersion()).resolves.toBe('1.4.0')
    await setWindowSizeConstraints({ minWidth: 960, minHeight: 600 })
    await expect(openDocumentDialog()).resolves.toBe('/books/a.PDF')
    expect(fake.calls).toEqual([
      { cmd: 'plugin:app|version', args: {} },
      { cmd: 'plugin:window|set_size_constraints', args: { minWidth: 960, minHeight: 600 } },
      { cmd: 'plugin:dialog|open', args: { filters: [{ name: 'Documents', extensions: ['pdf', 'epub'] }] } },
    ])
  })
})
