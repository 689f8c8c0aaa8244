// The start page in the real window speaks the interface language stored in the settings and
// paints the stored theme; a screenshot of each is kept.
import assert from 'node:assert/strict'
import { mkdir, readFile, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { after, before, describe, it } from 'node:test'
import { repoRoot, saveScreenshot, scenarioFolders, startProgram, waitForStartPage } from '../lib/harness.mjs'

const LOCALES = ['en', 'fr', 'ko', 'zh-CN', 'zh-TW', 'es', 'ja']

async function localeTable(code) {
  return JSON.parse(await readFile(path.join(repoRoot, 'ui', 'src', 'locales', `${code}.json`), 'utf8'))
}

function storedSettings({ language = 'system', theme = 'system' }) {
  return {
    theme,
    appLanguage: { code: language, label: language },
    defaultLanguage: { code: 'zh-CN', label: 'Chinese (Simplified)' },
    activePresetId: '',
    autoFallbackEnabled: false,
    autoTranslateNextPages: 1,
    translateAllSlowMode: false,
    accentColor: 'blue',
    presets: [],
  }
}

/** Starts the program with these settings in its configuration folder. */
async function startWithSettings(name, settings) {
  const folders = await scenarioFolders(name)
  const configDir = path.join(folders.config, 'com.qel.tessary')
  await mkdir(configDir, { recursive: true })
  await writeFile(path.join(configDir, 'app_settings.json'), JSON.stringify(settings, null, 2))
  const app = await startProgram(name, { folders })
  await waitForStartPage(app.browser)
  return app
}

/** Screenshots show the last frame put on screen: let the window draw the current one first. */
async function screenshotWhenDrawn(browser, name) {
  await browser.execute(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))
  await new Promise((resolve) => setTimeout(resolve, 1000))
  await saveScreenshot(browser, name)
}

function startPageTexts(browser) {
  return browser.execute(() => ({
    lang: document.documentElement.lang,
    open: document.querySelector('.open-area .type-pane-title')?.textContent ?? null,
    callout: document.querySelector('.setup-callout span')?.textContent ?? null,
    disclaimer: document.querySelector('.start-screen__disclaimer')?.textContent ?? null,
  }))
}

describe('the start page in each interface language', () => {
  for (const code of LOCALES) {
    describe(code, () => {
      let app
      before(async () => {
        app = await startWithSettings(`language-${code}`, storedSettings({ language: code }))
      })
      after(async () => {
        if (app) {
          await screenshotWhenDrawn(app.browser, `start-page-${code}`).catch(() => undefined)
          await app.stop()
        }
      })

      it('shows its texts', async () => {
        const table = await localeTable(code)
        await app.browser.waitUntil(async () => (await startPageTexts(app.browser)).callout !== null, {
          timeout: 10_000,
          timeoutMsg: 'the settings did not arrive',
        })
        assert.deepEqual(await startPageTexts(app.browser), {
          lang: code,
          open: table['home.openPdfOrEpub'],
          callout: table['home.translationNotSetUp'],
          disclaimer: table['home.translationDisclaimer'],
        })
      })
    })
  }
})

describe('the start page in each theme', () => {
  for (const [theme, backdrop] of [
    ['light', 'rgb(245, 245, 245)'],
    ['dark', 'rgb(20, 20, 22)'],
  ]) {
    describe(theme, () => {
      let app
      before(async () => {
        app = await startWithSettings(`theme-${theme}`, storedSettings({ language: 'en', theme }))
      })
      after(async () => {
        if (app) {
          await screenshotWhenDrawn(app.browser, `start-page-theme-${theme}`).catch(() => undefined)
          await app.stop()
        }
      })

      it('paints the stored theme', async () => {
        // The stored theme is in force once the toggle shows it (a light platform already
        // paints "system" light before the settings arrive).
        await app.browser.waitUntil(
          () =>
            app.browser.execute(
              (t) =>
                document.querySelector('[data-theme-choice]')?.getAttribute('data-theme-choice') === t &&
                document.documentElement.getAttribute('data-theme') === t,
              theme,
            ),
          { timeout: 10_000, timeoutMsg: `the ${theme} theme was never applied` },
        )
        const painted = await app.browser.execute(() => ({
          backdrop: getComputedStyle(document.body).backgroundColor,
          screen: getComputedStyle(document.querySelector('.start-screen')).backgroundColor,
          font: getComputedStyle(document.body).fontFamily,
          toggle: document.querySelector('[data-theme-choice]')?.getAttribute('aria-label') ?? null,
        }))
        assert.equal(painted.backdrop, backdrop)
        assert.equal(painted.screen, theme === 'light' ? 'rgb(245, 245, 245)' : 'rgb(28, 28, 30)')
        assert.match(painted.font, /^"?Fira Sans Condensed"?/)
        assert.equal(painted.toggle, theme === 'light' ? 'Theme: Light' : 'Theme: Dark')
      })

      it('has the interface font loaded', async () => {
        const loaded = await app.browser.execute(async () => {
          await document.fonts.ready
          return document.fonts.check('600 16px "Fira Sans Condensed"')
        })
        assert.equal(loaded, true)
      })
    })
  }
})
