// The Windows web view's page side (its start-up script) in headless Chromium, with a stand-in
// for the runtime's `chrome.webview` object: who gets the bridge, what a call posts, and how
// answers and call-backs come back. Usage: node windows_page_script.mjs DUMP_PROGRAM
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {after, before, describe, test} from 'node:test';

import {launchChromium} from '../page/hud.mjs';

const OWN = 'http://windhover.localhost';
const OTHER = 'http://other.localhost';
const script = execFileSync(process.argv[2], [OWN, 'window.serviceMark = 7;'], {encoding: 'utf8'});

// The runtime's page object as the page sees it: messages posted are kept for the test, and the
// test delivers the shell's messages and shared buffers to the listeners. A shared buffer comes
// as its event does: `getBuffer()` hands out the buffer itself, `additionalData` is parsed.
function standIn() {
    const posted = [], released = [], listeners = {message: [], sharedbufferreceived: []};
    window.chrome = {
        webview: {
            postMessage(message) { posted.push(message); },
            addEventListener(type, listener) { if (listeners[type]) listeners[type].push(listener); },
            releaseBuffer(buffer) { released.push(buffer); },
        },
    };
    Object.defineProperty(window, '__standIn', {
        value: {
            posted, released,
            deliver(text) { for (const listener of listeners.message) listener({data: text}); },
            share(buffer, data) {
                const event = {additionalData: JSON.parse(data), source: window.chrome.webview,
                               getBuffer: () => buffer};
                for (const listener of listeners.sharedbufferreceived) listener(event);
            },
        },
    });
}

const pages = {
    [`${OWN}/index.html`]: `<!doctype html><iframe src="/frame.html"></iframe>` +
        `<iframe src="${OTHER}/frame.html"></iframe>`,
    [`${OWN}/frame.html`]: '<!doctype html><p>frame</p>',
    [`${OTHER}/frame.html`]: '<!doctype html><p>frame</p>',
    [`${OTHER}/index.html`]: '<!doctype html><p>other</p>',
};

let browser;
before(async () => { browser = await launchChromium(); });
after(async () => { await browser.close(); });

async function open(address = `${OWN}/index.html`) {
    const context = await browser.newContext();
    await context.route('**/*', (route) => {
        const body = pages[route.request().url()];
        return body ? route.fulfill({contentType: 'text/html', body}) : route.abort();
    });
    await context.addInitScript(standIn);
    await context.addInitScript(script);
    const page = await context.newPage();
    await page.goto(address);
    await page.waitForLoadState('load');
    return page;
}

const seen = () => [typeof window.__WINDHOVER_INTERNALS__, window.__standIn.posted.length,
                    typeof window.serviceMark];

describe('Windows page side', () => {
    test('only the app\'s own top frame gets the bridge, announced once with a fresh key', async () => {
        const page = await open();
        const [first] = await page.evaluate(() => window.__standIn.posted);
        const announced = JSON.parse(first);
        assert.equal(announced.kind, 'page');
        assert.match(announced.key, /^[0-9a-f]{64}$/);
        assert.deepEqual(await page.evaluate(seen), ['object', 1, 'number']);
        assert.deepEqual(await page.evaluate(() => {
            const property = Object.getOwnPropertyDescriptor(window, '__WINDHOVER_INTERNALS__');
            return [property.writable, property.configurable, Object.isFrozen(property.value)];
        }), [false, false, true]);

        const frames = page.frames().filter((frame) => frame !== page.mainFrame());
        assert.equal(frames.length, 2);
        for (const frame of frames) assert.deepEqual(await frame.evaluate(seen), ['undefined', 0, 'undefined']);

        await page.reload();
        const again = JSON.parse((await page.evaluate(() => window.__standIn.posted))[0]);
        assert.notEqual(again.key, announced.key);

        const other = await open(`${OTHER}/index.html`);
        assert.deepEqual(await other.evaluate(seen), ['undefined', 0, 'undefined']);
    });

    test('a page shown again from the back/forward cache is loaded anew, with a fresh key', async () => {
        const page = await open();
        const first = JSON.parse((await page.evaluate(() => window.__standIn.posted))[0]).key;
        // Shown again after a plain load: nothing to do.
        await page.evaluate(() => {
            window.stayed = true;
            dispatchEvent(new PageTransitionEvent('pageshow', {persisted: false}));
        });
        assert.deepEqual(await page.evaluate(() => [window.stayed, window.__standIn.posted.length]),
                         [true, 1]);
        const loaded = page.waitForEvent('load');
        await page.evaluate(() => dispatchEvent(new PageTransitionEvent('pageshow', {persisted: true})));
        await loaded;
        const [announced, stayed] = await page.evaluate(() => [window.__standIn.posted[0], window.stayed]);
        assert.equal(stayed, undefined);
        assert.notEqual(JSON.parse(announced).key, first);
    });

    test('a call carries the key, the arguments and the body as sent, whatever the page changed', async () => {
        const page = await open();
        const posted = await page.evaluate(async () => {
            // Everything the page could replace after the start-up script ran.
            Object.prototype.toJSON = () => 'hijacked';
            JSON.stringify = () => '"x"';
            window.btoa = () => 'AAAA';
            window.chrome.webview.postMessage = () => {};
            const bridge = window.__WINDHOVER_INTERNALS__;
            bridge.invoke('plugin:fs|write', {path: 'a', list: [1, null, 'é']},
                          new Uint8Array([0, 1, 2, 250, 255]));
            bridge.invoke('plugin:fs|write', {}, new Uint8Array(new Uint8Array([9, 8, 7, 6]).buffer, 1, 2));
            bridge.invoke('plugin:fs|write', {}, new Uint8Array(0).buffer);
            const refused = await bridge.invoke('plugin:fs|write', {}, 'text').catch((error) => error);
            return [window.__standIn.posted, refused];
        });
        const [messages, refused] = posted;
        assert.equal(refused, 'the body must be an ArrayBuffer or a typed array');
        assert.equal(messages.length, 4);
        const key = JSON.parse(messages[0]).key;
        const calls = messages.slice(1).map((text) => JSON.parse(text));
        assert.deepEqual(calls.map((call) => [call.kind, call.key, call.id, call.cmd]),
                         [['call', key, 1, 'plugin:fs|write'], ['call', key, 2, 'plugin:fs|write'],
                          ['call', key, 3, 'plugin:fs|write']]);
        assert.deepEqual(JSON.parse(calls[0].args), {path: 'a', list: [1, null, 'é']});
        assert.deepEqual(calls.map((call) => call.body), ['AAEC+v8=', 'CAc=', '']);
    });

    test('a byte answer in a shared buffer is that buffer, whatever its size', async () => {
        const page = await open();
        const outcome = await page.evaluate(async () => {
            const bridge = window.__WINDHOVER_INTERNALS__, {share, deliver, released} = window.__standIn;
            const sizes = [1, 64 << 20], buffers = sizes.map((size) => new ArrayBuffer(size));
            new Uint8Array(buffers[0])[0] = 250;
            new Uint8Array(buffers[1]).fill(7, (64 << 20) - 3);
            const calls = sizes.map(() => bridge.invoke('plugin:fs|read_file', {path: 'x'}));
            const empty = bridge.invoke('plugin:fs|read_file', {path: 'empty'});
            const stray = new ArrayBuffer(4), notOurs = new ArrayBuffer(2);
            share(stray, '{"kind":"bytes","id":99}');
            share(notOurs, '{"kind":"other","id":1}');
            share(notOurs, 'null');
            share(buffers[1], '{"kind":"bytes","id":2}');
            share(buffers[0], '{"kind":"bytes","id":1}');
            deliver('{"id":3,"kind":"bytes","base64":""}');
            const got = await Promise.all(calls);
            const none = await empty;
            return {
                same: got.map((buffer, i) => buffer === buffers[i]),
                first: new Uint8Array(got[0])[0],
                tail: [...new Uint8Array(got[1], (64 << 20) - 4)],
                empty: [none instanceof ArrayBuffer, none.byteLength],
                released: released.map((buffer) => buffer === stray),
            };
        });
        assert.deepEqual(outcome, {same: [true, true], first: 250, tail: [0, 7, 7, 7],
                                   empty: [true, 0], released: [true]});
    });

    test('answers and call-backs reach what they belong to', async () => {
        const page = await open();
        const warnings = [];
        page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
        const outcome = await page.evaluate(async () => {
            const bridge = window.__WINDHOVER_INTERNALS__, {deliver} = window.__standIn;
            const value = bridge.invoke('plugin:app|name');
            const bytes = bridge.invoke('plugin:fs|read_file', {path: 'x'});
            const error = bridge.invoke('plugin:fs|read_file', {path: 'y'});
            const got = [];
            const kept = bridge.callback((payload) => got.push(['kept', payload]));
            const dropped = bridge.callback((payload) => got.push(['dropped', payload]));
            bridge.uncallback(dropped);
            deliver('{"id":9,"kind":"value","value":"nobody asked"}');
            deliver('not json');
            deliver('{"id":3,"kind":"error","message":"no such file"}');
            deliver('{"id":2,"kind":"bytes","base64":"AP8Q"}');
            deliver('{"id":1,"kind":"value","value":{"name":"k"}}');
            deliver(`{"kind":"callback","id":${kept},"payload":[1,"a"]}`);
            deliver(`{"kind":"callback","id":${dropped},"payload":2}`);
            deliver('{"kind":"console","text":"Download refused"}');
            return [await value, [...new Uint8Array(await bytes)], await error.catch((e) => e), got];
        });
        assert.deepEqual(outcome, [{name: 'k'}, [0, 255, 16], 'no such file', [['kept', [1, 'a']]]]);
        assert.deepEqual(warnings, ['Download refused']);
    });
});
