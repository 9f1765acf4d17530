// Files read into the page, run in the app's window: every size arrives byte for byte, the page
// may write into what it received without touching the file or a later read of it, and a page that
// lets its buffers go and reloads gives their memory back. At each mark the test's server
// (window.__HARNESS__) reads the web process from /proc and answers what it saw; checks that fail
// here are handed over with the marks.
(() => {
  if (window !== window.top || !window.__WINDHOVER_INTERNALS__) return;
  const invoke = window.__WINDHOVER_INTERNALS__.invoke;
  const harness = window.__HARNESS__;
  const failures = [];
  const phase = "kestrava-bytes-phase";

  async function mark(name, body = {}) {
    const response = await fetch(`${harness}/mark/${name}`, {
      method: "POST",
      body: JSON.stringify({ ...body, failures: failures.splice(0) }),
    });
    return response.json();
  }

  const read = (name) => invoke("plugin:fs|read_file", { path: `$APPDATA/${name}` });

  // The files' bytes (bytes_test.py writes them): a page's worth of a pattern, shifted by the
  // page's number, so a byte out of place, a page out of place or a page of another file shows.
  const expected = (i) => (i * 7 + 3 + Math.floor(i / 4096)) & 255;

  // The first byte that differs from the file, or -1.
  function firstWrong(buffer, size) {
    if (!(buffer instanceof ArrayBuffer)) return "not an ArrayBuffer";
    if (buffer.byteLength !== size) return `${buffer.byteLength} bytes`;
    const bytes = new Uint8Array(buffer);
    for (let i = 0; i < size; i++) if (bytes[i] !== expected(i)) return `byte ${i} is ${bytes[i]}`;
    return null;
  }

  async function readExactly(name, size) {
    const buffer = await read(name);
    const wrong = firstWrong(buffer, size);
    if (wrong) failures.push(`${name}: ${wrong}`);
    return buffer;
  }

  // Writes over the start, a page in the middle and the last byte of what the page received: the
  // page sees its own writes, and neither the file nor a second read of it sees them.
  async function writeIntoReceived() {
    const buffer = await readExactly("64MiB.bin", 64 << 20);
    const bytes = new Uint8Array(buffer);
    bytes.fill(0xa5, 0, 1 << 20);
    bytes.fill(0x5a, 32 << 20, (32 << 20) + 4096);
    bytes[bytes.length - 1] ^= 0xff;
    if (bytes[0] !== 0xa5 || bytes[(32 << 20) + 4095] !== 0x5a ||
        bytes[bytes.length - 1] !== (expected(bytes.length - 1) ^ 0xff))
      failures.push("the page's writes into its buffer did not stay");
    await readExactly("64MiB.bin", 64 << 20);
  }

  async function firstLoad() {
    sessionStorage.setItem(phase, "reloaded");
    await invoke("plugin:app|name", {});
    await mark("baseline");
    const sizes = [["empty.bin", 0], ["one.bin", 1], ["page.bin", 4096], ["below.bin", 65535],
                   ["64KiB.bin", 65536], ["64MiB.bin", 64 << 20], ["256MiB.bin", 256 << 20]];
    const held = [];
    for (const [name, size] of sizes) held.push(await readExactly(name, size));
    await mark("holding", { sizes: held.map((buffer) => buffer.byteLength) });
    await writeIntoReceived();
    await mark("written");
    held.length = 0;
    location.reload();
  }

  // After the reload nothing holds the old buffers; the engine collects them as the page goes on
  // making garbage, and the server answers once the web process holds their memory no more.
  async function afterReload() {
    sessionStorage.removeItem(phase);
    let released = false;
    for (let round = 0; round < 2000 && !released; round++) {
      for (let i = 0; i < 8; i++) new ArrayBuffer(1 << 20);
      released = (await mark("released?")).released;
    }
    if (!released) failures.push("the web process kept the buffers' memory after the reload");
    await mark("done");
    await invoke("plugin:process|exit", { code: 0 });
  }

  window.addEventListener("load", () => {
    const run = sessionStorage.getItem(phase) === "reloaded" ? afterReload : firstLoad;
    run().catch(async (error) => {
      failures.push(String(error && error.message || error));
      await mark("done");
      await invoke("plugin:process|exit", { code: 1 });
    });
  });
})();
