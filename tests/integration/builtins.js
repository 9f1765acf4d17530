// Runs in every app page of the builtins probe. In "main" it walks through the steps below,
// reporting each through the native "report" listener (the test reads the report file) and,
// where the test must look at or act on the display, waiting for it to create
// "$APPDATA/go/<step>". "second" and "third" answer events sent their way.
(() => {
  const internals = window.__WINDHOVER_INTERNALS__;
  const invoke = internals.invoke;
  const role = new URLSearchParams(location.search).get("role") || "main";

  const outcome = async (cmd, args, body) => {
    try {
      const value = await invoke(cmd, args, body);
      return { value: value instanceof ArrayBuffer ? { bytes: value.byteLength } : value };
    } catch (error) {
      return { error: String(error) };
    }
  };
  const report = (step, data) => invoke("plugin:event|emit", { event: "report", payload: { step, data } });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const goAhead = async (step, seconds = 60) => {
    for (let i = 0; i < seconds * 10; i++) {
      if (await invoke("plugin:fs|exists", { path: `$APPDATA/go/${step}` })) return;
      await sleep(100);
    }
    throw new Error(`the test never let "${step}" go on`);
  };
  const listen = async (event, fn) => invoke("plugin:event|listen", { event, handler: internals.callback(fn) });
  const appListen = async (event, fn) =>
    invoke("plugin:app|register_listener", { event, handler: internals.callback(fn) });
  const until = async (what, test, seconds = 10) => {
    for (let i = 0; i < seconds * 20; i++) {
      const value = await test();
      if (value) return value;
      await sleep(50);
    }
    throw new Error(`timed out waiting for ${what}`);
  };

  if (role !== "main") {
    // Answer what reaches this window, naming this window, so main can tell who heard what.
    listen("cue", (event) => invoke("plugin:event|emit_to", { label: "main", event: "heard", payload: { by: role, event } }));
    listen("everyone", (event) => invoke("plugin:event|emit_to", { label: "main", event: "heard", payload: { by: role, event } }));
    // Main may start listening after this page is ready: it asks until both have answered.
    listen("hello", () => invoke("plugin:event|emit_to", { label: "main", event: "ready", payload: role }));
    return;
  }

  const bytesOf = async (path) => new Uint8Array(await invoke("plugin:fs|read_file", { path }));

  // Every granted name, with good arguments and with a bad one, as tests/builtin_calls.json lists
  // them (its "about" says how it reads); the test put a copy in the app's data folder.
  async function table() {
    const { setup, rows } = JSON.parse(await invoke("plugin:fs|read_text_file", { path: "$APPDATA/builtin_calls.json" }));
    const kept = {};
    const cb = internals.callback(() => {});
    const resolve = (value) => {
      if (Array.isArray(value)) return value.map(resolve);
      if (value === null || typeof value !== "object") return value;
      if ("$callback" in value) return cb;
      if ("$ref" in value) return value.$ref.split(".").reduce((at, key) => at[key], kept);
      return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, resolve(item)]));
    };
    const bodyOf = async (body) => {
      if (body === undefined) return undefined;
      if (Array.isArray(body)) return new Uint8Array(body);
      if ("zeros" in body) return new Uint8Array(body.zeros);
      return bytesOf(`$APPDATA/${body.file}`);
    };
    const call = async (name, step) => outcome(`plugin:${name}`, resolve(step.args), await bodyOf(step.body));
    for (const step of setup) {
      const answer = await call(step.cmd, step);
      if (!("value" in answer)) throw new Error(`setting up the table: ${step.cmd}: ${answer.error}`);
      if (step.label) kept[step.label] = answer.value;
    }
    const submenu = kept.submenu.rid;

    const results = [];
    for (const { name, good, bad, again } of rows) {
      const row = { name };
      // "exit" with good arguments ends the scenario: it is the last call of all.
      if (good !== null) {
        row.good = await call(name, good);
        kept[name] = row.good.value;
        if (name === "menu|popup") {
          await report("popup-shown", row.good);
          await goAhead("popup-dismissed");
        }
        if (again) row.again = await call(name, good);
      }
      row.bad = await call(name, bad);
      results.push(row);
    }
    const iconAfter = await outcome("plugin:menu|items", { rid: submenu });
    return { results, submenuItems: iconAfter };
  }

  async function windowQueries() {
    const q = (name, args = {}) => invoke(`plugin:window|${name}`, args);
    const primary = await q("primary_monitor");
    return {
      monitors: await q("available_monitors"),
      primary,
      current: await q("current_monitor"),
      centre: await q("monitor_from_point", { x: primary.position.x + primary.size.width / 2, y: primary.position.y + 5 }),
      offScreen: await q("monitor_from_point", { x: -100000, y: -100000 }),
      cursor: await q("cursor_position"),
      innerSize: await q("inner_size"),
      outerPosition: await q("outer_position"),
      innerPosition: await q("inner_position"),
      scale: await q("scale_factor"),
      activity: await q("activity_name"),
      scene: await q("scene_identifier"),
    };
  }

  async function maximise() {
    await invoke("plugin:window|internal_toggle_maximize", {});
    await until("maximised", () => invoke("plugin:window|is_maximized", {}));
    await report("maximised", { size: await invoke("plugin:window|outer_size", {}) });
    await goAhead("maximised");
    await invoke("plugin:window|internal_toggle_maximize", {});
    await until("restored", async () => !(await invoke("plugin:window|is_maximized", {})));
    return { restored: true };
  }

  async function events(ready) {
    const heard = [];
    await listen("heard", (event) => heard.push(event.payload));
    await until("both other windows", async () => {
      await invoke("plugin:event|emit", { event: "hello" });
      await sleep(200);
      return ready.size === 2;
    }, 30);

    // page -> native -> page
    const pongs = [];
    const pong = await listen("pong", (event) => pongs.push(event));
    await invoke("plugin:event|emit", { event: "ping", payload: { n: 42 } });
    await until("the native answer", () => pongs.length > 0);
    await invoke("plugin:event|unlisten", { id: pong });
    await invoke("plugin:event|emit", { event: "ping", payload: { n: 43 } });

    // to one window only, then to everyone
    await invoke("plugin:event|emit_to", { label: "second", event: "cue", payload: "take two" });
    await until("second to hear its cue", () => heard.some((h) => h.event.event === "cue"));
    await sleep(1000);  // time enough for a wrong window to answer too
    const cueHeardBy = heard.filter((h) => h.event.event === "cue").map((h) => h.by);
    await invoke("plugin:event|emit", { event: "everyone", payload: "all" });
    await until("both windows to hear everyone", () => heard.filter((h) => h.event.event === "everyone").length === 2);
    await sleep(300);
    return {
      pongs,
      cueHeardBy,
      cueEvent: heard.find((h) => h.event.event === "cue").event,
      everyoneHeardBy: heard.filter((h) => h.event.event === "everyone").map((h) => h.by).sort(),
    };
  }

  async function appEvents() {
    const seen = [];
    const focus = await appListen("window-focus", (event) => seen.push(event));
    await appListen("close-requested", (event) => seen.push(event));
    await report("app-listening", {});
    await goAhead("app-events");
    await until("second's focus and third's close", () =>
      seen.some((e) => e.event === "window-focus" && e.payload.window === "second" && e.payload.focused) &&
      seen.some((e) => e.event === "close-requested" && e.payload.window === "third"), 15);
    await invoke("plugin:app|remove_listener", { id: focus });
    return { seen, windowsAfter: await invoke("plugin:window|get_all_windows", {}) };
  }

  async function images() {
    const png = await bytesOf("$APPDATA/probe.png");
    const expected = await bytesOf("$APPDATA/probe.rgba");
    const fromBytes = await invoke("plugin:image|from_bytes", {}, png);
    const fromPath = await invoke("plugin:image|from_path", { path: "$APPDATA/probe.png" });
    const jpeg = await invoke("plugin:image|from_bytes", {}, await bytesOf("$APPDATA/probe.jpg"));
    const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
    const rgba = new Uint8Array(await invoke("plugin:image|rgba", { rid: fromBytes }));
    const rgbaPath = new Uint8Array(await invoke("plugin:image|rgba", { rid: fromPath }));
    const made = await invoke("plugin:image|new", { width: 3, height: 1 }, new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]));
    const madeBack = Array.from(new Uint8Array(await invoke("plugin:image|rgba", { rid: made })));
    await invoke("plugin:resources|close", { rid: fromBytes });
    return {
      size: await invoke("plugin:image|size", { rid: fromPath }),
      jpegSize: await invoke("plugin:image|size", { rid: jpeg }),
      fromBytesMatches: same(rgba, expected),
      fromPathMatches: same(rgbaPath, expected),
      madeBack,
      afterClose: await outcome("plugin:image|size", { rid: fromBytes }),
      closeAgain: await outcome("plugin:resources|close", { rid: fromBytes }),
      forbidden: await outcome("plugin:image|from_path", { path: "$APPLOCALDATA/../../../etc/hostname" }),
    };
  }

  async function menus() {
    const activations = [];
    await appListen("menu", (event) => activations.push(event.payload));
    const newItem = async (kind, options) => (await invoke("plugin:menu|new", { kind, options })).rid;
    const record = await newItem("MenuItem", { id: "record", text: "&Record" });
    const mirror = await newItem("Check", { id: "mirror", text: "&Mirror", accelerator: "CmdOrCtrl+M" });
    const studio = await newItem("Submenu", { id: "studio", text: "&Studio", items: [record, mirror] });
    const bar = await newItem("Menu", { items: [studio] });
    await invoke("plugin:menu|set_as_window_menu", { rid: bar });
    await report("menubar-set", {});
    await goAhead("menubar-clicked");
    await until("the clicked item", () => activations.some((a) => a.id === "record"));
    await goAhead("accelerator-pressed");
    await until("the accelerator's item", () => activations.some((a) => a.id === "mirror"));
    return { activations, mirrorChecked: await invoke("plugin:menu|is_checked", { rid: mirror }) };
  }

  async function main() {
    const ready = new Set();
    await listen("ready", (event) => ready.add(event.payload));
    await report("started", {});
    await goAhead("started");
    const steps = [["table", table], ["windows", windowQueries], ["maximise", maximise],
                   ["events", () => events(ready)], ["app-events", appEvents], ["images", images], ["menus", menus]];
    for (const [name, run] of steps) {
      try {
        await report(name, await run());
      } catch (error) {
        await report(name, { failed: `${error} ${error && error.stack}` });
      }
      await goAhead(name);  // the test looks at the display before anything changes it
    }
    await report("done", {});
    await invoke("plugin:process|exit", { code: 3 });
  }

  main();
})();
