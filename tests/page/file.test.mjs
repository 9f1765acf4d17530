// The page is compressed into the executable byte for byte, so its bytes are part of the
// contract: encoding, line ends, the few non-ASCII characters and the one style sheet.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {describe, test} from 'node:test';

import {HUD_PATH, SAMPLE_SCRIPT} from './hud.mjs';

const bytes = readFileSync(HUD_PATH);
const text = new TextDecoder('utf-8', {fatal: true}).decode(bytes);

const STYLE_RULES = [
    [
        ':root',
        [
            '--bg-base: #06090e',
            '--bg-card: rgba(13, 17, 27, 0.85)',
            '--border: rgba(6, 182, 212, 0.25)',
            '--cyan: #06b6d4',
            '--cyan-glow: rgba(6, 182, 212, 0.4)',
            '--gold: #e5a93c',
            '--text-main: #f8fafc',
            '--text-muted: #94a3b8',
            '--emerald: #10b981',
        ],
    ],
    [
        '*',
        [
            'box-sizing: border-box',
            'margin: 0',
            'padding: 0',
            'font-family: -apple-system, BlinkMacSystemFont, \'Segoe UI\', Roboto, sans-serif',
        ],
    ],
    [
        'body',
        [
            'background-color: var(--bg-base)',
            'color: var(--text-main)',
            'min-height: 100vh',
            'display: flex',
            'flex-direction: column',
        ],
    ],
    [
        'header',
        [
            'padding: 20px 40px',
            'display: flex',
            'justify-content: space-between',
            'align-items: center',
            'border-bottom: 1px solid var(--border)',
            'background: rgba(6, 9, 14, 0.8)',
            'backdrop-filter: blur(12px)',
        ],
    ],
    [
        '.brand',
        [
            'font-size: 20px',
            'font-weight: 700',
            'color: var(--cyan)',
            'letter-spacing: 1px',
            'display: flex',
            'align-items: center',
            'gap: 10px',
        ],
    ],
    [
        '.badge',
        [
            'background: rgba(6, 182, 212, 0.15)',
            'border: 1px solid var(--cyan)',
            'color: var(--cyan)',
            'padding: 4px 10px',
            'border-radius: 20px',
            'font-size: 11px',
        ],
    ],
    [
        'main',
        [
            'flex: 1',
            'padding: 40px',
            'max-width: 1300px',
            'margin: 0 auto',
            'width: 100%',
            'display: grid',
            'grid-template-columns: 1fr 1.2fr',
            'gap: 30px',
        ],
    ],
    [
        '.card',
        [
            'background: var(--bg-card)',
            'border: 1px solid var(--border)',
            'border-radius: 16px',
            'padding: 30px',
            'backdrop-filter: blur(16px)',
            'box-shadow: 0 10px 30px rgba(0,0,0,0.5)',
            'display: flex',
            'flex-direction: column',
            'gap: 20px',
        ],
    ],
    [
        'h2',
        [
            'font-size: 18px',
            'color: var(--cyan)',
            'border-bottom: 1px solid rgba(6, 182, 212, 0.15)',
            'padding-bottom: 10px',
        ],
    ],
    [
        'textarea',
        [
            'width: 100%',
            'height: 160px',
            'background: rgba(0,0,0,0.4)',
            'border: 1px solid rgba(255,255,255,0.1)',
            'border-radius: 8px',
            'padding: 14px',
            'color: #fff',
            'resize: none',
            'font-size: 14px',
            'line-height: 1.6',
        ],
    ],
    ['textarea:focus', ['outline: none', 'border-color: var(--cyan)']],
    ['.btn-group', ['display: flex', 'gap: 12px']],
    [
        'button',
        [
            'flex: 1',
            'background: linear-gradient(135deg, #06b6d4, #0284c7)',
            'color: #fff',
            'border: none',
            'padding: 14px 20px',
            'border-radius: 8px',
            'font-weight: 600',
            'cursor: pointer',
            'transition: all 0.2s',
            'text-transform: uppercase',
            'letter-spacing: 1px',
            'font-size: 11px',
        ],
    ],
    ['button:hover', ['transform: translateY(-2px)', 'box-shadow: 0 4px 20px var(--cyan-glow)']],
    [
        '.teleprompter-view',
        [
            'width: 100%',
            'height: 380px',
            'background: #000',
            'border-radius: 12px',
            'border: 1px solid var(--border)',
            'padding: 24px',
            'position: relative',
            'overflow-y: auto',
            'font-size: 24px',
            'line-height: 1.8',
            'color: var(--gold)',
            'text-align: center',
        ],
    ],
    [
        '.hud-overlay',
        [
            'position: absolute',
            'top: 15px',
            'left: 20px',
            'right: 20px',
            'display: flex',
            'justify-content: space-between',
            'pointer-events: none',
            'font-size: 12px',
            'color: var(--emerald)',
        ],
    ],
    [
        '.metrics-grid',
        ['display: grid', 'grid-template-columns: repeat(3, 1fr)', 'gap: 15px'],
    ],
    [
        '.metric-box',
        [
            'background: rgba(255,255,255,0.03)',
            'border: 1px solid rgba(255,255,255,0.08)',
            'border-radius: 8px',
            'padding: 15px',
            'text-align: center',
        ],
    ],
    [
        '.metric-val',
        ['font-size: 18px', 'font-weight: 700', 'color: var(--emerald)', 'margin-top: 5px'],
    ],
    ['.metric-lbl', ['font-size: 11px', 'color: var(--text-muted)', 'text-transform: uppercase']],
    [
        'footer',
        [
            'padding: 20px',
            'text-align: center',
            'font-size: 12px',
            'color: var(--text-muted)',
            'border-top: 1px solid rgba(255,255,255,0.05)',
        ],
    ],
];

function countOf(haystack, needle) { return haystack.split(needle).length - 1; }

describe('the page file', () => {
    test('is UTF-8 text with single line feeds, no tabs and about 8 kB', () => {
        assert.ok(text.startsWith('<!DOCTYPE html>\n'));
        assert.ok(text.endsWith('</html>\n'));
        assert.equal(countOf(text, '\r'), 0, 'carriage return');
        assert.equal(countOf(text, '\t'), 0, 'tab');
        assert.equal(bytes[0], 0x3c, 'no byte-order mark');
        assert.ok(bytes.length > 7000 && bytes.length < 9000, `${bytes.length} bytes`);
    });

    test('holds no characters outside ASCII but two em dashes and the black circle', () => {
        const outside = [...text].filter((c) => c.codePointAt(0) > 0x7f);
        assert.deepEqual(outside, ['\u2014', '\u25cf', '\u2014']);
        assert.match(
            text, /<title>Kestrava Content Engine \u2014 Autonomous Video Studio<\/title>/);
        assert.match(text, /\u25cf REAL-TIME GAZE CORRECTION &amp; CLONER/);
        assert.match(text, /Tiberlune Kestrava Labs \u2014 100% Native Architecture/);
    });

    test('carries the sample script twice and loads nothing from elsewhere', () => {
        assert.equal(SAMPLE_SCRIPT.length, 199);
        assert.equal(countOf(text, SAMPLE_SCRIPT), 2);
        for (const reference of ['src=', 'href=', 'url(', '@import', '://', '<link', '<iframe']) {
            assert.equal(countOf(text, reference), 0, reference);
        }
        assert.equal(countOf(text, '<style>'), 1);
        assert.equal(countOf(text, '<script>'), 1);
    });

    test('has exactly the style rules of the HUD, in order, and nothing else', () => {
        const sheet = text.slice(text.indexOf('<style>') + 7, text.indexOf('</style>'));
        const rulePattern = /([^{}]+)\{([^{}]*)\}/g;
        const rules = [...sheet.matchAll(rulePattern)].map(
            ([, selector, body]) =>
                [selector.trim(),
                 body.split(';')
                     .map((declaration) => declaration.trim().replace(/\s*:\s*/, ': '))
                     .filter(Boolean),
        ]);
        assert.deepEqual(rules, STYLE_RULES);
        assert.equal(sheet.replace(rulePattern, '').trim(), '', 'text outside the rules');
        assert.ok(!/z-index|@media|@keyframes|!important/.test(sheet));
    });
});
