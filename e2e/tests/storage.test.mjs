import assert from 'node:assert/strict'
import { rm } from 'node:fs/promises'
import { describe, it } from 'node:test'
import { saveScreenshot, scenarioFolders, startProgram, waitForStartPage } from '../lib/harness.mjs'

describe('local storage', () => {
  it('keeps what the interface stored for the next run', async () => {
    const folders = await scenarioFolders('storage')
    try {
      const first = await startProgram('storage', { folders })
      await waitForStartPage(first.browser)
      await first.browser.execute(() => localStorage.setItem('tessary.e2e', 'kept across runs'))
      await first.stop()

      const second = await startProgram('storage', { folders })
      try {
        await waitForStartPage(second.browser)
        const kept = await second.browser.execute(() => localStorage.getItem('tessary.e2e'))
        assert.equal(kept, 'kept across runs')
        await saveScreenshot(second.browser, 'storage-second-run')
      } finally {
        await second.stop()
      }
    } finally {
      await rm(folders.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
    }
  })
})
