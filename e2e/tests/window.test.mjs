import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { listWindows, saveScreenshot, startProgram, waitForStartPage } from '../lib/harness.mjs'

describe('the window', () => {
  let app
  before(async () => {
    app = await startProgram('window')
    await waitForStartPage(app.browser)
  })
  after(async () => {
    if (app) {
      await saveScreenshot(app.browser, 'window-start-page').catch(() => undefined)
      await app.stop()
    }
  })

  it('opens at 1400 x 850 titled "tessary"', async () => {
    const windows = await listWindows()
    assert.match(windows, /"tessary": \("tessary" "[^"]*"\)\s+1400x850\+/, windows)
    assert.equal(await app.browser.getTitle(), 'tessary')
  })

  it('renders the start page from the embedded assets in a secure context', async () => {
    const page = await app.browser.execute(() => ({
      url: location.href,
      secure: window.isSecureContext,
      subtle: typeof crypto.subtle?.digest === 'function',
      // The start screen on the backdrop of the theme the platform prefers ("system").
      background:
        getComputedStyle(document.body).backgroundColor ===
        (matchMedia('(prefers-color-scheme: dark)').matches ? 'rgb(20, 20, 22)' : 'rgb(245, 245, 245)'),
      root: document.querySelector('#root > main')?.className ?? null,
    }))
    assert.deepEqual(page, {
      url: 'tessary://localhost/index.html',
      secure: true,
      subtle: true,
      background: true,
      root: 'start-screen',
    })
  })

  it('runs no inline script: the policy header is enforced', async () => {
    const ran = await app.browser.execute(
      () =>
        new Promise((resolve) => {
          window.__inlineRan = false
          const script = document.createElement('script')
          script.textContent = 'window.__inlineRan = true'
          document.body.appendChild(script)
          setTimeout(() => resolve(window.__inlineRan), 200)
        }),
    )
    assert.equal(ran, false)
  })
})
