// The fourteen kinds of model service as the interface shows them, in the order of the
// provider picker ("Custom" last). Labels, default models and endpoints are the core's own
// (checked against its catalogue by providerCatalogue.test.ts); the picker shows "Google
// Gemini" where the kind label is "Gemini".
import type { ProviderKind, ProviderReasoningMode } from './records'

export type LevelControl = 'reasoning' | 'thinking' | 'none'
export type CodingPlanEffect = 'none' | 'key-prefix' | 'base-url'

export interface ProviderKindInfo {
  id: ProviderKind
  pickerLabel: string
  kindLabel: string
  /** The spelling the core reads. */
  wireKind: string
  defaultModel: string
  /** No trailing "/"; none for OpenRouter (fixed endpoints) and Custom (the user gives one). */
  defaultBaseUrl?: string
  baseUrlEditable: boolean
  needsApiKey: boolean
  levelControl: LevelControl
  /** The levels the editor offers, in order. */
  levels: readonly ProviderReasoningMode[]
  codingPlan: CodingPlanEffect
  codingPlanBaseUrl?: string
}

const REASONING: readonly ProviderReasoningMode[] = ['off', 'low', 'medium', 'high']
const DEEPSEEK_THINKING: readonly ProviderReasoningMode[] = ['off', 'high', 'max']
const ON_OFF_THINKING: readonly ProviderReasoningMode[] = ['off', 'high']

/** MiniMax gives its coding-plan keys this prefix (both the .io and the .com service). */
export const CODING_PLAN_KEY_PREFIX = 'sk-cp-'

export const PROVIDER_CATALOGUE: readonly ProviderKindInfo[] = [
  {
    id: 'openrouter', pickerLabel: 'OpenRouter', kindLabel: 'OpenRouter', wireKind: 'open-router',
    defaultModel: 'openrouter/free', baseUrlEditable: false, needsApiKey: true,
    levelControl: 'reasoning', levels: REASONING, codingPlan: 'none',
  },
  {
    id: 'deepseek', pickerLabel: 'DeepSeek', kindLabel: 'DeepSeek', wireKind: 'deep-seek',
    defaultModel: 'deepseek-chat', defaultBaseUrl: 'https://api.deepseek.com', baseUrlEditable: false,
    needsApiKey: true, levelControl: 'thinking', levels: DEEPSEEK_THINKING, codingPlan: 'none',
  },
  {
    id: 'ollama', pickerLabel: 'Ollama', kindLabel: 'Ollama', wireKind: 'ollama',
    defaultModel: 'llama3.2', defaultBaseUrl: 'http://127.0.0.1:11434/v1', baseUrlEditable: true,
    needsApiKey: false, levelControl: 'reasoning', levels: REASONING, codingPlan: 'none',
  },
  {
    id: 'openai', pickerLabel: 'OpenAI', kindLabel: 'OpenAI', wireKind: 'openai',
    defaultModel: 'gpt-5.4-mini', defaultBaseUrl: 'https://api.openai.com/v1', baseUrlEditable: false,
    needsApiKey: true, levelControl: 'reasoning', levels: REASONING, codingPlan: 'none',
  },
  {
    id: 'google-gemini', pickerLabel: 'Google Gemini', kindLabel: 'Gemini', wireKind: 'google-gemini',
    defaultModel: 'gemini-2.5-flash',
    defaultBaseUrl: 'https://generativelanguage.googleapis.com/v1beta/openai', baseUrlEditable: false,
    needsApiKey: true, levelControl: 'reasoning', levels: REASONING, codingPlan: 'none',
  },
  {
    id: 'siliconflow-cn', pickerLabel: 'SiliconFlow.cn', kindLabel: 'SiliconFlow.cn',
    wireKind: 'siliconflow-cn', defaultModel: 'Qwen/Qwen3-235B-A22B',
    defaultBaseUrl: 'https://api.siliconflow.cn/v1', baseUrlEditable: false, needsApiKey: true,
    levelControl: 'thinking', levels: ON_OFF_THINKING, codingPlan: 'none',
  },
  {
    id: 'siliconflow-com', pickerLabel: 'SiliconFlow.com', kindLabel: 'SiliconFlow.com',
    wireKind: 'siliconflow-com', defaultModel: 'Qwen/Qwen3-235B-A22B',
    defaultBaseUrl: 'https://api.siliconflow.com/v1', baseUrlEditable: false, needsApiKey: true,
    levelControl: 'thinking', levels: ON_OFF_THINKING, codingPlan: 'none',
  },
  {
    id: 'dashscope', pickerLabel: 'DashScope', kindLabel: 'DashScope', wireKind: 'dashscope',
    defaultModel: 'qwen-plus', defaultBaseUrl: 'https://dashscope.aliyuncs.com/compatible-mode/v1',
    baseUrlEditable: false, needsApiKey: true, levelControl: 'thinking', levels: ON_OFF_THINKING,
    codingPlan: 'none',
  },
  {
    id: 'modelscope', pickerLabel: 'ModelScope', kindLabel: 'ModelScope', wireKind: 'modelscope',
    defaultModel: 'Qwen/Qwen3-30B-A3B', defaultBaseUrl: 'https://api-inference.modelscope.cn/v1',
    baseUrlEditable: false, needsApiKey: true, levelControl: 'none', levels: [], codingPlan: 'none',
  },
  {
    id: 'minimax-io', pickerLabel: 'MiniMax.io', kindLabel: 'MiniMax.io', wireKind: 'minimax-io',
    defaultModel: 'MiniMax-M2.7', defaultBaseUrl: 'https://api.minimax.io/v1', baseUrlEditable: false,
    needsApiKey: true, levelControl: 'reasoning', levels: REASONING, codingPlan: 'key-prefix',
  },
  {
    id: 'minimaxi', pickerLabel: 'MiniMaxi.com', kindLabel: 'MiniMaxi.com', wireKind: 'minimaxi',
    defaultModel: 'MiniMax-M2.7', defaultBaseUrl: 'https://api.minimaxi.com/v1', baseUrlEditable: false,
    needsApiKey: true, levelControl: 'reasoning', levels: REASONING, codingPlan: 'key-prefix',
  },
  {
    id: 'zai', pickerLabel: 'Z.ai', kindLabel: 'Z.ai', wireKind: 'zai', defaultModel: 'glm-5.1',
    defaultBaseUrl: 'https://api.z.ai/api/paas/v4', baseUrlEditable: false, needsApiKey: true,
    levelControl: 'reasoning', levels: REASONING, codingPlan: 'base-url',
    codingPlanBaseUrl: 'https://api.z.ai/api/coding/paas/v4',
  },
  {
    id: 'bigmodel', pickerLabel: 'BigModel', kindLabel: 'BigModel', wireKind: 'bigmodel',
    defaultModel: 'glm-5.1', defaultBaseUrl: 'https://open.bigmodel.cn/api/paas/v4',
    baseUrlEditable: false, needsApiKey: true, levelControl: 'reasoning', levels: REASONING,
    codingPlan: 'base-url', codingPlanBaseUrl: 'https://open.bigmodel.cn/api/coding/paas/v4',
  },
  {
    id: 'openai-compatible', pickerLabel: 'Custom', kindLabel: 'Custom', wireKind: 'open-ai-compatible',
    defaultModel: 'gpt-4o-mini', baseUrlEditable: true, needsApiKey: true, levelControl: 'none',
    levels: [], codingPlan: 'none',
  },
]

const byId = new Map(PROVIDER_CATALOGUE.map((info) => [info.id, info]))

export function providerKindInfo(kind: ProviderKind): ProviderKindInfo {
  const info = byId.get(kind)
  if (info === undefined) throw new Error(`provider kind without a catalogue row: ${kind}`)
  return info
}
