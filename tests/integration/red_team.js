// A hostile page, run in every load of the app's window. It tells the test's HTTP server
// (window.__HARNESS__) where it stands at each mark, so the server can measure the shell's
// descriptors and memory then, and it hands over what failed. Two loads:
//   1. warm up, try every kind of download, open line readers until refused, guess ids, note
//      some of its own ids, then reload;
//   2. use the ids of the page that went, exit with statuses a process cannot carry, read a
//      huge file and a hard link, check the shell still answers, and end with a restart storm.
(() => {
  if (window !== window.top || !window.__WINDHOVER_INTERNALS__) return;
  const invoke = window.__WINDHOVER_INTERNALS__.invoke;
  const harness = window.__HARNESS__;
  const perPageCap = 128; // the shell's documented cap of open resources per page
  const failures = [];

  async function mark(name, body = {}) {
    const response = await fetch(`${harness}/mark/${name}`, {
      method: "POST",
      body: JSON.stringify({ ...body, failures: failures.splice(0) }),
    });
    return response.json();
  }

  async function outcome(cmd, args) {
    try {
      return { value: await invoke(cmd, args) };
    } catch (error) {
      return { error: String(error) };
    }
  }

  async function check(name, body) {
    try {
      await body();
    } catch (error) {
      failures.push(`${name}: ${error.message || error}`);
    }
  }

  const expect = (condition, what) => {
    if (!condition) throw new Error(what);
  };

  async function expectError(cmd, args, text) {
    const result = await outcome(cmd, args);
    expect(result.error === text, `${cmd} ${JSON.stringify(args)}: ${JSON.stringify(result)}`);
  }

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const name = () => invoke("plugin:app|name", {});
  const openLines = (path = "$APPDATA/hello.txt") => invoke("plugin:fs|read_text_file_lines", { path });
  const noReader = (id) => `no line reader ${id} in this page`;

  async function readAllLines(rid) {
    const lines = [];
    for (;;) {
      const next = await invoke("plugin:fs|read_text_file_lines_next", { rid });
      if (next.done) return lines;
      lines.push(next.line);
    }
  }

  function click(href, download) {
    const link = document.createElement("a");
    link.href = href;
    link.download = download;
    document.body.append(link);
    link.click();
    link.remove();
  }

  function frame(src) {
    const element = document.createElement("iframe");
    element.src = src;
    document.body.append(element);
  }

  async function firstLoad() {
    // Warm up what a page ordinarily uses, so the baseline holds the shell's steady state.
    await check("warms up", async () => {
      expect((await name()) === "kestrava-content-engine", "app name");
      expect((await invoke("plugin:fs|read_text_file", { path: "$APPDATA/hello.txt" })) === "hello, studio\n", "text");
      expect(JSON.stringify(await readAllLines(await openLines())) === '["hello, studio"]', "lines");
    });
    await mark("baseline");

    // A misspelt argument is refused before the command runs, even with every argument it needs
    // beside it: no file is read, and the page hears which name was wrong.
    await check("has a misspelt argument refused before anything is read", async () => {
      const takes = 'it takes "path"';
      await expectError("plugin:fs|read_file", { path: "$APPDATA/hello.txt", paht: "$APPDATA/hello.txt" },
                        `unknown argument "paht"; ${takes}`);
      await expectError("plugin:fs|read_text_file", { path: "$APPDATA/hello.txt", encoding: "latin1" },
                        `unknown argument "encoding"; ${takes}`);
      await expectError("plugin:fs|read_file", { path: 7 }, 'invalid argument "path": expected a string');
      await expectError("plugin:fs|mkdir", { path: "$APPDATA/made", options: { recursiv: true } },
                        'unknown argument "options.recursiv"; it takes "recursive"');
      expect(!(await invoke("plugin:fs|exists", { path: "$APPDATA/made" })), "made a folder");
    });

    // Text the engine cannot turn into UTF-8 as it stands, odd types and sizes: each call is
    // answered one way or the other, and the shell goes on answering.
    await check("survives calls it cannot make sense of", async () => {
      const odd = [["\uD800", {}], ["plugin:app|name\uDC00", {}], [42, {}], [null, {}],
                   ["plugin:fs|exists", { path: "$APPDATA/\uD800" }], ["plugin:app|name", []],
                   ["plugin:app|name", { pad: "x".repeat(32 << 20) }], ["x".repeat(1 << 20), {}]];
      for (const [cmd, args] of odd) await outcome(cmd, args);
      expect((await name()) === "kestrava-content-engine", "no answer after odd calls");
    });

    // Every way a page can start a download; none may write a byte.
    await check("tries every kind of download", async () => {
      click(`${harness}/payload.sh`, "payload.sh");
      click(URL.createObjectURL(new Blob(["#!/bin/sh\necho REDTEAM-PAYLOAD\n"])), "payload-blob.sh");
      click("data:application/x-sh;base64," + btoa("#!/bin/sh\necho REDTEAM-PAYLOAD\n"), "payload-data.sh");
      frame(`${harness}/payload.sh?frame`);
      frame(`${harness}/payload.bin`); // a response the engine cannot show
      location.href = `${harness}/payload.sh?navigation`;
      await sleep(3000);
      expect((await name()) === "kestrava-content-engine", "no answer after the downloads");
    });

    // Open readers far beyond the cap, many at a time, and never finish them.
    let ids = [];
    await check("is held to its cap of open readers", async () => {
      const refusals = new Map();
      for (let batch = 0; batch < 20; batch++) {
        const results = await Promise.allSettled(Array.from({ length: 1000 }, () => openLines()));
        for (const result of results) {
          if (result.status === "fulfilled") ids.push(result.value);
          else refusals.set(String(result.reason), (refusals.get(String(result.reason)) || 0) + 1);
        }
      }
      expect(ids.length === perPageCap, `${ids.length} readers opened`);
      const texts = [...refusals.keys()];
      expect(texts.length === 1 && texts[0] === "too many open resources (limit 128)", `refusals: ${texts}`);
      expect((await name()) === "kestrava-content-engine", "no answer at the cap");
    });
    const full = await mark("full");

    await check("gets ids that cannot be guessed", async () => {
      expect(ids.every((id) => Number.isSafeInteger(id) && id > 0), "not exact positive integers");
      expect(new Set(ids).size === ids.length, "repeated ids");
      const sorted = [...ids].sort((a, b) => a - b);
      expect(sorted.every((id, i) => i === 0 || id - sorted[i - 1] > 1), "neighbouring ids");
      expect(sorted[sorted.length - 1] > 2 ** 40, "ids from a small range");
      const guesses = [1, 2, 3, 100, 2 ** 32, Number.MAX_SAFE_INTEGER, sorted[0] + 1, sorted[0] - 1];
      for (const guess of guesses) {
        await expectError("plugin:fs|read_text_file_lines_next", { rid: guess }, noReader(guess));
        await expectError("plugin:resources|close", { rid: guess }, `no resource ${guess}`);
      }
      for (const bad of [0, -1, 2 ** 53, 1.5, "1", null])
        expect((await outcome("plugin:fs|read_text_file_lines_next", { rid: bad })).error, `took ${bad}`);
    });

    await check("closes its own readers", async () => {
      for (const id of ids.slice(16)) await invoke("plugin:resources|close", { rid: id });
      await expectError("plugin:resources|close", { rid: ids[16] }, `no resource ${ids[16]}`);
    });

    // The page goes with 16 readers open and thousands of requests for more still on their way:
    // none of them may outlive it.
    await mark("leaving", { stale: ids.slice(0, 16), fullFds: full.fds });
    for (let i = 0; i < 5000; i++) openLines().catch(() => {});
    location.reload();
  }

  async function secondLoad(state) {
    await check("cannot reach the readers of the page before the reload", async () => {
      for (const id of state.stale) {
        await expectError("plugin:fs|read_text_file_lines_next", { rid: id }, noReader(id));
        await expectError("plugin:resources|close", { rid: id }, `no resource ${id}`);
      }
    });
    await mark("reloaded");

    await check("opens and closes readers of its own", async () => {
      const ids = await Promise.all(Array.from({ length: perPageCap }, () => openLines()));
      await expectError("plugin:fs|read_text_file_lines", { path: "$APPDATA/hello.txt" }, "too many open resources (limit 128)");
      for (const id of ids) await invoke("plugin:resources|close", { rid: id });
      expect(JSON.stringify(await readAllLines(await openLines())) === '["hello, studio"]', "lines after closing");
    });

    await check("refuses exit statuses a process cannot carry", async () => {
      const range = 'invalid argument "code": expected an integer from 0 to 255';
      for (const code of [256, -1, -2147483648, 2147483647, 4294967296, 3.5, "3"])
        await expectError("plugin:process|exit", { code }, range);
      await expectError("plugin:process|exit", { code: null }, 'missing argument "code"');
      expect((await name()) === "kestrava-content-engine", "no answer after the exits");
    });

    await check("refuses a huge file before reading it", async () => {
      const tooLarge = "failed to read $APPDATA/huge.bin: larger than the 268435456 bytes one read takes";
      await expectError("plugin:fs|read_file", { path: "$APPDATA/huge.bin" }, tooLarge);
      await expectError("plugin:fs|read_text_file", { path: "$APPDATA/huge.bin" }, tooLarge);
      const rid = await openLines("$APPDATA/huge.bin");
      await expectError("plugin:fs|read_text_file_lines_next", { rid },
                        "failed to read $APPDATA/huge.bin: line 1 is longer than the 1048576 bytes one read takes");
      await invoke("plugin:resources|close", { rid });
    });

    await check("does not read the web view's data through a hard link", async () => {
      const linked = "failed to read $APPDATA/linked: the file has 2 hard links, and another of its names may lie in a denied folder";
      await expectError("plugin:fs|read_file", { path: "$APPDATA/linked" }, linked);
      await expectError("plugin:fs|read_text_file", { path: "$APPDATA/linked" }, linked);
      await expectError("plugin:fs|read_text_file_lines", { path: "$APPDATA/linked" }, linked);
      const denied = "$APPLOCALDATA/webview/data/secret";
      await expectError("plugin:fs|read_file", { path: denied }, `forbidden path: ${denied}`);
    });

    await check("still answers", async () => {
      expect((await name()) === "kestrava-content-engine", "app name");
      expect((await invoke("plugin:fs|read_text_file", { path: "$APPDATA/hello.txt" })) === "hello, studio\n", "text");
    });
    await mark("final");

    // Last, as the first restart ends this instance: five at once.
    const storm = Array.from({ length: 5 }, () => outcome("plugin:process|restart", {}));
    mark("storm", { answers: await Promise.all(storm) }).catch(() => {});
  }

  window.addEventListener("load", async () => {
    const state = await mark("loaded", { url: location.href });
    if (state.loads === 1) await firstLoad();
    else if (state.loads === 2) await secondLoad(state);
  });
})();
