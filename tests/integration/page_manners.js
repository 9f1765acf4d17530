// The app's page as a desktop user meets it, run in the app's window. The test names the case at
// the first mark of each load:
// - "history": the page goes to `index.html?second`, then back; the page it comes back to calls
//   the shell and ends the app with status 7 through it.
// - "devtools": the page opens and closes the developer tools 100 times back to back, then
//   waits until the test has seen what they left settle.
// - "menus": the page tells the test where its script box and a plain spot lie, so the test can
//   right-click them, and ends the app with status 0 when told to.
(() => {
  if (window !== window.top || !window.__WINDHOVER_INTERNALS__) return;
  const invoke = window.__WINDHOVER_INTERNALS__.invoke;
  const harness = window.__HARNESS__;

  async function mark(name, body = {}) {
    const response = await fetch(`${harness}/mark/${name}`, {
      method: "POST",
      body: JSON.stringify(body),
    });
    return response.json();
  }

  const answer = (promise) => promise.then((value) => ({ value }), (error) => ({ error: String(error) }));
  const centre = (element) => {
    const box = element.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  };

  const cases = {
    async history() {
      const second = location.search === "?second";
      const step = Number(sessionStorage.getItem("step") ?? 0) + 1;
      sessionStorage.setItem("step", String(step));
      await mark(`load-${step}`, { second });
      if (step === 1) return location.assign("index.html?second");
      if (step === 2) return history.back();
      await mark("back", { name: await answer(invoke("plugin:app|name", {})) });
      await mark("exit", { exit: await answer(invoke("plugin:process|exit", { code: 7 })) });
    },
    async devtools() {
      await mark("before");
      const toggled = [];
      for (let i = 0; i < 100; i++)
        toggled.push(await answer(invoke("plugin:webview|internal_toggle_devtools", {})));
      await mark("toggled", { toggled });
      await mark("settled?");
      await invoke("plugin:process|exit", { code: 0 });
    },
    async menus() {
      const box = document.getElementById("scriptInput");
      await mark("spots", {
        box: centre(box),
        plain: { x: Math.round(window.innerWidth / 2), y: 4 },
        under: document.elementFromPoint(Math.round(window.innerWidth / 2), 4)?.tagName,
      });
      await invoke("plugin:process|exit", { code: 0 });
    },
  };

  // Loads brought back from the back/forward cache fire `pageshow` only.
  let ran = false;
  const run = async () => {
    if (ran) return;
    ran = true;
    const { name } = await mark("start");
    await cases[name]();
  };
  window.addEventListener("load", run);
  window.addEventListener("pageshow", (event) => {
    if (event.persisted) {
      ran = false;
      run();
    }
  });
})();
