import { fireEvent, render, screen, waitFor } from '@testing-library/react'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeCore } from '../lib/fakeCore'
import type { RecentBookRecord } from '../lib/library'
import { HomeView } from './HomeView'

const NOW = Date.parse('2026-03-10T12:00:00Z')
const book = (id: string, fileType: string, progress: number, minutesAgo: number): RecentBookRecord => ({
  id,
  file_path: `/books/${id}.${fileType}`,
  file_name: `${id}.${fileType}`,
  file_type: fileType,
  title: `Book ${id}`,
  author: null,
  cover_image: null,
  total_pages: 10,
  last_page: 3,
  progress,
  last_opened_at: new Date(NOW - minutesAgo * 60_000).toISOString(),
})

let core: FakeCore
let uninstall = () => {}
beforeEach(() => {
  core = new FakeCore()
  uninstall = core.install()
})
afterEach(() => uninstall())

function renderHome(onOpenBook = vi.fn()) {
  render(<HomeView onOpenBook={onOpenBook} onOpenFile={() => undefined} theme="light" onThemeToggle={() => undefined} now={() => NOW} />)
  return onOpenBook
}

describe('HomeView', () => {
  it('shows no Recent section for an empty library', async () => {
    core.reply('get_recent_books', [])
    renderHome()
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull())
    expect(screen.queryByText('Recent')).toBeNull()
    expect(screen.getByText('Open PDF or EPUB')).toBeInTheDocument()
  })

  it('lists the books in the core order with their icon, progress and age, and opens one', async () => {
    core.reply('get_recent_books', [book('a', 'pdf', 99.5, 5), book('b', 'epub', 33.4, 60 * 30)])
    const onOpen = renderHome()
    const first = await screen.findByText('Book a')
    expect(screen.getByText('100% · 5m ago')).toBeInTheDocument()
    expect(screen.getByText('33% · 1d ago')).toBeInTheDocument()
    expect(document.querySelectorAll('svg[data-kind="epub"]')).toHaveLength(1)
    fireEvent.click(first)
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: 'a', filePath: '/books/a.pdf', lastPage: 3 }))
  })

  it.each(['button', 'menu'])('removes a book through its remove %s without opening it', async (way) => {
    core.reply('get_recent_books', [book('a', 'pdf', 0, 1), book('b', 'pdf', 0, 2)])
    core.reply('remove_recent_book', null)
    const onOpen = renderHome()
    await screen.findByText('Book a')
    if (way === 'button') {
      fireEvent.click(screen.getByRole('button', { name: 'Remove Book a from Recent' }))
    } else {
      fireEvent.contextMenu(screen.getByText('Book a'))
      fireEvent.click(screen.getByRole('menuitem', { name: 'Remove' }))
    }
    await waitFor(() => expect(screen.queryByText('Book a')).toBeNull())
    expect(core.callsOf('remove_recent_book')).toEqual([{ id: 'a' }])
    expect(screen.getByText('Book b')).toBeInTheDocument()
    expect(onOpen).not.toHaveBeenCalled()
  })
})
