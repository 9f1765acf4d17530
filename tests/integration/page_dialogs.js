// A page that floods its window with dialogs, run in the app's window: each load asks for 1,000
// message dialogs at once and reloads with one open, three loads over. Marks posted to the test's
// server (window.__HARNESS__) let it look at the display: at each load's start, after the page
// before has gone, and once the flood has settled. The server's answers say what it saw; checks
// that fail are handed over with the marks.
(() => {
  if (window !== window.top || !window.__WINDHOVER_INTERNALS__) return;
  const invoke = window.__WINDHOVER_INTERNALS__.invoke;
  const harness = window.__HARNESS__;
  const failures = [];
  const alreadyOpen = "a dialog is already open in this window";
  const floods = 3;
  const flood = 1000;

  async function mark(name, body = {}) {
    const response = await fetch(`${harness}/mark/${name}`, {
      method: "POST",
      body: JSON.stringify({ ...body, failures: failures.splice(0) }),
    });
    return response.json();
  }

  const expect = (condition, what) => {
    if (!condition) failures.push(what);
  };

  async function until(condition, what) {
    for (let i = 0; i < 1200 && !condition(); i++) await new Promise((r) => setTimeout(r, 50));
    expect(condition(), `${what}: not within 60 s`);
  }

  // An ordinary call is answered: how long it took, or why not within the ceiling.
  async function answeredMs(when) {
    const started = performance.now();
    const name = await Promise.race([
      invoke("plugin:app|name", {}),
      new Promise((resolve) => setTimeout(() => resolve("no answer within 10 s"), 10000)),
    ]);
    expect(name === "kestrava-content-engine", `${when}: the call after it: ${name}`);
    return Math.round(performance.now() - started);
  }

  function ask(message) {
    const result = { settled: false };
    result.promise = invoke("plugin:dialog|message", { title: "Flood", message }).then(
      (value) => Object.assign(result, { settled: true, value }),
      (error) => Object.assign(result, { settled: true, error: String(error) }));
    return result;
  }

  window.addEventListener("load", async () => {
    // The server answers once the page before has left no dialog on the display.
    const { round, dialogs } = await mark("start", { reset: true });
    expect(dialogs === 0, `load ${round}: ${dialogs} dialogs left from the page before`);
    if (round > floods) {
      await mark("done", { answerMs: await answeredMs("at the end") });
      await invoke("plugin:process|exit", { code: 0 });
      return;
    }

    // A misspelt option is refused before any dialog shows: the flood below then finds the
    // window free and shows exactly one.
    const misspelt = await invoke("plugin:dialog|message", { mesage: "Misspelt", title: "Flood" }).then(
      (value) => ({ value }), (error) => ({ error: String(error) }));
    expect(misspelt.error === 'unknown argument "mesage"; it takes "message", "title", "kind", "buttons"',
           `load ${round}: the misspelt option: ${JSON.stringify(misspelt)}`);

    const asked = Array.from({ length: flood }, (_, i) => ask(`Load ${round}, dialog ${i}`));
    const settled = () => asked.filter((r) => r.settled);
    await until(() => settled().length >= flood - 1, `load ${round}: the refusals`);
    const refused = settled().filter((r) => r.error === alreadyOpen).length;
    const other = settled().filter((r) => r.error !== alreadyOpen).map((r) => r.error ?? r.value);
    expect(refused === flood - 1, `load ${round}: ${refused} refused, besides: ${[...new Set(other)]}`);
    const open = asked.filter((r) => !r.settled);
    const shown = await mark(`flood-${round}`, { refused, answerMs: await answeredMs(`load ${round}`) });
    expect(shown.dialogs === 1, `load ${round}: ${shown.dialogs} dialogs on the display`);

    if (round === floods) {
      // The user dismisses it: the call hears "Cancel" and the window takes the next one.
      await mark("dismiss");
      await until(() => open.every((r) => r.settled), "the dismissed dialog's answer");
      expect(open.length === 1 && open[0].value === "Cancel", `dismissed: ${JSON.stringify(open)}`);
      const next = ask("After the dismissal");
      const again = await mark("next-shown");
      expect(again.dialogs === 1 && !next.settled, `the next dialog: ${again.dialogs} shown, ${JSON.stringify(next)}`);
    }
    await mark(`leaving-${round}`);
    location.reload();
  });
})();
