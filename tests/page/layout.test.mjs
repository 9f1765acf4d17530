// How the HUD looks and answers the pointer in a real browser: texts as a user reads them,
// the two-column frame at the window sizes the app allows, and the teleprompter view.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {HUD_URL, launchChromium, openHud, rectOf, SAMPLE_SCRIPT, WINDOW_DEFAULT, WINDOW_MIN,} from './hud.mjs';

const LONG_SCRIPT = Array.from({length: 30}, (_, i) => `Line ${i + 1} of a long script`)
                        .join(
                            '\n',
                        );

let browser;
before(async () => {
    browser = await launchChromium();
});
after(() => browser.close());

async function withHud(options, body) {
    const hud = await openHud(browser, options);
    try {
        await body(hud.page, hud);
    } finally {
        await hud.close();
    }
}

function near(actual, expected, tolerance, what) {
    assert.ok(
        Math.abs(actual - expected) <= tolerance,
        `${what}: ${actual} is not within ${tolerance} of ${expected}`,
    );
}

// [element, text in the document, text as shown]
const TEXTS = [
    ['.brand > span:first-child', 'KESTRAVA CONTENT STUDIO', 'KESTRAVA CONTENT STUDIO'],
    ['.badge', 'NATIVE WINDHOVER v2 HUD', 'NATIVE WINDHOVER v2 HUD'],
    [
        'header > div:last-child',
        'Engine: \u25cf REAL-TIME GAZE CORRECTION & CLONER',
        'Engine: \u25cf REAL-TIME GAZE CORRECTION & CLONER',
    ],
    ['h2 >> nth=0', 'CONTENT RECONNAISSANCE & SCRIPT', 'CONTENT RECONNAISSANCE & SCRIPT'],
    ['h2 >> nth=1', 'AUTONOMOUS STUDIO VIEW', 'AUTONOMOUS STUDIO VIEW'],
    [
        '.card p >> nth=0',
        'Write or auto-generate your video script. AI Vision Engine synchronizes teleprompter ' +
            'scrolling directly with vocal cadence.',
        'Write or auto-generate your video script. AI Vision Engine synchronizes teleprompter ' +
            'scrolling directly with vocal cadence.',
    ],
    ['button >> nth=0', 'Start Teleprompter', 'START TELEPROMPTER'],
    ['button >> nth=1', 'Pause', 'PAUSE'],
    ['.metric-lbl >> nth=0', 'Gaze Lock', 'GAZE LOCK'],
    ['.metric-lbl >> nth=1', 'WPM Speed', 'WPM SPEED'],
    ['.metric-lbl >> nth=2', 'Voice Latency', 'VOICE LATENCY'],
    ['.metric-val >> nth=0', '99.4%', '99.4%'],
    ['#wpmVal', '145 WPM', '145 WPM'],
    ['.metric-val >> nth=2', '0.3 ms', '0.3 ms'],
    ['.hud-overlay span >> nth=0', '[REC] 4K 60FPS', '[REC] 4K 60FPS'],
    ['.hud-overlay span >> nth=1', 'AI EYE-CONTACT: ACTIVE', 'AI EYE-CONTACT: ACTIVE'],
    ['#teleprompterText', `\n${' '.repeat(10)}${SAMPLE_SCRIPT}\n${' '.repeat(8)}`, SAMPLE_SCRIPT],
    [
        '.card p >> nth=1',
        'Direct-to-Silicon NPU Acceleration Active | Zero Cloud Data Exposure',
        'Direct-to-Silicon NPU Acceleration Active | Zero Cloud Data Exposure',
    ],
    [
        'footer',
        'Tiberlune Kestrava Labs \u2014 100% Native Architecture | Zero Cloud Bills | ' +
            'Air-Gapped Precision',
        'Tiberlune Kestrava Labs \u2014 100% Native Architecture | Zero Cloud Bills | ' +
            'Air-Gapped Precision',
    ],
];

// [tag, class, id, inline style] of every element in the body, in document order.
const ELEMENT_TREE = [
    ['HEADER', '', '', ''],
    ['DIV', 'brand', '', ''],
    ['SPAN', '', '', ''],
    ['SPAN', 'badge', '', ''],
    ['DIV', '', '', 'font-size: 13px; color: var(--text-muted);'],
    ['SPAN', '', '', 'color: var(--cyan);'],
    ['MAIN', '', '', ''],
    ['DIV', 'card', '', ''],
    ['H2', '', '', ''],
    ['P', '', '', 'font-size: 13px; color: var(--text-muted);'],
    ['TEXTAREA', '', 'scriptInput', ''],
    ['DIV', 'btn-group', '', ''],
    ['BUTTON', '', '', ''],
    ['BUTTON', '', '', 'background: rgba(255,255,255,0.1); color: #fff;'],
    ['DIV', 'metrics-grid', '', ''],
    ...[null, 'wpmVal', null].flatMap(
        (valueId) => [
            ['DIV', 'metric-box', '', ''],
            ['DIV', 'metric-lbl', '', ''],
            ['DIV', 'metric-val', valueId ?? '', ''],
]),
    ['DIV', 'card', '', ''],
    ['H2', '', '', ''],
    ['DIV', 'teleprompter-view', 'teleprompter', ''],
    ['DIV', 'hud-overlay', '', ''],
    ['SPAN', '', '', ''],
    ['SPAN', '', '', ''],
    ['DIV', '', 'teleprompterText', 'padding-top: 120px;'],
    ['P', '', '', 'font-size: 12px; color: var(--text-muted); text-align: center;'],
    ['FOOTER', '', '', ''],
    ['SCRIPT', '', '', ''],
];

describe('HUD page content', () => {
    test('shows its texts, capitals and ampersands as the user reads them', async () => {
        await withHud({}, async (page) => {
            assert.equal(
                await page.title(), 'Kestrava Content Engine \u2014 Autonomous Video Studio');
            for (const [selector, inDocument, shown] of TEXTS) {
                const element = page.locator(selector);
                assert.equal(await element.textContent(), inDocument, selector);
                assert.equal(await element.innerText(), shown, selector);
            }
            assert.equal(await page.locator('#scriptInput').inputValue(), SAMPLE_SCRIPT);
        });
    });

    test(
        'has the element tree of the HUD with the script as the body\u2019s last child',
        async () => {
            await withHud({}, async (page) => {
                const tree = await page.evaluate(
                    () => [...document.body.querySelectorAll('*')].map(
                        (element) =>
                            [element.tagName,
                             element.className,
                             element.id,
                             element.getAttribute('style') ?? '',
                ]),
                );
                assert.deepEqual(tree, ELEMENT_TREE);
                const wiring = await page.evaluate(
                    () => ({
                        last: document.body.lastElementChild.tagName,
                        classic: [...document.scripts].map((s) => s.src + s.type),
                        clicks: [...document.querySelectorAll('button')].map(
                            (b) => b.getAttribute('onclick')),
                        lang: document.documentElement.lang,
                        charset: document.characterSet,
                        viewport: document.querySelector('meta[name=viewport]').content,
                    }));
                assert.deepEqual(wiring, {
                    last: 'SCRIPT',
                    classic: [''],
                    clicks: ['startTeleprompter()', 'pauseTeleprompter()'],
                    lang: 'en',
                    charset: 'UTF-8',
                    viewport: 'width=device-width, initial-scale=1.0',
                });
            });
        });

    test('fetches nothing but its own file', async () => {
        await withHud({}, async (page, {requests}) => {
            // Rendering and typing are when fonts or images would be fetched.
            await page.screenshot();
            await page.locator('#scriptInput').fill('Offline check');
            await page.locator('button', {hasText: 'Start Teleprompter'}).click();
            await page.waitForTimeout(200);
            assert.deepEqual(requests, [HUD_URL]);
            const resources = await page.evaluate(() => performance.getEntriesByType('resource'));
            assert.deepEqual(resources, []);
        });
    });
});

describe('HUD page frame', () => {
    for (const viewport of [WINDOW_MIN, WINDOW_DEFAULT]) {
        test(`two cards side by side at ${viewport.width}x${viewport.height}`, async () => {
            await withHud({viewport}, async (page) => {
                const main = await rectOf(page, 'main');
                const left = await rectOf(page, '.card >> nth=0');
                const right = await rectOf(page, '.card >> nth=1');
                const width = await page.evaluate(() => document.documentElement.clientWidth);
                near(main.width, Math.min(1300, width), 0.5, 'main width');
                near(main.left, width - main.right, 0.5, 'main centred');
                near(left.top, right.top, 0.5, 'cards in one row');
                near(left.height, right.height, 0.5, 'cards stretched to the row');
                near(right.left - left.right, 30, 0.5, 'gap');
                near(right.width / left.width, 1.2, 0.005, 'column ratio');
                near(left.left - main.left, 40, 0.5, 'main padding');
            });
        });
    }

    test('the footer rests on the bottom edge of a tall window', async () => {
        const viewport = {width: 1360, height: 1400};
        await withHud({viewport}, async (page) => {
            const footer = await rectOf(page, 'footer');
            near(footer.bottom, viewport.height, 0.5, 'footer bottom');
            const scrollable = await page.evaluate(
                () => document.documentElement.scrollHeight > innerHeight,
            );
            assert.equal(scrollable, false);
        });
    });

    test('a short window scrolls the whole document, header included', async () => {
        const viewport = {width: 1024, height: 500};
        await withHud({viewport}, async (page) => {
            await page.mouse.move(500, 250);
            await page.mouse.wheel(0, 2000);
            await page.waitForFunction(
                () => scrollY === document.documentElement.scrollHeight - innerHeight,
            );
            const scrolled = await page.evaluate(() => scrollY);
            assert.ok(scrolled > 0);
            const header = await rectOf(page, 'header');
            const footer = await rectOf(page, 'footer');
            near(header.top, -scrolled, 0.5, 'header scrolled out');
            near(footer.bottom, viewport.height, 0.5, 'footer at the end');
        });
    });
});

describe('teleprompter view', () => {
    test(
        'the first line of the script stands 144px below the inner top, under the overlay',
        async () => {
            await withHud({}, async (page) => {
                const geometry = await page.evaluate(() => {
                    const view = document.getElementById('teleprompter');
                    const range = document.createRange();
                    range.selectNodeContents(document.getElementById('teleprompterText'));
                    const firstLine = [...range.getClientRects()].find((rect) => rect.height > 0);
                    const lineHeight = parseFloat(getComputedStyle(view).lineHeight);
                    const overlay = view.querySelector('.hud-overlay').getBoundingClientRect();
                    const frame = view.getBoundingClientRect();
                    const innerTop = frame.top + view.clientTop;
                    return {
                        // The text run sits centred in its 1.8 line box.
                        lineTop: firstLine.top - (lineHeight - firstLine.height) / 2 - innerTop,
                        lineHeight,
                        overlayTop: overlay.top - innerTop,
                        overlayLeft: overlay.left - (frame.left + view.clientLeft),
                        overlayRight:
                            frame.left + view.clientLeft + view.clientWidth - overlay.right,
                        overlayBottom: overlay.bottom - innerTop,
                    };
                });
                near(geometry.lineHeight, 43.2, 0.01, 'line height');
                near(geometry.lineTop, 144, 1, 'first line');
                near(geometry.overlayTop, 15, 0.5, 'overlay top');
                near(geometry.overlayLeft, 20, 0.5, 'overlay left');
                near(geometry.overlayRight, 20, 0.5, 'overlay right');
                assert.ok(geometry.overlayBottom < geometry.lineTop, 'overlay above the text');
            });
        });

    test('the overlay scrolls away with the text and lets the pointer through', async () => {
        await withHud({}, async (page) => {
            await page.locator('#scriptInput').fill(LONG_SCRIPT);
            const label = await rectOf(page, '.hud-overlay span >> nth=1');
            const x = label.left + label.width / 2;
            const y = label.top + label.height / 2;
            const hit = await page.evaluate(([px, py]) => {
                const element = document.elementFromPoint(px, py);
                return {
                    inOverlay: element.closest('.hud-overlay') !== null,
                    inView: element.closest('#teleprompter') !== null,
                };
            }, [x, y]);
            assert.deepEqual(hit, {inOverlay: false, inView: true});

            await page.mouse.move(x, y);
            await page.mouse.wheel(0, 120);
            await page.waitForFunction(() => teleprompter.scrollTop >= 100);
            const scrolled = await page.evaluate(() => teleprompter.scrollTop);
            const moved = await rectOf(page, '.hud-overlay span >> nth=1');
            near(moved.top, label.top - scrolled, 0.5, 'overlay moved with the content');
        });
    });
});

// Page-side: the running transitions of the button labelled `text`, or null while none run.
function buttonTransitions(text) {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent === text);
    const transitions = button.getAnimations().map((transition) => {
        const {duration, easing} = transition.effect.getTiming();
        return `${transition.transitionProperty} ${duration} ${easing}`;
    });
    return transitions.sort().join(', ') || null;
}

// Page-side: whether the button labelled `text` stands at `top` with the box shadow `shadow`,
// its transitions over. A transition that looks done in its last instant is still running, and
// one turned back then is shortened by that instant, so the next change waits for the end.
function buttonLooks([text, {top, shadow}]) {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent === text);
    return Math.abs(button.getBoundingClientRect().top - top) < 0.01 &&
        getComputedStyle(button).boxShadow === shadow && button.getAnimations().length === 0;
}

describe('script box and buttons', () => {
    // The drag must resize a box that allows it, or a fixed size proves nothing.
    for (const [name, allowResize, resized] of [
             ['as shipped', false, false],
             ['with resizing allowed', true, true],
    ]) {
        test(`dragging the script box corner ${name}`, async () => {
            await withHud({}, async (page) => {
                if (allowResize) {
                    await page.addStyleTag({content: 'textarea { resize: both; }'});
                }
                const before = await rectOf(page, '#scriptInput');
                await page.mouse.move(before.right - 2, before.bottom - 2);
                await page.mouse.down();
                await page.mouse.move(before.right + 60, before.bottom + 80, {steps: 5});
                await page.mouse.up();
                const after = await rectOf(page, '#scriptInput');
                assert.equal(after.height !== before.height, resized);
            });
        });
    }

    test('focusing the script box turns its border cyan with no outline', async () => {
        await withHud({}, async (page) => {
            const box = page.locator('#scriptInput');
            const look = () => box.evaluate((element) => {
                const style = getComputedStyle(element);
                return {border: style.borderTopColor, outline: style.outlineStyle};
            });
            assert.equal((await look()).border, 'rgba(255, 255, 255, 0.1)');
            await box.click();
            assert.equal(await page.evaluate(() => document.activeElement.id), 'scriptInput');
            assert.deepEqual(await look(), {border: 'rgb(6, 182, 212)', outline: 'none'});
        });
    });

    for (const label of ['Start Teleprompter', 'Pause']) {
        test(`hovering ${label} lifts it 2px with a glow and eases back in 0.2s`, async () => {
            await withHud({}, async (page) => {
                const button = page.locator('button', {hasText: label});
                // The page's animation clock is held while each change starts, so the
                // transitions can be read however slowly the machine runs.
                const devtools = await page.context().newCDPSession(page);
                await devtools.send('Animation.enable');
                const animationsRun = (playing) =>
                    devtools.send('Animation.setPlaybackRate', {playbackRate: playing ? 1 : 0});
                const transitionsOnHold = () =>
                    page.waitForFunction(buttonTransitions, label, {timeout: 5000})
                        .then((handle) => handle.jsonValue());
                const reaches = (look) =>
                    page.waitForFunction(buttonLooks, [label, look], {timeout: 5000});
                const resting = {
                    top: (await button.boundingBox()).y,
                    shadow: await button.evaluate((element) => getComputedStyle(element).boxShadow),
                };
                assert.equal(resting.shadow, 'none');
                const center = await button.boundingBox().then(
                    (box) => [box.x + box.width / 2, box.y + box.height / 2]);
                const expectedTransitions = 'box-shadow 200 ease, transform 200 ease';

                await animationsRun(false);
                await page.mouse.move(...center);
                assert.equal(await transitionsOnHold(), expectedTransitions);
                await animationsRun(true);
                await reaches(
                    {top: resting.top - 2, shadow: 'rgba(6, 182, 212, 0.4) 0px 4px 20px 0px'});

                await animationsRun(false);
                await page.mouse.move(5, 5);
                assert.equal(await transitionsOnHold(), expectedTransitions);
                await animationsRun(true);
                await reaches(resting);
            });
        });
    }
});
