// The one module that talks to the native core. Components and logic call `invoke`, `listen`
// and the plugin helpers below; none of them touches the bridge itself. The transport is a
// seam: the program's own is a MessagePort connected to the core's bridge script, and tests
// (or an in-memory fake core) install another with `setTransport`.

export type InvokeArgs = Record<string, unknown>

export interface Transport {
  /** Calls a command or a plugin operation; resolves with its parsed reply, or rejects with
   *  the core's error text itself (a string). */
  invoke(cmd: string, args: InvokeArgs): Promise<unknown>
  /** Delivers every event the core sends; returns a function that stops the delivery. */
  onEvent(deliver: (event: string, payload: unknown) => void): () => void
}

export interface NativeEvent<T> {
  event: string
  payload: T
}

export type UnlistenFn = () => void

// The bridge's wire messages (see the core's bridge script).
interface WireCall {
  id: number
  cmd: string
  args: string
}
type WireMessage =
  | { kind: 'reply'; id: number; ok: boolean; payload: string }
  | { kind: 'event'; event: string; payload: string }

/** A transport over a MessagePort that the core's bridge answers. `connect` hands the port's
 *  other end to the bridge; by default it is posted to this window, where the bridge script
 *  (in its own script world) takes it. */
export function createPortTransport(
  connect: (remote: MessagePort) => void = (remote) =>
    window.postMessage({ tessaryBridge: 'connect' }, window.location.origin, [remote]),
): Transport {
  let port: MessagePort | null = null
  let nextId = 1
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>()
  const deliveries = new Set<(event: string, payload: unknown) => void>()

  const receive = (message: MessageEvent<WireMessage>) => {
    const data = message.data
    if (data.kind === 'reply') {
      const call = pending.get(data.id)
      if (!call) return
      pending.delete(data.id)
      if (!data.ok) {
        call.reject(data.payload)
        return
      }
      try {
        call.resolve(JSON.parse(data.payload))
      } catch (error) {
        call.reject(error instanceof Error ? error.message : String(error))
      }
    } else if (data.kind === 'event') {
      let payload: unknown
      try {
        payload = JSON.parse(data.payload)
      } catch {
        return
      }
      for (const deliver of deliveries) deliver(data.event, payload)
    }
  }

  const open = (): MessagePort => {
    if (port) return port
    const channel = new MessageChannel()
    port = channel.port1
    port.onmessage = receive
    connect(channel.port2)
    return port
  }

  return {
    invoke(cmd, args) {
      const id = nextId++
      const call: WireCall = { id, cmd, args: JSON.stringify(args) }
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject })
        open().postMessage(call)
      })
    },
    onEvent(deliver) {
      open()
      deliveries.add(deliver)
      return () => {
        deliveries.delete(deliver)
      }
    },
  }
}

let transport: Transport | null = null

/** Replaces the transport (tests, the in-memory fake core). */
export function setTransport(next: Transport | null): void {
  transport = next
  listenerIds.clear()
}

function currentTransport(): Transport {
  transport ??= createPortTransport()
  return transport
}

/** Calls one of the core's commands. A failure rejects with the core's error text. */
export function invoke<T>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  return currentTransport().invoke(cmd, args) as Promise<T>
}

type Handler = (event: NativeEvent<unknown>) => void
const listenerIds = new Map<Transport, { next: number; handlers: Map<number, { event: string; handler: Handler }> }>()

function registry(t: Transport) {
  let entry = listenerIds.get(t)
  if (!entry) {
    const created = { next: 1, handlers: new Map<number, { event: string; handler: Handler }>() }
    t.onEvent((event, payload) => {
      for (const listener of [...created.handlers.values()]) {
        if (listener.event === event) listener.handler({ event, payload })
      }
    })
    listenerIds.set(t, created)
    entry = created
  }
  return entry
}

/** Listens to one of the core's events until the returned function is called. */
export async function listen<T>(
  event: string,
  handler: (event: NativeEvent<T>) => void,
): Promise<UnlistenFn> {
  const t = currentTransport()
  const entry = registry(t)
  const id = entry.next++
  entry.handlers.set(id, { event, handler: handler as Handler })
  try {
    await t.invoke('plugin:event|listen', { event, id })
  } catch (error) {
    entry.handlers.delete(id)
    throw error
  }
  let listening = true
  return () => {
    if (!listening) return
    listening = false
    entry.handlers.delete(id)
    void t.invoke('plugin:event|unlisten', { event, id }).catch(() => undefined)
  }
}

export interface SizeConstraints {
  minWidth?: number
  minHeight?: number
  maxWidth?: number
  maxHeight?: number
}

export interface DialogFilter {
  name: string
  extensions: string[]
}

export interface OpenDialogOptions {
  title?: string
  multiple?: boolean
  filters?: DialogFilter[]
}

/** The application's version ("1.4.0"). */
export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version')
}

/** Sets the title of the window "main". */
export function setWindowTitle(title: string): Promise<void> {
  return invoke<null>('plugin:window|set_title', { title }).then(() => undefined)
}

/** Sets the window's minimum and maximum size in logical pixels; an absent bound is none. */
export function setWindowSizeConstraints(constraints: SizeConstraints): Promise<void> {
  return invoke<null>('plugin:window|set_size_constraints', { ...constraints }).then(() => undefined)
}

/** Shows the open-file dialog; the chosen path (paths when `multiple`), or null if cancelled. */
export function openFileDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>('plugin:dialog|open', { ...options })
}

/** The dialog the reader opens books with: one "Documents" filter for PDF and EPUB. */
export function openDocumentDialog(): Promise<string | null> {
  return openFileDialog({ filters: [{ name: 'Documents', extensions: ['pdf', 'epub'] }] }).then(
    (chosen) => (Array.isArray(chosen) ? (chosen[0] ?? null) : chosen),
  )
}

/** Opens an http, https, mailto or tel address in the default application. */
export function openUrl(url: string): Promise<void> {
  return invoke<null>('plugin:opener|open_url', { url }).then(() => undefined)
}

/** Starts the program afresh; settles only if the restart failed. */
export function relaunch(): Promise<void> {
  return invoke<null>('plugin:process|restart').then(() => undefined)
}

/** Closes a resource handle the core handed out. */
export function closeResource(rid: number): Promise<void> {
  return invoke<null>('plugin:resources|close', { rid }).then(() => undefined)
}
