// Starts the shipped program in a window of the test display, driven by WebKitWebDriver, with
// configuration, data, cache and state folders of its own for each scenario.
import { spawn, execFile } from 'node:child_process'
import { mkdtemp, mkdir, readFile, rm, writeFile } from 'node:fs/promises'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { promisify } from 'node:util'
import { remote } from 'webdriverio'

const here = path.dirname(fileURLToPath(import.meta.url))
export const repoRoot = path.resolve(here, '..', '..')
export const program = process.env.TESSARY_PROGRAM ?? path.join(repoRoot, 'build', 'core', 'tessary')
export const artifacts = path.join(repoRoot, 'e2e', 'artifacts')

const run = promisify(execFile)

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.unref()
    server.on('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolve(port))
    })
  })
}

async function waitForDriver(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`)
      if (response.ok) return
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100))
  }
  throw new Error(`WebKitWebDriver did not answer on port ${port}`)
}

async function childrenOf(pid) {
  try {
    const text = await readFile(`/proc/${pid}/task/${pid}/children`, 'utf8')
    return text.split(/\s+/).filter(Boolean).map(Number)
  } catch {
    return []
  }
}

function isRunning(pid) {
  try {
    process.kill(pid, 0)
    return true
  } catch {
    return false
  }
}

// Waits for a process that is not our child to end; kills it after the grace period.
async function waitForExit(pid, graceMs) {
  const deadline = Date.now() + graceMs
  while (isRunning(pid) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50))
  if (isRunning(pid)) process.kill(pid, 'SIGKILL')
}

const removeTree = (folder) => rm(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })

/** Folders of one scenario: the user's configuration, data, cache and state bases. */
export async function scenarioFolders(name) {
  const root = await mkdtemp(path.join(tmpdir(), `tessary-e2e-${name}-`))
  const folders = {
    root,
    config: path.join(root, 'config'),
    data: path.join(root, 'data'),
    cache: path.join(root, 'cache'),
    state: path.join(root, 'state'),
  }
  await Promise.all([folders.config, folders.data, folders.cache, folders.state].map((d) => mkdir(d)))
  return folders
}

export function programEnvironment(folders) {
  return {
    ...process.env,
    XDG_CONFIG_HOME: folders.config,
    XDG_DATA_HOME: folders.data,
    XDG_CACHE_HOME: folders.cache,
    XDG_STATE_HOME: folders.state,
  }
}

/** Starts the program under WebKitWebDriver; `stop` ends the session and removes the folders
 *  (unless they were given, for a scenario that starts the program again on the same data). */
export async function startProgram(name, { folders: given } = {}) {
  const folders = given ?? (await scenarioFolders(name))
  const removeFolders = () => (given ? Promise.resolve() : removeTree(folders.root))
  const port = await freePort()
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: programEnvironment(folders),
    stdio: ['ignore', 'ignore', 'pipe'],
  })
  let driverLog = ''
  driver.stderr.on('data', (chunk) => {
    driverLog += chunk
  })
  try {
    await waitForDriver(port, Date.now() + 15_000)
    const browser = await remote({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: 'error',
      connectionRetryCount: 0,
      capabilities: {
        'webkitgtk:browserOptions': { binary: program, args: [] },
      },
    })
    const exited = new Promise((resolve) => driver.on('exit', resolve))
    const programs = await childrenOf(driver.pid)
    const stop = async () => {
      // Ending the session closes the window, and the program ends by itself.
      await browser.deleteSession().catch(() => undefined)
      await Promise.all(programs.map((pid) => waitForExit(pid, 10_000)))
      driver.kill('SIGTERM')
      await exited
      await removeFolders()
    }
    return { browser, folders, stop, driverPid: driver.pid, driverLog: () => driverLog }
  } catch (error) {
    driver.kill('SIGTERM')
    await removeFolders()
    throw new Error(`${error.message}\n${driverLog}`)
  }
}

export async function saveScreenshot(browser, name) {
  await mkdir(artifacts, { recursive: true })
  await browser.saveScreenshot(path.join(artifacts, `${name}.png`))
}

export async function saveText(name, text) {
  await mkdir(artifacts, { recursive: true })
  await writeFile(path.join(artifacts, name), text)
}

/** The X windows of the test display with their titles and sizes (xwininfo). */
export async function listWindows() {
  const { stdout } = await run('xwininfo', ['-root', '-tree'])
  return stdout
}

/** Waits until the start page has rendered its root component. */
export async function waitForStartPage(browser) {
  await browser.waitUntil(
    () => browser.execute(() => document.readyState === 'complete' && !!document.querySelector('#root > *')),
    { timeout: 15_000, timeoutMsg: 'the start page did not render' },
  )
}

/** Runs a call through the bridge's wire protocol from the current frame, as native.ts does:
 *  a MessagePort posted to this frame's own window, one call, its reply (or a time-out). */
export function bridgeCall(browser, cmd, args) {
  return browser.execute(
    (cmd, argsText) =>
      new Promise((resolve) => {
        const channel = new MessageChannel()
        const timer = setTimeout(() => resolve({ timedOut: true }), 5000)
        channel.port1.onmessage = (message) => {
          if (message.data && message.data.kind === 'reply') {
            clearTimeout(timer)
            resolve(message.data)
          }
        }
        // "*": a srcdoc frame's own origin may serialise as "null".
        window.postMessage({ tessaryBridge: 'connect' }, '*', [channel.port2])
        channel.port1.postMessage({ id: 1, cmd, args: argsText })
      }),
    cmd,
    JSON.stringify(args ?? {}),
  )
}
