#!/usr/bin/env node
// Times the page in headless Chromium and prints its size, on a record file
// over the whole image (128 KiB), on that file repeated to 64 MiB, and on
// firmware where it lies: 2 MiB at 0x08000000, taken with the base and
// size fields. The
// round trip: from the click (the files chosen; the page reads them again
// as the run uses them) to the download offered, for the extraction and
// for the write-back of an edited image. A byte typed in the bytes beside
// the map: the page's work, from the key to the map and the verdict drawn
// (judged from the record file walked once, not by a run), and from the
// key to the next frame, which waits for the frame as well. Not a test: it
// prints figures and says whether they meet the targets (round trip under
// 50 ms, a typed byte's work within 8 ms, the page's files under 500 KB).
//
//   bench/web.mjs               the page in build-web/page, the programs in build/
//   BENCH_PAGE=DIR BENCH_PROGRAMS=DIR bench/web.mjs
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openBrowser, openPage, pointAtMap, setRemintOptions, setWindowFields } from '../tests/web/page_driver.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const pageFolder = process.env.BENCH_PAGE || path.join(root, 'build-web/page');
const programs = process.env.BENCH_PROGRAMS || path.join(root, 'build');
const typedBytes = 100;

function program(name, args, cwd) {
  const run = spawnSync(path.join(programs, name), args, { cwd, maxBuffer: 1 << 28 });
  if (run.status !== 0) throw new Error(`${name} ${args.join(' ')}: ${run.stderr}`);
  return run.stdout;
}

// In a folder of its own, a record file and its image with a few hundred
// bytes changed in three places, chosen by their paths as a file chooser
// gives them.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-web-'));
function files(generatorArgs, windowArgs) {
  const records = path.join(work, 'full.sb7');
  fs.writeFileSync(records, program('gen_records', generatorArgs));
  program('unmint', [...windowArgs, '--fill', 'FF', 'full.sb7'], work);
  const edited = path.join(work, 'full.bin');
  const bytes = fs.readFileSync(edited);
  for (const start of [0x100, 0x9000, 0x1f000]) for (let i = 0; i < 100; ++i) bytes[start + i] ^= 0x5a;
  fs.writeFileSync(edited, bytes);
  return { records, edited, size: fs.statSync(records).size };
}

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

async function timings(rounds, prepare, button, result) {
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    await prepare();
    times.push(await timeClick(button, result));
  }
  return figures(times);
}

// Typing: each pair of hex digits is a byte, and the second key of each
// makes the page judge it. The page's own handler runs first; a listener
// on the window, after it, notes when the drawing is done and the frame
// after it.
async function typing() {
  await page.evaluate(() => {
    window.typed = [];
    if (window.timesTyping) return;
    window.timesTyping = true;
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
  return { drawn: figures(typed.map(([drawn]) => drawn)), frame: figures(typed.map(([, frame]) => frame)),
    tone: await page.$eval('#remint-result', (element) => element.dataset.tone) };
}

const ms = (value) => value.toFixed(2).padStart(7);
const rows = [];
const met = [];
const firmware = { base: '0x08000000', size: '2M' };
for (const [name, args, rounds, window] of [['128 KiB', ['full', '1'], 30, {}], ['64 MiB', ['big', '64', '1'], 5, {}],
  ['2 MiB at 0x08000000', ['window', firmware.base, '0x200000'], 10, firmware]]) {
  const { records, edited, size } = files(args, Object.entries(window).flatMap(([part, value]) => [`--${part}`, value]));
  // A fresh page for each file, so that no bytes typed before are carried
  // over to it.
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
  const extract = await timings(rounds, async () => {
    await page.setInputFiles('#unmint-records', records);
    await page.check('input[name="fill"][value="FF"]');
    await setWindowFields(page, 'unmint', window);
  }, '#unmint-run', '#unmint-result');
  // Each round chooses the files afresh, as a user would.
  const writeBack = await timings(rounds, async () => {
    await page.setInputFiles('#remint-records', records);
    await page.setInputFiles('#remint-image', edited);
    await setRemintOptions(page, { fill: 'FF', ...window });
  }, '#remint-run', '#remint-result');
  const typed = await typing();
  const label = `${name} (${size}-byte file)`;
  rows.push([`${label}: extract, click to download, ${rounds} runs`, extract],
    [`${label}: write-back, click to download, ${rounds} runs`, writeBack],
    [`${label}: a typed byte, the page's work, ${typedBytes}`, typed.drawn],
    [`${label}: a typed byte, key to the next frame, ${typedBytes}`, typed.frame]);
  const roundTrip = extract.median + writeBack.median;
  met.push(`${name}: round trip, medians: ${roundTrip.toFixed(2)} ms` +
    (name === '128 KiB' ? ` (target under 50 ms: ${roundTrip < 50 ? 'met' : 'MISSED'})` : '') +
    `; a typed byte's work, median: ${typed.drawn.median.toFixed(2)} ms (target within 8 ms: ` +
    `${typed.drawn.median <= 8 ? 'met' : 'MISSED'}), to the next frame ${typed.frame.median.toFixed(2)} ms; ` +
    `the verdict after typing: ${typed.tone}`);
}
await browser.close();
fs.rmSync(work, { recursive: true, force: true });

console.log(`page in ${pageFolder}`);
console.log(`${'Chromium headless, in ms'.padEnd(90)}    min   median      max`);
for (const [name, numbers] of rows)
  console.log(`${name.padEnd(90)} ${ms(numbers.min)}  ${ms(numbers.median)}  ${ms(numbers.max)}`);
for (const line of met) console.log(line);
let total = 0;
for (const name of fs.readdirSync(pageFolder)) {
  const size = fs.statSync(path.join(pageFolder, name)).size;
  total += size;
  console.log(`${name.padEnd(20)} ${String(size).padStart(8)} bytes`);
}
console.log(`page files in all   ${String(total).padStart(8)} bytes ` +
  `(target under 500 KB: ${total < 500000 ? 'met' : 'MISSED'})`);
