// The light and dark appearance and the seven accent colours. The stylesheet draws everything
// from tokens on the root element; this module resolves the theme setting, writes the
// "data-theme" attribute and the accent tokens, and follows the system's colour scheme while
// the setting is "system".

export const THEMES = ['system', 'light', 'dark'] as const
export type Theme = (typeof THEMES)[number]
export type ResolvedTheme = 'light' | 'dark'

export const ACCENT_COLORS = ['blue', 'purple', 'pink', 'red', 'orange', 'green', 'teal'] as const
export type AccentColor = (typeof ACCENT_COLORS)[number]

export const DEFAULT_THEME: Theme = 'system'
export const DEFAULT_ACCENT: AccentColor = 'blue'

export const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)'
export const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)'

/** The seven tokens an accent sets, in the order of each palette row. */
export const ACCENT_TOKENS = [
  '--accent',
  '--accent-hover',
  '--accent-strong',
  '--accent-muted',
  '--highlight',
  '--highlight-strong',
  '--sentence-active',
] as const
export type AccentToken = (typeof ACCENT_TOKENS)[number]

type PaletteRow = readonly [string, string, string, string, string, string, string]

function row(accent: string, hover: string, strong: string, rgb: string, dark: boolean): PaletteRow {
  const [muted, highlight, highlightStrong, sentence] = dark
    ? ['0.2', '0.15', '0.25', '0.12']
    : ['0.1', '0.12', '0.2', '0.06']
  return [
    accent,
    hover,
    strong,
    `rgba(${rgb}, ${muted})`,
    `rgba(${rgb}, ${highlight})`,
    `rgba(${rgb}, ${highlightStrong})`,
    `rgba(${rgb}, ${sentence})`,
  ]
}

export const ACCENT_PALETTE: Readonly<Record<AccentColor, Readonly<Record<ResolvedTheme, PaletteRow>>>> = {
  blue: {
    light: row('#007aff', '#0066d6', '#0055b3', '0, 122, 255', false),
    dark: row('#0a84ff', '#409cff', '#64b5ff', '10, 132, 255', true),
  },
  purple: {
    light: row('#7c3aed', '#6d28d9', '#5b21b6', '124, 58, 237', false),
    dark: row('#a78bfa', '#8b5cf6', '#7c3aed', '167, 139, 250', true),
  },
  pink: {
    light: row('#ec4899', '#db2777', '#be185d', '236, 72, 153', false),
    dark: row('#f472b6', '#ec4899', '#db2777', '244, 114, 182', true),
  },
  red: {
    light: row('#ef4444', '#dc2626', '#b91c1c', '239, 68, 68', false),
    dark: row('#f87171', '#ef4444', '#dc2626', '248, 113, 113', true),
  },
  orange: {
    light: row('#f97316', '#ea580c', '#c2410c', '249, 115, 22', false),
    dark: row('#fb923c', '#f97316', '#ea580c', '251, 146, 60', true),
  },
  green: {
    light: row('#22c55e', '#16a34a', '#15803d', '34, 197, 94', false),
    dark: row('#4ade80', '#22c55e', '#16a34a', '74, 222, 128', true),
  },
  teal: {
    light: row('#14b8a6', '#0d9488', '#0f766e', '20, 184, 166', false),
    dark: row('#2dd4bf', '#14b8a6', '#0d9488', '45, 212, 191', true),
  },
}

/** "system" → "light" → "dark" → "system". */
export function nextTheme(theme: Theme): Theme {
  switch (theme) {
    case 'system':
      return 'light'
    case 'light':
      return 'dark'
    case 'dark':
      return 'system'
  }
}

export function normalizeTheme(value: unknown): Theme {
  return THEMES.find((theme) => theme === value) ?? DEFAULT_THEME
}

export function normalizeAccentColor(value: unknown): AccentColor {
  return ACCENT_COLORS.find((accent) => accent === value) ?? DEFAULT_ACCENT
}

export function resolveTheme(theme: Theme, systemPrefersDark: boolean): ResolvedTheme {
  if (theme === 'system') return systemPrefersDark ? 'dark' : 'light'
  return theme
}

export function accentTokens(accent: AccentColor, resolved: ResolvedTheme): Record<AccentToken, string> {
  const values = ACCENT_PALETTE[accent][resolved]
  return Object.fromEntries(ACCENT_TOKENS.map((token, i) => [token, values[i] ?? ''])) as Record<
    AccentToken,
    string
  >
}

/** What the appearance writes to: the document's root element. */
export interface AppearanceRoot {
  setAttribute(name: string, value: string): void
  style: { colorScheme: string; setProperty(name: string, value: string): void }
}

/** The colour-scheme query of the web view (a MediaQueryList). */
export interface SchemeQuery {
  readonly matches: boolean
  addEventListener(type: 'change', listener: () => void): void
  removeEventListener(type: 'change', listener: () => void): void
}

export function paintAppearance(
  root: AppearanceRoot,
  theme: Theme,
  accent: AccentColor,
  systemPrefersDark: boolean,
): ResolvedTheme {
  const resolved = resolveTheme(theme, systemPrefersDark)
  root.setAttribute('data-theme', resolved)
  root.style.colorScheme = resolved
  for (const [token, value] of Object.entries(accentTokens(accent, resolved))) {
    root.style.setProperty(token, value)
  }
  return resolved
}

/**
 * Paints the theme and accent now and, while the setting is "system", again on every change of
 * the system's colour scheme. Returns the function that stops following it.
 */
export function applyAppearance(
  root: AppearanceRoot,
  theme: Theme,
  accent: AccentColor,
  schemeQuery: SchemeQuery,
): () => void {
  paintAppearance(root, theme, accent, schemeQuery.matches)
  if (theme !== 'system') return () => {}
  const repaint = () => {
    paintAppearance(root, theme, accent, schemeQuery.matches)
  }
  schemeQuery.addEventListener('change', repaint)
  return () => schemeQuery.removeEventListener('change', repaint)
}

const STILL_SCHEME: SchemeQuery = {
  matches: false,
  addEventListener: () => {},
  removeEventListener: () => {},
}

/** The web view's colour-scheme query; a query that never changes where there is none. */
export function colorSchemeQuery(): SchemeQuery {
  return globalThis.matchMedia?.(DARK_SCHEME_QUERY) ?? STILL_SCHEME
}
