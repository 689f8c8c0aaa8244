import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { bridgeCall, listWindows, saveScreenshot, startProgram, waitForStartPage } from '../lib/harness.mjs'

const refusal = "Calls are accepted only from the main frame of the application's own pages."

describe('the bridge', () => {
  let app
  before(async () => {
    app = await startProgram('bridge')
    await waitForStartPage(app.browser)
  })
  after(async () => {
    if (app) {
      await app.browser.switchFrame(null).catch(() => undefined)
      await saveScreenshot(app.browser, 'bridge').catch(() => undefined)
      await app.stop()
    }
  })

  it('answers a command with its reply as JSON text', async () => {
    const reply = await bridgeCall(app.browser, 'get_app_settings', {})
    assert.equal(reply.ok, true, reply.payload)
    const settings = JSON.parse(reply.payload)
    assert.equal(typeof settings, 'object')
    assert.notEqual(settings, null)
  })

  it('answers a plugin operation', async () => {
    const reply = await bridgeCall(app.browser, 'plugin:app|version', {})
    assert.deepEqual(reply, { kind: 'reply', id: 1, ok: true, payload: '"1.4.0"' })
  })

  it('rejects an unknown command with "Command x not found"', async () => {
    const reply = await bridgeCall(app.browser, 'x', {})
    assert.deepEqual(reply, { kind: 'reply', id: 1, ok: false, payload: 'Command x not found' })
  })

  it('sets the window title and size constraints, and refuses sizing the window directly', async () => {
    const title = await bridgeCall(app.browser, 'plugin:window|set_title', { title: 'Ulysses — tessary' })
    assert.equal(title.ok, true, title.payload)
    assert.match(await listWindows(), /"Ulysses — tessary": \("tessary" "[^"]*"\)\s+1400x850\+/)
    const constraints = await bridgeCall(app.browser, 'plugin:window|set_size_constraints', {
      minWidth: 960,
      minHeight: 600,
    })
    assert.equal(constraints.ok, true, constraints.payload)
    for (const operation of ['plugin:window|set_size', 'plugin:window|set_min_size']) {
      const reply = await bridgeCall(app.browser, operation, { width: 10, height: 10 })
      assert.deepEqual(reply, { kind: 'reply', id: 1, ok: false, payload: `${operation} not allowed` })
    }
  })

  it('opens no address outside the opener\'s schemes', async () => {
    const reply = await bridgeCall(app.browser, 'plugin:opener|open_url', { url: 'file:///etc/passwd' })
    assert.deepEqual(reply, { kind: 'reply', id: 1, ok: false, payload: 'Not allowed to open url file:///etc/passwd' })
  })

  it('runs no command from a frame with a script', async () => {
    await app.browser.execute(() => {
      const frame = document.createElement('iframe')
      frame.id = 'book'
      frame.srcdoc = '<p>a page of a book</p><script>parent.postMessage("from the frame", "*")</script>'
      document.body.appendChild(frame)
    })
    const frame = await app.browser.$('#book')
    await frame.waitForExist()
    await app.browser.waitUntil(() =>
      app.browser.execute(() => document.querySelector('#book').contentDocument?.readyState === 'complete'),
    )
    await app.browser.switchFrame(frame)
    const handlerVisible = await app.browser.execute(() => !!window.webkit?.messageHandlers?.tessary)
    assert.equal(handlerVisible, false)
    const reply = await bridgeCall(app.browser, 'get_app_settings', {})
    assert.deepEqual(reply, { kind: 'reply', id: 1, ok: false, payload: refusal })
    await app.browser.switchFrame(null)
  })
})
