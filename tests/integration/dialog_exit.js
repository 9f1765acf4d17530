// A page that ends the app while one of its dialogs is open, run in the app's window: the test
// names the dialog and the ending (exit with a status, or restart) at the first mark, and the
// page asks for the ending once the test sees the dialog on the display.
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

  const dialogs = {
    open: () => invoke("plugin:dialog|open", { title: "Open while ending" }),
    save: () => invoke("plugin:dialog|save", { title: "Save while ending" }),
    message: () => invoke("plugin:dialog|message", { title: "Ending", message: "Still open" }),
  };
  const endings = {
    exit: (code) => invoke("plugin:process|exit", { code }),
    restart: () => invoke("plugin:process|restart", {}),
  };

  window.addEventListener("load", async () => {
    const asked = await mark("start");
    const answer = dialogs[asked.dialog]().then(
      (value) => ({ value }), (error) => ({ error: String(error) }));
    await mark("shown");
    const ended = await endings[asked.ending](asked.code).then(
      (value) => ({ value }), (error) => ({ error: String(error) }));
    await mark("asked", { ended });
    await answer;
  });
})();
