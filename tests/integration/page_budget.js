// A page that tries to make the shell hold more than its budget, run in the app's window. Before
// each case it posts a mark to the test's server (window.__HARNESS__), which notes the shell's
// resident memory and starts its peak afresh; after it, another mark, where the server reads the
// peak, with what the page saw: the outcome of every call, and how long an ordinary call made
// after the case took to be answered. Checks that fail are handed over with the marks.
(() => {
  if (window !== window.top || !window.__WINDHOVER_INTERNALS__) return;
  const internals = window.__WINDHOVER_INTERNALS__;
  const invoke = internals.invoke;
  const harness = window.__HARNESS__;
  const MiB = 1 << 20;
  const failures = [];
  const budgetFull = "the page holds too many bytes (limit 1 GiB)";

  async function mark(name, body = {}) {
    const response = await fetch(`${harness}/mark/${name}`, {
      method: "POST",
      body: JSON.stringify({ ...body, failures: failures.splice(0) }),
    });
    return response.json();
  }

  async function outcome(cmd, args, body) {
    try {
      const value = await invoke(cmd, args, body);
      return { value: value instanceof ArrayBuffer ? `${value.byteLength} bytes` : value };
    } catch (error) {
      return { error: String(error) };
    }
  }

  const expect = (condition, what) => {
    if (!condition) throw new Error(what);
  };
  const count = (results, test) => results.filter(test).length;

  // An ordinary call after a case is answered: how long it took, or why not within the ceiling.
  async function answeredAfter() {
    const started = performance.now();
    const name = await Promise.race([
      invoke("plugin:app|name", {}),
      new Promise((resolve) => setTimeout(() => resolve("no answer within 10 s"), 10000)),
    ]);
    expect(name === "kestrava-content-engine", `the call after it: ${name}`);
    return Math.round(performance.now() - started);
  }

  async function runCase(name, body) {
    await mark(`${name}.before`, { reset: true });
    let seen = null;
    try {
      seen = await body();
    } catch (error) {
      failures.push(`${name}: ${error.message || error}`);
    }
    let answerMs = null;
    try {
      answerMs = await answeredAfter();
    } catch (error) {
      failures.push(`${name}: ${error.message || error}`);
    }
    await mark(`${name}.after`, { seen, answerMs });
  }

  // 300 listeners on one event, then one emit of 2 MiB: the page keeps 256 of them, and the
  // payload is held once for all of them.
  async function listenersTimesEmit() {
    let heard = 0;
    const listened = await Promise.all(Array.from({ length: 300 }, () =>
      outcome("plugin:event|listen", { event: "flood", handler: internals.callback(() => { heard++; }) })));
    const ids = listened.filter((r) => "value" in r).map((r) => r.value);
    const refusals = [...new Set(listened.filter((r) => "error" in r).map((r) => r.error))];
    expect(ids.length === 256, `${ids.length} listeners`);
    expect(refusals.length === 1 && refusals[0] === "too many listeners in this page (limit 256)",
           `refusals: ${refusals}`);
    const emitted = await outcome("plugin:event|emit", { event: "flood", payload: "p".repeat(2 * MiB) });
    expect("value" in emitted, `emit: ${JSON.stringify(emitted)}`);
    for (let i = 0; i < 600 && heard < ids.length; i++) await new Promise((r) => setTimeout(r, 100));
    expect(heard === ids.length, `${heard} of ${ids.length} listeners heard the emit`);
    for (const id of ids) await invoke("plugin:event|unlisten", { id });
    return { listeners: ids.length, heard, refusals };
  }

  // 8192 x 8192 RGBA, 256 MiB a time, six times over: the page's budget takes three.
  const imageSide = 8192;
  const pixels = () => new Uint8Array(imageSide * imageSide * 4).fill(200).buffer;
  let images = [];

  async function images6() {
    const body = pixels();
    const results = [];
    for (let i = 0; i < 6; i++)
      results.push(await outcome("plugin:image|new", { width: imageSide, height: imageSide }, body));
    images = results.filter((r) => "value" in r).map((r) => r.value);
    expect(images.length === 3, `${images.length} images kept`);
    expect(count(results, (r) => r.error === budgetFull) === 3, JSON.stringify(results.map((r) => r.error)));
    return { kept: images.length, refused: count(results, (r) => r.error === budgetFull) };
  }

  // With three images held, no body of 256 MiB fits: each is refused before it is read.
  async function bodiesWhileFull() {
    const body = pixels();
    const results = await Promise.all(Array.from({ length: 6 }, () =>
      outcome("plugin:fs|exists", { path: "$APPDATA/none" }, body)));
    expect(count(results, (r) => r.error === budgetFull) === 6, JSON.stringify(results));
    for (const rid of images) await invoke("plugin:resources|close", { rid });
    return { refused: 6 };
  }

  // Six bodies of 256 MiB at once into an empty budget: what the shell holds of them stays
  // within it; those that do not fit are refused.
  async function bodiesAtOnce() {
    const body = pixels();
    const results = await Promise.all(Array.from({ length: 6 }, () =>
      outcome("plugin:fs|exists", { path: "$APPDATA/none" }, body)));
    const answered = count(results, (r) => r.value === false);
    const refused = count(results, (r) => r.error === budgetFull);
    expect(answered + refused === 6, JSON.stringify(results));
    expect(answered >= 3, `only ${answered} bodies taken`);
    return { answered, refused };
  }

  // Some 15 MB of "[{},{},...]": about 500 MB once decoded.
  const dense = () => ({ path: "$APPDATA/none", pad: new Array(5000000).fill({}) });

  async function denseGranted() {
    const result = await outcome("plugin:fs|exists", dense());
    expect(result.error === "the arguments take too much memory decoded (limit 64 MiB)", JSON.stringify(result));
    return result;
  }

  async function denseRefused() {
    const result = await outcome("plugin:fs|write_file", dense());
    expect(result.error === "Command plugin:fs|write_file not allowed by ACL", JSON.stringify(result));
    return result;
  }

  async function longDialogText() {
    const started = performance.now();
    const result = await outcome("plugin:dialog|message", { message: "m".repeat(4 * MiB) });
    expect(result.error === 'invalid argument "message": expected a string of at most 65536 bytes',
           JSON.stringify(result));
    return { ...result, refusedMs: Math.round(performance.now() - started) };
  }

  window.addEventListener("load", async () => {
    await invoke("plugin:app|name", {});  // warm up the bridge before the baseline
    await mark("baseline");
    await runCase("listeners-emit", listenersTimesEmit);
    await runCase("images", images6);
    await runCase("bodies-while-full", bodiesWhileFull);
    await runCase("bodies-at-once", bodiesAtOnce);
    await runCase("dense-granted", denseGranted);
    await runCase("dense-refused", denseRefused);
    await runCase("long-dialog-text", longDialogText);
    await mark("done");
    await invoke("plugin:process|exit", { code: 0 });
  });
})();
