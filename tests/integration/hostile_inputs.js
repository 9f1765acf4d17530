// A page that hands the shell inputs built to cost it far more than they weigh, run in the app's
// window: drawings and a JPEG of a thousand scans to decode, submenus that share their items,
// images and long texts left inside menus after their ids are closed, a text file of NUL bytes,
// a flood of folders, and paths meant to lead out of a directory. Before and after each case it
// posts a mark to the test's server (window.__HARNESS__), which reads the shell's memory; after
// it, how long an ordinary call took to be answered. Checks that fail go with the marks.
(() => {
  if (window !== window.top || !window.__WINDHOVER_INTERNALS__) return;
  const internals = window.__WINDHOVER_INTERNALS__;
  const invoke = internals.invoke;
  const harness = window.__HARNESS__;
  const MiB = 1 << 20;
  const failures = [];
  const budgetFull = "the page holds too many bytes (limit 1 GiB)";
  const notOurs = "cannot decode the image: not a format the image commands take (PNG, JPEG, GIF, BMP, ICO, TIFF)";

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
  let fixtures = {};  // what the test's server hands the page with its first mark
  const errors = (results) => [...new Set(results.filter((r) => "error" in r).map((r) => r.error))];

  // How long an ordinary call takes to be answered, with a ceiling that only keeps a broken
  // shell from holding the test up.
  async function answerMs() {
    const started = performance.now();
    const name = await Promise.race([
      invoke("plugin:app|name", {}),
      new Promise((resolve) => setTimeout(() => resolve("no answer within 10 s"), 10000)),
    ]);
    expect(name === "kestrava-content-engine", `the call: ${name}`);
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
    let after = null;
    try {
      after = await answerMs();
    } catch (error) {
      failures.push(`${name}: ${error.message || error}`);
    }
    await mark(`${name}.after`, { seen, answerMs: after });
  }

  // The drawing, by its own name, by a raster format's name, and as bytes: no loader draws it.
  async function drawings() {
    const svg = new TextEncoder().encode(fixtures.svg).buffer;
    const results = [
      await outcome("plugin:image|from_path", { path: "$APPDATA/filters.svg" }),
      await outcome("plugin:image|from_path", { path: "$APPDATA/filters.png" }),
      await outcome("plugin:image|from_bytes", {}, svg),
    ];
    expect(results[0].error === `$APPDATA/filters.svg: ${notOurs}`, JSON.stringify(results[0]));
    expect(results[1].error === `$APPDATA/filters.png: ${notOurs}`, JSON.stringify(results[1]));
    expect(results[2].error === notOurs, JSON.stringify(results[2]));
    return results;
  }

  // Two decodings of the thousand-scan JPEG, and a call while they are asked for.
  async function repeatedScans() {
    const decodes = [1, 2].map(() => outcome("plugin:image|from_path", { path: "$APPDATA/scans.jpg" }));
    const meanwhile = await answerMs();
    const results = await Promise.all(decodes);
    const refusal = "$APPDATA/scans.jpg: cannot decode the image: a JPEG of more than 64 scans";
    expect(count(results, (r) => r.error === refusal) === 2, JSON.stringify(results));
    expect(meanwhile < 1000, `a call while the decodings were asked for took ${meanwhile} ms`);
    return { results, meanwhileMs: meanwhile };
  }

  const make = async (kind, options = {}) => (await invoke("plugin:menu|new", { kind, options })).rid;

  // Each submenu would hold the one below it twice, 17 levels deep: 2^17 widgets for 19 nodes.
  async function sharedSubmenus() {
    let below = await make("MenuItem", { text: "leaf" });
    const refused = [];
    for (let level = 0; level < 17; level++) {
      const submenu = await make("Submenu", { text: `level ${level}` });
      await invoke("plugin:menu|append", { rid: submenu, items: [below] });
      refused.push(await outcome("plugin:menu|append", { rid: submenu, items: [below] }));
      below = submenu;
    }
    const leaf = await make("MenuItem", { text: "x" });
    const twiceInOne = await outcome("plugin:menu|new", {
      kind: "Submenu", options: { text: "twice", items: [leaf, leaf] },
    });
    const menu = await make("Menu", { items: [below] });
    const started = performance.now();
    const shown = await outcome("plugin:menu|set_as_window_menu", { rid: menu });
    const showMs = Math.round(performance.now() - started);
    expect(count(refused, (r) => /has its place in a menu already/.test(r.error || "")) === 17,
           JSON.stringify(errors(refused)));
    expect(/has its place in a menu already/.test(twiceInOne.error || ""), JSON.stringify(twiceInOne));
    expect("value" in shown, JSON.stringify(shown));
    expect(showMs < 1000, `set_as_window_menu took ${showMs} ms`);
    const text = await outcome("plugin:menu|set_text", { rid: below, text: "renamed" });
    expect("value" in text, JSON.stringify(text));
    return { refusals: errors(refused), showMs };
  }

  // An 8192 x 8192 image as an icon item in a menu, then the image and the item closed: the menu
  // still holds both, and they count until the menu goes.
  const side = 8192;
  async function imagesInMenus() {
    const menu = await make("Menu");
    const body = new Uint8Array(side * side * 4).fill(90).buffer;
    const rounds = [];
    for (let round = 0; round < 8; round++) {
      const image = await outcome("plugin:image|new", { width: side, height: side }, body);
      rounds.push(image);
      if (!("value" in image)) continue;
      const submenu = await make("Submenu", { text: `round ${round}` });
      const item = await make("Icon", { text: "icon", icon: image.value });
      await invoke("plugin:menu|append", { rid: submenu, items: [item] });
      await invoke("plugin:menu|append", { rid: menu, items: [submenu] });
      for (const rid of [image.value, item, submenu]) await invoke("plugin:resources|close", { rid });
    }
    const kept = count(rounds, (r) => "value" in r);
    expect(kept >= 2 && kept <= 4, `${kept} images kept in the menu`);
    expect(count(rounds, (r) => r.error === budgetFull) === 8 - kept, JSON.stringify(errors(rounds)));
    await invoke("plugin:resources|close", { rid: menu });
    const again = await outcome("plugin:image|new", { width: side, height: side }, body);
    expect("value" in again, `once the menu has gone: ${JSON.stringify(again)}`);
    await invoke("plugin:resources|close", { rid: again.value });
    return { kept, refusals: errors(rounds) };
  }

  // Items of 8 MiB texts left in a menu with their ids closed: made so, then made short and
  // given the long text afterwards. Three images the page keeps take most of its budget first,
  // so the texts fill the rest in a few dozen calls.
  async function textsInMenus() {
    const body = new Uint8Array(side * side * 4).fill(90).buffer;
    const images = [];
    for (let i = 0; i < 3; i++)
      images.push(await invoke("plugin:image|new", { width: side, height: side }, body));
    const text = "t".repeat(8 * MiB);
    const made = async (item) => {
      const made = await outcome("plugin:menu|new", { kind: "MenuItem", options: { text: item } });
      return made.value ? made.value.rid : made;
    };
    const ways = {
      "made long": async () => made(text),
      "given a long text": async () => {
        const rid = await made("short");
        const set = await outcome("plugin:menu|set_text", { rid, text });
        if ("error" in set) await invoke("plugin:resources|close", { rid });
        return "error" in set ? set : rid;
      },
    };
    const kept = {};
    for (const [way, item] of Object.entries(ways)) {
      const menu = await make("Menu");
      let last = null;
      for (let round = 0; round < 200; round++) {
        last = await item();
        if (typeof last !== "number") break;
        await invoke("plugin:menu|append", { rid: menu, items: [last] });
        await invoke("plugin:resources|close", { rid: last });
        kept[way] = round + 1;
      }
      expect(last && last.error === budgetFull, `${way}: ${JSON.stringify(last)}`);
      expect(kept[way] > 16 && kept[way] < 32, `${way}: ${kept[way]} texts of 8 MiB kept`);
      await invoke("plugin:resources|close", { rid: menu });
    }
    for (const rid of images) await invoke("plugin:resources|close", { rid });
    return kept;
  }

  // A file of 200 MiB of NUL bytes, read as text twice at once: six bytes a byte as JSON, refused
  // before the text is written; a small one still reads, its NULs as they are.
  async function nulText() {
    const results = await Promise.all([1, 2].map(() =>
      outcome("plugin:fs|read_text_file", { path: "$APPDATA/nul.txt" })));
    expect(count(results, (r) => r.error === budgetFull) === 2, JSON.stringify(results).slice(0, 300));
    const small = await invoke("plugin:fs|read_text_file", { path: "$APPDATA/small-nul.txt" });
    expect(typeof small === "string" && small.length === 4096 && small === "\0".repeat(4096),
           `small: ${typeof small} ${small.length}`);
    return { refusals: errors(results) };
  }

  async function folders() {
    await invoke("plugin:fs|mkdir", { path: "$APPDATA/many" });
    const results = [];
    for (let batch = 0; batch < 20 && count(results, (r) => "error" in r) === 0; batch++)
      results.push(...await Promise.all(Array.from({ length: 256 }, (_, i) =>
        outcome("plugin:fs|mkdir", { path: `$APPDATA/many/${batch * 256 + i}` }))));
    const made = count(results, (r) => "value" in r);
    const refusal = errors(results)[0] || "";
    expect(made === 4095, `${made} folders made`);  // and $APPDATA/many itself
    expect(/^failed to create directory \$APPDATA\/many\/\d+: the page has made as many folders as it may \(limit 4096\)$/.test(refusal),
           refusal);
    return { made, refusal };
  }

  async function pathsBelow() {
    const resolve = (path) => outcome("plugin:path|resolve_directory", { directory: "appData", path });
    const results = {};
    for (const path of ["../../etc/passwd", "/etc/passwd", "a/../../x", "notes/../today.txt"])
      results[path] = await resolve(path);
    for (const path of ["../../etc/passwd", "/etc/passwd", "a/../../x"])
      expect(results[path].error === `invalid argument "path": expected a path below the directory; "${path}" is not`,
             JSON.stringify(results[path]));
    expect(/\/com\.tiberlune\.kestrava\.content\.engine\/today\.txt$/.test(results["notes/../today.txt"].value || ""),
           JSON.stringify(results["notes/../today.txt"]));
    const long = `$APPDATA/${"a".repeat(5000)}`;
    const tooLong = await outcome("plugin:fs|exists", { path: long });
    expect(tooLong.error === `forbidden path: ${long} (longer than the 4096 bytes a path may have)`,
           (tooLong.error || "").slice(-80));
    return results;
  }

  window.addEventListener("load", async () => {
    await invoke("plugin:app|name", {});  // warm up the bridge before the baseline
    fixtures = await mark("baseline");
    await runCase("drawings", drawings);
    await runCase("repeated-scans", repeatedScans);
    await runCase("shared-submenus", sharedSubmenus);
    await runCase("images-in-menus", imagesInMenus);
    await runCase("texts-in-menus", textsInMenus);
    await runCase("nul-text", nulText);
    await runCase("folders", folders);
    await runCase("paths-below", pathsBelow);
    await mark("done");
    await invoke("plugin:process|exit", { code: 0 });
  });
})();
