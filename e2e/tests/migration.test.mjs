import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { mkdir, rm } from 'node:fs/promises'
import path from 'node:path'
import { describe, it } from 'node:test'
import { program, programEnvironment, saveText, scenarioFolders } from '../lib/harness.mjs'

function runToExit(env, timeoutMs) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, [], { env, stdio: ['ignore', 'pipe', 'pipe'] })
    let stderr = ''
    child.stderr.on('data', (chunk) => {
      stderr += chunk
    })
    const timer = setTimeout(() => {
      child.kill('SIGKILL')
      reject(new Error(`the program did not end within ${timeoutMs} ms; stderr: ${stderr}`))
    }, timeoutMs)
    child.on('exit', (status, signal) => {
      clearTimeout(timer)
      resolve({ status, signal, stderr })
    })
  })
}

describe('the legacy data migration', () => {
  it('ends the program with status 101 and the setup failure text when a file cannot be copied', async () => {
    const folders = await scenarioFolders('migration')
    try {
      // A folder where the legacy settings file should be: it exists, but cannot be copied.
      const legacy = path.join(folders.config, 'com.qel.dormase')
      await mkdir(path.join(legacy, 'app_settings.json'), { recursive: true })
      const { status, stderr } = await runToExit(programEnvironment(folders), 20_000)
      await saveText('migration-failure-stderr.txt', stderr)
      const source = path.join(legacy, 'app_settings.json')
      const target = path.join(folders.config, 'com.qel.tessary', 'app_settings.json')
      assert.equal(status, 101, stderr)
      assert.ok(
        stderr.startsWith(
          `Failed to setup app: error encountered during setup hook: Failed to migrate legacy app data from ${source} to ${target}: `,
        ),
        stderr,
      )
    } finally {
      await rm(folders.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
    }
  })
})
