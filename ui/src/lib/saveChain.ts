// One ordered chain of saves: each save starts after the previous one has settled, whether it
// succeeded or failed, so saves reach the core in the order they were issued and a failed save
// never blocks the ones after it. Each caller receives its own save's outcome.

export function createSaveChain<T, R>(save: (value: T) => Promise<R>): (value: T) => Promise<R> {
  let tail: Promise<unknown> = Promise.resolve()
  return (value) => {
    const run = tail.then(
      () => save(value),
      () => save(value),
    )
    tail = run.catch(() => undefined)
    return run
  }
}
