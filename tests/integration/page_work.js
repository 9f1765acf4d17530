// A page that leaves heavy work behind, run in every load of the app's window. It tells the
// test's HTTP server (window.__HARNESS__) where it stands at each mark; the server notes how many
// image decodings the shell has started by then. Two loads:
//   1. fetch a large image file from the server, ask the shell to decode it many times over
//      without waiting for the answers, wait until the shell's workers have started on them,
//      and reload;
//   2. make an ordinary worker call at once and note that it was answered and how long it took,
//      then a few more.
(() => {
  if (window !== window.top || !window.__WINDHOVER_INTERNALS__) return;
  const invoke = window.__WINDHOVER_INTERNALS__.invoke;
  const harness = window.__HARNESS__;
  const failures = [];

  async function mark(name, body = {}) {
    const response = await fetch(`${harness}/mark/${name}`, {
      method: "POST",
      body: JSON.stringify({ ...body, failures: failures.splice(0) }),
    });
    return response.json();
  }

  async function outcome(cmd, args, body) {
    try {
      return { value: await invoke(cmd, args, body) };
    } catch (error) {
      return { error: String(error) };
    }
  }

  async function leaveWorkBehind(state) {
    const image = await (await fetch(`${harness}/large.png`)).arrayBuffer();
    const { decodes } = await mark("queued");
    for (let i = 0; i < state.queue; i++)
      invoke("plugin:image|from_bytes", {}, image).catch(() => {});
    // The server answers once the shell has started two of them (or its ceiling has passed).
    await fetch(`${harness}/decodes?reach=${decodes + 2}`);
    location.reload();
  }

  async function callFirst() {
    const started = performance.now();
    const answer = await Promise.race([
      outcome("plugin:fs|exists", { path: "$APPDATA/none" }),
      new Promise((resolve) => setTimeout(() => resolve({ error: "no answer within 60 s" }), 60000)),
    ]);
    const answerMs = Math.round(performance.now() - started);
    if (answer.value !== false) failures.push(`the first call of the new page: ${JSON.stringify(answer)}`);
    await mark("answered", { answerMs, answer });
    // A few more worker calls, one after the other: had the old page's decodings only been
    // put behind, the pages would take turns and some of them would start meanwhile.
    for (let i = 0; i < 4; i++) await outcome("plugin:fs|exists", { path: "$APPDATA/none" });
    await mark("done");
    await invoke("plugin:process|exit", { code: 0 });
  }

  window.addEventListener("load", async () => {
    const state = await mark("load");
    if (state.loads === 1) await leaveWorkBehind(state);
    else if (state.loads === 2) await callFirst();
    else failures.push(`load ${state.loads}`);
  });
})();
