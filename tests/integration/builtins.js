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

  // Every granted name, with good arguments and with a bad one. `setup` makes what a call needs.
  async function table() {
    const png = await bytesOf("$APPDATA/probe.png");
    const image = await invoke("plugin:image|from_bytes", {}, png);
    const menu = (await invoke("plugin:menu|new", { kind: "Menu" })).rid;
    const submenu = (await invoke("plugin:menu|new", { kind: "Submenu", options: { text: "Table" } })).rid;
    const item = (await invoke("plugin:menu|new", { kind: "MenuItem", options: { id: "t1", text: "One" } })).rid;
    const check = (await invoke("plugin:menu|new", { kind: "Check", options: { text: "Two", checked: true } })).rid;
    const icon = (await invoke("plugin:menu|new", { kind: "Icon", options: { text: "Three", icon: image } })).rid;
    await invoke("plugin:menu|append", { rid: submenu, items: [item, check, icon] });
    // An item has one place: those put in below are new ones.
    const first = (await invoke("plugin:menu|new", { kind: "MenuItem", options: { text: "Zero" } })).rid;
    const second = (await invoke("plugin:menu|new", { kind: "MenuItem", options: { text: "Half" } })).rid;
    const lines = await invoke("plugin:fs|read_text_file_lines", { path: "$APPDATA/hello.txt" });
    const spare = await invoke("plugin:image|new", { width: 1, height: 1 }, new Uint8Array(4));
    const cb = internals.callback(() => {});
    const state = {};
    const unknown = { bogus: 1 };
    const far = 2 ** 52;

    // [name, good arguments (or a function giving [args, body]), bad arguments (same)]
    const rows = [
      ["app|version", {}, unknown], ["app|name", {}, unknown], ["app|windhover_version", {}, unknown],
      ["app|identifier", {}, unknown], ["app|bundle_type", {}, unknown],
      ["app|register_listener", { event: "window-focus", handler: cb }, { event: "nothing", handler: cb }],
      ["app|remove_listener", () => [{ id: state["app|register_listener"] }], { id: far }],
      ["app|supports_multiple_windows", {}, unknown],
      ["event|listen", { event: "table", handler: cb }, { event: "two words", handler: cb }],
      ["event|unlisten", () => [{ id: state["event|listen"] }], { id: far }],
      ["event|emit", { event: "table", payload: [1] }, { event: "" }],
      ["event|emit_to", { label: "second", event: "table" }, { label: 5, event: "table" }],
      ["image|new", () => [{ width: 2, height: 1 }, new Uint8Array(8)], () => [{ width: 2, height: 2 }, new Uint8Array(8)]],
      ["image|from_bytes", () => [{}, png], () => [{}, new Uint8Array([1, 2, 3])]],
      ["image|from_path", { path: "$APPDATA/probe.png" }, { path: "/etc/hostname" }],
      ["image|rgba", { rid: image }, { rid: far }],
      ["image|size", { rid: image }, { rid: "one" }],
      ["menu|new", { kind: "MenuItem", options: { text: "Four" } }, { kind: "Nothing" }],
      ["menu|append", { rid: menu, items: [submenu] }, { rid: item, items: [check] }],
      ["menu|prepend", { rid: submenu, items: [first] }, { rid: submenu, items: [menu] }],
      ["menu|insert", { rid: submenu, items: [second], position: 1 }, { rid: submenu, items: [check], position: 99 }],
      ["menu|remove", { rid: submenu, item: check }, { rid: submenu, item: menu }],
      ["menu|remove_at", { rid: submenu, position: 0 }, { rid: submenu, position: -1 }],
      ["menu|items", { rid: submenu }, { rid: item }],
      ["menu|get", { rid: submenu, id: "t1" }, { rid: submenu, id: 1 }],
      ["menu|popup", { rid: submenu, at: { x: 200, y: 150 } }, { rid: submenu, at: { x: "left" } }],
      ["menu|create_default", {}, unknown],
      ["menu|set_as_app_menu", { rid: menu }, { rid: submenu }],
      ["menu|set_as_window_menu", { rid: menu }, { rid: menu, window: "nowhere" }],
      ["menu|text", { rid: item }, { rid: menu }],
      ["menu|set_text", { rid: item, text: "One again" }, { rid: item, text: null }],
      ["menu|is_enabled", { rid: item }, { rid: menu }],
      ["menu|set_enabled", { rid: item, enabled: true }, { rid: item, enabled: "yes" }],
      ["menu|set_accelerator", { rid: item, accelerator: "CmdOrCtrl+Shift+T" }, { rid: item, accelerator: "Ctrl+Nope" }],
      ["menu|set_as_windows_menu_for_nsapp", { rid: submenu }, { rid: item }],
      ["menu|set_as_help_menu_for_nsapp", { rid: submenu }, { rid: menu }],
      ["menu|is_checked", { rid: check }, { rid: item }],
      ["menu|set_checked", { rid: check, checked: false }, { rid: check }],
      ["menu|set_icon", { rid: icon, icon: image }, { rid: icon, icon: far }],
      ["path|resolve_directory", { directory: "appData" }, { directory: "nowhere" }],
      ["path|resolve", { paths: ["a", "b"] }, { paths: "a" }],
      ["path|normalize", { path: "a/../b" }, { path: 1 }],
      ["path|join", { paths: ["a", "b"] }, { paths: [1] }],
      ["path|dirname", { path: "/a/b" }, {}],
      ["path|extname", { path: "a.txt" }, { path: null }],
      ["path|basename", { path: "/a/b.txt", ext: ".txt" }, { path: "/a", ext: 3 }],
      ["path|is_absolute", { path: "/a" }, { path: [] }],
      ["resources|close", { rid: spare }, { rid: spare }],
      ...["new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
          "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"]
        .map((name) => [`tray|${name}`, {}, unknown]),
      ["webview|get_all_webviews", {}, unknown],
      ["webview|webview_position", {}, { label: "nowhere" }],
      ["webview|webview_size", {}, { label: 7 }],
      ["webview|internal_toggle_devtools", {}, { label: "nowhere" }],
      ...["scale_factor", "inner_position", "outer_position", "inner_size", "outer_size", "is_fullscreen",
          "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable",
          "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor", "theme",
          "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"]
        .map((name) => [`window|${name}`, {}, { label: "nowhere" }]),
      ["window|get_all_windows", {}, unknown],
      ["window|primary_monitor", {}, unknown],
      ["window|available_monitors", {}, unknown],
      ["window|cursor_position", {}, unknown],
      ["window|monitor_from_point", { x: 10, y: 10 }, { x: "ten", y: 10 }],
      ["dialog|message", { message: "Table check" }, { title: "no message" }],
      ["dialog|save", { title: "Table save" }, { title: 5 }],
      ["dialog|open", { title: "Table open" }, { multiple: "yes" }],
      ["fs|mkdir", { path: "$APPDATA/t/u", options: { recursive: true } }, { path: "/tmp/outside" }],
      ["fs|read_dir", { path: "$APPDATA" }, { path: "/etc" }],
      ["fs|read_file", { path: "$APPDATA/hello.txt" }, { path: "/etc/hostname" }],
      ["fs|read_text_file", { path: "$APPDATA/hello.txt" }, { path: 1 }],
      ["fs|read_text_file_lines", { path: "$APPDATA/hello.txt" }, { path: "/etc/hostname" }],
      ["fs|read_text_file_lines_next", { rid: lines }, { rid: far }],
      ["fs|exists", { path: "$APPDATA/hello.txt" }, { path: "/etc/hostname" }],
      ["process|exit", null, { code: "three" }],
      ["updater|check", {}, { bogus: 1 }], ["updater|download", {}, { bogus: 1 }],
      ["updater|install", {}, { bogus: 1 }], ["updater|download_and_install", {}, { bogus: 1 }],
    ];
    const results = [];
    const call = (name, given) => {
      const [args, body] = typeof given === "function" ? given() : [given, undefined];
      return outcome(`plugin:${name}`, args, body);
    };
    for (const [name, good, bad] of rows) {
      const row = { name };
      // "exit" with good arguments ends the scenario: it is the last call of all.
      if (good !== null) {
        row.good = await call(name, good);
        state[name] = row.good.value;
        if (name === "menu|popup") {
          await report("popup-shown", row.good);
          await goAhead("popup-dismissed");
        }
        if (name === "webview|internal_toggle_devtools") row.again = await call(name, good);
        if (name === "window|internal_toggle_maximize") row.again = await call(name, good);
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
