#!/usr/bin/env node
// Times the page in headless Chromium and prints its size. The 128 KiB
// round trip: from the click (the files chosen; the page reads them again
// as the run uses them) to the download offered, for the extraction of a
// record file that covers the whole image and for the write-back of an
// edited image into it. A byte typed in the bytes beside the map: from
// the key to the map and the verdict drawn (the dry run that each byte
// starts, and the drawing), and to the next frame. Not a test: it prints
// figures and says whether they meet the targets (round trip under 50 ms,
// a typed byte within 16 ms, the page's files under 500 KB).
//
//   bench/web.mjs               the page in build-web/page, the programs in build/
//   BENCH_PAGE=DIR BENCH_PROGRAMS=DIR bench/web.mjs
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chooseRemintFiles, openBrowser, openPage, pointAtMap, setRemintOptions } from '../tests/web/page_driver.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const pageFolder = process.env.BENCH_PAGE || path.join(root, 'build-web/page');
const programs = process.env.BENCH_PROGRAMS || path.join(root, 'build');
const rounds = 30;
const typedBytes = 100;

function program(name, args, cwd) {
  const run = spawnSync(path.join(programs, name), args, { cwd });
  if (run.status !== 0) throw new Error(`${name} ${args.join(' ')}: ${run.stderr}`);
  return run.stdout;
}

// A record file over the whole image, its image, and that image with a
// few hundred bytes changed in three places.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-web-'));
const records = program('gen_records', ['full', '1']);
fs.writeFileSync(path.join(work, 'full.sb7'), records);
program('unmint', ['--fill', 'FF', 'full.sb7'], work);
const edited = fs.readFileSync(path.join(work, 'full.bin'));
for (const start of [0x100, 0x9000, 0x1f000]) for (let i = 0; i < 100; ++i) edited[start + i] ^= 0x5a;
fs.rmSync(work, { recursive: true, force: true });

const browser = await openBrowser({ viewport: { width: 1280, height: 800 } });
const { page } = await openPage(browser, path.join(pageFolder, 'index.html'));

// The milliseconds from the click to the download link in the page.
function timeClick(button, result) {
  return page.evaluate(([buttonSelector, resultSelector]) => new Promise((resolve, reject) => {
    const shown = document.querySelector(resultSelector);
    const before = Number(shown.dataset.runs || 0);
    const start = performance.now();
    new MutationObserver((changes, observer) => {
      if (Number(shown.dataset.runs || 0) === before) return;
      const took = performance.now() - start;
      observer.disconnect();
      if (shown.querySelector('a.download')) resolve(took);
      else reject(new Error('no download offered'));
    }).observe(shown, { attributes: true, attributeFilter: ['data-runs'] });
    document.querySelector(buttonSelector).click();
  }), [button, result]);
}

function figures(times) {
  times.sort((a, b) => a - b);
  return { min: times[0], median: times[Math.floor(times.length / 2)], max: times[times.length - 1] };
}

async function timings(prepare, button, result) {
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    await prepare();
    times.push(await timeClick(button, result));
  }
  return figures(times);
}

const extract = await timings(async () => {
  await page.setInputFiles('#unmint-records', { name: 'full.sb7', mimeType: 'application/octet-stream',
    buffer: records });
  await page.check('input[name="fill"][value="FF"]');
}, '#unmint-run', '#unmint-result');
// Each round chooses the files afresh, as a user would.
const writeBack = await timings(async () => {
  await chooseRemintFiles(page, 'full.sb7', records, 'full.bin', edited);
  await setRemintOptions(page, { fill: 'FF' });
}, '#remint-run', '#remint-result');

// Typing: each pair of hex digits is a byte, and the second key of each
// starts the dry run. The page's own handler runs first; a listener on
// the window, after it, notes when the drawing is done and the frame
// after it.
await page.evaluate(() => {
  window.typed = [];
  window.addEventListener('keydown', (event) => {
    if (event.key !== '5') return;
    const drawn = performance.now();
    requestAnimationFrame(() => window.typed.push([drawn - event.timeStamp, performance.now() - event.timeStamp]));
  });
});
await pointAtMap(page, 0x4000);
await page.focus('#hex');
for (let i = 0; i < typedBytes; ++i) {
  await page.keyboard.press('a');
  await page.keyboard.press('5');
  await page.waitForFunction((count) => window.typed.length >= count, i + 1);
}
const typed = await page.evaluate(() => window.typed);
const typedDrawn = figures(typed.map(([drawn]) => drawn));
const typedFrame = figures(typed.map(([, frame]) => frame));
const runsAfterTyping = await page.$eval('#remint-result', (element) => element.dataset.tone);
await browser.close();

const ms = (value) => value.toFixed(2).padStart(7);
console.log(`page in ${pageFolder}; ${records.length}-byte record file over the whole image`);
console.log('Chromium headless, in ms                       min   median      max');
for (const [name, numbers] of [
  [`extract (unmint), click to download, ${rounds} runs`, extract],
  [`write-back (remint), click to download, ${rounds} runs`, writeBack],
  [`a typed byte, key to map and verdict drawn, ${typedBytes}`, typedDrawn],
  [`a typed byte, key to the next frame, ${typedBytes}`, typedFrame],
])
  console.log(`${name.padEnd(44)} ${ms(numbers.min)}  ${ms(numbers.median)}  ${ms(numbers.max)}`);
const roundTrip = extract.median + writeBack.median;
console.log(`round trip, medians: ${roundTrip.toFixed(2)} ms (target under 50 ms: ${roundTrip < 50 ? 'met' : 'MISSED'})`);
console.log(`a typed byte, median to the next frame: ${typedFrame.median.toFixed(2)} ms (target within 16 ms: ` +
  `${typedFrame.median <= 16 ? 'met' : 'MISSED'}); the verdict after typing: ${runsAfterTyping}`);
let total = 0;
for (const name of fs.readdirSync(pageFolder)) {
  const size = fs.statSync(path.join(pageFolder, name)).size;
  total += size;
  console.log(`${name.padEnd(20)} ${String(size).padStart(8)} bytes`);
}
console.log(`page files in all   ${String(total).padStart(8)} bytes ` +
  `(target under 500 KB: ${total < 500000 ? 'met' : 'MISSED'})`);
