// The interface's catalogue must agree with the core's table in kinds, labels, default models,
// default endpoints, key rules, level controls and coding-plan endpoints. The core's table is
// read from its header, so a change on either side that the other lacks fails here.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { PROVIDER_CATALOGUE } from './providerCatalogue'
import { PROVIDER_KIND_IDS } from './records'

interface CoreRow {
  id: string
  alias: string
  label: string
  defaultBaseUrl: string
  defaultModel: string
  keyRule: string
  levelField: string
  codingPlanBaseUrl: string
}

const HEADER = join(import.meta.dirname, '../../../core/src/providers/catalogue.h')

function splitTopLevel(text: string): string[] {
  const parts: string[] = []
  let current = ''
  let quoted = false
  for (const char of text) {
    if (char === '"') quoted = !quoted
    if (char === ',' && !quoted) {
      parts.push(current.trim())
      current = ''
    } else {
      current += char
    }
  }
  if (current.trim() !== '') parts.push(current.trim())
  return parts
}

function readCoreCatalogue(): CoreRow[] {
  const source = readFileSync(HEADER, 'utf8')
  const constants = new Map(
    Array.from(source.matchAll(/constexpr std::string_view (k\w+)\s*=\s*"([^"]*)";/g), (m) => [
      m[1] ?? '',
      m[2] ?? '',
    ]),
  )
  const table = /kProviderCatalogue = \{\{([\s\S]*?)\}\};/.exec(source)?.[1]
  if (table === undefined) throw new Error('no kProviderCatalogue table in catalogue.h')
  const text = (token: string | undefined): string => {
    if (token === undefined) throw new Error('short catalogue row')
    if (token.startsWith('"')) return token.slice(1, -1)
    const constant = constants.get(token)
    if (constant === undefined) throw new Error(`unknown constant ${token}`)
    return constant
  }
  return table
    .split(/\{ProviderKind::/)
    .slice(1)
    .map((row) => {
      const fields = splitTopLevel(row.replace(/\}\s*,?\s*$/, ''))
      return {
        id: text(fields[1]),
        alias: text(fields[2]),
        label: text(fields[3]),
        defaultBaseUrl: text(fields[4]),
        defaultModel: text(fields[6]),
        keyRule: fields[7] ?? '',
        levelField: fields[8] ?? '',
        codingPlanBaseUrl: text(fields[10]),
      }
    })
}

const core = readCoreCatalogue()
const coreById = new Map(core.map((row) => [row.id, row]))

describe('provider catalogue', () => {
  it('has the core kinds, in the core order for the kind list', () => {
    expect(core.map((row) => row.id)).toEqual([...PROVIDER_KIND_IDS])
    expect(new Set(PROVIDER_CATALOGUE.map((info) => info.id))).toEqual(new Set(PROVIDER_KIND_IDS))
  })

  it.each(PROVIDER_CATALOGUE.map((info) => [info.id, info] as const))('%s agrees with the core', (id, info) => {
    const row = coreById.get(id)
    expect(row).toBeDefined()
    if (row === undefined) return
    expect(info.kindLabel).toBe(row.label)
    expect(info.defaultModel).toBe(row.defaultModel)
    expect(info.defaultBaseUrl ?? '').toBe(row.defaultBaseUrl)
    expect(info.needsApiKey).toBe(row.keyRule === 'ApiKeyRule::Required')
    expect(`LevelField::${info.levelControl}`.toLowerCase()).toBe(row.levelField.toLowerCase())
    expect(info.codingPlanBaseUrl ?? '').toBe(row.codingPlanBaseUrl)
    expect(info.wireKind).toBe(row.alias !== '' ? row.alias : row.id)
  })

  it('shows the picker label of the kind label except for Gemini', () => {
    const differing = PROVIDER_CATALOGUE.filter((info) => info.pickerLabel !== info.kindLabel)
    expect(differing.map((info) => [info.id, info.pickerLabel])).toEqual([['google-gemini', 'Google Gemini']])
  })

  it('puts Custom last in the picker', () => {
    expect(PROVIDER_CATALOGUE.at(-1)?.id).toBe('openai-compatible')
  })
})
