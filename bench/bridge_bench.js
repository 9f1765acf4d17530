// The page side of the bridge benchmark, the same script in the app and in the bare program.
// Once the page has loaded it makes sequential no-op calls (the first `warmup` ones let the
// engines settle), then reads the large file `reads` times, each read between two no-op calls
// that mark it, and ends the program with status 0, or with the status of the first thing that
// came back wrong. The programs time the calls' arrivals; nothing here reads a clock.
(() => {
  const { warmup, calls, reads, size } = window.__BRIDGE_BENCH__;
  const expectedName = "kestrava-content-engine";
  const failed = { call: 11, read: 12, other: 13 };

  // The app goes through the shell's bridge with its checks; the bare program answers a plain
  // script message and serves the file on its own scheme.
  const shell = window.__WINDHOVER_INTERNALS__;
  const bare = shell ? null : window.webkit.messageHandlers;
  const transport = shell
    ? {
        call: () => shell.invoke("plugin:app|name", {}),
        read: () => shell.invoke("plugin:fs|read_file", { path: "$APPDATA/bench-64MiB.bin" }),
        finish: (status) => shell.invoke("plugin:process|exit", { code: status }),
      }
    : {
        call: () => bare.bench.postMessage("name"),
        read: async () => (await fetch(location.origin + "/bench-64MiB.bin")).arrayBuffer(),
        finish: (status) => bare.finish.postMessage(status),
      };

  class Wrong extends Error {
    constructor(kind, text) {
      super(text);
      this.status = failed[kind];
    }
  }

  async function call() {
    const name = await transport.call();
    if (name !== expectedName) throw new Wrong("call", String(name));
  }

  // About one byte in 4 KiB, at a stride no page size divides, catches wrong or shifted bytes
  // without adding a full scan to the timed read.
  function check(buffer) {
    if (!(buffer instanceof ArrayBuffer) || buffer.byteLength !== size) throw new Wrong("read", "size");
    const bytes = new Uint8Array(buffer);
    for (let i = 0; i < size; i += 4093) if (bytes[i] !== (i * 7 + 3) % 256) throw new Wrong("read", `byte ${i}`);
  }

  async function run() {
    for (let i = 0; i < warmup + calls; i++) await call();
    for (let i = 0; i < reads; i++) {
      await call();
      check(await transport.read());
    }
    await call();
    // The harness samples the programs' CPU time every 20 ms; staying a moment longer puts a
    // sample after the last timed call.
    await new Promise((resolve) => setTimeout(resolve, 250));
  }

  window.addEventListener("load", () =>
    run().then(() => transport.finish(0), (error) => transport.finish(error.status ?? failed.other)));
})();
