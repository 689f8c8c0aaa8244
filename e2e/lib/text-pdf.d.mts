export interface TextRun {
  x: number
  y: number
  text: string
  size?: number
  font?: 'helvetica' | 'times' | 'cjk'
  angle?: number
}
export interface TextPage {
  width?: number
  height?: number
  runs: TextRun[]
}
export function textPdf(pages: TextPage[]): Uint8Array
export function bookPdf(pageCount: number, sentencesPerPage?: number): Uint8Array
