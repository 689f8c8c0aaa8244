// An in-memory stand-in for the native core, installed as the bridge's transport in tests:
// scripted replies per command, recorded calls, and events sent only to what listens. Values
// cross it as JSON, as they cross the real bridge, and an unscripted command fails the way an
// unknown command does in the core, so a missing script never leaves a promise hanging.
import { setTransport, type InvokeArgs, type Transport } from './native'

export interface RecordedCall {
  cmd: string
  args: InvokeArgs
}

/** A scripted answer: a value, or a function of the arguments (throw a text to fail). */
export type Script = (args: InvokeArgs) => unknown

interface Held {
  resolve: (value: unknown) => void
  reject: (error: string) => void
}

function overWire<T>(value: T): T {
  return value === undefined ? (null as T) : (JSON.parse(JSON.stringify(value)) as T)
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  return JSON.stringify(error)
}

export class FakeCore implements Transport {
  readonly calls: RecordedCall[] = []
  /** The window title and size constraints last set through the window plugin. */
  windowTitle: string | undefined
  sizeConstraints: InvokeArgs | undefined
  appVersion = '1.4.0'

  private readonly scripts = new Map<string, Script[]>()
  private readonly standing = new Map<string, Script>()
  private readonly deliveries = new Set<(event: string, payload: unknown) => void>()
  private readonly listening = new Map<string, Set<number>>()

  /** Answers every call of `cmd` with `value` (or `value(args)`). */
  reply(cmd: string, script: Script): this
  reply(cmd: string, value: unknown): this
  reply(cmd: string, value: unknown): this {
    this.standing.set(cmd, typeof value === 'function' ? (value as Script) : () => value)
    return this
  }

  /** Answers the next call of `cmd` only; queued answers are used before the standing one. */
  replyOnce(cmd: string, script: Script): this
  replyOnce(cmd: string, value: unknown): this
  replyOnce(cmd: string, value: unknown): this {
    const queue = this.scripts.get(cmd) ?? []
    queue.push(typeof value === 'function' ? (value as Script) : () => value)
    this.scripts.set(cmd, queue)
    return this
  }

  /** Fails every call of `cmd` with the core's error text. */
  fail(cmd: string, errorText: string): this {
    return this.reply(cmd, () => {
      throw errorText
    })
  }

  failOnce(cmd: string, errorText: string): this {
    return this.replyOnce(cmd, () => {
      throw errorText
    })
  }

  /** Holds the next call of `cmd` open until the test settles it. */
  hold(cmd: string): Held {
    let held: Held | undefined
    const settled = new Promise<unknown>((resolve, reject) => {
      held = { resolve, reject }
    })
    this.replyOnce(cmd, () => settled)
    if (held === undefined) throw new Error('unreachable')
    return held
  }

  callsOf(cmd: string): InvokeArgs[] {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args)
  }

  /** Sends an event the way the core does: only while the page listens to it. */
  emit(event: string, payload: unknown): boolean {
    if ((this.listening.get(event)?.size ?? 0) === 0) return false
    const wire = overWire(payload)
    for (const deliver of [...this.deliveries]) deliver(event, wire)
    return true
  }

  listenerCount(event: string): number {
    return this.listening.get(event)?.size ?? 0
  }

  /** Makes this the bridge's transport; the returned function puts the default back. */
  install(): () => void {
    setTransport(this)
    return () => setTransport(null)
  }

  invoke(cmd: string, args: InvokeArgs): Promise<unknown> {
    const wireArgs = overWire(args)
    this.calls.push({ cmd, args: wireArgs })
    const script = this.scripts.get(cmd)?.shift() ?? this.standing.get(cmd) ?? this.plugin(cmd)
    if (script === undefined) return Promise.reject(`Command ${cmd} not found`)
    try {
      return Promise.resolve(script(wireArgs)).then(overWire, (error: unknown) => Promise.reject(failureText(error)))
    } catch (error) {
      return Promise.reject(failureText(error))
    }
  }

  onEvent(deliver: (event: string, payload: unknown) => void): () => void {
    this.deliveries.add(deliver)
    return () => {
      this.deliveries.delete(deliver)
    }
  }

  /** The plugin operations answer as the shell does unless a test scripts them. */
  private plugin(cmd: string): Script | undefined {
    switch (cmd) {
      case 'plugin:event|listen':
        return ({ event, id }) => {
          const ids = this.listening.get(String(event)) ?? new Set<number>()
          ids.add(Number(id))
          this.listening.set(String(event), ids)
          return null
        }
      case 'plugin:event|unlisten':
        return ({ event, id }) => {
          this.listening.get(String(event))?.delete(Number(id))
          return null
        }
      case 'plugin:window|set_title':
        return ({ title }) => {
          this.windowTitle = String(title)
          return null
        }
      case 'plugin:window|set_size_constraints':
        return (args) => {
          this.sizeConstraints = args
          return null
        }
      case 'plugin:app|version':
        return () => this.appVersion
      default:
        return undefined
    }
  }
}
