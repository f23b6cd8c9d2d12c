#!/usr/bin/env node
// Times the page's 128 KiB round trip in headless Chromium: from the
// user's choice (the files already read) to the download offered, for the
// extraction of a record file that covers the whole image and for the
// write-back of an edited image into it, and prints the page's size. Not
// a test: it prints figures and says whether they meet the 50 ms target.
//
//   bench/web.mjs               the page in build-web/page, the programs in build/
//   BENCH_PAGE=DIR BENCH_PROGRAMS=DIR bench/web.mjs
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chooseRemintFiles, openBrowser, openPage } from '../tests/web/page_driver.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const pageFolder = process.env.BENCH_PAGE || path.join(root, 'build-web/page');
const programs = process.env.BENCH_PROGRAMS || path.join(root, 'build');
const rounds = 30;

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

const browser = await openBrowser();
const { page } = await openPage(browser, path.join(pageFolder, 'index.html'));

// The milliseconds from the click to the download link in the page.
async function timeClick(button, result) {
  await page.waitForFunction(() => !document.body.dataset.reading);
  return page.evaluate(([buttonSelector, resultSelector]) => {
    const start = performance.now();
    document.querySelector(buttonSelector).click();
    const offered = document.querySelector(resultSelector + ' a.download') !== null;
    const took = performance.now() - start;
    if (!offered) throw new Error('no download offered');
    return took;
  }, [button, result]);
}

async function timings(prepare, button, result) {
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    await prepare();
    times.push(await timeClick(button, result));
  }
  times.sort((a, b) => a - b);
  return { min: times[0], median: times[Math.floor(times.length / 2)], max: times[times.length - 1] };
}

const extract = await timings(async () => {
  await page.setInputFiles('#unmint-records', { name: 'full.sb7', mimeType: 'application/octet-stream',
    buffer: records });
  await page.check('input[name="fill"][value="FF"]');
}, '#unmint-run', '#unmint-result');
// Each round chooses the files afresh, as a user would.
const writeBack = await timings(() => chooseRemintFiles(page, 'full.sb7', records, 'full.bin', edited),
  '#remint-run', '#remint-result');
await browser.close();

const ms = (value) => value.toFixed(2).padStart(7);
console.log(`page in ${pageFolder}; ${records.length}-byte record file over the whole image; ${rounds} runs each`);
console.log(`Chromium headless; from the click (files already read) to the download offered, in ms`);
console.log('                         min   median      max');
for (const [name, figures] of [['extract (unmint)', extract], ['write-back (remint)', writeBack]])
  console.log(`${name.padEnd(20)} ${ms(figures.min)}  ${ms(figures.median)}  ${ms(figures.max)}`);
const roundTrip = extract.median + writeBack.median;
console.log(`round trip, medians: ${roundTrip.toFixed(2)} ms (target under 50 ms: ${roundTrip < 50 ? 'met' : 'MISSED'})`);
let total = 0;
for (const name of fs.readdirSync(pageFolder)) {
  const size = fs.statSync(path.join(pageFolder, name)).size;
  total += size;
  console.log(`${name.padEnd(20)} ${String(size).padStart(8)} bytes`);
}
console.log(`page files in all   ${String(total).padStart(8)} bytes (target under 400 KB: ${total < 400000 ? 'met' : 'MISSED'})`);
