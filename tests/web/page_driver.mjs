// Drives the page in the system's Chromium, headless, for the browser
// tests and the benchmark: files are handed to its file inputs, its runs
// are read back from what it shows, and its downloads are taken.
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The chromium found on PATH.
export function systemChromium() {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('no chromium on PATH');
}

// A fresh profile, nothing fetched in the background, and the sandbox off
// only where Chromium refuses it: for root. `options` go to Playwright's
// launch (a window size, a zoom).
export async function openBrowser(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'page-profile-'));
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: systemChromium(), headless: true, args, acceptDownloads: true, ...options,
  });
  const requests = [];
  context.on('request', (request) => requests.push(request.url()));
  return {
    context,
    requests,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export async function openPage(browser, pageFile) {
  const page = browser.context.pages()[0] || await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // A request the page's policy refuses shows only here.
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.goto('file://' + path.resolve(pageFile));
  await page.waitForSelector('body[data-ready="yes"]');
  return { page, errors };
}

// Files on disk, chosen by their path as a file chooser gives them:
// Chromium reads such a file when the page asks, and refuses to once it
// changed on disk or was deleted. `write` changes one as an editor saving
// it does, its time of change moved on so that the change shows whatever
// the clock's grain.
export function diskFolder(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'page-disk-'));
  const at = (name) => path.join(folder, name);
  let moved = 0;
  const write = (name, bytes) => {
    fs.writeFileSync(at(name), bytes);
    const time = new Date(Date.now() + 60000 * ++moved);
    fs.utimesSync(at(name), time, time);
  };
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(at(name), bytes);
  return {
    at,
    write,
    delete: (name) => fs.rmSync(at(name)),
    files: () => Object.fromEntries(Object.keys(files).filter((name) => fs.existsSync(at(name)))
      .map((name) => [name, fs.readFileSync(at(name))])),
    remove: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
}

// Waits until the page has read the file in `slot`.
export const readOnPage = (page, slot) => page.waitForFunction((id) =>
  /read at \d\d:\d\d:\d\d/.test(document.querySelector(`#${id}-line`).textContent), slot);

// The page loaded again, with nothing chosen, typed or run.
export async function freshPage(page) {
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
}

export async function giveFile(page, input, name, bytes) {
  await page.setInputFiles(input, { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
}

// What the page shows of a half's last run: its verdict (tone: ok, warn,
// fail or outdated; the headline; each warning), the program's exit code,
// standard output and standard error, and whether a download is offered.
export function shownRun(page, result) {
  return page.$eval(result, (element) => ({
    exitCode: element.dataset.exitCode === '' ? null : Number(element.dataset.exitCode),
    tone: element.dataset.tone,
    headline: element.querySelector('.verdict .headline').textContent,
    warnings: [...element.querySelectorAll('.verdict .warnings li')].map((item) => item.textContent),
    output: element.querySelector('.output').textContent,
    notes: element.querySelector('.notes').textContent,
    offered: element.querySelector('a.download') !== null,
  }));
}

// The download on offer in `result`, taken: its name and bytes.
export async function takeDownload(page, link) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(link)]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// Presses `button` and waits, in the page, until `result` shows the run
// it starts: the button's click as the page hears it, without the
// pointer's trip to it, which costs frames the tests need not wait for.
// A run that fails with a script error shows nothing: the wait ends
// with the error instead.
export function pressAndWait(page, button, result) {
  return page.evaluate(([buttonSelector, resultSelector]) => new Promise((resolve, reject) => {
    const shown = document.querySelector(resultSelector);
    const before = Number(shown.dataset.runs || 0);
    const failed = (event) => reject(new Error(`the page failed: ${event.reason || event.message}`));
    window.addEventListener('error', failed, { once: true });
    window.addEventListener('unhandledrejection', failed, { once: true });
    new MutationObserver((changes, observer) => {
      if (Number(shown.dataset.runs || 0) === before) return;
      observer.disconnect();
      window.removeEventListener('error', failed);
      window.removeEventListener('unhandledrejection', failed);
      resolve();
    }).observe(shown, { attributes: true, attributeFilter: ['data-runs'] });
    document.querySelector(buttonSelector).click();
  }), [button, result]);
}

// What one run showed, with the download on offer taken, or null.
async function readRun(page, result) {
  const shown = await shownRun(page, result);
  shown.download = shown.offered ? await takeDownload(page, result + ' a.download') : null;
  return shown;
}

// `window`: the extraction's base and size fields, where given.
export async function runUnmint(page, name, bytes, fill, window) {
  if (name !== null) await giveFile(page, '#unmint-records', name, bytes);
  if (window) await setWindowFields(page, 'unmint', window);
  await page.check(`input[name="fill"][value="${fill}"]`);
  await pressAndWait(page, '#unmint-run', '#unmint-result');
  return readRun(page, '#unmint-result');
}

export async function chooseRemintFiles(page, recordName, records, imageName, image) {
  await giveFile(page, '#remint-records', recordName, records);
  await giveFile(page, '#remint-image', imageName, image);
}

// A half's base and size fields, as a user types them: each one that
// differs typed over and taken with Enter; empty for the default.
export async function setWindowFields(page, half, { base = '', size = '' } = {}) {
  for (const [part, value] of [['base', base], ['size', size]]) {
    const field = `#${half}-${part}`;
    if (await page.inputValue(field) === value) continue;
    await page.fill(field, value);
    await page.press(field, 'Enter');
  }
}

// The write-back's own controls: `fill` '00', 'FF' or '' (as the image
// shows), `strict` the box that makes it write nothing, `base` and `size`
// its fields.
export async function setRemintOptions(page, { fill = '', strict = false, base = '', size = '' } = {}) {
  await page.check(`input[name="remint-fill"][value="${fill}"]`);
  await page.setChecked('#remint-strict', strict);
  await setWindowFields(page, 'remint', { base, size });
}

// `button`: '#remint-run' writes back, '#remint-check' is the dry run.
export async function runRemint(page, button = '#remint-run', options = {}) {
  await setRemintOptions(page, options);
  await pressAndWait(page, button, '#remint-result');
  return readRun(page, '#remint-result');
}

// The colour the map gives byte `place` of the image (its address less
// the image's base): a pixel of the map's own, 512 to a row, each for as
// many bytes as the map says.
export function colourAt(page, place) {
  return page.$eval('#map', (canvas, at) => {
    const pixelAt = Math.floor(at / Number(canvas.dataset.scale));
    const pixel = canvas.getContext('2d').getImageData(pixelAt % 512, Math.floor(pixelAt / 512), 1, 1).data;
    return [pixel[0], pixel[1], pixel[2]];
  }, place);
}

// Moves the pointer over byte `place` of the image on the map, where the
// map is now in the window: focusing it may scroll.
export async function pointAtMap(page, place) {
  const box = await page.$eval('#map', (canvas) => {
    canvas.scrollIntoView({ block: 'center' });
    const r = canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height, rows: Number(canvas.dataset.rows),
      scale: Number(canvas.dataset.scale) };
  });
  const pixel = Math.floor(place / box.scale);
  // The pointer's place reaches the page in whole pixels: the first whole
  // pixel inside the byte's square, where there is one.
  const inside = (start, step, index) =>
    Math.min(Math.ceil(start + index * step + 0.01), start + (index + 1) * step - 0.01);
  await page.mouse.move(inside(box.x, box.width / 512, pixel % 512),
    inside(box.y, box.height / box.rows, Math.floor(pixel / 512)));
}

// The address the cursor is at, as the line under the map names it.
export async function cursorAt(page) {
  const text = await page.textContent('#map-info');
  const found = /^(0x[0-9A-F]{5}|0x[0-9A-F]{8}):/.exec(text);
  assert.ok(found, text);
  return Number(found[1]);
}

