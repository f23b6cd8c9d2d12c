// The page keeps no result it cannot vouch for, in headless Chromium: a
// download, the map and the verdict shown only while the inputs they were
// made from are on screen; typed bytes kept with the image they were typed
// on, and put onto a changed or new image or dropped as the user says;
// the options changing the verdict, never the typed bytes; and a typed
// byte judged by the page as remint -n judges the edited image, held
// against the page's own dry run and the command line's. Needs what
// page.test.mjs needs.
import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertSameRun, assertVerdict, chunk, cliOptions, coveredBy, dataRecords, generated, hex, imageOf, imageSize,
  intelHexText, pageFile, programs, runProgram, sRecordText, sample, unmintAsThePage, windowOptions, withEdits,
} from './command_line.mjs';
import {
  cursorAt, diskFolder, freshPage, giveFile, openBrowser, openPage, pointAtMap, pressAndWait, readOnPage, runRemint,
  runUnmint, setRemintOptions, setWindowFields, shownRun, takeDownload,
} from './page_driver.mjs';

let browser;
let page;
let pageErrors;

before(async () => {
  assert.ok(pageFile && programs, 'UNMINT_REMINT_PAGE and UNMINT_REMINT_PROGRAMS name the page and the programs');
  browser = await openBrowser();
  ({ page, errors: pageErrors } = await openPage(browser, pageFile));
});

after(async () => {
  await browser?.close();
});

beforeEach(() => freshPage(page));

const sampleImage = imageOf(sample);
const s19 = sRecordText([chunk(0x0100, 16, 1), chunk(0x0400, 16, 2)], '1');

async function typeAt(address, digits) {
  await pointAtMap(page, address);
  await page.focus('#hex');
  assert.equal(await cursorAt(page), address);
  await page.keyboard.type(digits);
}

// Moves the focus away and back, as a trip to another program does: the
// page then reads its files again.
const comeBack = () => page.evaluate(() => window.dispatchEvent(new Event('focus')));
const offered = (half) => page.$(`#${half}-result a.download`).then(Boolean);
const mapShown = () => page.isVisible('#map-section');
const lineOf = (slot) => page.textContent(`#${slot}-line`);
// The words the page gives its base and size fields.
const windowChanged = 'the \u201cBase address\u201d or \u201cSize\u201d changed';
const typedBox = () => page.$eval('#typed-bytes', (box) => (box.hidden ? null : box.querySelector('p').textContent));
const headline = (half) => page.textContent(`#${half}-result .verdict .headline`);
// remint on `files` (the record file, then the image), with the options
// of the page's controls, and `dry` for -n.
const remintOn = (files, { dry = false, ...options } = {}) =>
  runProgram('remint', [...(dry ? ['-n'] : []), ...cliOptions(options), ...Object.keys(files)], files);

// Waits until the page shows the outcome of what `change` does to its
// files: a slot's line or a box that says so.
async function settle(change) {
  const before = await page.evaluate(() => document.body.innerText);
  await change();
  await page.waitForFunction((text) => document.body.innerText !== text, before);
}

describe('the rows of the report, after the change', () => {
  test('an image changed on disk after a write-back: nothing is written from its old bytes, and typing into them ' +
    'is no longer offered', async () => {
    const disk = diskFolder({ 'sample.sb7': sample, 'edit.bin': withEdits(sampleImage, [[0x100, 1]]) });
    try {
      await page.setInputFiles('#remint-records', disk.at('sample.sb7'));
      await page.setInputFiles('#remint-image', disk.at('edit.bin'));
      assertSameRun(await runRemint(page), remintOn(disk.files()));
      disk.write('edit.bin', withEdits(sampleImage, [[0x100, 1], [0x101, 2]]));
      const refused = await runRemint(page);
      assert.equal(refused.tone, 'fail');
      assert.match(refused.headline, /^Not run: edit\.bin changed on disk after it was read at \d\d:\d\d:\d\d: /);
      assert.equal(refused.download, null);
      assert.match(await lineOf('remint-image'), / · changed on disk after it was read at /);
      // The bytes of the old edit.bin are no longer on screen to type in.
      assert.equal(await mapShown(), false);
      await page.focus('#hex');
      await page.keyboard.type('12');
      const again = await runRemint(page);
      assert.equal(again.tone, 'fail');
      assert.equal(again.download, null);
      await page.setInputFiles('#remint-image', disk.at('edit.bin'));
      assertSameRun(await runRemint(page), remintOn(disk.files()));
    } finally {
      disk.remove();
    }
  });

  // Typed at 0x00100, whose byte also changes on disk, and at 0x07FFA,
  // whose byte does not.
  const typed = [[0x0100, 0xaa], [0x7ffa, 0xbb]];
  const onDisk = withEdits(sampleImage, [[0x0100, 0x55], [0x0101, 0x66]]);
  const carried = [
    { name: 'put onto its new bytes, its own byte kept where it changed too', button: /keeping its own byte/,
      image: withEdits(onDisk, [typed[1]]), edited: '1 byte' },
    { name: 'put onto its new bytes, the typed byte winning where the user says so', button: /winning/,
      image: withEdits(onDisk, typed), edited: '2 bytes' },
    { name: 'dropped', button: /^Drop/, image: onDisk, edited: null },
  ];
  for (const { name, button, image, edited } of carried) {
    test(`bytes typed on an image that then changed on disk are kept, then ${name}`, async () => {
      const disk = diskFolder({ 'sample.sb7': sample, 'edit.bin': sampleImage });
      try {
        await page.setInputFiles('#remint-records', disk.at('sample.sb7'));
        await page.setInputFiles('#remint-image', disk.at('edit.bin'));
        await runRemint(page);
        for (const [address, value] of typed) await typeAt(address, hex(value, 2).slice(2));
        disk.write('edit.bin', onDisk);
        await settle(comeBack);
        assert.equal(await typedBox(), '2 bytes typed on edit.bin are kept, since edit.bin changed on disk: choose ' +
          'it again to put them onto its bytes as they are now, or drop them.');
        assert.deepEqual(await page.$$eval('#typed-bytes button', (buttons) => buttons.map((b) => b.textContent)),
          ['Drop the typed bytes']);
        assert.equal(await mapShown(), false);
        assert.equal(await offered('remint'), false);
        await page.setInputFiles('#remint-image', disk.at('edit.bin'));
        await readOnPage(page, 'remint-image');
        assert.match(await typedBox(), new RegExp('^2 bytes typed on edit\\.bin as read at \\d\\d:\\d\\d:\\d\\d are ' +
          'not in edit\\.bin as read at \\d\\d:\\d\\d:\\d\\d\\. Its byte differs from the old one at 0x00100 ' +
          '\\(0x55 there, 0xAA typed\\)\\.$'));
        // Until the user says, nothing is written.
        const waiting = await runRemint(page);
        assert.equal(waiting.headline, 'Not run: first say what becomes of the 2 bytes typed on edit.bin, above.');
        assert.equal(waiting.download, null);
        const choices = await page.$$eval('#typed-bytes button', (buttons) => buttons.map((b) => b.textContent));
        assert.deepEqual(choices, ['Put them onto edit.bin, keeping its own byte where it differs',
          'Put them all on, the typed byte winning', 'Drop the typed bytes']);
        await pressAndWait(page, `#typed-bytes button:nth-child(${choices.findIndex((text) => button.test(text)) + 2})`,
          '#remint-result');
        assert.equal(await typedBox(), null);
        assert.equal(await mapShown(), true);
        const line = await lineOf('remint-image');
        if (edited) assert.ok(line.endsWith(` · ${edited} edited in this page`), line);
        else assert.doesNotMatch(line, /edited in this page/);
        const written = await runRemint(page);
        assertSameRun(written, remintOn({ 'sample.sb7': sample, 'edit.bin': image }));
      } finally {
        disk.remove();
      }
    });
  }

  for (const [choice, kept] of [['Put them all on', true], ['Drop', false]]) {
    test(`a byte typed on an extraction, then the other kind extracted: ${kept ? 'put onto' : 'dropped from'} ` +
      'its image, never written back into the first file\'s image', async () => {
      await runUnmint(page, 'sample.sb7', sample, 'FF');
      await typeAt(0x0100, 'aa');
      assert.ok((await lineOf('remint-image')).startsWith('sample.bin · '));
      const extracted = await runUnmint(page, 'fw.s19', s19, 'FF');
      assertSameRun(extracted, unmintAsThePage('FF', 'fw.s19', { 'fw.s19': s19 }));
      assert.match(await lineOf('remint-records'), /^fw\.s19 · .* · the record file of the extraction$/);
      assert.match(await lineOf('remint-image'), /^fw\.bin · 131,072 bytes · extracted at .* · extracted in this page$/);
      const fwImage = extracted.download.bytes;
      assert.match(await typedBox(), new RegExp('^1 byte typed on sample\\.bin as extracted at .* is not in fw\\.bin ' +
        `as extracted at .*\\. Its byte differs from the old one at 0x00100 \\(${hex(fwImage[0x100], 2)} there, ` +
        '0xAA typed\\)\\.$'));
      const waiting = await runRemint(page, '#remint-run', { fill: 'FF' });
      assert.equal(waiting.download, null);
      await page.click(`#typed-bytes button:text-matches("^${choice}")`);
      await page.waitForFunction(() => document.querySelector('#typed-bytes').hidden);
      const written = await runRemint(page, '#remint-run', { fill: 'FF' });
      const image = kept ? withEdits(fwImage, [[0x0100, 0xaa]]) : fwImage;
      assertSameRun(written, remintOn({ 'fw.s19': s19, 'fw.bin': image }, { fill: 'FF' }));
      assert.equal(written.download.name, 'updated.s19');
      assert.ok(!written.warnings.some((words) => /where no record reaches/.test(words)), written.warnings.join(' '));
    });
  }

  test('the strict box and the fill change the verdict, and the map and the typed bytes stay', async () => {
    const records = generated('sparse', '5');
    const listed = dataRecords(records);
    const covered = coveredBy(records);
    const image = imageOf(records);
    const lost = [...Array(imageSize).keys()].filter((a) => !covered(a))[700];
    const at = listed[2].address;
    await giveFile(page, '#remint-records', 'sparse.sb7', records);
    await giveFile(page, '#remint-image', 'sparse.bin', image);
    await runRemint(page);
    await typeAt(at, '5a');
    await typeAt(lost, '3c');
    const edited = withEdits(image, [[at, 0x5a], [lost, 0x3c]]);
    const files = { 'sparse.sb7': records, 'sparse.bin': edited };
    const steps = [{ strict: true }, { strict: true, fill: 'FF' }, { fill: '00' }, { fill: 'FF' }, {}];
    for (const options of steps) {
      await setRemintOptions(page, options);
      const shown = await shownRun(page, '#remint-result');
      const about = JSON.stringify(options);
      assert.equal(await mapShown(), true, about);
      assert.equal(await page.$eval(`#hex [data-address="${lost}"] .image-byte`, (cell) => cell.textContent), '3C');
      assert.ok((await lineOf('remint-image')).endsWith(' · 2 bytes edited in this page'), about);
      assert.doesNotMatch(shown.headline, /changed after this run|Withdrawn/, about);
      assert.equal(shown.offered, false, about);
      assertVerdict(shown, remintOn(files, { ...options, dry: true }));
      // The verdict the page judged is the one remint -n gives.
      const dry = await runRemint(page, '#remint-check', options);
      assert.deepEqual([shown.tone, shown.headline, shown.warnings], [dry.tone, dry.headline, dry.warnings], about);
    }
    await setRemintOptions(page, { strict: true });
    const refused = await runRemint(page, '#remint-run', { strict: true });
    assertSameRun(refused, remintOn(files, { strict: true }));
    assert.equal(await mapShown(), true, 'the map of what would not be written stays');
    assertSameRun(await runRemint(page, '#remint-run', { fill: 'FF' }), remintOn(files, { fill: 'FF' }));
  });
});

describe('what stays offered when an input changes', () => {
  // The extraction's record file and the write-back's two files, all on
  // disk; the extraction and the write-back both offered, the map showing
  // the write-back's.
  const image = withEdits(sampleImage, [[0x0100, 0x42], [0x7ffa, 0x00]]);
  const changedRecords = Buffer.from(sample);
  changedRecords[7 + 3] ^= 0xff; // a data byte of the first record
  let disk;
  async function offerBoth() {
    disk = diskFolder({ 'x.sb7': sample, 'rom.sb7': sample, 'rom.bin': image });
    await page.setInputFiles('#unmint-records', disk.at('x.sb7'));
    await runUnmint(page, null, null, 'FF');
    await page.setInputFiles('#remint-records', disk.at('rom.sb7'));
    await page.setInputFiles('#remint-image', disk.at('rom.bin'));
    await runRemint(page);
  }
  const slots = { unmint: '#unmint-records', remint: '#remint-records', image: '#remint-image' };
  const files = { unmint: 'x.sb7', remint: 'rom.sb7', image: 'rom.bin' };
  const changes = (slot) => [
    { name: `${files[slot]} changed on disk`, words: `${files[slot]} changed on disk`,
      change: () => settle(() => {
        disk.write(files[slot], slot === 'image' ? sampleImage : changedRecords);
        return comeBack();
      }) },
    { name: `${files[slot]} deleted`, words: `${files[slot]} is no longer there`,
      change: () => settle(() => {
        disk.delete(files[slot]);
        return comeBack();
      }) },
    // The same name and size, other bytes: nothing made of the old ones
    // is offered until a run.
    { name: `${files[slot]} changed on disk, then chosen again`, words: `${files[slot]} changed`,
      change: async () => {
        const bytes = slot === 'image' ? withEdits(image, [[0x0100, 0x43]]) : changedRecords;
        disk.write(files[slot], bytes);
        await page.setInputFiles(slots[slot], disk.at(files[slot]));
        await page.waitForFunction((id) => /· read at/.test(document.querySelector(id).textContent),
          `${slots[slot]}-line`);
      } },
    { name: `${files[slot]} chosen again, unchanged`, stays: true,
      change: async () => {
        await page.setInputFiles(slots[slot], disk.at(files[slot]));
        await page.waitForFunction((id) => /· read at/.test(document.querySelector(id).textContent),
          `${slots[slot]}-line`);
      } },
  ];
  const rows = [
    ...changes('unmint').map((row) => ({ ...row, half: 'unmint', unmint: Boolean(row.stays), remint: true,
      map: true })),
    ...changes('remint').map((row) => ({ ...row, half: 'remint', unmint: true, remint: Boolean(row.stays),
      map: Boolean(row.stays) })),
    ...changes('image').map((row) => ({ ...row, half: 'remint', unmint: true, remint: Boolean(row.stays),
      map: Boolean(row.stays) })),
    { name: 'a text record file extracted', change: () => runUnmint(page, 'fw.s19', s19, 'FF'), unmint: true,
      remint: true, map: true },
    { name: 'the extraction\'s fill changed', half: 'unmint', words: 'the fill byte changed',
      change: () => page.check('input[name="fill"][value="00"]'), unmint: false, remint: true, map: true },
    { name: 'the write-back\'s fill changed', change: () => setRemintOptions(page, { fill: 'FF' }),
      judged: { fill: 'FF' }, unmint: true, remint: false, map: true },
    { name: 'the strict box ticked', change: () => setRemintOptions(page, { strict: true }),
      judged: { strict: true }, unmint: true, remint: false, map: true },
    { name: 'the extraction\'s base changed', half: 'unmint', words: windowChanged,
      change: () => setWindowFields(page, 'unmint', { base: '0x10000' }), unmint: false, remint: true, map: true },
    // The sample's data reach past 0x0FFFF: the dry run refuses them, with
    // the map of what it walked.
    { name: 'the write-back\'s size changed', change: () => setRemintOptions(page, { size: '64K' }),
      judged: { size: '64K' }, judgedHeadline: new RegExp('^Write back would offer nothing: rom\\.sb7 has a record ' +
        'at offset 0x[0-9A-F]{6} whose data lie outside the image 0x00000-0x0FFFF\\.$'),
      unmint: true, remint: false, map: true },
    { name: 'the write-back\'s base and size spelled out as the default', stays: true,
      change: () => setRemintOptions(page, { base: '0', size: '0x20000' }), unmint: true, remint: true, map: true },
  ];
  for (const row of rows) {
    test(row.name, async () => {
      try {
        await offerBoth();
        await row.change();
        assert.deepEqual({ unmint: await offered('unmint'), remint: await offered('remint'), map: await mapShown() },
          { unmint: row.unmint, remint: row.remint, map: row.map });
        // A result withdrawn says why; what stays is what the command line
        // makes of the files as they are now.
        if (row.words)
          assert.equal(await headline(row.half), `Withdrawn, since ${row.words}: run it again.`);
        if (row.judged) {
          const shown = await shownRun(page, '#remint-result');
          assertVerdict(shown, remintOn({ 'rom.sb7': sample, 'rom.bin': image }, { ...row.judged, dry: true }));
          assert.match(shown.headline, row.judgedHeadline || /^Write back would give updated\.sb7/);
        }
        const now = disk.files();
        if (row.unmint) {
          const extracted = row.name.includes('text') ? { 'fw.s19': s19 } : { 'x.sb7': now['x.sb7'] };
          assertSameRun(await shownRunWithDownload('#unmint-result'),
            unmintAsThePage('FF', Object.keys(extracted)[0], extracted));
        }
        if (row.remint)
          assertSameRun(await shownRunWithDownload('#remint-result'), remintOn({ 'rom.sb7': now['rom.sb7'],
            'rom.bin': now['rom.bin'] }));
        assert.equal(await typedBox(), null, 'no byte was typed');
      } finally {
        disk.remove();
      }
    });
  }

  // Typed bytes stay with the image they were typed on: what each change
  // makes of one byte typed into rom.bin.
  const typedRows = [
    { name: 'rom.bin changed on disk', change: (d) => settle(() => {
      d.write('rom.bin', sampleImage);
      return comeBack();
    }), box: /^1 byte typed on rom\.bin is kept, since rom\.bin changed on disk: /, map: false },
    { name: 'rom.bin deleted', change: (d) => settle(() => {
      d.delete('rom.bin');
      return comeBack();
    }), box: /^1 byte typed on rom\.bin is kept, since rom\.bin is no longer there: /, map: false },
    { name: 'rom.bin chosen again, unchanged', change: (d) => page.setInputFiles('#remint-image', d.at('rom.bin'))
      .then(() => readOnPage(page, 'remint-image')), box: null, map: true, kept: true },
    { name: 'another image chosen', change: (d) => page.setInputFiles('#remint-image', d.at('other.bin'))
      .then(() => readOnPage(page, 'remint-image')), box: /^1 byte typed on rom\.bin as read at .* is not in other\.bin/,
    map: false },
    { name: 'rom.sb7 changed on disk', change: (d) => settle(() => {
      d.write('rom.sb7', changedRecords);
      return comeBack();
    }), box: null, map: false, kept: true },
    { name: 'rom.sb7 chosen again, unchanged', change: (d) => page.setInputFiles('#remint-records', d.at('rom.sb7'))
      .then(() => readOnPage(page, 'remint-records')), box: null, map: true, kept: true },
    { name: 'the fill changed', change: () => setRemintOptions(page, { fill: '00' }), box: null, map: true, kept: true },
    { name: 'the strict box ticked', change: () => setRemintOptions(page, { strict: true }), box: null, map: true,
      kept: true },
    { name: 'the size changed', change: () => setRemintOptions(page, { size: '64K' }), box: null, map: true,
      kept: true, options: { size: '64K' } },
    { name: 'a base given that is no address', change: () => setRemintOptions(page, { base: 'zz' }), box: null,
      map: false, kept: true },
  ];
  for (const { name, change, box, map, kept, options: given } of typedRows) {
    test(`a typed byte, then ${name}`, async () => {
      const d = diskFolder({ 'rom.sb7': sample, 'rom.bin': image, 'other.bin': sampleImage });
      try {
        await page.setInputFiles('#remint-records', d.at('rom.sb7'));
        await page.setInputFiles('#remint-image', d.at('rom.bin'));
        await runRemint(page);
        await typeAt(0x0101, '99');
        await change(d);
        const text = await typedBox();
        if (box) assert.match(String(text), box);
        else assert.equal(text, null);
        assert.equal(await mapShown(), map);
        assert.equal(await offered('remint'), false);
        assert.equal((await lineOf('remint-image')).endsWith(' · 1 byte edited in this page'), Boolean(kept));
        if (kept && map) {
          const options = given || (name.includes('fill') ? { fill: '00' } : name.includes('strict') ? { strict: true }
            : {});
          assertSameRun(await runRemint(page, '#remint-run', options),
            remintOn({ 'rom.sb7': sample, 'rom.bin': withEdits(image, [[0x0101, 0x99]]) }, options));
        }
      } finally {
        d.remove();
      }
    });
  }
});

// What the page shows of a half's run, with its download taken.
async function shownRunWithDownload(result) {
  const shown = await shownRun(page, result);
  shown.download = shown.offered ? await takeDownload(page, result + ' a.download') : null;
  return shown;
}

describe('the base and size fields', () => {
  const window = { base: '0x08000000', size: '64K' };
  const records = intelHexText([chunk(0x08000000, 32, 1), chunk(0x08004000, 32, 2), chunk(0x0800ffe0, 32, 3)]);
  const fieldsOf = (half) => Promise.all(['base', 'size'].map((part) => page.inputValue(`#${half}-${part}`)));
  async function typeAtAddress(address, digits) {
    await page.fill('#goto', hex(address, 8));
    await page.press('#goto', 'Enter');
    assert.equal(await cursorAt(page), address);
    await page.keyboard.type(digits);
  }

  test('a changed size withdraws what was made with the old one; the typed bytes stay, shown again when the size ' +
    'is right', async () => {
    const extracted = await runUnmint(page, 'fw.hex', records, 'FF', window);
    assertSameRun(extracted, unmintAsThePage('FF', 'fw.hex', { 'fw.hex': records }, window));
    // The write-back takes the extraction's record file, fill, base and size.
    assert.deepEqual(await fieldsOf('remint'), [window.base, window.size]);
    await typeAtAddress(0x08004001, '00');
    await typeAtAddress(0x0800ffff, 'a5');
    const edited = withEdits(extracted.download.bytes, [[0x4001, 0x00], [0xffff, 0xa5]]);
    await setWindowFields(page, 'unmint', { ...window, size: '128K' });
    assert.equal(await headline('unmint'), `Withdrawn, since ${windowChanged}: run it again.`);
    await setRemintOptions(page, { fill: 'FF', ...window, size: '128K' });
    assert.equal(await headline('remint'), 'Write back would offer nothing: fw.bin holds 65,536 bytes, fewer than ' +
      'the 131,072 of the image 0x08000000-0x0801FFFF: choose the whole image.');
    assert.equal(await mapShown(), false);
    assert.ok((await lineOf('remint-image')).endsWith(' · 2 bytes edited in this page'));
    await setRemintOptions(page, { fill: 'FF', ...window });
    assert.equal(await mapShown(), true);
    assert.equal(await page.$eval('#hex [data-address="65535"] .image-byte', (cell) => cell.textContent), 'A5');
    const files = { 'fw.hex': records, 'fw.bin': edited };
    const written = await runRemint(page, '#remint-run', { fill: 'FF', ...window });
    assertSameRun(written, runProgram('remint', ['--fill', 'FF', ...windowOptions(window), 'fw.hex', 'fw.bin'],
      files));
  });

  test('bytes typed on an extraction, then the same file extracted at another base: put on at the same addresses',
    async () => {
      // Data that both windows hold: 0x08000000-0x0800FFFF and 0x08004000-0x08013FFF.
      const both = intelHexText([chunk(0x08004000, 32, 1), chunk(0x0800ffe0, 32, 2)]);
      await runUnmint(page, 'fw.hex', both, 'FF', window);
      await typeAtAddress(0x08004001, '00');
      await typeAtAddress(0x0800ffff, 'a5');
      const moved = { base: '0x08004000', size: '64K' };
      const extracted = await runUnmint(page, 'fw.hex', both, 'FF', moved);
      assertSameRun(extracted, unmintAsThePage('FF', 'fw.hex', { 'fw.hex': both }, moved));
      const image = extracted.download.bytes;
      // The new image holds the old one's bytes at those addresses: nothing differs there.
      assert.match(await typedBox(), /^2 bytes typed on fw\.bin as extracted at .* are not in fw\.bin as extracted at [^.]*\.$/);
      await page.click('#typed-bytes button:text-is("Put the typed bytes onto fw.bin")');
      await page.waitForFunction(() => document.querySelector('#typed-bytes').hidden);
      const written = await runRemint(page, '#remint-run', { fill: 'FF', ...moved });
      const edited = withEdits(image, [[1, 0x00], [0xbfff, 0xa5]]);
      assertSameRun(written, runProgram('remint', ['--fill', 'FF', ...windowOptions(moved), 'fw.hex', 'fw.bin'],
        { 'fw.hex': both, 'fw.bin': edited }));
    });

  // Each as the programs' own reading of --base and --size refuses it,
  // in the page's words.
  const base = '\u201cBase address\u201d';
  const size = '\u201cSize\u201d';
  const mistakes = [
    { fields: { base: '0x0800000G' }, words: `\u201c0x0800000G\u201d is no address: give the ${base} in hex with 0x, ` +
      'as 0x08000000, or in decimal.' },
    { fields: { size: '12Q' }, words: `\u201c12Q\u201d is no size: give the ${size} in bytes, in decimal or in hex ` +
      'with 0x, or with K or M, as 256K or 2M.' },
    { fields: { size: '0' }, words: `the ${size} \u201c0\u201d is not what an image holds: from 1 byte to 64 MiB.` },
    { fields: { size: '65M' }, words: `the ${size} \u201c65M\u201d is not what an image holds: from 1 byte to 64 MiB.` },
    { fields: { base: '0xFFFF0000', size: '1M' }, words: 'the image from \u201c0xFFFF0000\u201d, \u201c1M\u201d long, ' +
      `would pass 0xFFFFFFFF, the last 32-bit address: give a lower ${base} or a smaller ${size}.` },
  ];
  test('a base or size the programs would not take: said beside the fields, and nothing run', async () => {
    await giveFile(page, '#unmint-records', 'fw.hex', records);
    for (const { fields, words } of mistakes) {
      const about = JSON.stringify(fields);
      const cli = runProgram('unmint', [...windowOptions(fields), '--fill', 'FF', 'fw.hex'], { 'fw.hex': records });
      assert.notEqual(cli.exitCode, 0, about);
      const shown = await runUnmint(page, null, null, 'FF', fields);
      assert.equal(await page.textContent('#unmint-window'), `Not understood: ${words}`, about);
      assert.equal(await page.getAttribute('#unmint-base', 'aria-invalid'), 'true', about);
      assert.deepEqual([shown.tone, shown.headline, shown.offered], ['fail', `Not run: ${words}`, false], about);
    }
    await setWindowFields(page, 'unmint', {});
    assert.equal(await page.textContent('#unmint-window'),
      'The image: 0x00000-0x1FFFF, 131,072 bytes, as without a base and size.');
  });
});

describe('the words', () => {
  test('offsets are hex, as the bytes view shows them', async () => {
    const wrong = Buffer.from(sample);
    const second = dataRecords(sample)[1];
    wrong[second.offset + 7 + second.length] ^= 0x55;
    const extracted = await runUnmint(page, 'rom.sb7', wrong, 'FF');
    assert.equal(extracted.warnings[0], `1 data record has a wrong checksum, the first at offset ` +
      `${hex(second.offset, 6)}; the image holds their data as the file has it.`);
    await pointAtMap(page, second.address);
    assert.match(await page.textContent('#map-info'), new RegExp(`in the record at offset ${hex(second.offset, 6)} `));
    const damaged = Buffer.concat([sample.subarray(0, second.offset), Buffer.from('XX'), sample.subarray(second.offset)]);
    const rejected = await runUnmint(page, 'bad.sb7', damaged, 'FF');
    assert.equal(rejected.headline, `Nothing offered: bad.sb7 is damaged at offset ${hex(second.offset, 6)}, or is ` +
      'no record file: the bytes there are no record.');
  });

  test('the edited image\'s download goes when no typed byte is left', async () => {
    await giveFile(page, '#remint-records', 'rom.sb7', sample);
    await giveFile(page, '#remint-image', 'rom.bin', sampleImage);
    await runRemint(page);
    await typeAt(0x0100, '77');
    assert.equal(await page.isVisible('#edited-download'), true);
    assert.ok((await takeDownload(page, '#edited-download')).bytes.equals(withEdits(sampleImage, [[0x0100, 0x77]])));
    await page.focus('#hex');
    await page.keyboard.press('Control+z');
    assert.equal(await page.isVisible('#edited-download'), false);
    assert.doesNotMatch(await lineOf('remint-image'), /edited in this page/);
    await page.keyboard.press('Control+y');
    assert.equal(await page.isVisible('#edited-download'), true);
  });
});

describe('a typed byte is judged as remint -n judges the edited image', () => {
  const sparse = generated('sparse', '5');
  const sparseCovered = coveredBy(sparse);
  const uncovered = [...Array(imageSize).keys()].filter((a) => !sparseCovered(a));
  // An image whose uncovered bytes hold as many 00 as FF (and one other
  // where they are odd), so that each of the lost edits typed below turns
  // the fill they show, and every lost edit's mark with it.
  const balanced = imageOf(sparse);
  const half = Math.floor(uncovered.length / 2);
  for (let i = 0; i < half; ++i) balanced[uncovered[i]] = 0x00;
  if (uncovered.length % 2) balanced[uncovered[half]] = 0x33;
  const overlapping = generated('random', '7', '300', '1');
  const wrong = Buffer.from(sample);
  wrong[dataRecords(sample)[2].offset + 7] ^= 0x01;
  const noChecksum = sample.subarray(0, dataRecords(sample)[5].offset + 7 + 16);
  const rejected = Buffer.concat([sample.subarray(0, dataRecords(sample)[3].offset), Buffer.from('SX')]);
  const full = generated('full', '1');
  // The first address after a record's data: the next record's first, or
  // one that no record holds.
  const after = (records, index) => dataRecords(records)[index].address + dataRecords(records)[index].length;
  const cases = [
    { name: 'records over the whole image', file: 'full.sb7', records: full,
      typed: [[0x0100, 0x00], [after(full, 0), 0x11], [0x1fff0, 0x5a], [0x0100, null]] },
    { name: 'sparse records, a lost edit, then the fill the uncovered bytes show turned', file: 'sparse.sb7',
      records: sparse, image: balanced, typed: [[dataRecords(sparse)[4].address, 0x01], [after(sparse, 4), 0x12],
        [uncovered[10], 0x12], [uncovered[uncovered.length - 5], 0x00], [uncovered[uncovered.length - 5], null]] },
    { name: 'records that overlap and disagree', file: 'over.sb7', records: overlapping,
      typed: [[dataRecords(overlapping)[7].address + 1, 0x42], [dataRecords(overlapping)[20].address, 0x43]] },
    { name: 'a wrong checksum, strict', file: 'wrong.sb7', records: wrong, options: { strict: true },
      typed: [[dataRecords(sample)[2].address, 0x00], [0x0100, 0x13]] },
    { name: 'a last record without its checksum', file: 'last.sb7', records: noChecksum,
      typed: [[0x1fff3, 0x00], [0x0105, 0x77]] },
    { name: 'S19 with a wrong checksum', file: 'fw.s19', options: { fill: 'FF' },
      records: sRecordText([chunk(0x0100, 16, 1), chunk(0x0108, 16, 2), chunk(0x0400, 16, 3)], '1', { wrong: 1 }),
      typed: [[0x0109, 0x00], [0x0401, 0xee], [0x0500, 0x01]] },
    { name: 'Intel HEX over two pages', file: 'fw.hex', records: intelHexText([chunk(0x0100, 16, 1),
      chunk(0x10200, 16, 2)]), typed: [[0x10203, 0x00], [0x0100, 0x42]] },
    { name: 'a record the walk rejects', file: 'bad.sb7', records: rejected, typed: [[0x0100, 0x00]] },
  ];
  for (const { name, file, records, image = imageOf(records), options = {}, typed } of cases) {
    test(name, async () => {
      await giveFile(page, '#remint-records', file, records);
      await giveFile(page, '#remint-image', 'edited.bin', image);
      await runRemint(page, '#remint-check', options);
      let edited = Buffer.from(image);
      for (const [address, value] of typed) {
        const byte = value === null ? image[address] : value;
        await typeAt(address, hex(byte, 2).slice(2));
        edited = withEdits(edited, [[address, byte]]);
        const judged = await seen();
        const about = `${hex(address, 5)}=${hex(byte, 2)}`;
        const cli = remintOn({ [file]: records, 'edited.bin': edited }, { ...options, dry: true });
        assertVerdict(judged.shown, cli);
        // The map of a run that --strict stops is that of the run without it.
        const listedChanges = runProgram('remint', ['-n', '--changes', ...cliOptions({ fill: options.fill }), file,
          'edited.bin'], { [file]: records, 'edited.bin': edited }).stdout.split('\n')
          .filter((line) => /^0x[0-9A-F]{6} /.test(line));
        assert.equal(judged.changes, listedChanges.length ? listedChanges.join('\n') : '(none)', about);
        await pressAndWait(page, '#remint-check', '#remint-result');
        assert.deepEqual(judged, await seen(), `what the page judged at ${about} is what its dry run shows`);
      }
    });
  }
  // The verdict, the map's line and picture, the marks over it and the
  // changed records, as they are shown now.
  async function seen() {
    const shown = await shownRun(page, '#remint-result');
    const view = await page.evaluate(() => new Promise((resolve) => {
      const list = document.querySelector('#changes').parentElement;
      list.open = true;
      const canvas = document.querySelector('#map');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let digest = 0;
      for (let i = 0; i < pixels.length; ++i) digest = (Math.imul(digest, 31) + pixels[i]) | 0;
      // The list is filled as it opens.
      list.addEventListener('toggle', () => resolve({
        about: document.querySelector('#map-about').textContent, digest,
        marks: [...document.querySelectorAll('#map-marks .mark:not([hidden])')].map((m) => m.className +
          m.dataset.address).join(' '),
        changes: document.querySelector('#changes').textContent,
      }), { once: true });
    }));
    await page.evaluate(() => {
      document.querySelector('#changes').parentElement.open = false;
    });
    return { shown: { tone: shown.tone, headline: shown.headline, warnings: shown.warnings }, ...view };
  }

  test('made no request beyond its files, with no script error', () => {
    assert.ok(browser.requests.every((url) => url.startsWith('file:') || url.startsWith('blob:')));
    assert.deepEqual(pageErrors, []);
  });
});
