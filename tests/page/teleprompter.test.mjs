// The teleprompter's states and events, driven as a user would (typing, clicking Start and
// Pause, scrolling by hand) on a paused page clock so every 30 ms tick can be counted.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {launchChromium, openHud, SAMPLE_SCRIPT} from './hud.mjs';

const LONG_SCRIPT = Array.from({length: 30}, (_, i) => `Line ${i + 1} of a long script`)
                        .join(
                            '\n',
                        );
const LOADED_AT = new Date('2025-03-01T09:00:00Z');

let browser;
before(async () => {
    browser = await launchChromium();
});
after(() => browser.close());

// Everything a case needs to act on the page and read its state; the read-outs that must
// never change are taken right after load and compared once the case is done.
async function openTeleprompter() {
    const hud =
        await openHud(browser, {beforeLoad: (page) => page.clock.install({time: LOADED_AT})});
    const {page} = hud;
    // Far enough ahead that a slow load never passes it; no timer exists yet to fire.
    await page.clock.pauseAt(new Date(LOADED_AT.getTime() + 3600 * 1000));
    const box = page.locator('#scriptInput');
    const readouts = () => page.evaluate(
        () => [...document.querySelectorAll(
                   'header, .metric-box, .hud-overlay, .card > p, footer, #wpmVal',
                   ),
    ].map((element) => element.innerText),
    );
    return {
        page,
        close: hud.close,
        readouts,
        fill: (text) => box.fill(text),
        replaceBy: async (text) => {
            await box.click();
            await page.keyboard.press('Control+A');
            await page.keyboard.type(text);
        },
        append: async (text) => {
            await box.click();
            await page.keyboard.press('Control+End');
            await page.keyboard.type(text);
        },
        empty: async () => {
            await box.click();
            await page.keyboard.press('Control+A');
            await page.keyboard.press('Backspace');
        },
        start: () => page.locator('button', {hasText: 'Start Teleprompter'}).click(),
        pause: () => page.locator('button', {hasText: 'Pause'}).click(),
        tick: (ms) => page.clock.runFor(ms),
        scrollByHand: (top) => page.evaluate((y) => (teleprompter.scrollTop = y), top),
        state: () => page.evaluate(() => ({
                                       top: teleprompter.scrollTop,
                                       max: teleprompter.scrollHeight - teleprompter.clientHeight,
                                       running: scrollInterval !== null,
                                       text: teleprompterText.innerText,
                                       box: scriptInput.value,
                                   })),
    };
}

async function expectState(t, expected) {
    const actual = await t.state();
    const picked = Object.fromEntries(Object.keys(expected).map((key) => [key, actual[key]]));
    assert.deepEqual(picked, expected);
    return actual;
}

const CASES = [
    {
        name: 'after load the sample stands still in both places and no timer runs',
        run: async (t) => {
            await t.tick(3000);
            await expectState(t, {top: 0, running: false, text: SAMPLE_SCRIPT, box: SAMPLE_SCRIPT});
        },
    },
    {
        name: 'typing while idle shows at once and moves nothing',
        run: async (t) => {
            await t.replaceBy('Hello studio');
            await expectState(t, {text: 'Hello studio', top: 0, running: false});
        },
    },
    {
        name: 'typing while scrolling shows at once and the scroll goes on',
        run: async (t) => {
            await t.fill(LONG_SCRIPT);
            await t.start();
            await t.tick(300);
            await t.append('\nA late line');
            await expectState(t, {text: `${LONG_SCRIPT}\nA late line`, top: 10, running: true});
            await t.tick(300);
            await expectState(t, {top: 20});
        },
    },
    {
        name: 'markup characters show literally',
        run: async (t) => {
            const script = '<b>bold</b> & <img src=x onerror=alert(1)> &amp;';
            await t.replaceBy(script);
            await expectState(t, {text: script});
            const elements = await t.page.evaluate(() => teleprompterText.children.length);
            assert.equal(elements, 0);
        },
    },
    {
        name: 'an empty line shows as one and a run of blanks as one blank',
        run: async (t) => {
            await t.replaceBy('one\n\ntwo     three   ');
            await expectState(t, {text: 'one\n\ntwo three'});
            const gap = await t.page.evaluate(() => {
                const lineTop = (node) => {
                    const range = document.createRange();
                    range.selectNodeContents(node);
                    return range.getBoundingClientRect().top;
                };
                const nodes = [...teleprompterText.childNodes].filter((n) => n.nodeType === 3);
                return lineTop(nodes.at(-1)) - lineTop(nodes[0]);
            });
            assert.ok(Math.abs(gap - 2 * 43.2) < 0.5, `two line heights apart, got ${gap}`);
        },
    },
    {
        name: 'Start scrolls 1px every 30 ms, the first step 30 ms after the press',
        run: async (t) => {
            await t.fill(LONG_SCRIPT);
            await t.start();
            await t.tick(29);
            await expectState(t, {top: 0, running: true});
            await t.tick(1);
            await expectState(t, {top: 1});
            await t.tick(270);
            await expectState(t, {top: 10});
        },
    },
    {
        name: 'a second Start replaces the timer and keeps the speed',
        run: async (t) => {
            await t.fill(LONG_SCRIPT);
            await t.start();
            await t.tick(165);
            await expectState(t, {top: 5});
            await t.start();
            // The old timer would have stepped at 180 ms; the fresh one steps at 195 ms.
            await t.tick(20);
            await expectState(t, {top: 5});
            await t.tick(10);
            await expectState(t, {top: 6});
            await t.tick(300);
            await expectState(t, {top: 16, running: true});
        },
    },
    {
        name: 'Pause while idle does nothing',
        run: async (t) => {
            await t.pause();
            await t.tick(300);
            await expectState(t, {top: 0, running: false, text: SAMPLE_SCRIPT});
        },
    },
    {
        name: 'Start after Pause continues from where the view stopped',
        run: async (t) => {
            await t.fill(LONG_SCRIPT);
            await t.start();
            await t.tick(300);
            await t.pause();
            await expectState(t, {top: 10, running: false});
            await t.tick(300);
            await expectState(t, {top: 10});
            await t.start();
            await t.tick(300);
            await expectState(t, {top: 20, running: true});
        },
    },
    {
        name: 'a script that fits never moves, yet the timer runs until Pause',
        run: async (t) => {
            await t.replaceBy('A short script');
            await t.start();
            await t.tick(3000);
            await expectState(t, {top: 0, max: 0, running: true});
            await t.pause();
            await expectState(t, {running: false});
        },
    },
    {
        name: 'at the end the view stands still and follows a hand scroll up and added text',
        run: async (t) => {
            await t.fill(LONG_SCRIPT);
            await t.start();
            const {max} = await t.state();
            await t.scrollByHand(max - 3);
            await t.tick(300);
            await expectState(t, {top: max, running: true});
            await t.tick(3000);
            await expectState(t, {top: max, running: true});

            await t.scrollByHand(max - 100);
            await t.tick(300);
            await expectState(t, {top: max - 90});
            await t.tick(3000);
            await expectState(t, {top: max});

            await t.append('\nOne more line\nAnd another');
            const grown = await t.state();
            assert.ok(grown.max > max, 'added lines lengthen the text');
            await t.tick(300);
            await expectState(t, {top: max + 10});
        },
    },
    {
        name: 'a hand scroll during a run is where the next ticks go on from',
        run: async (t) => {
            await t.fill(LONG_SCRIPT);
            await t.start();
            await t.tick(300);
            await t.scrollByHand(200);
            await t.tick(300);
            await expectState(t, {top: 210, running: true});
        },
    },
    {
        name: 'emptying the box keeps the overlay and the 120px space',
        run: async (t) => {
            await t.empty();
            await expectState(t, {text: '', box: ''});
            const view = await t.page.evaluate(
                () => ({
                    overlay: [...teleprompter.querySelectorAll('.hud-overlay > span')].map(
                        (label) => label.innerText,
                        ),
                    textHeight: teleprompterText.getBoundingClientRect().height,
                    textInView: teleprompterText.parentElement === teleprompter,
                }));
            assert.deepEqual(view, {
                overlay: ['[REC] 4K 60FPS', 'AI EYE-CONTACT: ACTIVE'],
                textHeight: 120,
                textInView: true,
            });
        },
    },
];

describe('teleprompter behaviour', () => {
    for (const {name, run} of CASES) {
        test(name, async () => {
            const t = await openTeleprompter();
            try {
                const readouts = await t.readouts();
                assert.ok(readouts.includes('145 WPM'));
                await run(t);
                assert.deepEqual(await t.readouts(), readouts, 'fixed read-outs changed');
            } finally {
                await t.close();
            }
        });
    }
});
