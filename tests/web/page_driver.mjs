// Drives the page in the system's Chromium, headless, for the browser
// tests and the benchmark: files are handed to its file inputs, its runs
// are read back from what it shows, and its downloads are taken.
import { chromium } from 'playwright-core';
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

const runs = (page, result) => page.$eval(result, (element) => Number(element.dataset.runs || 0));

async function giveFile(page, input, name, bytes) {
  await page.setInputFiles(input, { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
}

// What one run showed: the exit code, standard output, standard error
// and the download on offer, taken, or null.
async function readRun(page, result, runsBefore) {
  await page.waitForFunction(([selector, before]) =>
    Number(document.querySelector(selector).dataset.runs || 0) > before, [result, runsBefore]);
  const shown = await page.$eval(result, (element) => ({
    exitCode: Number(element.dataset.exitCode),
    status: element.querySelector('.status').textContent,
    output: element.querySelector('.output').textContent,
    notes: element.querySelector('.notes').textContent,
    offered: element.querySelector('a.download') !== null,
  }));
  shown.download = null;
  if (shown.offered) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(result + ' a.download')]);
    shown.download = { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
  }
  return shown;
}

export async function runUnmint(page, name, bytes, fill) {
  await giveFile(page, '#unmint-records', name, bytes);
  await page.check(`input[name="fill"][value="${fill}"]`);
  const before = await runs(page, '#unmint-result');
  await page.click('#unmint-run');
  return readRun(page, '#unmint-result', before);
}

export async function chooseRemintFiles(page, recordName, records, imageName, image) {
  await giveFile(page, '#remint-records', recordName, records);
  await giveFile(page, '#remint-image', imageName, image);
}

// `button`: '#remint-run' writes back, '#remint-check' is the dry run.
export async function runRemint(page, button = '#remint-run') {
  const before = await runs(page, '#remint-result');
  await page.click(button);
  return readRun(page, '#remint-result', before);
}
