// The page in use, in headless Chromium: files read when a run uses them
// and withdrawn downloads, the verdict's colours and words, drops
// anywhere on the page, bytes looked at and edited in the page against
// remint on the same edits, the bytes view as a hex editor (the text
// column, go to, find, select and copy), and the page's own files
// missing. Needs what page.test.mjs needs, and a C compiler (cc) for the
// bytes copied as a C array.
import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  assertSameRun, assertVerdict, changeCounts, chunk, cliOptions, counted, coveredBy, dataRecords, generated, hex, imageOf, imageSize,
  intelHexText, lostAddresses, pageFile, programs, runProgram, sRecordText, sample, unmintAsThePage, withEdits,
} from './command_line.mjs';
import {
  chooseRemintFiles, colourAt, cursorAt, diskFolder, freshPage, giveFile, openBrowser, openPage, pointAtMap, runRemint, runUnmint,
  readOnPage, shownRun, takeDownload,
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

// Which of green, amber and red a CSS colour is nearest, by its hue.
function colourName(css) {
  const [r, g, b] = css.match(/\d+/g).map(Number);
  if (g > r && g > b) return 'green';
  if (r > 2 * g && r > 2 * b) return 'red';
  if (r > b && g > b) return 'amber';
  return css;
}

// What remint takes in a record file's name, as its refusal says.
const recordNames = '.sb7 for the binary form, or .s19, .s28, .s37, .srec, .mot or .hex for text S-records and ' +
  'Intel HEX, all in lower or all in upper case';
// A small text record file of each form.
const s19 = sRecordText([chunk(0x0100, 16, 1), chunk(0x0400, 16, 2)], '1');
const intelHex = intelHexText([chunk(0x0100, 16, 1), chunk(0x10200, 16, 2)]);

const waitForRead = (slot) => readOnPage(page, slot);

describe('files are read when a run uses them', () => {
  const sampleImage = imageOf(sample);

  test('the write-back after the image changed on disk: the page says so, and reads it when chosen again',
    async () => {
      const disk = diskFolder({ 'sample.sb7': sample, 'sample.bin': withEdits(sampleImage, [[0x100, 1]]) });
      try {
        await page.setInputFiles('#remint-records', disk.at('sample.sb7'));
        await page.setInputFiles('#remint-image', disk.at('sample.bin'));
        await waitForRead('remint-image');
        assert.match(await page.textContent('#remint-image-line'),
          /^sample\.bin · 131,072 bytes · read at \d\d:\d\d:\d\d$/);
        assertSameRun(await runRemint(page), runProgram('remint', ['sample.sb7', 'sample.bin'], disk.files()));
        // The hex editor saves; back in the browser, the page looks at its files.
        disk.write('sample.bin', withEdits(sampleImage, [[0x100, 1], [0x101, 2]]));
        await page.evaluate(() => window.dispatchEvent(new Event('focus')));
        await page.waitForFunction(() => document.querySelector('#remint-image-line').classList.contains('stale'));
        assert.equal(await page.$('#remint-result a.download'), null, 'the download of the old bytes is withdrawn');
        const refused = await runRemint(page);
        assert.equal(refused.tone, 'fail');
        assert.match(refused.headline, new RegExp('^Not run: sample\\.bin changed on disk after it was read at ' +
          '\\d\\d:\\d\\d:\\d\\d: choose it again to read its new bytes\\.$'));
        assert.equal(refused.download, null);
        assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Choose sample.bin again');
        // One key opens the file chooser of the image's slot (a click on its
        // input, which the test holds back and answers itself).
        await page.evaluate(() => document.querySelector('#remint-image').addEventListener('click', (event) => {
          event.preventDefault();
          document.body.dataset.chooserOpened = 'remint-image';
        }, { once: true }));
        await page.keyboard.press('Enter');
        assert.equal(await page.evaluate(() => document.body.dataset.chooserOpened), 'remint-image');
        await page.setInputFiles('#remint-image', disk.at('sample.bin'));
        assertSameRun(await runRemint(page), runProgram('remint', ['sample.sb7', 'sample.bin'], disk.files()));
      } finally {
        disk.remove();
      }
    });

  test('the extraction reads its record file again at the run, and choosing the same file reads its new bytes',
    async () => {
      const disk = diskFolder({ 'rom.sb7': sample });
      try {
        await page.setInputFiles('#unmint-records', disk.at('rom.sb7'));
        assertSameRun(await runUnmint(page, null, null, 'FF'), unmintAsThePage('FF', 'rom.sb7', disk.files()));
        const changed = Buffer.from(sample);
        changed[10] ^= 0xff; // a data byte of the first record
        disk.write('rom.sb7', changed);
        const refused = await runUnmint(page, null, null, 'FF');
        assert.equal(refused.tone, 'fail');
        assert.match(refused.headline, /^Not run: rom\.sb7 changed on disk/);
        await page.setInputFiles('#unmint-records', disk.at('rom.sb7'));
        const again = await runUnmint(page, null, null, 'FF');
        assertSameRun(again, unmintAsThePage('FF', 'rom.sb7', disk.files()));
        assert.equal(again.download.bytes[3], changed[10], 'the image holds the new byte');
      } finally {
        disk.remove();
      }
    });
});

describe('the verdict', () => {
  const records = generated('sparse', '5');
  const image = imageOf(records);
  const listed = dataRecords(records);
  const covered = coveredBy(records);
  const firstUncovered = [...Array(imageSize).keys()].find((a) => !covered(a) && a > listed[0].address);
  const twoEdits = withEdits(image, [[listed[1].address, image[listed[1].address] ^ 1],
    [listed[2].address + 1, image[listed[2].address + 1] ^ 2]]);
  const lostToo = withEdits(twoEdits, [[firstUncovered, 0x12]]);
  const wrongChecksum = Buffer.from(records);
  wrongChecksum[listed[1].offset + 7 + listed[1].length] ^= 0x01;
  const files = (bytes) => ({ 'sparse.sb7': records, 'sparse.bin': bytes });
  const updatedBy = (bytes, args = []) => runProgram('remint', [...args, 'sparse.sb7', 'sparse.bin'], files(bytes))
    .made[0].bytes;
  const ready = (bytes, args) => {
    const { bytes: changed, records: inRecords } = changeCounts(records, updatedBy(bytes, args));
    return `${counted(changed, 'byte')} changed in ${counted(inRecords, 'record')}`;
  };
  // The lost edit's address, and its ways out: another fill, or none, since
  // no record holds it.
  const lostWords = (told) => `1 edited byte lies where no record reaches: ` +
    `${hex(lostAddresses(records, lostToo, 0xff)[0], 5)} (${told}). No record holds that address, so the copy ` +
    'cannot carry it and a flasher never writes it. If the image was made with fill 0x00, choose 00 under ' +
    '\u201cFill the image was made with\u201d: it may then be no edit at all.';
  const guessed = 'told from 0xFF, the commonest byte there';
  // Ten edits where no record reaches, four bytes apart: eight ranges are
  // named, then how many more.
  const tenLost = withEdits(image, [...Array(10).keys()].map((i) => [0x1ff00 + 4 * i, 0x12]));
  // Three bytes inserted at 0x08010 of the image of records over every
  // address, as a hex editor's insert mode leaves them.
  const full = generated('full', '1');
  const fullImage = imageOf(full);
  const inserted = Buffer.concat([fullImage.subarray(0, 0x8010), Buffer.from([1, 2, 3]),
    fullImage.subarray(0x8010, -3)]);
  const cases = [
    { name: 'ten lost edits, eight ranges named', image: tenLost, tone: 'warn', colour: 'amber',
      headline: () => 'updated.sb7 changes nothing, with 2 warnings: it is sparse.sb7 byte for byte.',
      warnings: ['10 edited bytes lie where no record reaches: 0x1FF00, 0x1FF04, 0x1FF08, 0x1FF0C, 0x1FF10, ' +
        '0x1FF14, 0x1FF18, 0x1FF1C, and 2 more ranges (told from 0xFF, the commonest byte there). No record ' +
        'holds those addresses, so the copy cannot carry them and a flasher never writes them. If the image was ' +
        'made with fill 0x00, choose 00 under \u201cFill the image was made with\u201d: they may then be no ' +
        'edit at all.', 'The image changes no data byte of the record file: is it the image you edited?'] },
    { name: 'bytes inserted in the image', image: inserted, record: ['sparse.sb7', full], tone: 'warn',
      colour: 'amber', headline: () => 'updated.sb7 ready, with 1 warning: 97,902 bytes changed in 394 records.',
      warnings: ['From 0x08010 on, the image holds the record file\'s bytes moved up by 3 places, as a hex ' +
        'editor\'s insert mode leaves them: edit the image again in overwrite mode.'] },
    { name: 'a clean write-back', image: twoEdits, tone: 'ok', colour: 'green',
      headline: () => `updated.sb7 ready: ${ready(twoEdits)}.`, warnings: [] },
    { name: 'a lost edit, the fill as the image shows', image: lostToo, tone: 'warn', colour: 'amber',
      headline: () => `updated.sb7 ready, with 1 warning: ${ready(lostToo)}.`, warnings: [lostWords(guessed)] },
    { name: 'a lost edit, the fill given', image: lostToo, options: { fill: 'FF' }, tone: 'warn', colour: 'amber',
      headline: () => `updated.sb7 ready, with 1 warning: ${ready(lostToo, ['--fill', 'FF'])}.`,
      warnings: [lostWords('told from the fill 0xFF that \u201cFill the image was made with\u201d gives')] },
    { name: 'a lost edit, refused as asked', image: lostToo, options: { strict: true }, tone: 'fail', colour: 'red',
      headline: () => 'Nothing offered: \u201cWrite nothing if any edit would be lost\u201d is on, and the image ' +
        'would not arrive whole: the warnings below say why.', warnings: [lostWords(guessed)] },
    { name: 'a dry run', image: twoEdits, button: '#remint-check', tone: 'ok', colour: 'green',
      headline: () => `Write back would give updated.sb7: ${ready(twoEdits)}.`, warnings: [] },
    { name: 'an image too short', image: image.subarray(0, 1000), tone: 'fail', colour: 'red',
      headline: () => 'Nothing offered: sparse.bin holds 1,000 bytes, fewer than the 131,072 of an image: choose ' +
        'the whole image.', warnings: [] },
    // Each says what stopped the run first, though the record file is
    // damaged too.
    { name: 'an image too short, the record file cut', image: image.subarray(0, 1000), tone: 'fail', colour: 'red',
      record: ['sparse.sb7', records.subarray(0, listed[2].offset + 9)],
      headline: () => 'Nothing offered: sparse.bin holds 1,000 bytes, fewer than the 131,072 of an image: choose ' +
        'the whole image.', warnings: [] },
    { name: 'a record file without a record file\'s extension, damaged too', image, tone: 'fail', colour: 'red',
      record: ['sparse.txt', Buffer.from('S00600004844521B\n')],
      headline: () => `Nothing offered: sparse.txt cannot be the record file: a record file's name holds ` +
        `${recordNames}. Rename it, or choose the record file.`, warnings: [] },
    { name: 'an Intel HEX file named .Hex', image, tone: 'fail', colour: 'red', record: ['sparse.Hex', intelHex],
      headline: () => `Nothing offered: sparse.Hex cannot be the record file: a record file's name holds ` +
        `${recordNames}. Rename it, or choose the record file.`, warnings: [] },
    { name: 'an Intel HEX file named as its copy', image, tone: 'fail', colour: 'red',
      record: ['updated.hex', intelHex],
      headline: () => 'Nothing offered: the record file is named updated.hex, the name of the copy Write back ' +
        'makes: rename it (say, to original.hex) and choose it again.', warnings: [] },
    // The copy is the record file itself, and the verdict leads with that.
    { name: 'an image that changes nothing', image, tone: 'warn', colour: 'amber',
      headline: () => 'updated.sb7 changes nothing, with 1 warning: it is sparse.sb7 byte for byte.',
      warnings: ['The image changes no data byte of the record file: is it the image you edited?'] },
    { name: 'an image whose only edit is lost', image: withEdits(image, [[firstUncovered, 0x12]]), tone: 'warn',
      colour: 'amber', headline: () => 'updated.sb7 changes nothing, with 2 warnings: it is sparse.sb7 byte for byte.',
      warnings: [lostWords(guessed), 'The image changes no data byte of the record file: is it the image you ' +
        'edited?'] },
    // Its corrected checksum is a change, so the copy is no longer the
    // record file.
    { name: 'an image that changes no data byte of a record file with a wrong checksum', image, tone: 'warn',
      colour: 'amber', record: ['sparse.sb7', wrongChecksum],
      headline: () => 'updated.sb7 ready, with 2 warnings: 0 bytes changed in 0 records.',
      warnings: [`1 data record has a wrong checksum, the first at offset ${hex(listed[1].offset, 6)}; updated.sb7 ` +
        'has the right one.', 'The image changes no data byte of the record file: is it the image you edited?'] },
  ];
  for (const { name, image: bytes, options = {}, button = '#remint-run', tone, colour, headline, warnings,
    record = ['sparse.sb7', records] } of cases) {
    test(`${name}: ${colour}`, async () => {
      await chooseRemintFiles(page, record[0], record[1], 'sparse.bin', bytes);
      const shown = await runRemint(page, button, options);
      assert.equal(shown.tone, tone);
      assert.equal(shown.headline, headline());
      assert.deepEqual(shown.warnings, warnings);
      const box = await page.$eval('#remint-result .verdict', (element) =>
        ({ colour: getComputedStyle(element).borderLeftColor, role: element.getAttribute('role'),
          text: element.textContent }));
      assert.equal(colourName(box.colour), colour);
      // A live region: a screen reader hears the verdict and each warning.
      assert.equal(box.role, 'status');
      for (const text of [shown.headline, ...shown.warnings]) assert.ok(box.text.includes(text));
      assert.doesNotMatch([shown.headline, ...shown.warnings].join(' '), /(^|\s)--?[a-z]/,
        'the verdict names the page\'s controls, not the command line\'s options');
      if (button === '#remint-run')
        assertSameRun(shown, runProgram('remint', [...cliOptions(options), record[0], 'sparse.bin'],
          { [record[0]]: record[1], 'sparse.bin': bytes }));
    });
  }

  const unmintCases = [
    { name: 'a clean extraction', file: 'sparse.sb7', records, tone: 'ok', colour: 'green',
      headline: `sparse.bin ready: the data of ${counted(listed.length, 'record')}, 0xFF wherever no record reaches.` },
    { name: 'a file that starts as text S-records do, but is none', file: 'text.sb7',
      records: Buffer.from('S1050000AA\n'), tone: 'fail', colour: 'red', headline: 'Nothing offered: text.sb7 ' +
        'starts as a text S-record file does, but its line 1 is no record (its count says 5 bytes follow, but 3 ' +
        'do), so it is read as a binary record file, and its first bytes are no record.' },
    { name: 'blank lines, then a first line that is no record', file: 'blank.sb7',
      records: Buffer.from('\r\n\nS1050000AA\n'), tone: 'fail', colour: 'red', headline: 'Nothing offered: ' +
        'blank.sb7 starts as a text S-record file does, but its line 3 is no record (its count says 5 bytes ' +
        'follow, but 3 do), so it is read as a binary record file, and its first bytes are no record.' },
    { name: 'a record file with the name of its image', file: 'rom.bin', records, tone: 'fail', colour: 'red',
      headline: 'Nothing offered: the image would take the record file\'s own name, rom.bin: an image is named ' +
        'after the record file up to the first dot of its name, then .bin. Rename the record file to end in .sb7, ' +
        '.s19, .s28, .s37, .srec, .mot or .hex and choose it again.' },
    { name: 'a record cut short', file: 'cut.sb7', records: records.subarray(0, listed[2].offset + 9), tone: 'fail',
      colour: 'red', headline: `Nothing offered: cut.sb7 ends inside the record at offset ${hex(listed[2].offset, 6)}: ` +
        'the file was cut short; get the whole file again.' },
  ];
  for (const { name, file, records: bytes, tone, colour, headline } of unmintCases) {
    test(`${name}: ${colour}`, async () => {
      const shown = await runUnmint(page, file, bytes, 'FF');
      assert.equal(shown.tone, tone);
      assert.equal(shown.headline, headline);
      assert.equal(colourName(await page.$eval('#unmint-result .verdict',
        (element) => getComputedStyle(element).borderLeftColor)), colour);
      assertSameRun(shown, unmintAsThePage('FF', file, { [file]: bytes }));
    });
  }

  test('the program\'s own lines stay, folded, with what their options are on the page', async () => {
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', lostToo);
    const shown = await runRemint(page);
    assert.match(shown.notes, /--fill 00 or --fill FF makes this exact/);
    assert.equal(await page.$eval('#remint-result details.lines', (element) => element.open), false);
    const glossary = await page.$$eval('#remint-result .glossary li', (items) => items.map((item) => item.textContent));
    assert.ok(glossary.some((line) => line.startsWith('--fill: ') && line.includes('Fill the image was made with')),
      glossary.join(' | '));
  });
});

// Drops `files` ([name, bytes]) on the element `target` as a drag from
// another program ends: a dragover, then the drop. Whether the page kept
// each for itself, so that the browser neither opens nor saves the file.
function drop(target, files) {
  return page.evaluate(([selector, list]) => {
    const dropped = new DataTransfer();
    for (const [name, base64] of list)
      dropped.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    const element = document.querySelector(selector);
    const over = new DragEvent('dragover', { dataTransfer: dropped, bubbles: true, cancelable: true });
    element.dispatchEvent(over);
    const dropping = new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true });
    element.dispatchEvent(dropping);
    return { over: over.defaultPrevented, drop: dropping.defaultPrevented };
  }, [target, files.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')])]);
}

describe('drops, anywhere on the page', () => {
  const sampleImage = imageOf(sample);
  const edited = withEdits(sampleImage, [[0x0100, 0x42]]);
  const lineOf = (slot) => page.textContent(`#${slot}-line`);

  // A name that holds both kinds' extensions goes by the one that comes last.
  const together = [
    { kind: 'a record file', file: 'drop.sb7', records: sample },
    { kind: 'a text S-record file', file: 'DROP.S19', records: s19 },
    { kind: 'an Intel HEX file named drop.bin.hex', file: 'drop.bin.hex', records: intelHex,
      imageName: 'drop.hex.bin' },
  ];
  for (const { kind, file, records, imageName = 'drop.bin' } of together) {
    test(`${kind} and an image, ${imageName}, dropped together outside any box go to their slots, for both halves`,
      async () => {
        const image = withEdits(imageOf(records), [[0x0100, 0x42]]);
        assert.deepEqual(await drop('h1', [[imageName, image], [file, records]]), { over: true, drop: true });
        await waitForRead('remint-image');
        await waitForRead('remint-records');
        await waitForRead('unmint-records');
        const line = `${file} · ${counted(records.length, 'byte')} · `;
        assert.ok((await lineOf('unmint-records')).startsWith(line), await lineOf('unmint-records'));
        assert.ok((await lineOf('remint-records')).startsWith(line), await lineOf('remint-records'));
        assert.ok((await lineOf('remint-image')).startsWith(`${imageName} · 131,072 bytes · `),
          await lineOf('remint-image'));
        assertSameRun(await runRemint(page),
          runProgram('remint', [file, imageName], { [file]: records, [imageName]: image }));
        assertSameRun(await runUnmint(page, null, null, '00'), unmintAsThePage('00', file, { [file]: records }));
      });
  }

  test('wherever a drop lands, the page takes it and the browser never opens or saves it', async () => {
    for (const target of ['body', 'header p', 'main', '#unmint-result .verdict', 'fieldset', '#remint-run'])
      assert.deepEqual(await drop(target, [['x.txt', Buffer.from('x')]]), { over: true, drop: true }, target);
    assert.deepEqual(await drop('body', []), { over: true, drop: true }, 'a drag of no file');
  });

  const untaken = [
    { name: 'a name neither kind holds', files: [['notes.txt', Buffer.from('x')]],
      news: `notes.txt: not taken, since a record file's name holds ${recordNames}, and an image's .bin or .BIN.` },
    { name: 'a text record file named .Hex', files: [['FW.Hex', intelHex]],
      news: `FW.Hex: not taken, since a record file's name holds ${recordNames}, and an image's .bin or .BIN.` },
    { name: 'two record files of two forms at once', files: [['a.sb7', sample], ['b.S19', s19]],
      news: '2 record files dropped at once (a.sb7, b.S19): none taken; drop one at a time.' },
    { name: 'two record files at once', files: [['a.sb7', sample], ['b.sb7', sample]],
      news: '2 record files dropped at once (a.sb7, b.sb7): none taken; drop one at a time.' },
    { name: 'two images at once', files: [['a.bin', edited], ['b.bin', edited]],
      news: '2 images dropped at once (a.bin, b.bin): none taken; drop one at a time.' },
  ];
  for (const { name, files, news } of untaken) {
    test(`not taken, and said so: ${name}`, async () => {
      const before = await Promise.all(['unmint-records', 'remint-records', 'remint-image'].map(lineOf));
      await drop('main', files);
      assert.equal(await page.textContent('#drop-news'), news);
      assert.deepEqual(await Promise.all(['unmint-records', 'remint-records', 'remint-image'].map(lineOf)), before);
    });
  }

  test('the record file of the extraction fills the write-back\'s empty slot, with its fill', async () => {
    await freshPage(page);
    await runUnmint(page, 'rom.sb7', sample, 'FF');
    assert.match(await lineOf('remint-records'),
      /^rom\.sb7 · 174 bytes · read at .* · the record file of the extraction$/);
    assert.equal(await page.isChecked('input[name="remint-fill"][value="FF"]'), true);
    await giveFile(page, '#remint-image', 'rom.bin', edited);
    assertSameRun(await runRemint(page, '#remint-run', { fill: 'FF' }),
      runProgram('remint', ['--fill', 'FF', 'rom.sb7', 'rom.bin'], { 'rom.sb7': sample, 'rom.bin': edited }));
  });
});

describe('the bytes: looked at and edited in the page', () => {
  const records = generated('sparse', '5');
  const listed = dataRecords(records);
  const image = imageOf(records);
  const covered = coveredBy(records);
  const uncovered = [...Array(imageSize).keys()].filter((a) => !covered(a));
  const coveredAddress = listed[3].address + 2;
  const files = (bytes) => ({ 'sparse.sb7': records, 'sparse.bin': bytes });
  const cellText = (address) => page.$eval(`#hex [data-address="${address}"] .image-byte`, (cell) => cell.textContent);

  async function typeAt(address, digits) {
    await pointAtMap(page, address);
    await page.focus('#hex');
    assert.equal(await cursorAt(page), address);
    await page.keyboard.type(digits);
  }

  // Each test starts with no byte typed: typed bytes belong to their
  // image, and would stay with the same bytes chosen again.
  beforeEach(() => freshPage(page));

  // The places the marks over the map stand for, by kind.
  const marksOnMap = () => page.$$eval('#map-marks .mark:not([hidden])', (spots) => {
    const places = (kind) => spots.filter((spot) => spot.classList.contains(kind))
      .map((spot) => Number(spot.dataset.address)).sort((a, b) => a - b);
    return { changed: places('changed'), lost: places('lost') };
  });

  // The verdict each typed byte makes again, seen in the box.
  const runsOf = () => page.$eval('#remint-result', (element) => Number(element.dataset.runs || 0));

  test('bytes typed in the hex view: the map and the verdict follow, and the write-back is remint\'s', async () => {
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', image);
    await runRemint(page);
    assert.equal(await page.isVisible('#edited-download'), false, 'nothing edited yet');
    const lost = uncovered[500];
    const before = await runsOf();
    await typeAt(coveredAddress, 'a53c');
    assert.deepEqual([await cellText(coveredAddress), await cellText(coveredAddress + 1)], ['A5', '3C']);
    assert.deepEqual(await colourAt(page, coveredAddress), [0xff, 0xd0, 0x00], 'the map marks it changed');
    await typeAt(lost, '77');
    assert.deepEqual(await colourAt(page, lost), [0xd0, 0x10, 0x10], 'the map marks it lost');
    assert.equal(await runsOf(), before + 3, 'a verdict for each byte typed');
    const edited = withEdits(image, [[coveredAddress, 0xa5], [coveredAddress + 1, 0x3c], [lost, 0x77]]);
    // The marks over the map follow each byte typed: a changed byte where
    // a record holds another, a lost edit where none reaches.
    const typedPlaces = [coveredAddress, coveredAddress + 1, lost].filter((a) => edited[a] !== image[a]);
    assert.deepEqual(await marksOnMap(), {
      changed: typedPlaces.filter((a) => covered(a)), lost: typedPlaces.filter((a) => !covered(a)) });
    const shown = await shownRun(page, '#remint-result');
    // Judged by the page as remint -n judges the edited image, and said so;
    // the program's lines are those of a run, which this is not.
    assertVerdict(shown, runProgram('remint', ['-n', 'sparse.sb7', 'sparse.bin'], files(edited)));
    assert.equal(shown.exitCode, null);
    assert.equal(await page.isVisible('#remint-result .preview'), true);
    assert.equal(await page.isVisible('#remint-result details.lines'), false);
    const dry = await runRemint(page, '#remint-check');
    assert.equal(dry.notes, runProgram('remint', ['-n', 'sparse.sb7', 'sparse.bin'], files(edited)).stderr
      .replace(/\n$/, ''), 'the dry run of the edited image');
    assert.deepEqual([dry.tone, dry.headline, dry.warnings], [shown.tone, shown.headline, shown.warnings]);
    assert.equal(shown.tone, 'warn');
    assert.match(shown.warnings[0], new RegExp(`^1 edited byte lies where no record reaches.*: ${hex(lost, 5)} `));
    assert.match(await page.textContent('#remint-image-line'), / · 3 bytes edited in this page$/);
    const editedImage = await takeDownload(page, '#edited-download');
    assert.equal(editedImage.name, 'sparse.bin');
    assert.ok(editedImage.bytes.equals(edited), 'the edited image, downloaded');
    assertSameRun(await runRemint(page), runProgram('remint', ['sparse.sb7', 'sparse.bin'], files(edited)));
  });

  test('undo and redo', async () => {
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', image);
    await runRemint(page);
    const original = hex(image[coveredAddress + 1], 2).slice(2);
    await typeAt(coveredAddress, '0011');
    assert.equal(await cellText(coveredAddress + 1), '11');
    await page.keyboard.press('Control+z');
    assert.equal(await cellText(coveredAddress + 1), original);
    await page.keyboard.press('Control+z');
    assert.equal(await cellText(coveredAddress), hex(image[coveredAddress], 2).slice(2));
    assert.equal(await page.isDisabled('#undo'), true);
    assert.deepEqual(await marksOnMap(), { changed: [], lost: [] }, 'no mark left of the bytes undone');
    await page.keyboard.press('Control+y');
    assert.equal(await cellText(coveredAddress), '00');
    assertSameRun(await runRemint(page),
      runProgram('remint', ['sparse.sb7', 'sparse.bin'], files(withEdits(image, [[coveredAddress, 0x00]]))));
  });

  // The text forms' copies change each typed byte's two digits and the
  // line's checksum, in the line's own case.
  const extracted = [
    { form: 'binary', file: 'sparse.sb7', records, at: coveredAddress, copy: 'updated.sb7' },
    { form: 'Intel HEX', file: 'fw.hex', records: intelHexText([chunk(0x0100, 16, 1), chunk(0x10200, 16, 2)],
      { lower: true, lineEnd: '\r\n' }), at: 0x10205, copy: 'updated.hex' },
    { form: 'S19', file: 'fw.s19', records: s19, at: 0x0400, copy: 'updated.s19' },
  ];
  for (const { form, file, records: bytes, at, copy } of extracted) {
    test(`an image extracted in the page, edited there, is written back into its record file: ${form}`, async () => {
      await runUnmint(page, file, bytes, 'FF');
      await typeAt(at, 'c35a');
      assert.ok((await page.textContent('#remint-records-line')).startsWith(`${file} · `));
      assert.match(await page.textContent('#remint-image-line'),
        /^(fw|sparse)\.bin · 131,072 bytes · .* · extracted in this page · 2 bytes edited in this page$/);
      const image = withEdits(imageOf(bytes), [[at, 0xc3], [at + 1, 0x5a]]);
      const name = file.replace(/\..*/, '.bin');
      const written = await runRemint(page, '#remint-run', { fill: 'FF' });
      assertSameRun(written, runProgram('remint', ['--fill', 'FF', file, name], { [file]: bytes, [name]: image }));
      assert.equal(written.download.name, copy);
    });
  }

  test('keys to the next and previous changed byte and lost edit', async () => {
    const long = listed.filter((record) => record.length >= 4);
    const changedAt = [long[1].address, long[1].address + 3, long[3].address].sort((a, b) => a - b);
    const lostAt = [uncovered[10], uncovered[3000]];
    const edited = withEdits(image, [...changedAt, ...lostAt].map((a) => [a, image[a] ^ 0x81]));
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', edited);
    await runRemint(page);
    // Where the program's copy differs, and where the image differs from its fill outside the records.
    const updated = runProgram('remint', ['sparse.sb7', 'sparse.bin'], files(edited)).made[0].bytes;
    const changed = [];
    for (const { offset, address, length } of listed)
      for (let i = 0; i < length; ++i) if (records[offset + 7 + i] !== updated[offset + 7 + i]) changed.push(address + i);
    const lost = lostAddresses(records, edited, 0xff);
    assert.deepEqual(changed, changedAt);
    await pointAtMap(page, 0);
    for (const [forward, back, list] of [['n', 'Shift+N', changed], ['l', 'Shift+L', lost]]) {
      await page.focus('#hex');
      const seen = [];
      for (let i = 0; i < list.length; ++i) {
        await page.keyboard.press(forward);
        seen.push(await cursorAt(page));
      }
      assert.deepEqual(seen, list);
      await page.keyboard.press(forward);
      assert.match(await page.textContent('#map-info'), /^No (changed byte|lost edit) after /);
      await page.focus('#map');
      await page.keyboard.press(back);
      assert.equal(await cursorAt(page), list[list.length - 2]);
      await pointAtMap(page, 0);
    }
  });

  test('on a small screen: the magnifier points at one byte, and a lost edit is marked large', async () => {
    await page.setViewportSize({ width: 400, height: 800 });
    try {
      const lost = uncovered[2000];
      await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', withEdits(image, [[lost, 0x01]]));
      await runRemint(page);
      await pointAtMap(page, lost);
      const lens = await page.$eval('#magnifier', (canvas) => {
        canvas.scrollIntoView({ block: 'center' });
        const r = canvas.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height, column: Number(canvas.dataset.column),
          row: Number(canvas.dataset.row) };
      });
      assert.ok(lens.width / 32 >= 10, `a byte is ${lens.width / 32} pixels wide in the magnifier`);
      // The byte after the lost edit, in the magnifier.
      const next = lost + 1;
      await page.mouse.move(lens.x + (next % 512 - lens.column + 0.5) * lens.width / 32,
        lens.y + (Math.floor(next / 512) - lens.row + 0.5) * lens.height / 8);
      assert.equal(await cursorAt(page), next);
      // The map shows a byte in less than a pixel here; the lost edit's mark
      // spreads a few pixels round it, in its colour.
      const marked = await page.$eval('#map', (canvas, at) => {
        const map = canvas.getBoundingClientRect();
        const spot = document.querySelector(`#map-marks .mark.lost[data-address="${at}"]`).getBoundingClientRect();
        const inner = (map.width - 2) / 512; // inside the map's border
        return { width: spot.width, height: spot.height, colour: getComputedStyle(document.querySelector(
          `#map-marks .mark.lost[data-address="${at}"]`)).backgroundColor,
        dx: spot.left + spot.width / 2 - (map.left + 1 + ((at % 512) + 0.5) * inner),
        dy: spot.top + spot.height / 2 - (map.top + 1 + (Math.floor(at / 512) + 0.5) * inner) };
      }, lost);
      assert.ok(marked.width >= 7 && marked.height >= 7, `the mark is ${marked.width} by ${marked.height} pixels`);
      assert.ok(Math.abs(marked.dx) < 0.5 && Math.abs(marked.dy) < 0.5, `the mark is off by ${marked.dx}, ${marked.dy}`);
      assert.equal(marked.colour, 'rgb(208, 16, 16)');
    } finally {
      await page.setViewportSize({ width: 1280, height: 800 });
    }
  });
});

// The bytes view's news line, what has the focus, and going to an
// address by the field's label, as a screen reader names it.
const news = () => page.textContent('#bytes-news');
const focused = () => page.evaluate(() => document.activeElement.id);
async function goTo(typed) {
  await page.getByLabel('Go to address').fill(typed);
  await page.getByLabel('Go to address').press('Enter');
}

// Goes to each row's address (`typed`) in turn: the cursor moves to `at`
// and the focus back to the bytes, where `check` looks further; or, for
// an address the field refuses, the news line says why (`news`) and the
// cursor and the focus stay.
async function goToEach(rows, check) {
  for (const { typed, at, news: said } of rows) {
    const from = await cursorAt(page);
    await goTo(typed);
    if (at === undefined) {
      assert.equal(await news(), said, typed);
      assert.equal(await cursorAt(page), from, `${typed}: the cursor stays`);
      assert.equal(await focused(), 'goto', `${typed}: the field keeps the focus`);
      continue;
    }
    assert.equal(await cursorAt(page), at, typed);
    assert.equal(await news(), '', typed);
    assert.equal(await focused(), 'hex', `${typed}: back to the bytes`);
    await check(typed, at);
  }
}

describe('the bytes view, as a hex editor', () => {
  const records = generated('sparse', '5');
  const listed = dataRecords(records);
  const covered = coveredBy(records);
  const uncovered = [...Array(imageSize).keys()].filter((a) => !covered(a));
  const needle = Buffer.from([0x4a, 0x5a, 0x1d]);
  const word = Buffer.from('FIRMWARE');
  // The image chosen holds the three bytes in three places, covered or
  // not, and the word three times, the last as the image's last bytes;
  // `current` is what the page's image holds as the cases type into it.
  const plants = [[listed[2].address, needle], [uncovered[100], needle], [uncovered[5000], needle],
    [listed[4].address, word], [uncovered[9000], word], [imageSize - word.length, word]];
  const chosen = withEdits(imageOf(records),
    plants.flatMap(([at, bytes]) => [...bytes].map((value, i) => [at + i, value])));
  let current = Buffer.from(chosen);
  const places = (bytes) => {
    const found = [];
    for (let at = current.indexOf(bytes); at >= 0; at = current.indexOf(bytes, at + 1)) found.push(at);
    return found;
  };
  const byteText = (value) => value.toString(16).toUpperCase().padStart(2, '0');
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  const clearClipboard = () => page.evaluate(() => navigator.clipboard.writeText(''));
  // The addresses of the bytes in view that show as selected, in both panes.
  const selectedInView = () => page.evaluate(() => ['#hex', '#hex-text'].map((pane) =>
    [...document.querySelectorAll(`${pane} [aria-selected="true"]`)].map((cell) => Number(cell.dataset.address))));
  const shows = (pane, address) => page.$eval(`#${pane} [data-address="${address}"]`, (cell) =>
    (cell.querySelector('.image-byte') || cell).textContent);
  // The find fields by their labels, as a screen reader names them.
  async function findField(typed, as) {
    await page.getByLabel('Find', { exact: true }).fill(typed);
    await page.getByLabel('Find the field as').selectOption(as);
  }

  // One page for all the cases: each starts from where the last left the
  // cursor, and says where it goes.
  before(async () => {
    await freshPage(page);
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', chosen);
    await runRemint(page);
  });

  const goTos = [
    { typed: '0x1F00', at: 0x1f00 },
    // The row just below the eight in view, which 0x1F00 shows as its fourth.
    { typed: '1F50', at: 0x1f50 },
    { typed: '1f00', at: 0x1f00 },
    { typed: ' 0X1FFFF ', at: 0x1ffff },
    { typed: '0', at: 0 },
    { typed: '20000', news: '\u201c20000\u201d lies outside the image, whose addresses run from 0x00000 to 0x1FFFF.' },
    { typed: '0x100000000', news: '\u201c0x100000000\u201d lies outside the image, whose addresses run from 0x00000 ' +
      'to 0x1FFFF.' },
    { typed: '0x', news: '\u201c0x\u201d is no address: type it in hex, as 1F00 or 0x1F00.' },
    { typed: '1F 00', news: '\u201c1F 00\u201d is no address: type it in hex, as 1F00 or 0x1F00.' },
    { typed: '', news: 'Type an address in hex first, as 1F00 or 0x1F00.' },
  ];
  test('go to an address: hex with 0x or without, and a clear word for one outside the image', async () => {
    await pointAtMap(page, 0x0123);
    await goToEach(goTos, async (typed, at) =>
      assert.equal(await shows('hex', at), byteText(current[at]), `${typed}: the view shows the byte`));
    // From the bytes, Ctrl+G and Ctrl+F go to the fields.
    await page.keyboard.press('Control+g');
    assert.equal(await focused(), 'goto');
    await page.focus('#hex');
    await page.keyboard.press('Control+f');
    assert.equal(await focused(), 'find');
  });

  // Each step: how it asks for the next or previous match, the index of
  // the match it must show among all the image holds, and whether it went
  // round an end of the image.
  const findSteps = (count) => [
    ['Enter', 0], ['Enter', 1], ['F3 in the bytes', 2], ...[...Array(count - 3).keys()].map((i) => ['#find-next', 3 + i]),
    ['#find-next', 0, 'end'], ['Shift+Enter', count - 1, 'start'], ['#find-prev', count - 2],
    ['Shift+F3 in the bytes', count - 3],
  ];
  const finds = [
    { name: 'hex bytes apart', typed: '4A 5A 1D', as: 'hex', bytes: needle, words: '4A 5A 1D' },
    { name: 'hex bytes together, in lower case, with 0x', typed: '0x4a5a1d', as: 'hex', bytes: needle,
      words: '4A 5A 1D' },
    { name: 'hex bytes with commas', typed: '0x4A, 0x5A, 0x1D', as: 'hex', bytes: needle, words: '4A 5A 1D' },
    { name: 'text', typed: 'FIRMWARE', as: 'text', bytes: word, words: '\u201cFIRMWARE\u201d' },
  ];
  for (const { name, typed, as, bytes, words } of finds) {
    test(`find ${name}: next and previous, round the image's ends, each match selected`, async () => {
      const found = places(bytes);
      assert.ok(found.length >= 2 && found[0] > 0, found.join(' '));
      await goTo('0');
      await findField(typed, as);
      const steps = found.length >= 3 ? findSteps(found.length)
        : [['Enter', 0], ['Enter', 1], ['Enter', 0, 'end'], ['Shift+Enter', 1, 'start'], ['#find-prev', 0]];
      for (const [how, index, round] of steps) {
        if (how.startsWith('#')) {
          await page.click(how);
        } else if (how.endsWith('in the bytes')) {
          await page.focus('#hex');
          await page.keyboard.press(how.split(' ')[0]);
        } else {
          await page.press('#find', how);
        }
        const at = found[index];
        const about = `${name}, ${how}`;
        assert.equal(await cursorAt(page), at, about);
        const gone = round === 'end' ? 'Past the end of the image, from its start: '
          : round === 'start' ? 'Past the start of the image, from its end: ' : '';
        assert.equal(await news(), `${gone}${words} at ${hex(at, 5)}, match ${index + 1} of ${found.length}.`, about);
        const last = at + bytes.length - 1;
        assert.ok((await page.textContent('#map-info')).endsWith(`; ${bytes.length} bytes selected, ` +
          `${hex(at, 5)}-${hex(last, 5)}`), about);
        const [inHex, inText] = await selectedInView();
        assert.deepEqual(inHex, [...Array(bytes.length).keys()].map((i) => at + i), about);
        assert.deepEqual(inText, inHex, about);
      }
    });
  }

  const misses = [
    { name: 'hex bytes the image lacks', typed: 'DE AD BE EF 01', as: 'hex',
      news: 'DE AD BE EF 01 is not in the image.', absent: Buffer.from([0xde, 0xad, 0xbe, 0xef, 0x01]) },
    { name: 'text the image lacks', typed: 'firmware', as: 'text', news: '\u201cfirmware\u201d is not in the image.',
      absent: Buffer.from('firmware') },
    { name: 'an odd digit', typed: '4A5', as: 'hex', news: '\u201c4A5\u201d is not hex bytes: give each byte as two ' +
      'hex digits, as 4A 5A 1D.' },
    { name: 'no hex digit', typed: '4A ZZ', as: 'hex', news: '\u201cZZ\u201d is not hex bytes: give each byte as two ' +
      'hex digits, as 4A 5A 1D.' },
    { name: 'nothing', typed: '  ', as: 'hex', news: 'Type the bytes to find first, as 4A 5A 1D.' },
    { name: 'text beyond ASCII', typed: 'caf\u00e9', as: 'text', news: 'Only printable ASCII can be found as text, ' +
      'and \u201c\u00e9\u201d is not: give its bytes in hex.' },
  ];
  test('find: what is not there, and what cannot be looked for, said so, the cursor and selection staying', async () => {
    // Said in a live region, which a screen reader reads out.
    assert.equal(await page.getAttribute('#bytes-news', 'role'), 'status');
    await goTo('1234');
    for (const { name, typed, as, news: said, absent } of misses) {
      if (absent) assert.deepEqual(places(absent), [], name);
      await findField(typed, as);
      await page.press('#find', 'Enter');
      assert.equal(await news(), said, name);
      assert.equal(await cursorAt(page), 0x1234, name);
      assert.deepEqual(await selectedInView(), [[], []], name);
    }
  });

  test('typed into the text column and the hex, the cursor shared: the image\'s bytes, its download and the ' +
    'write-back are remint\'s', async () => {
    const at = listed[3].address;
    await goTo(hex(at, 5));
    // A press on a character of the text puts the cursor there.
    await page.click(`#hex-text [data-address="${at}"]`);
    assert.equal(await focused(), 'hex-text');
    assert.equal(await cursorAt(page), at);
    await page.keyboard.type('Hi! ');
    current = withEdits(current, [...Buffer.from('Hi! ')].map((value, i) => [at + i, value]));
    assert.equal(await cursorAt(page), at + 4);
    await page.focus('#hex');
    assert.equal(await cursorAt(page), at + 4, 'the hex has the same cursor');
    await page.keyboard.type('7e00');
    current = withEdits(current, [[at + 4, 0x7e], [at + 5, 0x00]]);
    for (let i = 0; i < 6; ++i) {
      assert.equal(await shows('hex', at + i), byteText(current[at + i]), `the hex at ${hex(at + i, 5)}`);
      const value = current[at + i];
      assert.equal(await shows('hex-text', at + i), value >= 0x20 && value < 0x7f ? String.fromCharCode(value) : '.',
        `the text at ${hex(at + i, 5)}`);
    }
    // A first digit typed in the hex, then a character in the text: the
    // character is the byte, and no digit waits at the next one.
    await page.keyboard.type('4');
    await page.focus('#hex-text');
    await page.keyboard.type('Z');
    current = withEdits(current, [[at + 6, 0x5a]]);
    assert.equal(await shows('hex', at + 6), '5A');
    assert.equal(await shows('hex', at + 7), byteText(current[at + 7]));
    // What cannot be typed in the text, and the keys that would change the
    // image's length, change nothing and say why.
    await page.evaluate(() => document.querySelector('#hex-text').dispatchEvent(new KeyboardEvent('keydown',
      { key: '\u00e9', bubbles: true, cancelable: true })));
    assert.equal(await news(), 'Only printable ASCII can be typed in the text, and \u201c\u00e9\u201d is not: type ' +
      'its byte in the hex.');
    for (const [pane, key] of [['hex-text', 'Backspace'], ['hex', 'Delete'], ['hex', 'Insert']]) {
      await page.focus('#' + pane);
      await page.keyboard.press(key);
      assert.equal(await news(), 'Bytes are typed over, never inserted or deleted: the image keeps its 131,072 bytes.',
        key);
    }
    assert.equal(await cursorAt(page), at + 7);
    const download = await takeDownload(page, '#edited-download');
    assert.equal(download.bytes.length, imageSize);
    assert.ok(download.bytes.equals(current), 'the edited image, downloaded');
    assertSameRun(await runRemint(page), runProgram('remint', ['sparse.sb7', 'sparse.bin'],
      { 'sparse.sb7': records, 'sparse.bin': current }));
  });

  const asText = (bytes) => [...bytes].map((value) => (value >= 0x20 && value < 0x7f ? String.fromCharCode(value)
    : '.')).join('');
  // The C array, compiled with the system's C compiler into a program that
  // writes its bytes out.
  function bytesOfC(source) {
    const name = /unsigned char (\w+)\[/.exec(source);
    assert.ok(name, source);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'page-c-'));
    try {
      fs.writeFileSync(path.join(folder, 'bytes.c'), `#include <stdio.h>\n${source}\nint main(void) {\n` +
        `  fwrite(${name[1]}, 1, sizeof ${name[1]}, stdout);\n  return 0;\n}\n`);
      const built = spawnSync('cc', ['-std=c99', '-Wall', '-Werror', '-o', 'bytes', 'bytes.c'], { cwd: folder });
      assert.equal(built.status, 0, built.stderr.toString());
      return spawnSync(path.join(folder, 'bytes')).stdout;
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }

  test('select with Shift and the arrows, and copy: Ctrl+C as hex, the buttons as a C array and as text', async () => {
    const first = listed[3].address;
    await goTo(hex(first, 5));
    for (const key of ['Shift+ArrowRight', 'Shift+ArrowRight', 'Shift+ArrowRight', 'Shift+ArrowDown'])
      await page.keyboard.press(key);
    const last = first + 3 + 16;
    const bytes = current.subarray(first, last + 1);
    const place = `${hex(first, 5)}-${hex(last, 5)}`;
    assert.ok((await page.textContent('#map-info')).endsWith(`; 20 bytes selected, ${place}`));
    await clearClipboard();
    await page.keyboard.press('Control+c');
    assert.equal(await clipboard(), [...bytes].map(byteText).join(' '));
    assert.equal(await news(), `Copied 20 bytes, ${place}, as hex.`);
    await page.click('#copy-text');
    assert.equal(await clipboard(), asText(bytes));
    assert.equal(await news(), `Copied 20 bytes, ${place}, as text.`);
    await page.click('#copy-c');
    assert.ok(bytesOfC(await clipboard()).equals(bytes), 'the C array holds the bytes');
    assert.equal(await news(), `Copied 20 bytes, ${place}, as a C array.`);
    // Shift+Left takes the last byte back; Escape drops the selection, and a
    // copy then takes the byte at the cursor.
    await page.focus('#hex');
    await page.keyboard.press('Shift+ArrowLeft');
    assert.ok((await page.textContent('#map-info')).endsWith(`; 19 bytes selected, ${hex(first, 5)}-` +
      `${hex(last - 1, 5)}`));
    await page.keyboard.press('Escape');
    assert.doesNotMatch(await page.textContent('#map-info'), /selected/);
    await page.keyboard.press('Control+c');
    assert.equal(await clipboard(), byteText(current[last - 1]));
  });

  test('select by dragging, from the hex into the text, and stretch it with Shift and a click', async () => {
    const from = listed[5].address;
    await goTo(hex(from, 5));
    const centre = (selector) => page.$eval(selector, (cell) => {
      const box = cell.getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];
    });
    await page.mouse.move(...await centre(`#hex [data-address="${from}"]`));
    await page.mouse.down();
    await page.mouse.move(...await centre(`#hex [data-address="${from + 2}"]`), { steps: 2 });
    await page.mouse.move(...await centre(`#hex-text [data-address="${from + 17}"]`), { steps: 2 });
    await page.mouse.up();
    assert.equal(await cursorAt(page), from + 17);
    const [inHex, inText] = await selectedInView();
    const range = [...Array(18).keys()].map((i) => from + i);
    assert.deepEqual(inHex, range);
    assert.deepEqual(inText, range);
    await page.keyboard.press('Control+c');
    assert.equal(await clipboard(), [...current.subarray(from, from + 18)].map(byteText).join(' '));
    // Stretched back to a byte before where the drag began.
    await page.click(`#hex [data-address="${from - 1}"]`, { modifiers: ['Shift'] });
    assert.ok((await page.textContent('#map-info')).endsWith(`; 2 bytes selected, ${hex(from - 1, 5)}-` +
      `${hex(from, 5)}`));
    // A plain move drops it.
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await selectedInView(), [[], []]);
  });
});

describe('the bytes view at a base address', () => {
  // An Intel HEX file of an STM32's first 64 KiB of flash, at 0x08000000,
  // extracted with the base and size that take it.
  const window = { base: '0x08000000', size: '64K' };
  const records = intelHexText([chunk(0x08000000, 32, 1), chunk(0x08004000, 32, 2), chunk(0x0800ffe0, 32, 3)]);
  let image;
  before(async () => {
    await freshPage(page);
    const extracted = await runUnmint(page, 'fw.hex', records, 'FF', window);
    assertSameRun(extracted, unmintAsThePage('FF', 'fw.hex', { 'fw.hex': records }, window));
    image = extracted.download.bytes;
  });

  const goTos = [
    { typed: '0x08004005', at: 0x08004005 },
    { typed: '8004005', at: 0x08004005 },
    { typed: '0x0800FFFF', at: 0x0800ffff },
    { typed: '0x08000000', at: 0x08000000 },
    { typed: '0x07FFFFFF', news: '\u201c0x07FFFFFF\u201d lies outside the image, whose addresses run from ' +
      '0x08000000 to 0x0800FFFF.' },
    { typed: '0x08010000', news: '\u201c0x08010000\u201d lies outside the image, whose addresses run from ' +
      '0x08000000 to 0x0800FFFF.' },
    { typed: '4005', news: '\u201c4005\u201d lies outside the image, whose addresses run from 0x08000000 to ' +
      '0x0800FFFF.' },
    { typed: '', news: 'Type an address in hex first, as 08001F00 or 0x08001F00.' },
  ];
  test('go to takes the address, not the place in the image, and the rows are named by their addresses', async () => {
    await goToEach(goTos, async (typed, at) => {
      const place = at - 0x08000000;
      assert.equal(await page.$eval(`#hex [data-address="${place}"] .image-byte`, (cell) => cell.textContent),
        image[place].toString(16).toUpperCase().padStart(2, '0'), typed);
      const row = await page.$eval(`#hex [data-address="${place}"]`, (cell) => cell.parentElement.firstChild.textContent);
      assert.equal(row, hex(at - (at % 16), 8), typed);
    });
  });

  test('find names the match by its address', async () => {
    const wanted = image.subarray(0x4005, 0x4009);
    const found = [];
    for (let at = image.indexOf(wanted); at >= 0; at = image.indexOf(wanted, at + 1)) found.push(at);
    await goTo('0x08000000');
    await page.getByLabel('Find', { exact: true }).fill([...wanted].map((value) => hex(value, 2).slice(2)).join(' '));
    await page.getByLabel('Find the field as').selectOption('hex');
    await page.press('#find', 'Enter');
    const words = [...wanted].map((value) => hex(value, 2).slice(2)).join(' ');
    assert.equal(await news(), `${words} at ${hex(0x08000000 + found[0], 8)}, ` +
      (found.length === 1 ? 'the only match in the image.' : `match 1 of ${found.length}.`));
    assert.equal(await cursorAt(page), 0x08000000 + found[0]);
  });
});

describe('when the page\'s own files are missing or damaged', () => {
  const folder = path.dirname(path.resolve(pageFile));
  const cases = [
    { name: 'unmint_remint.js missing', change: (copy) => fs.rmSync(path.join(copy, 'unmint_remint.js')),
      shows: '#page-failure',
      says: /^The programs are missing: unmint_remint\.js, beside index\.html, could not be loaded\. ?Unpack the whole zip/ },
    { name: 'unmint_remint.js cut short', change: (copy) => {
      const file = path.join(copy, 'unmint_remint.js');
      fs.writeFileSync(file, fs.readFileSync(file).subarray(0, 4096));
    }, shows: '#page-failure', says: /^The programs are damaged: / },
    { name: 'page.js missing', change: (copy) => fs.rmSync(path.join(copy, 'page.js')), shows: '#no-page-script',
      says: /^The page did not start: its script page\.js is missing or cannot run\. ?Unpack the whole zip/ },
    { name: 'scripts turned off', change: () => {}, scriptsOff: true, shows: 'noscript p',
      says: /^This page needs JavaScript: turn it on for this file and open index\.html again\.$/ },
  ];
  // Where the page says what keeps it from working, one at a time.
  const failures = ['#page-failure', '#no-page-script', 'noscript p', '#version'];
  for (const { name, change, scriptsOff, shows, says } of cases) {
    test(`${name}: the page says so, and what to do, and nothing else`, async () => {
      const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'page-copy-'));
      const opened = await browser.context.newPage();
      try {
        for (const file of fs.readdirSync(folder)) fs.copyFileSync(path.join(folder, file), path.join(copy, file));
        change(copy);
        if (scriptsOff) {
          const session = await browser.context.newCDPSession(opened);
          await session.send('Emulation.setScriptExecutionDisabled', { value: true });
        }
        await opened.goto('file://' + path.join(copy, 'index.html'));
        await opened.waitForSelector(shows, { state: 'visible' });
        await opened.waitForSelector('#version', { state: 'hidden' });
        assert.match((await opened.textContent(shows)).replace(/\s+/g, ' ').trim(), says);
        const visible = [];
        for (const selector of failures) if (await opened.isVisible(selector)) visible.push(selector);
        assert.deepEqual(visible, [shows]);
        assert.equal(await opened.isVisible('#unmint-run:enabled'), false);
      } finally {
        await opened.close();
        fs.rmSync(copy, { recursive: true, force: true });
      }
    });
  }
});

describe('offline', () => {
  test('editing, dropping and reading again made no request but for the page\'s own files', () => {
    assert.ok(browser.requests.every((url) => url.startsWith('file:') || url.startsWith('blob:')), browser.requests
      .filter((url) => !url.startsWith('file:') && !url.startsWith('blob:')).join(' '));
    assert.deepEqual(pageErrors, []);
  });
});
