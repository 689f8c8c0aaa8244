// The library of recently opened books as the home view holds it: the core's entries with the
// interface's names, and how long ago each was opened.
import { currentLocale, lookupText } from './i18n'
import type { RecentBookEntry } from './readerStore'

/** A `RecentBook` as the core sends it (snake_case keys). */
export interface RecentBookRecord {
  id: string
  file_path: string
  file_name: string
  file_type: string
  title: string
  author?: string | null
  cover_image?: string | null
  total_pages: number
  last_page: number
  progress: number
  last_opened_at: string
}

export function libraryEntry(record: RecentBookRecord): RecentBookEntry {
  const entry: RecentBookEntry = {
    id: record.id,
    filePath: record.file_path,
    fileName: record.file_name,
    fileType: record.file_type === 'epub' ? 'epub' : 'pdf',
    title: record.title,
    totalPages: record.total_pages,
    lastPage: record.last_page,
    progress: record.progress,
    lastOpenedAt: record.last_opened_at,
  }
  if (typeof record.author === 'string') entry.author = record.author
  if (typeof record.cover_image === 'string') entry.coverImage = record.cover_image
  return entry
}

/** "Just now", "{n}m ago", "{n}h ago", "{n}d ago", then the short date. */
export function timeSinceOpened(lastOpenedAt: string, now: number): string {
  const opened = Date.parse(lastOpenedAt)
  const minutes = Math.floor((now - opened) / 60_000)
  if (!(minutes >= 1)) return lookupText('home.justNow')
  if (minutes < 60) return lookupText('home.minutesAgo', { count: String(minutes) })
  const hours = Math.floor(minutes / 60)
  if (hours < 24) return lookupText('home.hoursAgo', { count: String(hours) })
  const days = Math.floor(hours / 24)
  if (days < 7) return lookupText('home.daysAgo', { count: String(days) })
  return new Date(opened).toLocaleDateString(currentLocale(), { month: 'short', day: 'numeric' })
}

/** The progress figure of a card: the percentage rounded, halves up. */
export const progressText = (progress: number) => `${Math.floor(progress + 0.5)}%`
