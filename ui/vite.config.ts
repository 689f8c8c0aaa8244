import { readdirSync, readFileSync } from 'node:fs'
import { basename, join } from 'node:path'
import { defineConfig, type Plugin } from 'vitest/config'
import react from '@vitejs/plugin-react'
import { allLocaleProblems } from './src/lib/localeCheck.ts'

const LOCALES_DIR = join(import.meta.dirname, 'src/locales')

// A translated table that lacks an English key, has one English lacks, or fills a placeholder
// English does not have stops the build before anything is bundled.
function localeTablesCheck(): Plugin {
  return {
    name: 'tessary-locale-tables',
    buildStart() {
      const read = (file: string) => JSON.parse(readFileSync(join(LOCALES_DIR, file), 'utf8'))
      const english = read('en.json')
      const translated = Object.fromEntries(
        readdirSync(LOCALES_DIR)
          .filter((file) => file.endsWith('.json') && file !== 'en.json')
          .map((file) => [basename(file, '.json'), read(file)]),
      )
      const problems = allLocaleProblems(translated, english)
      if (problems.length > 0) this.error(`locale tables:\n${problems.join('\n')}`)
    },
  }
}

const PDFJS_DIR = join(import.meta.dirname, 'node_modules/pdfjs-dist')

// PDF.js reads its character maps (CJK text) and standard font data (books that do not embed
// the standard fonts) at run time; they ship beside the interface under pdfjs/.
function pdfjsDataFiles(): Plugin {
  return {
    name: 'tessary-pdfjs-data',
    apply: 'build',
    generateBundle() {
      for (const folder of ['cmaps', 'standard_fonts']) {
        for (const file of readdirSync(join(PDFJS_DIR, folder))) {
          if (file.startsWith('LICENSE')) continue
          this.emitFile({ type: 'asset', fileName: `pdfjs/${folder}/${file}`, source: readFileSync(join(PDFJS_DIR, folder, file)) })
        }
      }
    },
  }
}

export default defineConfig({
  // Relative asset paths: the program serves dist/ from its own URI scheme, not from a web server root.
  base: './',
  plugins: [react(), localeTablesCheck(), pdfjsDataFiles()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
  },
  test: {
    // Plain TypeScript logic (*.test.ts) runs in node; components (*.test.tsx) run in jsdom.
    projects: [
      {
        extends: true,
        test: {
          name: 'logic',
          environment: 'node',
          include: ['src/**/*.test.ts'],
        },
      },
      {
        extends: true,
        test: {
          name: 'components',
          environment: 'jsdom',
          include: ['src/**/*.test.tsx'],
          setupFiles: ['./src/test-setup.ts'],
        },
      },
    ],
  },
})
