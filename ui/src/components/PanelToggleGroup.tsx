import { lookupText, type TextKey } from '../lib/i18n'
import { READER_PANELS, togglePanel, visiblePanelCount, type PanelVisibility, type ReaderPanel } from '../lib/readerLayout'

const LABEL_KEYS: Readonly<Record<ReaderPanel, TextKey>> = {
  navigation: 'reader.panelNavigate',
  original: 'reader.panelOriginal',
  translation: 'reader.panelTranslate',
  chat: 'reader.panelChat',
}

export interface PanelToggleGroupProps {
  panels: PanelVisibility
  onChange: (panels: PanelVisibility) => void
}

/** The reader header's four panel toggles; the last visible panel cannot be hidden. */
export function PanelToggleGroup({ panels, onChange }: PanelToggleGroupProps) {
  const onlyOne = visiblePanelCount(panels) === 1
  return (
    <div className="panel-toggle-group" role="group" aria-label={lookupText('reader.panels')}>
      {READER_PANELS.map((panel) => {
        const label = lookupText(LABEL_KEYS[panel])
        return (
          <button
            key={panel}
            type="button"
            className="panel-toggle"
            aria-pressed={panels[panel]}
            disabled={panels[panel] && onlyOne}
            title={label}
            onClick={() => onChange(togglePanel(panels, panel))}
          >
            {label}
          </button>
        )
      })}
    </div>
  )
}
