import { describe, expect, it } from 'vitest'
import {
  ACCENT_COLORS,
  ACCENT_PALETTE,
  accentTokens,
  applyAppearance,
  nextTheme,
  normalizeAccentColor,
  normalizeTheme,
  type AppearanceRoot,
  type SchemeQuery,
  type Theme,
} from './theme'

function fakeRoot() {
  const attributes = new Map<string, string>()
  const properties = new Map<string, string>()
  const root: AppearanceRoot = {
    setAttribute: (name, value) => void attributes.set(name, value),
    style: { colorScheme: '', setProperty: (name, value) => void properties.set(name, value) },
  }
  return { root, attributes, properties }
}

function fakeScheme(dark: boolean) {
  const listeners = new Set<() => void>()
  const query: SchemeQuery & { matches: boolean } = {
    matches: dark,
    addEventListener: (_type, listener) => void listeners.add(listener),
    removeEventListener: (_type, listener) => void listeners.delete(listener),
  }
  const flip = (toDark: boolean) => {
    query.matches = toDark
    for (const listener of listeners) listener()
  }
  return { query, flip, listeners }
}

describe('nextTheme', () => {
  it('three toggles from system come back to system', () => {
    const seen: Theme[] = []
    let theme: Theme = 'system'
    for (let i = 0; i < 3; i++) seen.push((theme = nextTheme(theme)))
    expect(seen).toEqual(['light', 'dark', 'system'])
  })
})

describe('normalising stored values', () => {
  it.each([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    ['Dark', 'system'],
    [undefined, 'system'],
  ])('theme %j reads %j', (stored, expected) => {
    expect(normalizeTheme(stored)).toBe(expected)
  })

  it.each([
    ['teal', 'teal'],
    ['purple', 'purple'],
    ['yellow', 'blue'],
    ['', 'blue'],
    [3, 'blue'],
  ])('accent %j reads %j', (stored, expected) => {
    expect(normalizeAccentColor(stored)).toBe(expected)
  })
})

describe('accent palette', () => {
  it('has a light and a dark row of seven colours for every accent', () => {
    for (const accent of ACCENT_COLORS) {
      for (const theme of ['light', 'dark'] as const) {
        expect(ACCENT_PALETTE[accent][theme]).toHaveLength(7)
      }
    }
  })

  it.each([
    ['blue', 'light', '#007aff', 'rgba(0, 122, 255, 0.1)', 'rgba(0, 122, 255, 0.06)'],
    ['blue', 'dark', '#0a84ff', 'rgba(10, 132, 255, 0.2)', 'rgba(10, 132, 255, 0.12)'],
    ['teal', 'dark', '#2dd4bf', 'rgba(45, 212, 191, 0.2)', 'rgba(45, 212, 191, 0.12)'],
    ['orange', 'light', '#f97316', 'rgba(249, 115, 22, 0.1)', 'rgba(249, 115, 22, 0.06)'],
  ] as const)('%s %s', (accent, theme, main, muted, sentence) => {
    const tokens = accentTokens(accent, theme)
    expect([tokens['--accent'], tokens['--accent-muted'], tokens['--sentence-active']]).toEqual([
      main,
      muted,
      sentence,
    ])
  })
})

describe('applyAppearance', () => {
  it('follows the platform while the setting is system', () => {
    const { root, attributes, properties } = fakeRoot()
    const scheme = fakeScheme(true)
    const stop = applyAppearance(root, 'system', 'blue', scheme.query)
    expect(attributes.get('data-theme')).toBe('dark')
    expect(root.style.colorScheme).toBe('dark')
    expect(properties.get('--accent')).toBe('#0a84ff')

    scheme.flip(false)
    expect(attributes.get('data-theme')).toBe('light')
    expect(properties.get('--accent')).toBe('#007aff')

    stop()
    expect(scheme.listeners.size).toBe(0)
  })

  it('ignores the platform for a fixed theme', () => {
    const { root, attributes, properties } = fakeRoot()
    const scheme = fakeScheme(true)
    applyAppearance(root, 'light', 'green', scheme.query)
    expect(scheme.listeners.size).toBe(0)
    expect(attributes.get('data-theme')).toBe('light')
    expect(properties.get('--highlight-strong')).toBe('rgba(34, 197, 94, 0.2)')
  })
})
