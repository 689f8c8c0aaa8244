import { DesktopIcon, MoonIcon, SunIcon } from '@phosphor-icons/react'
import { lookupText, type TextKey } from '../lib/i18n'
import type { Theme } from '../lib/theme'

export interface ThemeToggleProps {
  theme: Theme
  onToggle: () => void
  className?: string
  showHoverLabel?: boolean
  labelDirection?: 'left' | 'right'
  hoverLabel?: TextKey
}

const NAME_KEYS: Readonly<Record<Theme, TextKey>> = {
  light: 'theme.light',
  dark: 'theme.dark',
  system: 'theme.system',
}

const ICONS = { light: SunIcon, dark: MoonIcon, system: DesktopIcon } as const

export function ThemeToggle({
  theme,
  onToggle,
  className,
  showHoverLabel = false,
  labelDirection = 'left',
  hoverLabel = 'theme.switch',
}: ThemeToggleProps) {
  const Icon = ICONS[theme]
  const classes = ['icon-button', showHoverLabel ? `icon-button--expandable label-${labelDirection}` : '', className ?? '']
  return (
    <button
      type="button"
      className={classes.filter(Boolean).join(' ')}
      aria-label={lookupText(NAME_KEYS[theme])}
      data-theme-choice={theme}
      onClick={onToggle}
    >
      <Icon size={18} aria-hidden="true" />
      {showHoverLabel && (
        <span className="icon-button__label" aria-hidden="true">
          {lookupText(hoverLabel)}
        </span>
      )}
    </button>
  )
}
