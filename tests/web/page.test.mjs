// The page in headless Chromium, against the command-line programs of a
// release build: every case runs both ways on the same files, and the page
// must show the same lines and exit code and offer the same bytes for
// download, or offer nothing where the program fails, with a verdict whose
// colour and warnings follow from what the program said; then its map and
// lists, its keyboard, its width and its requests. Needs
// UNMINT_REMINT_PAGE (the page's index.html) and UNMINT_REMINT_PROGRAMS
// (the folder with unmint, remint and gen_records).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {
  assertSameRun, assertVerdict, chunk, cliOptions, coveredBy, dataRecords, generated, hex, byte, imageOf, imageSize, intelHexText,
  pageFile, programs, runProgram, sRecordText, sample, unmintAsThePage, windowOptions, withEdits,
} from './command_line.mjs';
import {
  chooseRemintFiles, colourAt, openBrowser, openPage, pointAtMap, pressAndWait, runRemint, runUnmint, shownRun,
  takeDownload,
} from './page_driver.mjs';

let browser;
let page;
let pageErrors;
let requestsAtLoad;

before(async () => {
  assert.ok(pageFile && programs, 'UNMINT_REMINT_PAGE and UNMINT_REMINT_PROGRAMS name the page and the programs');
  browser = await openBrowser();
  ({ page, errors: pageErrors } = await openPage(browser, pageFile));
  requestsAtLoad = browser.requests.length;
});

after(async () => {
  await browser?.close();
});

describe('the page runs as the command line does', () => {
  const sampleImage = imageOf(sample);
  const full = generated('full', '1');
  const fullImage = imageOf(full);
  const cutSample = sample.subarray(0, 0x40 + 3);
  const wrongChecksum = Buffer.from(sample);
  const second = dataRecords(sample)[1];
  wrongChecksum[second.offset + 7 + second.length] ^= 0x55; // its checksum
  const unmintCases = [
    { name: 'the sample, fill FF', file: 'sample.sb7', records: sample, fill: 'FF' },
    { name: 'the sample, fill 00', file: 'ROM.SB7', records: sample, fill: '00' },
    { name: 'a text S-record file', file: 'text.sb7', records: Buffer.from('S00600004844521B\nS9030000FC\n'),
      fill: 'FF' },
    { name: 'a cut record', file: 'cut.sb7', records: cutSample, fill: 'FF' },
    { name: 'a wrong checksum', file: 'damaged.sb7', records: wrongChecksum, fill: '00' },
    { name: 'an empty file', file: 'empty.sb7', records: Buffer.alloc(0), fill: 'FF' },
    { name: 'a name with blanks', file: 'my rom v2.sb7', records: sample, fill: 'FF' },
  ];
  for (const { name, file, records, fill } of unmintCases) {
    test(`unmint: ${name}`, async () => {
      const shown = await runUnmint(page, file, records, fill);
      assertSameRun(shown, unmintAsThePage(fill, file, { [file]: records }));
    });
  }

  test('unmint: a name of markup and an escape sequence is shown as text, quoted as the program quotes it',
    async () => {
      const file = '<img src=x onerror=alert(1)>\x1b[31m.sb7';
      const shown = await runUnmint(page, file, sample, 'FF');
      const cli = unmintAsThePage('FF', file, { [file]: sample });
      assert.equal(shown.output, cli.stdout);
      assert.equal(shown.notes, cli.stderr.replace(/\n$/, ''));
      assert.ok(shown.notes.startsWith("unmint: $'<img src=x onerror=alert(1)>\\x1B[31m.bin': written: "),
        shown.notes);
      assert.equal(await page.$$eval('#unmint-result img', (found) => found.length), 0);
      // The browser saves it under a name of its own making, without < > or
      // control bytes; the page offers the program's.
      assert.equal(await page.$eval('#unmint-result a.download', (link) => link.download), cli.made[0].name);
      assert.ok(shown.download.bytes.equals(cli.made[0].bytes));
    });

  const edited = withEdits(sampleImage, [[0x0100, 0x00], [0x0101, 0x11], [0x7ff9, 0x5a]]);
  const remintCases = [
    { name: 'the sample with edits', record: 'sample.sb7', records: sample, image: 'sample.bin', bytes: edited },
    { name: 'a lost edit', record: 'sample.sb7', records: sample, image: 'sample.bin',
      bytes: withEdits(sampleImage, [[0x1f800, 0x12], [0x0100, 0x00]]) },
    { name: 'an image too short', record: 'sample.sb7', records: sample, image: 'short.bin',
      bytes: sampleImage.subarray(0, 1000) },
    { name: 'an image too long', record: 'sample.sb7', records: sample, image: 'long.bin',
      bytes: Buffer.concat([edited, Buffer.alloc(8)]) },
    { name: 'an image that changes nothing', record: 'sample.sb7', records: sample, image: 'sample.bin',
      bytes: sampleImage },
    { name: 'a cut record', record: 'cut.sb7', records: cutSample, image: 'sample.bin', bytes: edited },
    { name: 'a wrong checksum', record: 'damaged.sb7', records: wrongChecksum, image: 'sample.bin', bytes: edited },
    { name: 'refused: an image without .bin', record: 'sample.sb7', records: sample, image: 'sample.img',
      bytes: edited },
    { name: 'refused: a record file without .sb7', record: 'sample.s19', records: sample, image: 'sample.bin',
      bytes: edited },
    { name: 'refused: the record file is updated.sb7', record: 'updated.sb7', records: sample,
      image: 'sample.bin', bytes: edited },
    { name: 'refused: a text record file named .Hex', record: 'sample.Hex', records: intelHexText([chunk(0, 16, 1)]),
      image: 'sample.bin', bytes: edited },
    { name: 'a text S-record file', record: 'text.sb7', records: Buffer.from('S00600004844521B\n'),
      image: 'sample.bin', bytes: edited },
    { name: 'refused: the image first, the record file second', record: 'sample.bin', records: edited,
      image: 'sample.sb7', bytes: sample },
    { name: 'an empty record file', record: 'empty.sb7', records: Buffer.alloc(0), image: 'sample.bin',
      bytes: edited },
    { name: 'a lost edit, the fill given as FF', record: 'sample.sb7', records: sample, image: 'sample.bin',
      bytes: withEdits(sampleImage, [[0x1f800, 0x12]]), options: { fill: 'FF' } },
    { name: 'the fill given as 00 where the image has FF', record: 'sample.sb7', records: sample,
      image: 'sample.bin', bytes: edited, options: { fill: '00' } },
    { name: 'refused as strict asks: a lost edit', record: 'sample.sb7', records: sample, image: 'sample.bin',
      bytes: withEdits(sampleImage, [[0x1f800, 0x12], [0x0100, 0x00]]), options: { strict: true } },
    { name: 'strict, with nothing lost', record: 'sample.sb7', records: sample, image: 'sample.bin', bytes: edited,
      options: { strict: true, fill: 'FF' } },
    { name: 'bytes inserted in the image', record: 'full.sb7', records: full, image: 'full.bin',
      bytes: Buffer.concat([fullImage.subarray(0, 0x8010), Buffer.from([1, 2, 3]), fullImage.subarray(0x8010, -3)]) },
    { name: 'the image of another record file', record: 'full.sb7', records: full, image: 'other.bin',
      bytes: imageOf(generated('full', '2')) },
    { name: 'names of markup, a line feed and C1', record: '<b>rom\n.sb7', records: sample,
      image: '<i>rom\u009b31m.bin', bytes: edited },
  ];
  for (const { name, record, records, image, bytes, options = {} } of remintCases) {
    test(`remint: ${name}`, async () => {
      await chooseRemintFiles(page, record, records, image, bytes);
      const shown = await runRemint(page, '#remint-run', options);
      assertSameRun(shown, runProgram('remint', [...cliOptions(options), record, image],
        { [record]: records, [image]: bytes }));
    });
  }
});

describe('text record files, as the command line takes them', () => {
  const low = [chunk(0x0100, 16, 1), chunk(0x0110, 16, 2), chunk(0x2000, 8, 3), chunk(0xfff0, 16, 4)];
  const high = [...low, chunk(0x10000, 32, 5), chunk(0x1fff0, 16, 6)];
  // Edits in the first and the fifth chunk's data, and where no line reaches.
  const edits = [[0x0103, 0x00], [0x0104, 0x5a], [0x10007, 0x11], [0x3000, 0x42]];
  const cases = [
    // `firstLine`: the first data line's number, after an S-record header.
    { name: 'S19', file: 'fw.s19', records: sRecordText(low, '1'), image: 'fw.bin', copy: 'updated.s19',
      firstLine: 2 },
    { name: 'Intel HEX with CR LF, its name in upper case', file: 'FW.HEX', fill: '00', image: 'FW.bin',
      records: intelHexText(high, { lineEnd: '\r\n' }), copy: 'updated.hex', firstLine: 1 },
    { name: 'S28 in lower case', file: 'fw.s28', records: sRecordText(high, '2', { lower: true }), image: 'fw.bin',
      copy: 'updated.s28', firstLine: 2 },
    // The fifth chunk's line comes after the 04 line of its page.
    { name: 'Intel HEX with a wrong checksum', file: 'rom.v2.hex', records: intelHexText(high, { wrong: 4 }),
      image: 'rom.bin', copy: 'updated.hex', firstLine: 1, wrongAt: 6 },
  ];
  for (const { name, file, records, fill = 'FF', image, copy, firstLine, wrongAt } of cases) {
    test(`${name}: extracted and written back as unmint and remint do`, async () => {
      const extracted = await runUnmint(page, file, records, fill);
      assertSameRun(extracted, unmintAsThePage(fill, file, { [file]: records }));
      assert.equal(extracted.download.name, image);
      const bytes = withEdits(extracted.download.bytes, edits);
      await chooseRemintFiles(page, file, records, image, bytes);
      const dry = await runRemint(page, '#remint-check', { fill });
      assert.match(dry.headline, new RegExp(`^Write back would give ${copy.replace('.', '\\.')}[:,]`));
      const written = await runRemint(page, '#remint-run', { fill });
      const files = { [file]: records, [image]: bytes };
      assertSameRun(written, runProgram('remint', ['--fill', fill, file, image], files));
      assert.equal(written.download.name, copy);
      // The changed lines as --changes lists them: each line's offset, then its number.
      const changes = runProgram('remint', ['--changes', '--fill', fill, file, image], files).stdout.split('\n')
        .filter((line) => /^0x[0-9A-F]{6} \d+ /.test(line));
      assert.ok(changes.length > 0, 'a line changes');
      assert.equal(await page.textContent('#changes'), changes.join('\n'));
      // The map names the line that holds a byte.
      await pointAtMap(page, 0x0103);
      assert.equal(await page.textContent('#map-info'), `0x00103: byte 0x00, changed by the write-back; the record ` +
        `file holds ${hex(low[0][1][3], 2)}, in line ${firstLine} (0x00100-0x0010F)`);
      if (wrongAt) {
        assert.equal(extracted.warnings[0], `1 data record has a wrong checksum, the first at line ${wrongAt}; the ` +
          'image holds their data as the file has it.');
        assert.equal(written.warnings[0], `1 data record has a wrong checksum, the first at line ${wrongAt}; ` +
          `${copy} has the right one.`);
      }
    });
  }

  // The third line cut short by two digits.
  const lines = sRecordText(low, '1').toString().split('\n');
  lines[2] = lines[2].slice(0, -2);
  const damaged = Buffer.from(lines.join('\n'));
  const image = withEdits(imageOf(sRecordText(low, '1')), edits);
  const runs = [
    { program: 'unmint', run: () => runUnmint(page, 'cut.s19', damaged, 'FF'),
      cli: () => unmintAsThePage('FF', 'cut.s19', { 'cut.s19': damaged }) },
    { program: 'remint', run: async () => {
      await chooseRemintFiles(page, 'cut.s19', damaged, 'cut.bin', image);
      return runRemint(page);
    }, cli: () => runProgram('remint', ['cut.s19', 'cut.bin'], { 'cut.s19': damaged, 'cut.bin': image }) },
  ];
  for (const { program, run, cli } of runs) {
    test(`${program}: a line that is no record, named by its number and why, as the program names it`, async () => {
      const shown = await run();
      const ran = cli();
      assertSameRun(shown, ran);
      const why = /: no valid record at line 3: (.*)$/m.exec(ran.stderr);
      assert.ok(why, ran.stderr);
      assert.equal(shown.headline, `Nothing offered: cut.s19 has no record the programs take at line 3: ${why[1]}.`);
    });
  }
});

describe('firmware where it lies: the base and size fields, as --base and --size', () => {
  // Data at each image's first and last byte, and where a text file has
  // gaps, a byte typed there is a lost edit.
  const stm32 = intelHexText([chunk(0x08000000, 32, 1), chunk(0x08004000, 32, 2), chunk(0x0800ffe0, 32, 3)]);
  const s3 = sRecordText([chunk(0x08000000, 32, 4), chunk(0x08080000, 32, 5), chunk(0x080fffe0, 32, 6)], '3');
  const cases = [
    { name: 'the default image, the fields empty', file: 'sample.sb7', records: sample, window: {}, base: 0,
      size: 0x20000 },
    { name: 'Intel HEX at 0x08000000, 64 KiB', file: 'fw.hex', records: stm32,
      window: { base: '0x08000000', size: '64K' }, base: 0x08000000, size: 0x10000 },
    { name: 'S3 at 0x08000000, 1 MiB', file: 'fw.s37', records: s3, window: { base: '0x08000000', size: '1M' },
      base: 0x08000000, size: 0x100000 },
    { name: 'a size that is no multiple of 64 KiB, in decimal', file: 'odd.sb7',
      records: generated('window', '0x00400000', '0x12345'), window: { base: '0x400000', size: String(0x12345) },
      base: 0x400000, size: 0x12345 },
  ];
  // An address as the programs write it: five hex digits, eight in an
  // image that reaches past 0xFFFFF.
  const addressIn = (base, size, address) => hex(address, base + size - 1 > 0xfffff ? 8 : 5);
  for (const { name, file, records, window, base, size } of cases) {
    test(`${name}: extracted and written back as unmint and remint do with the same options`, async () => {
      const extracted = await runUnmint(page, file, records, 'FF', window);
      assertSameRun(extracted, unmintAsThePage('FF', file, { [file]: records }, window));
      assert.equal(extracted.download.bytes.length, size);
      const span = `${addressIn(base, size, base)}-${addressIn(base, size, base + size - 1)}`;
      assert.equal(await page.textContent('#unmint-result .verdict .window'), `The image: ${span}, ` +
        `${size.toLocaleString('en')} bytes${Object.keys(window).length ? '' : ', as without a base and size'}.`);
      const image = extracted.download.name;
      const edits = [[1, 0x5a], [size - 1, 0xa5], [Math.floor(size / 2) + 3, 0x3c]];
      const bytes = withEdits(extracted.download.bytes, edits);
      await chooseRemintFiles(page, file, records, image, bytes);
      const written = await runRemint(page, '#remint-run', window);
      const files = { [file]: records, [image]: bytes };
      assertSameRun(written, runProgram('remint', [...windowOptions(window), file, image], files));
      assert.equal(await page.textContent('#remint-result .verdict .window'),
        await page.textContent('#unmint-result .verdict .window'));
      // The changed records at their addresses, as --changes lists them.
      const changes = runProgram('remint', ['--changes', ...windowOptions(window), file, image], files).stdout
        .split('\n').filter((line) => /^0x[0-9A-F]{6} /.test(line));
      assert.equal(await page.textContent('#changes'), changes.join('\n'));
      // The image's last byte: the map's last pixel shows it changed, and
      // going to its address names it.
      assert.deepEqual(await colourAt(page, size - 1), [0xff, 0xd0, 0x00]);
      await page.fill('#goto', addressIn(base, size, base + size - 1));
      await page.press('#goto', 'Enter');
      assert.match(await page.textContent('#map-info'),
        new RegExp(`^${addressIn(base, size, base + size - 1)}: byte 0xA5, changed by the write-back; `));
    });
  }

  // A refused file's hint, read from the program's own line: where the
  // data lie, and the --base and --size that take them, if any do.
  const hintOf = (stderr) => {
    const found = /: its data lie at (0x[0-9A-F]{8})-(0x[0-9A-F]{8})(?:: --base (\S+) --size (\S+) takes them|, more than the 64M an image holds, so no --base and --size take them all)$/m
      .exec(stderr);
    assert.ok(found, stderr);
    return { lie: `${found[1]}-${found[2]}`, base: found[3], size: found[4] };
  };
  const buttonText = (half) => page.$eval(`#${half}-result`, (box) => {
    const button = box.querySelector('.verdict .again button');
    return button && button.textContent;
  });

  test('data outside the image: the hint names where they lie, and one click takes its base and size in each half',
    async () => {
      const files = { 'fw.hex': stm32 };
      const refused = await runUnmint(page, 'fw.hex', stm32, 'FF', {});
      const cli = unmintAsThePage('FF', 'fw.hex', files);
      assertSameRun(refused, cli);
      const hint = hintOf(cli.stderr);
      assert.deepEqual(refused.warnings, [`Its data lie at ${hint.lie}: base ${hint.base} and size ${hint.size} ` +
        'take them.']);
      assert.equal(await buttonText('unmint'), `Take base ${hint.base} and size ${hint.size}`);
      await pressAndWait(page, '#unmint-result .verdict .again button', '#unmint-result');
      assert.deepEqual([await page.inputValue('#unmint-base'), await page.inputValue('#unmint-size')],
        [hint.base, hint.size]);
      const taken = await shownRun(page, '#unmint-result');
      taken.download = await takeDownload(page, '#unmint-result a.download');
      assertSameRun(taken, unmintAsThePage('FF', 'fw.hex', files, hint));
      // The write-back of an image of the file, its fields empty: the dry
      // run refuses and hints as remint -n does, and the click runs it
      // again. The image is of the default size, so that the records are
      // walked (a shorter one is refused first), and is then too long.
      const bytes = withEdits(Buffer.concat([taken.download.bytes, Buffer.alloc(0x10000, 0xff)]), [[0x4001, 0x00]]);
      const both = { 'fw.hex': stm32, 'fw.bin': bytes };
      await chooseRemintFiles(page, 'fw.hex', stm32, 'fw.bin', bytes);
      const dry = await runRemint(page, '#remint-check');
      const dryCli = runProgram('remint', ['-n', 'fw.hex', 'fw.bin'], both);
      assertSameRun(dry, dryCli);
      assert.deepEqual(hintOf(dryCli.stderr), hint);
      assert.equal(await buttonText('remint'), `Take base ${hint.base} and size ${hint.size}`);
      await pressAndWait(page, '#remint-result .verdict .again button', '#remint-result');
      assert.deepEqual([await page.inputValue('#remint-base'), await page.inputValue('#remint-size')],
        [hint.base, hint.size]);
      const again = await shownRun(page, '#remint-result');
      const againCli = runProgram('remint', ['-n', ...windowOptions(hint), 'fw.hex', 'fw.bin'], both);
      assert.deepEqual([again.output, again.notes, again.exitCode],
        [againCli.stdout, againCli.stderr.replace(/\n$/, ''), againCli.exitCode]);
      assertVerdict(again, againCli);
      assert.equal(again.warnings[0], 'The image holds 131,072 bytes: only its first 65,536 are read, the other ' +
        '65,536 are left out.');
    });

  test('data that no image holds: the hint says so, with nothing to take', async () => {
    const far = intelHexText([chunk(0x0100, 16, 1), chunk(0x08000000, 16, 2)]);
    const refused = await runUnmint(page, 'far.hex', far, 'FF', {});
    const cli = unmintAsThePage('FF', 'far.hex', { 'far.hex': far });
    assertSameRun(refused, cli);
    const hint = hintOf(cli.stderr);
    assert.equal(hint.base, undefined);
    assert.deepEqual(refused.warnings, [`Its data lie at ${hint.lie}, more than the 64 MiB an image holds, so no ` +
      'base and size take them all.']);
    assert.equal(await buttonText('unmint'), null);
  });
});

describe('random record files from gen_records', () => {
  for (const seed of [3, 17, 29, 101]) {
    test(`seed ${seed}`, async () => {
      const records = generated('random', String(seed), '300', seed % 2 ? '1' : '0');
      const fill = seed % 2 ? 'FF' : '00';
      assertSameRun(await runUnmint(page, 'random.sb7', records, fill),
        unmintAsThePage(fill, 'random.sb7', { 'random.sb7': records }));
      // Edits spread over the image, covered or not.
      const image = imageOf(records);
      const edits = [];
      for (let i = 0; i < 40; ++i) edits.push([(i * 7919 * seed) % imageSize, (i * 37 + seed) & 0xff]);
      const bytes = withEdits(image, edits);
      await chooseRemintFiles(page, 'random.sb7', records, 'random.bin', bytes);
      assertSameRun(await runRemint(page),
        runProgram('remint', ['random.sb7', 'random.bin'], { 'random.sb7': records, 'random.bin': bytes }));
    });
  }
});

describe('the map and the lists', () => {
  const records = generated('sparse', '5');
  const listed = dataRecords(records);
  const covered = coveredBy(records);
  const image = imageOf(records);
  const coveredAddress = listed[3].address + 2;
  const untouched = listed[5].address + 1;
  const uncovered = [...Array(imageSize).keys()].filter((a) => !covered(a));
  const lost = uncovered[1000];
  const plainUncovered = uncovered[2000];
  const edited = withEdits(image, [[coveredAddress, image[coveredAddress] ^ 0xff], [lost, image[lost] ^ 0x0f]]);

  test('colours: a changed byte, a lost edit, covered and not covered', async () => {
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', edited);
    await runRemint(page);
    assert.deepEqual(await colourAt(page, coveredAddress), [0xff, 0xd0, 0x00]);
    assert.deepEqual(await colourAt(page, lost), [0xd0, 0x10, 0x10]);
    assert.deepEqual(await colourAt(page, untouched), [0x1f, 0x5f, 0xa8]);
    assert.deepEqual(await colourAt(page, plainUncovered), [0xc8, 0xc8, 0xc8]);
  });

  test('the changed records and the covered ranges, as --changes and --map list them', async () => {
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', edited);
    await runRemint(page);
    const files = { 'sparse.sb7': records, 'sparse.bin': edited };
    const updated = runProgram('remint', ['sparse.sb7', 'sparse.bin'], files).made[0].bytes;
    // Every record whose bytes differ in the program's updated.sb7.
    const changes = [];
    for (const { offset, address, length } of listed) {
      const changed = [];
      for (let i = 0; i < length; ++i)
        if (records[offset + 7 + i] !== updated[offset + 7 + i])
          changed.push(`${hex(address + i, 5)}:${byte(records[offset + 7 + i])}>${byte(updated[offset + 7 + i])}`);
      const checksum = offset + 7 + length;
      if (!changed.length && records[checksum] === updated[checksum]) continue;
      const place = length ? `${hex(address, 5)}-${hex(address + length - 1, 5)}` : '-';
      const more = changed.length > 8 ? [`+${changed.length - 8}`] : [];
      changes.push([hex(offset, 6), place, changed.length, ...changed.slice(0, 8), ...more,
        `ck:${byte(records[checksum])}>${byte(updated[checksum])}`].join(' '));
    }
    assert.equal(changes.length, 1);
    assert.equal(await page.textContent('#changes'), changes.join('\n'));
    // Runs of addresses that hold the same byte whatever the fill.
    const ranges = [];
    for (let a = 0; a < imageSize; ++a) {
      if (!covered(a)) continue;
      if (ranges.length && ranges[ranges.length - 1].last === a - 1) ranges[ranges.length - 1].last = a;
      else ranges.push({ first: a, last: a });
    }
    const counted = (count, thing) => `${count} ${thing}${count === 1 ? '' : 's'}`;
    let bytesInAll = 0;
    let recordsInAll = 0;
    const lines = ranges.map(({ first, last }) => {
      const count = listed.filter((r) => r.length && r.address >= first && r.address <= last).length;
      const bytes = last - first + 1;
      bytesInAll += bytes;
      recordsInAll += count;
      return `covered ${hex(first, 5)}-${hex(last, 5)}: ${counted(bytes, 'byte')}, ${counted(count, 'record')}`;
    });
    lines.push(`covered in all: ${counted(bytesInAll, 'byte')} of ${imageSize} in ${counted(ranges.length, 'range')}, ` +
      `by ${counted(recordsInAll, 'record')} with data`);
    assert.equal(await page.textContent('#ranges'), lines.join('\n'));
    // And word for word what the command line lists after its own lines.
    const listedBy = (option) => {
      const output = runProgram('remint', [option, 'sparse.sb7', 'sparse.bin'], files).stdout.split('\n');
      return output.slice(output.indexOf('Update process complete!') + 1).filter((line) => line !== '');
    };
    assert.deepEqual(listedBy('--changes'), changes);
    assert.deepEqual(listedBy('--map').filter((line) => line.startsWith('covered ')), lines);
  });

  test('the line above the map names the image\'s addresses and counts the data records, the changed ones and the ' +
    'lost edits', async () => {
    // The sparse file's records, one without data among them, which counts
    // as a data record; two bytes changed where no record reaches.
    const last = listed[listed.length - 1];
    const withoutData = [0x53, 0x42, 0x05, 0x00, 0x00, 0x40, 0x00, 0xba]; // 0xFF - (0x05 + 0x40)
    const endRecord = [0x53, 0x37, 0x05, 0x00, 0x00, 0x00, 0x00, 0xfa];
    const file = Buffer.concat([records.subarray(0, last.offset + last.length + 8), Buffer.from(withoutData),
      Buffer.from(endRecord)]);
    const twoLost = withEdits(edited, [[uncovered[1001], image[uncovered[1001]] ^ 0x0f]]);
    await runUnmint(page, 'sparse.sb7', file, 'FF');
    assert.equal(await page.textContent('#map-about'), `The image 0x00000-0x1FFFF: ${listed.length + 1} data ` +
      'records, 0 changed records, 0 lost edits.');
    await chooseRemintFiles(page, 'sparse.sb7', file, 'sparse.bin', twoLost);
    await runRemint(page);
    assert.equal(await page.textContent('#map-about'), `The image 0x00000-0x1FFFF: ${listed.length + 1} data ` +
      'records, 1 changed record, 2 lost edits.');
  });

  test('the cursor: pointer and arrow keys show the address, the byte and its record', async () => {
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', edited);
    await runRemint(page);
    const holder = listed[3];
    const expected = (address, words) => `${hex(address, 5)}: byte ${hex(edited[address], 2)}, ${words}; ` +
      `the record file holds ${hex(image[address], 2)}, in the record at offset ${hex(holder.offset, 6)} ` +
      `(${hex(holder.address, 5)}-${hex(holder.address + holder.length - 1, 5)})`;
    const pointAt = (address) => pointAtMap(page, address);
    await pointAt(coveredAddress);
    assert.equal(await page.textContent('#map-info'), expected(coveredAddress, 'changed by the write-back'));
    await page.focus('#map');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.textContent('#map-info'), expected(coveredAddress + 1, 'covered'));
    await pointAt(lost);
    assert.match(await page.textContent('#map-info'),
      new RegExp(`^${hex(lost, 5)}: byte ${hex(edited[lost], 2)}, an edit that is lost; no record holds it$`));
    await page.keyboard.press('ArrowDown');
    assert.match(await page.textContent('#map-info'), new RegExp(`^${hex(lost + 512, 5)}: `));
  });

  test('the extraction\'s map; a run that stops before its views shows none', async () => {
    await runUnmint(page, 'sparse.sb7', records, 'FF');
    assert.equal(await page.isHidden('#map-section'), false);
    assert.deepEqual(await colourAt(page, coveredAddress), [0x1f, 0x5f, 0xa8]);
    assert.deepEqual(await colourAt(page, plainUncovered), [0xc8, 0xc8, 0xc8]);
    assert.equal(await page.textContent('#changes'), '(none)');
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.img', edited);
    const refused = await runRemint(page);
    assert.equal(refused.exitCode, 1);
    assert.equal(await page.isHidden('#map-section'), true);
  });

  test('the dry run is remint -n: what would change, and the download only from Write back', async () => {
    await chooseRemintFiles(page, 'sparse.sb7', records, 'sparse.bin', edited);
    const files = { 'sparse.sb7': records, 'sparse.bin': edited };
    const dry = await runRemint(page, '#remint-check');
    const cli = runProgram('remint', ['-n', 'sparse.sb7', 'sparse.bin'], files);
    assert.equal(dry.output, cli.stdout, 'standard output');
    assert.equal(dry.notes, cli.stderr.replace(/\n$/, ''), 'standard error');
    assert.equal(dry.exitCode, 0);
    assert.deepEqual(cli.made, [], 'remint -n writes nothing');
    assert.equal(dry.offered, false);
    assert.equal(dry.tone, 'warn');
    assert.match(dry.headline, /^Write back would give updated\.sb7, with 1 warning: 1 byte changed in 1 record\.$/);
    const wouldChange = runProgram('remint', ['-n', '--changes', 'sparse.sb7', 'sparse.bin'], files).stdout
      .split('\n').filter((line) => /^0x[0-9A-F]{6} /.test(line));
    assert.equal(wouldChange.length, 1);
    assert.equal(await page.textContent('#changes'), wouldChange.join('\n'));
    assert.deepEqual(await colourAt(page, lost), [0xd0, 0x10, 0x10]);
    const written = await runRemint(page);
    assertSameRun(written, runProgram('remint', ['sparse.sb7', 'sparse.bin'], files));
  });
});


describe('the page itself', () => {
  // What a user unpacks and the browser loads: every file of the page's
  // folder (index.html, page.css, page.js, unmint_remint.js).
  test('its files stay under 500 KB', () => {
    const folder = path.dirname(pageFile);
    const sizes = Object.fromEntries(fs.readdirSync(folder).map((name) => [name, fs.statSync(path.join(folder, name)).size]));
    const total = Object.values(sizes).reduce((sum, size) => sum + size, 0);
    assert.ok(total < 500000, `the page's files hold ${total} bytes: ${JSON.stringify(sizes)}`);
  });

  test('shows the programs\' version', async () => {
    const unmint = runProgram('unmint', ['--version'], {}).stdout.trim();
    const remint = runProgram('remint', ['--version'], {}).stdout.trim();
    assert.equal(await page.textContent('#version'), `Version: ${unmint}, ${remint}`);
  });

  test('runs with the keyboard alone', async () => {
    await page.reload();
    await page.waitForSelector('body[data-ready="yes"]');
    await page.setInputFiles('#unmint-records', { name: 'sample.sb7', mimeType: 'application/octet-stream',
      buffer: sample });
    await page.waitForFunction(() => !document.querySelector('#unmint-run').disabled);
    await page.focus('#unmint-records');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowRight'); // the radio group: to its second choice, FF
    // Past the base and size, left empty for the default image.
    for (const field of ['unmint-base', 'unmint-size']) {
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), field);
    }
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => !document.querySelector('#unmint-run').disabled);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'unmint-run');
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      (async () => {
        await page.keyboard.press('Enter'); // runs, and the download link takes the focus
        await page.waitForSelector('#unmint-result a.download');
        await page.keyboard.press('Enter');
      })(),
    ]);
    const cli = runProgram('unmint', ['--fill', 'FF', 'sample.sb7'], { 'sample.sb7': sample });
    assert.ok(fs.readFileSync(await download.path()).equals(cli.made[0].bytes));
  });

  // 200 % of a 1280-pixel window leaves 640 CSS pixels; a phone, 400.
  for (const width of [640, 400]) {
    test(`${width} pixels wide: nothing needs scrolling sideways`, async () => {
      await page.setViewportSize({ width, height: 800 });
      await chooseRemintFiles(page, 'random rom with a long name.sb7', generated('random', '5', '300', '0'),
        'random rom with a long name.bin', withEdits(Buffer.alloc(imageSize, 0xff), [[0x1f000, 1]]));
      await runRemint(page);
      const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
      await page.setViewportSize({ width: 1280, height: 800 });
      assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} pixels wide in a window of ${widths[1]}`);
    });
  }

  test('made no request beyond its own files, with no script error or refused request', () => {
    const later = browser.requests.slice(requestsAtLoad).filter((url) => !url.startsWith('blob:'));
    const pageFiles = ['index.html', 'page.css', 'unmint_remint.js', 'page.js'];
    // Each reload of the tests fetches the page's own files again, and only those.
    const fetched = later.map((url) => path.basename(new URL(url).pathname));
    assert.ok(fetched.length > 0);
    for (const name of pageFiles)
      assert.equal(fetched.filter((other) => other === name).length, fetched.length / pageFiles.length, fetched.join(' '));
    assert.ok(browser.requests.every((url) => url.startsWith('file:') || url.startsWith('blob:')), browser.requests
      .filter((url) => !url.startsWith('file:') && !url.startsWith('blob:')).join(' '));
    assert.deepEqual(pageErrors, []);
  });
});

describe('from a static web server', () => {
  test('the same page works, and asks the server for its own files only', async () => {
    const folder = path.dirname(path.resolve(pageFile));
    const server = http.createServer((request, response) => {
      const name = path.basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
      const file = path.join(folder, name);
      if (!fs.existsSync(file)) {
        response.writeHead(404).end();
        return;
      }
      const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(fs.readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${server.address().port}`;
    try {
      const served = await browser.context.newPage();
      const errors = [];
      served.on('pageerror', (error) => errors.push(error.message));
      served.on('console', (message) => {
        if (message.type() === 'error') errors.push(message.text());
      });
      const from = browser.requests.length;
      await served.goto(origin + '/index.html');
      await served.waitForSelector('body[data-ready="yes"]');
      const shown = await runUnmint(served, 'sample.sb7', sample, '00');
      assertSameRun(shown, unmintAsThePage('00', 'sample.sb7', { 'sample.sb7': sample }));
      const asked = browser.requests.slice(from).filter((url) => !url.startsWith('blob:'));
      assert.deepEqual(asked.sort(), ['index.html', 'page.css', 'page.js', 'unmint_remint.js']
        .map((name) => `${origin}/${name}`).sort());
      assert.deepEqual(errors, []);
      await served.close();
    } finally {
      server.close();
    }
  });
});

