import { describe, expect, it } from 'vitest'
import { libraryEntry, progressText, timeSinceOpened } from './library'

const NOW = Date.parse('2026-03-10T12:00:00Z')
const ago = (ms: number) => new Date(NOW - ms).toISOString()
const MIN = 60_000

describe('time since opened', () => {
  it.each([
    [59_000, 'Just now'],
    [-5 * MIN, 'Just now'],
    [MIN, '1m ago'],
    [59 * MIN, '59m ago'],
    [60 * MIN, '1h ago'],
    [23 * 60 * MIN, '23h ago'],
    [24 * 60 * MIN, '1d ago'],
    [6 * 24 * 60 * MIN, '6d ago'],
  ])('%i ms ago reads %j', (elapsed, text) => {
    expect(timeSinceOpened(ago(elapsed), NOW)).toBe(text)
  })

  it('gives a short date from a week on', () => {
    expect(timeSinceOpened(ago(7 * 24 * 60 * MIN), NOW)).toBe('Mar 3')
  })
})

describe('library entries', () => {
  it.each([
    [99.5, '100%'],
    [33.4, '33%'],
    [0, '0%'],
  ])('progress %d shows %s', (progress, text) => {
    expect(progressText(progress)).toBe(text)
  })

  it('maps the core names to the interface names', () => {
    expect(
      libraryEntry({
        id: 'abc',
        file_path: '/b/x.epub',
        file_name: 'x.epub',
        file_type: 'epub',
        title: 'X',
        author: null,
        cover_image: null,
        total_pages: 1,
        last_page: 1,
        progress: 0,
        last_opened_at: '2026-03-10T12:00:00Z',
      }),
    ).toEqual({ id: 'abc', filePath: '/b/x.epub', fileName: 'x.epub', fileType: 'epub', title: 'X', totalPages: 1, lastPage: 1, progress: 0, lastOpenedAt: '2026-03-10T12:00:00Z' })
  })
})
