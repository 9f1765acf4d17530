// Opens the HUD page straight from the front-end folder in headless Chromium, the way the
// shell would show it: one self-contained file, nothing else served.
import {fileURLToPath, pathToFileURL} from 'node:url';
import {chromium} from 'playwright-core';

export const HUD_PATH = fileURLToPath(new URL('../../ui/index.html', import.meta.url));
export const HUD_URL = pathToFileURL(HUD_PATH).href;

export const SAMPLE_SCRIPT =
    'In today\'s deep-dive, we are demonstrating 100% on-device AI synthesis. Notice how the ' +
    'gaze remains locked directly into the camera lens with sub-millisecond precision, ' +
    'bypassing all cloud latency...';

export const WINDOW_DEFAULT = {
    width: 1360,
    height: 900
};
export const WINDOW_MIN = {
    width: 1024,
    height: 720
};

export function launchChromium() {
    return chromium.launch({
        executablePath: '/usr/bin/chromium',
        args: [
            '--headless',
            '--no-sandbox',
            '--disable-gpu',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--no-first-run',
        ],
    });
}

// Each page gets its own context so no state leaks between cases. Every request the page
// makes is recorded, so a test can tell that nothing but the file itself was fetched.
export async function openHud(browser, {viewport = WINDOW_DEFAULT, beforeLoad} = {}) {
    const context = await browser.newContext({viewport});
    const page = await context.newPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    if (beforeLoad) {
        await beforeLoad(page);
    }
    await page.goto(HUD_URL);
    return {page, requests, close: () => context.close()};
}

export function rectOf(page, selector) {
    return page.locator(selector).evaluate((element) => {
        const {top, right, bottom, left, width, height} = element.getBoundingClientRect();
        return {top, right, bottom, left, width, height};
    });
}
