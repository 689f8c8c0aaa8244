// The main road in the real window, as a new user walks it: with the fake model service as the
// only preset, a multi-page PDF is opened from the library; the first page's sentences appear
// translated beside the page; the next page is translated after turning to it; closing and
// reopening the book shows the translations again from the caches without a new model request.
// A second run starts with a failing preset first: the fallback to the next one shows its toast.
import assert from 'node:assert/strict'
import { createHash } from 'node:crypto'
import { mkdir, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { after, before, describe, it } from 'node:test'
import { fakePreset, startFakeModel } from '../lib/fake-model.mjs'
import { bridgeCall, saveScreenshot, scenarioFolders, startProgram, waitForStartPage } from '../lib/harness.mjs'
import { bookPdf } from '../lib/text-pdf.mjs'

const PAGES = 4

function settingsWith(presets, { autoFallbackEnabled = false } = {}) {
  return {
    theme: 'light',
    appLanguage: { code: 'en', label: 'English' },
    defaultLanguage: { code: 'zh-CN', label: 'Chinese (Simplified)' },
    activePresetId: presets[0].id,
    autoFallbackEnabled,
    autoTranslateNextPages: 1,
    translateAllSlowMode: false,
    accentColor: 'blue',
    presets,
  }
}

async function prepare(name, presets, options) {
  const folders = await scenarioFolders(name)
  const configDir = path.join(folders.config, 'com.qel.tessary')
  await mkdir(configDir, { recursive: true })
  await writeFile(path.join(configDir, 'app_settings.json'), JSON.stringify(settingsWith(presets, options), null, 2))
  const bytes = bookPdf(PAGES)
  const bookPath = path.join(folders.root, 'Sample Reader Book.pdf')
  await writeFile(bookPath, bytes)
  const docId = createHash('sha256').update(bytes).digest('hex').slice(0, 12)
  return { folders, bookPath, docId }
}

/** Puts the book in the library through the core's own command, as an earlier open would. */
async function addToLibrary(browser, { bookPath, docId }) {
  const reply = await bridgeCall(browser, 'add_recent_book', {
    id: docId,
    filePath: bookPath,
    fileName: path.basename(bookPath),
    fileType: 'pdf',
    title: 'Sample Reader Book',
    author: null,
    coverImage: null,
    totalPages: PAGES,
  })
  assert.equal(reply.ok, true, JSON.stringify(reply))
  await browser.refresh()
  await waitForStartPage(browser)
}

async function openFromLibrary(browser) {
  const card = await browser.$('button.book-card__open*=Sample Reader Book')
  await card.waitForDisplayed({ timeout: 10_000 })
  await card.click()
}

/** The pane's sentence cards once every one shows its translation. */
function translatedCards(browser, page) {
  return browser.waitUntil(
    async () => {
      const cards = await browser.execute(() =>
        [...document.querySelectorAll('.sentence-card')].map((card) => ({
          pid: card.getAttribute('data-pid'),
          status: card.getAttribute('data-status'),
          translation: card.querySelector('.sentence-card__translation p')?.textContent ?? '',
          source: card.querySelector('.sentence-card__source p')?.textContent ?? '',
        })),
      )
      const onPage = cards.filter((card) => card.pid?.includes(`:p${page}:`))
      return onPage.length > 0 && onPage.length === cards.length && cards.every((c) => c.status === 'done') ? cards : false
    },
    { timeout: 30_000, timeoutMsg: `page ${page} was never shown translated` },
  )
}

async function screenshotWhenDrawn(browser, name) {
  await browser.execute(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))
  await new Promise((resolve) => setTimeout(resolve, 600))
  await saveScreenshot(browser, name)
}

const currentPageShown = (browser) =>
  browser.execute(() => document.querySelector('.page-input__button')?.textContent ?? null)

describe('reading a PDF beside its translation', () => {
  let model
  let app
  let book
  before(async () => {
    model = await startFakeModel()
    book = await prepare('reader', [fakePreset('fake-echo', model.baseUrl)])
    app = await startProgram('reader', { folders: book.folders })
    await waitForStartPage(app.browser)
    await addToLibrary(app.browser, book)
  })
  after(async () => {
    await app?.stop()
    await model?.stop()
  })

  it('shows the first page translated beside the page', async () => {
    await openFromLibrary(app.browser)
    const cards = await translatedCards(app.browser, 1)
    assert.ok(cards.length >= 4, `only ${cards.length} sentences`)
    assert.match(cards[0].source, /^Page 1 sentence 1: /)
    assert.equal(cards[0].translation, `[[${cards[0].source}]]`)
    const canvas = await app.browser.execute(() => {
      const c = document.querySelector('.pdf-canvas')
      return c ? { width: c.width, height: c.height } : null
    })
    assert.ok(canvas && canvas.width > 300 && canvas.height > 300, JSON.stringify(canvas))
    const textLayer = await app.browser.waitUntil(
      () => app.browser.execute(() => document.querySelector('.pdf-text-layer-inner')?.textContent || false),
      { timeout: 10_000, timeoutMsg: 'the page has no text layer' },
    )
    assert.match(textLayer, /Page 1 sentence 1/)
    await screenshotWhenDrawn(app.browser, 'reader-page-1')
  })

  it('translates the next page after turning to it', async () => {
    await (await app.browser.$('button[aria-label="Next page"]')).click()
    const cards = await translatedCards(app.browser, 2)
    assert.match(cards[0].source, /^Page 2 sentence 1: /)
    assert.equal(await currentPageShown(app.browser), '2')
    await screenshotWhenDrawn(app.browser, 'reader-page-2')
  })

  it('shows the translations again from the caches after closing and reopening', async () => {
    // Page 3 is the page ahead of page 2: wait until it has been asked for too.
    await app.browser.waitUntil(async () => (await model.chatRequests()).length >= 3, { timeout: 20_000 })
    await new Promise((resolve) => setTimeout(resolve, 1000))
    const before = (await model.chatRequests()).length
    await (await app.browser.$('button[aria-label="Home"]')).click()
    await waitForStartPage(app.browser)
    await openFromLibrary(app.browser)
    const cards = await translatedCards(app.browser, 2)
    assert.match(cards[0].translation, /^\[\[Page 2 sentence 1: /)
    await new Promise((resolve) => setTimeout(resolve, 1500))
    assert.equal((await model.chatRequests()).length, before, 'the reopened book asked the model again')
    await screenshotWhenDrawn(app.browser, 'reader-reopened')
  })
})

describe('a failing preset falls back to the next one', () => {
  let model
  let app
  let book
  before(async () => {
    model = await startFakeModel()
    book = await prepare('fallback', [fakePreset('failing', model.baseUrl, 'broken-model'), fakePreset('fake-echo', model.baseUrl)], {
      autoFallbackEnabled: true,
    })
    app = await startProgram('fallback', { folders: book.folders })
    await waitForStartPage(app.browser)
    await addToLibrary(app.browser, book)
  })
  after(async () => {
    await app?.stop()
    await model?.stop()
  })

  it('shows the fallback toast and the translation of the next preset', async () => {
    await model.queueReplies([{ status: 503, body: '{"error":{"message":"service unavailable"}}' }])
    await openFromLibrary(app.browser)
    const toast = await app.browser.waitUntil(
      async () => {
        const texts = await app.browser.execute(() => [...document.querySelectorAll('.toast__message')].map((t) => t.textContent))
        return texts.find((text) => /Trying/.test(text ?? '')) ?? false
      },
      { timeout: 30_000, timeoutMsg: 'no fallback toast was shown' },
    )
    assert.match(toast, /Trying/)
    await saveScreenshot(app.browser, 'reader-fallback-toast')
    const cards = await translatedCards(app.browser, 1)
    assert.equal(cards[0].translation, `[[${cards[0].source}]]`)
  })
})
