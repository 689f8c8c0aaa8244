// Benchmark of the main road on a generated 300-page text PDF, in the real window with the fake
// model service answering at once: the time from opening the book to its first translated
// sentence, the pages cut per second (beside PDF.js's own text-content time for the same
// pages, read in the same page), and the program's peak memory with the book open (the peak
// resident size of the program and of each WebKit process it started). Prints figures; never
// fails on them.
import { createHash } from 'node:crypto'
import { mkdir, readFile, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { fakePreset, startFakeModel } from '../lib/fake-model.mjs'
import { bridgeCall, scenarioFolders, startProgram, waitForStartPage } from '../lib/harness.mjs'
import { bookPdf } from '../lib/text-pdf.mjs'

const PAGES = Number(process.argv[2] ?? 300)

async function childrenOf(pid) {
  try {
    const text = await readFile(`/proc/${pid}/task/${pid}/children`, 'utf8')
    return text.split(/\s+/).filter(Boolean).map(Number)
  } catch {
    return []
  }
}

async function processTree(pid) {
  const all = [pid]
  for (const child of await childrenOf(pid)) all.push(...(await processTree(child)))
  return all
}

// Resident memory counted once across processes: the proportional set size gives each shared
// page (the WebKit and GTK libraries all three processes map) its share, where adding up
// resident sizes would count it three times.
async function proportionalMiB(pids) {
  let kib = 0
  for (const pid of pids) {
    const text = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '')
    kib += Number(text.match(/^Pss:\s+(\d+) kB$/m)?.[1] ?? 0)
  }
  return kib / 1024
}

function samplePeak(pids) {
  let peak = 0
  let running = true
  const loop = (async () => {
    while (running) {
      peak = Math.max(peak, await proportionalMiB(pids))
      await new Promise((resolve) => setTimeout(resolve, 50))
    }
  })()
  return {
    async stop() {
      running = false
      await loop
      return peak
    },
  }
}

async function peakMemory(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '')
  const name = status.match(/^Name:\s+(.*)$/m)?.[1] ?? String(pid)
  const hwm = Number(status.match(/^VmHWM:\s+(\d+) kB$/m)?.[1] ?? 0)
  return { name, mib: hwm / 1024 }
}

const model = await startFakeModel()
const folders = await scenarioFolders('bench-reader')
const configDir = path.join(folders.config, 'com.qel.tessary')
await mkdir(configDir, { recursive: true })
await writeFile(
  path.join(configDir, 'app_settings.json'),
  JSON.stringify({
    theme: 'light',
    appLanguage: { code: 'en', label: 'English' },
    defaultLanguage: { code: 'zh-CN', label: 'Chinese (Simplified)' },
    activePresetId: 'fake-echo',
    autoFallbackEnabled: false,
    autoTranslateNextPages: 1,
    translateAllSlowMode: false,
    accentColor: 'blue',
    presets: [fakePreset('fake-echo', model.baseUrl)],
  }),
)
const bytes = bookPdf(PAGES)
const bookPath = path.join(folders.root, 'Benchmark Book.pdf')
await writeFile(bookPath, bytes)

const app = await startProgram('bench-reader', { folders })
try {
  const { browser } = app
  await waitForStartPage(browser)
  await bridgeCall(browser, 'add_recent_book', {
    id: createHash('sha256').update(bytes).digest('hex').slice(0, 12),
    filePath: bookPath,
    fileName: path.basename(bookPath),
    fileType: 'pdf',
    title: 'Benchmark Book',
    author: null,
    coverImage: null,
    totalPages: PAGES,
  })
  await browser.refresh()
  await waitForStartPage(browser)
  await (await browser.$('button.book-card__open')).waitForDisplayed({ timeout: 10_000 })

  const programPid = (await childrenOf(app.driverPid))[0]
  const homeMemory = await Promise.all((await processTree(programPid)).map(peakMemory))
  const pids = await processTree(programPid)
  const homePss = await proportionalMiB(pids)
  const sampler = samplePeak(pids)

  // In the page: open the book and time, on the page's own clock, the first translated
  // sentence and the end of cutting (the extraction bar gives way to the page bar).
  const timings = await browser.executeAsync((done) => {
    const start = performance.now()
    let first
    document.querySelector('button.book-card__open').click()
    const poll = () => {
      const now = performance.now()
      if (first === undefined && document.querySelector('.sentence-card[data-status="done"]')) first = now - start
      const cut = document.querySelector('.progress-bar') !== null && document.querySelector('.extraction-bar') === null
      if (first !== undefined && cut) done({ firstTranslationMs: first, extractionMs: now - start })
      else if (now - start > 300_000) done({ firstTranslationMs: first, extractionMs: undefined })
      else setTimeout(poll, 5)
    }
    // Timers, not animation frames: WebKit slows frames down while the page is busy.
    setTimeout(poll, 5)
  })

  const peakPss = await sampler.stop()
  const memory = await Promise.all((await processTree(programPid)).map(peakMemory))

  // PDF.js alone, in the same page and worker: the text content of every page.
  const engine = await browser.executeAsync((bookFile, done) => {
    const channel = new MessageChannel()
    channel.port1.onmessage = async ({ data }) => {
      if (data.kind !== 'reply') return
      const bytes = new Uint8Array(JSON.parse(data.payload))
      const opened = performance.now()
      const doc = await globalThis.pdfjsLib.getDocument({ data: bytes, isEvalSupported: false }).promise
      const start = performance.now()
      for (let n = 1; n <= doc.numPages; n++) {
        const page = await doc.getPage(n)
        const reader = page.streamTextContent().getReader()
        while (!(await reader.read()).done);
        page.cleanup()
      }
      const ms = performance.now() - start
      await doc.destroy()
      done({ textContentMs: ms, openAndTextContentMs: performance.now() - opened })
    }
    window.postMessage({ tessaryBridge: 'connect' }, '*', [channel.port2])
    channel.port1.postMessage({ id: 1, cmd: 'read_pdf_file', args: JSON.stringify({ path: bookFile }) })
  }, bookPath)

  const fmt = (ms) => (ms === undefined ? '   n/a' : `${ms.toFixed(0).padStart(6)} ms`)
  console.log(`reader benchmark, ${PAGES}-page generated text PDF, fake model answering at once`)
  console.log(`  first translated sentence after opening  ${fmt(timings.firstTranslationMs)}   (target: within 1000 ms)`)
  console.log(`  all pages cut after opening              ${fmt(timings.extractionMs)}   = ${(PAGES / (timings.extractionMs / 1000)).toFixed(1)} pages/s`)
  console.log(`  PDF.js text content alone, same pages    ${fmt(engine.textContentMs)}   = ${(PAGES / (engine.textContentMs / 1000)).toFixed(1)} pages/s`)
  console.log(`  PDF.js parse and text content, same pages ${fmt(engine.openAndTextContentMs)}`)
  console.log(`  ratio to text content alone              ${(timings.extractionMs / engine.textContentMs).toFixed(2)}x   (target: within 1.30x)`)
  console.log(`  ratio to parse and text content          ${(timings.extractionMs / engine.openAndTextContentMs).toFixed(2)}x   (the open also reads the file and measures every page)`)
  console.log(`  memory on the home screen (PSS, all processes)   ${homePss.toFixed(0).padStart(6)} MiB`)
  console.log(`  peak memory with the book open (PSS, sampled)    ${peakPss.toFixed(0).padStart(6)} MiB   (target: under 400 MiB)`)
  console.log('  peak resident size of each process (shared libraries counted in each), home -> book:')
  for (const p of memory) {
    const before = homeMemory.find((h) => h.name === p.name)
    console.log(`    ${p.name.padEnd(20)} ${(before?.mib ?? 0).toFixed(0).padStart(6)} -> ${p.mib.toFixed(0).padStart(6)} MiB`)
  }
} finally {
  await app.stop()
  await model.stop()
}
