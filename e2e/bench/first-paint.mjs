// Measures, for each program, the time from its process's start (the kernel's start time of
// the process) to the first paint of its page. The page's own clock reports the paint: the
// first animation frame after the load event (two frames, so the first has been presented),
// or the first contentful paint when the page has content. Both programs run in turn on the
// same display, with fresh data folders each run; the medians are printed side by side.
import { spawn } from 'node:child_process'
import { readFile, rm, writeFile } from 'node:fs/promises'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { programEnvironment, scenarioFolders, startProgram } from '../lib/harness.mjs'

const runs = Number(process.argv[2] ?? 10)
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'

// The kernel's record of when a process started, as Unix time in milliseconds (clock ticks,
// usually 10 ms apart).
async function processStartEpochMs(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8')
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
  const startTicks = Number(fields[19])
  const bootSeconds = Number((await readFile('/proc/stat', 'utf8')).match(/^btime (\d+)$/m)[1])
  const ticksPerSecond = 100 // CLK_TCK on Linux
  return bootSeconds * 1000 + (startTicks * 1000) / ticksPerSecond
}

async function childOf(pid) {
  const text = await readFile(`/proc/${pid}/task/${pid}/children`, 'utf8')
  return Number(text.trim().split(/\s+/)[0])
}

// In the page: the epoch time of its first presented frame after load, or of its first
// contentful paint when that came earlier.
const pagePaintProbe = () =>
  new Promise((resolve) => {
    const report = () =>
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          const frame = performance.timeOrigin + performance.now()
          const contentful = performance.getEntriesByName('first-contentful-paint')[0]
          resolve(contentful ? Math.min(frame, performance.timeOrigin + contentful.startTime) : frame)
        }),
      )
    if (document.readyState === 'complete') report()
    else addEventListener('load', report, { once: true })
  })

async function measureTessary() {
  const app = await startProgram('bench')
  try {
    // The session starts while the page loads; a page that had already loaded reports its
    // load end instead of a later frame.
    const [pid, painted] = await Promise.all([
      childOf(app.driverPid),
      app.browser.execute(() => {
        const navigation = performance.getEntriesByType('navigation')[0]
        const contentful = performance.getEntriesByName('first-contentful-paint')[0]
        if (contentful) return performance.timeOrigin + contentful.startTime
        if (navigation && navigation.loadEventEnd > 0) return performance.timeOrigin + navigation.loadEventEnd
        return null
      }),
    ])
    const paint = painted ?? (await app.browser.execute(pagePaintProbe))
    return paint - (await processStartEpochMs(pid))
  } finally {
    await app.stop()
  }
}

async function measureMiniBrowser(pageUrl, reports) {
  const folders = await scenarioFolders('bench-minibrowser')
  const child = spawn(miniBrowser, [pageUrl], { env: programEnvironment(folders), stdio: 'ignore' })
  try {
    const startedAt = processStartEpochMs(child.pid)
    const paint = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('MiniBrowser reported no paint')), 20_000)
      reports.once('paint', (epochMs) => {
        clearTimeout(timer)
        resolve(epochMs)
      })
    })
    return paint - (await startedAt)
  } finally {
    child.kill('SIGTERM')
    await new Promise((r) => child.once('exit', r))
    await rm(folders.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}

// The empty page reports its paint to a loopback server of this script.
const server = createServer((request, response) => {
  const epoch = Number(new URL(request.url, 'http://127.0.0.1').searchParams.get('paint'))
  response.writeHead(204, { 'Access-Control-Allow-Origin': '*' }).end()
  if (epoch > 0) server.emit('paint', epoch)
})
await new Promise((r) => server.listen(0, '127.0.0.1', r))
const { port } = server.address()
const pagePath = path.join(tmpdir(), `tessary-bench-empty-${process.pid}.html`)
await writeFile(
  pagePath,
  `<!doctype html><html><head><meta charset="utf-8"><title></title></head><body><script>
(${pagePaintProbe.toString()})().then((paint) => fetch('http://127.0.0.1:${port}/?paint=' + paint))
</script></body></html>`,
)

const results = { tessary: [], MiniBrowser: [] }
for (let i = 0; i < runs; i++) {
  results.tessary.push(await measureTessary())
  results.MiniBrowser.push(await measureMiniBrowser(`file://${pagePath}`, server))
}
server.close()
await rm(pagePath, { force: true })

const format = (ms) => `${ms.toFixed(0).padStart(6)} ms`
console.log(`time from process start to first paint, median of ${runs} runs (min … max)`)
for (const [name, values] of Object.entries(results)) {
  console.log(
    `  ${name.padEnd(12)} ${format(median(values))}   (${format(Math.min(...values))} … ${format(Math.max(...values))})`,
  )
}
const ratio = median(results.tessary) / median(results.MiniBrowser)
console.log(`  ratio        ${ratio.toFixed(2)}x   (target: within 1.50x)`)
