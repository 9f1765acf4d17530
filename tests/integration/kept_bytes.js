// A page that keeps every buffer it reads, run in the app's window: it reads a 64 MiB file again
// and again, holding each answer, until the shell refuses one for the page's budget; then it lets
// them all go and makes garbage until the engine has collected them, when a read is answered
// again. At each mark the test's server (window.__HARNESS__) reads the web process from /proc.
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

  const read = () => invoke("plugin:fs|read_file", { path: "$APPDATA/64MiB.bin" });

  // Holds every answer until one is refused, and tells the test; the buffers are dropped with
  // this call's frame, so no variable of the page's still reaches them afterwards.
  async function keepUntilRefused() {
    const kept = [];
    let refusal = null;
    // Far more than the budget holds: a shell that never refuses shows here.
    for (let i = 0; i < 40 && !refusal; i++) {
      try {
        kept.push(await read());
      } catch (error) {
        refusal = String(error);
      }
    }
    await mark("holding", { kept: kept.length, refusal });
  }

  window.addEventListener("load", async () => {
    try {
      await invoke("plugin:app|name", {});
      await mark("baseline");
      await keepUntilRefused();
      let released = false;
      // The buffers have lived long enough to be old to the engine's collector, which looks at
      // old objects only once the old generation has grown past what it held (the kept buffers
      // with it): garbage kept for a while, so it grows old too, then dropped, as a page busy for
      // a while makes.
      let garbage = [];
      for (let round = 0; round < 2000 && !released; round++) {
        for (let i = 0; i < 8; i++) garbage.push(new ArrayBuffer(1 << 20));
        if (garbage.length >= 32) garbage = [];
        released = (await mark("released?")).released;
      }
      if (!released) failures.push("the web process kept the buffers' memory after the page dropped them");
      const started = performance.now();
      const again = await read().then((buffer) => buffer.byteLength, (error) => String(error));
      await mark("done", { again, againMs: Math.round(performance.now() - started) });
      await invoke("plugin:process|exit", { code: 0 });
    } catch (error) {
      failures.push(String(error && error.message || error));
      await mark("done");
      await invoke("plugin:process|exit", { code: 1 });
    }
  });
})();
