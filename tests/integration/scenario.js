// Runs in every app page of the probe. In the window "main" it walks through the checks below and
// ends the process through the bridge: status 3 when every check holds, 10 + the index of the
// first failing check otherwise. In the window "other" it reports what it was allowed to do.
(() => {
  const invoke = window.__WINDHOVER_INTERNALS__.invoke;
  const role = new URLSearchParams(location.search).get("role") || "main";
  const channel = new BroadcastChannel("probe");
  const refused = (cmd) => `Command ${cmd} not allowed by ACL`;

  async function outcome(cmd, args) {
    try {
      return { value: await invoke(cmd, args) };
    } catch (error) {
      return { error: String(error) };
    }
  }

  async function expectError(cmd, args, text) {
    const result = await outcome(cmd, args);
    if (result.error !== text) throw new Error(`${cmd}: ${JSON.stringify(result)}`);
  }

  // The channel the shell's first transport exposed to every frame; nothing may take its place.
  const channel_exposed = () => Boolean(window.webkit && window.webkit.messageHandlers &&
                                        window.webkit.messageHandlers.windhover);

  const everyByte = (buffer) => {
    const bytes = new Uint8Array(buffer);
    if (bytes.length !== 1 << 20) return false;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] !== (i * 7 + 3) % 256) return false;
    return true;
  };

  const checks = [
    ["reads bytes below $APPDATA as an ArrayBuffer", async () => {
      const buffer = await invoke("plugin:fs|read_file", { path: "$APPDATA/notes.bin" });
      if (!(buffer instanceof ArrayBuffer) || !everyByte(buffer)) throw new Error("bytes differ");
    }],
    ["reads text below $APPDATA", async () => {
      const text = await invoke("plugin:fs|read_text_file", { path: "$APPDATA/hello.txt" });
      if (text !== "hello, studio\n") throw new Error(text);
    }],
    ["refuses the fs commands no granted set allows", async () => {
      for (const command of ["write_file", "remove", "rename", "create", "write_text_file"])
        await expectError(`plugin:fs|${command}`, { path: "$APPDATA/x" }, refused(`plugin:fs|${command}`));
    }],
    ["refuses the window changes", async () => {
      for (const command of ["close", "set_title", "set_size"])
        await expectError(`plugin:window|${command}`, {}, refused(`plugin:window|${command}`));
    }],
    ["answers a granted window query", async () => {
      const title = await invoke("plugin:window|title", {});
      if (!title.startsWith("Kestrava Content Engine")) throw new Error(title);
    }],
    ["refuses the web view's data folder by any spelling", async () => {
      for (const path of ["$APPLOCALDATA/webview/data/x", "$APPLOCALDATA/other/../webview//cache/y",
                          "$APPDATA/./webview/data/z"])
        await expectError("plugin:fs|read_file", { path }, `forbidden path: ${path}`);
    }],
    ["refuses files outside the app's directories", async () => {
      for (const path of ["/etc/hostname", "$APPDATA/../../outside.txt", "$HOME/notes.txt"])
        await expectError("plugin:fs|read_text_file", { path }, `forbidden path: ${path}`);
    }],
    ["creates deep directories below $APPDATA", async () => {
      await invoke("plugin:fs|mkdir", { path: "$APPDATA/a/b/c/d", options: { recursive: true } });
      if (!(await invoke("plugin:fs|exists", { path: "$APPDATA/a/b/c/d" }))) throw new Error("not created");
    }],
    ["reads lines through the doubly granted iterator", async () => {
      const rid = await invoke("plugin:fs|read_text_file_lines", { path: "$APPDATA/hello.txt" });
      const next = await invoke("plugin:fs|read_text_file_lines_next", { rid });
      if (!JSON.stringify(next).includes("hello, studio")) throw new Error(JSON.stringify(next));
    }],
    ["passes a granted tray command that no service serves", async () => {
      await expectError("plugin:tray|set_tooltip", { tooltip: "x" }, "plugin tray not found");
    }],
    ["lets the updater's commands through to the updater", async () => {
      const result = await outcome("plugin:updater|check", {});
      if (!result.error || result.error.includes("not allowed")) throw new Error(JSON.stringify(result));
    }],
    ["shows a native message box and answers the pressed button", async () => {
      const button = await invoke("plugin:dialog|message",
                                  { title: "Kestrava check", message: "Ready to record?", buttons: "OkCancel" });
      if (button !== "Ok") throw new Error(button);
    }],
    ["replaces confirm with a native box answering a promise", async () => {
      const answer = await window.confirm("Start the take?");
      if (answer !== true) throw new Error(String(answer));
    }],
    ["keeps many calls in flight and matches their replies", async () => {
      const names = await Promise.all(Array.from({ length: 64 }, (_, i) =>
        invoke(i % 2 ? "plugin:app|name" : "plugin:app|identifier", {})));
      names.forEach((name, i) => {
        const expected = i % 2 ? "kestrava-content-engine" : "com.tiberlune.kestrava.content.engine";
        if (name !== expected) throw new Error(`${i}: ${name}`);
      });
    }],
    ["refuses malformed calls with an error and stays responsive", async () => {
      if (channel_exposed()) throw new Error("a message channel is open to page script");
      let deep = {};
      for (let i = 0; i < 100; i++) deep = { deep };
      const getter = { get path() { return "$APPDATA/hello.txt"; } };
      const cases = [
        [42, {}, undefined, "the command name must be a string"],
        ["plugin:app|name", [1], undefined, "the arguments must be an object"],
        ["plugin:app|name", "text", undefined, "the arguments must be an object"],
        ["plugin:app|name", deep, undefined, "bridge message nested too deeply"],
        ["plugin:app|name", { pad: "x".repeat(17 << 20) }, undefined, "bridge message too large"],
        ["plugin:fs|read_text_file", getter, undefined, 'the arguments hold a getter at "path"'],
        ["plugin:app|name", {}, 42, "the body must be an ArrayBuffer or a typed array"],
        ["app|name", {}, undefined, refused("app|name")],
        ["", {}, undefined, refused("")],
      ];
      for (const [cmd, args, body, text] of cases) {
        let outcome;
        try {
          outcome = { value: await invoke(cmd, args, body) };
        } catch (error) {
          outcome = { error: String(error) };
        }
        if (outcome.error !== text) throw new Error(`${String(cmd)}: ${JSON.stringify(outcome).slice(0, 200)}`);
      }
      if ((await invoke("plugin:app|name", {})) !== "kestrava-content-engine") throw new Error("unresponsive");
    }],
    ["refuses every call from a window with another label", async () => {
      const report = await new Promise((resolve, reject) => {
        // The other window may still be loading: ask until it answers.
        const asking = setInterval(() => channel.postMessage("report"), 250);
        channel.onmessage = (event) => { clearInterval(asking); resolve(event.data); };
        setTimeout(() => { clearInterval(asking); reject(new Error("no report from the other window")); }, 20000);
      });
      if (report !== "all refused") throw new Error(report);
    }],
  ];

  async function otherWindow() {
    const commands = ["plugin:app|name", "plugin:fs|read_file", "plugin:process|exit", "plugin:dialog|message",
                      "plugin:window|title", "plugin:tray|set_tooltip"];
    const outcomes = await Promise.all(commands.map((cmd) => outcome(cmd, { path: "$APPDATA/hello.txt", code: 9 })));
    const failures = commands.filter((cmd, i) => outcomes[i].error !== refused(cmd));
    const verdict = failures.length ? `allowed or wrongly refused: ${failures.join(", ")}` : "all refused";
    channel.onmessage = () => channel.postMessage(verdict);
  }

  // The remote page comes back with what the shell answered it in the address's fragment.
  function remoteVerdict() {
    const reported = new URLSearchParams(location.hash.slice(1)).get("remote");
    if (reported === null) return null;
    const { internals, channel } = JSON.parse(reported);
    if (internals) return "the remote page got the bridge";
    if (channel) return "the remote page got a message channel";
    return "refused";
  }

  async function mainWindow() {
    const remote = remoteVerdict();
    if (remote === null) {
      for (const [index, [name, check]] of checks.entries()) {
        try {
          await check();
        } catch (error) {
          await invoke("plugin:process|exit", { code: 10 + index });
          return;
        }
      }
      location.href = window.__REMOTE_URL__;  // last: content from another origin in this window
      return;
    }
    await invoke("plugin:process|exit", { code: remote === "refused" ? 3 : 10 + checks.length });
  }

  window.addEventListener("load", () => (role === "main" ? mainWindow() : otherWindow()));
})();
