// The fake OpenAI-compatible model service (the core's test server as a program, built beside
// tessary): started in echo mode on a loopback port of its own, steered and read through its
// "/_control/" requests.
import { spawn } from 'node:child_process'
import path from 'node:path'
import { program } from './harness.mjs'

export const fakeModelProgram = process.env.TESSARY_FAKE_MODEL_SERVER ?? path.join(path.dirname(program), 'fake-model-server')

export async function startFakeModel({ echoDelayMs = 0 } = {}) {
  const args = ['--echo', ...(echoDelayMs > 0 ? ['--echo-delay-ms', String(echoDelayMs)] : [])]
  const child = spawn(fakeModelProgram, args, { stdio: ['ignore', 'pipe', 'inherit'] })
  const origin = await new Promise((resolve, reject) => {
    let text = ''
    child.once('error', reject)
    child.once('exit', (code) => reject(new Error(`fake-model-server ended with ${code}`)))
    child.stdout.on('data', (chunk) => {
      text += chunk
      const line = text.split('\n')[0]
      if (text.includes('\n')) resolve(line.trim())
    })
  })
  const control = (route, init) => fetch(`${origin}/_control/${route}`, init)
  return {
    origin,
    baseUrl: `${origin}/v1`,
    /** The chat-completion requests received so far. */
    async chatRequests() {
      const recorded = await (await control('requests')).json()
      return recorded.filter((request) => String(request.target ?? request.path ?? '').includes('chat/completions'))
    },
    /** Queues answers for the next requests (status, body, delayMs, ...). */
    async queueReplies(replies) {
      const response = await control('replies', { method: 'POST', body: JSON.stringify(replies) })
      if (!response.ok) throw new Error(`fake-model-server refused the replies: ${response.status}`)
    },
    async stop() {
      if (child.exitCode !== null) return
      const exited = new Promise((resolve) => child.once('exit', resolve))
      child.kill('SIGTERM')
      await exited
    },
  }
}

/** A preset of the local-model kind (no key needed) pointed at the fake service. */
export function fakePreset(id, baseUrl, model = 'echo-model') {
  return { id, label: `Ollama · ${model}`, providerKind: 'ollama', baseUrl, apiKeyConfigured: false, model, codingPlan: false }
}
