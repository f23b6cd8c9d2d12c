// The command-line programs that the page is held against, and the plain
// readings of the format the browser tests' oracles use: a run of unmint
// or remint in a folder of its own, what the page must show of it, and
// record files read record by record. UNMINT_REMINT_PROGRAMS names the
// folder with unmint, remint and gen_records, UNMINT_REMINT_PAGE the
// page's index.html.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const pageFile = process.env.UNMINT_REMINT_PAGE;
export const programs = process.env.UNMINT_REMINT_PROGRAMS && path.resolve(process.env.UNMINT_REMINT_PROGRAMS);
const sourceRoot = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const sample = fs.readFileSync(path.join(sourceRoot, 'samples/sample.sb7'));
export const imageSize = 0x20000;

// One command-line run in a folder of its own holding `files`: what it
// printed, its exit code and the files it made.
export function runProgram(program, args, files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'page-cli-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  const run = spawnSync(path.join(programs, program), args, { cwd: folder, input: '' });
  if (run.error) throw run.error;
  const made = fs.readdirSync(folder).filter((name) => !(name in files))
    .map((name) => ({ name, bytes: fs.readFileSync(path.join(folder, name)) }));
  fs.rmSync(folder, { recursive: true, force: true });
  return { exitCode: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString(), made };
}

// unmint as the page runs it: the page always draws the map, so its walk
// watches what --map needs and reports what a run with --map reports (two
// records that disagree on an address), and it draws the views in place
// of their lines, which start at the first "covered".
export function unmintAsThePage(fill, file, files, window = {}) {
  const cli = runProgram('unmint', ['--map', ...windowOptions(window), '--fill', fill, file], files);
  const views = cli.stdout.search(/^covered /m);
  if (views >= 0) cli.stdout = cli.stdout.slice(0, views);
  return cli;
}

export function generated(...args) {
  const run = spawnSync(path.join(programs, 'gen_records'), args);
  assert.equal(run.status, 0, run.stderr.toString());
  return run.stdout;
}

// The program's standard-error lines that are no warning: the closing
// line of a run that wrote its file, or of a dry run, and unmint's word
// on the image's name, which the page offers under that name.
const closingLine = new RegExp('^(remint: .*: (\\d+ data bytes? in \\d+ records? changed, \\d+ checksums? corrected|' +
  'a real run would change \\d+ .*)|unmint: .*: written: the data of .*|' +
  'unmint: .*: the image is .*, named up to the first "\\.")$');

// The verdict follows from how the program ended: red where it failed,
// else green, or amber with one warning of the page's for each of the
// program's.
export function assertVerdict(shown, cli) {
  if (cli.exitCode !== 0) {
    assert.equal(shown.tone, 'fail', shown.headline);
    assert.match(shown.headline, /^(Nothing offered|Write back would offer nothing): ./);
    return;
  }
  const warnings = cli.stderr.split('\n').filter((line) => line && !closingLine.test(line));
  assert.equal(shown.tone, warnings.length ? 'warn' : 'ok', shown.headline);
  assert.equal(shown.warnings.length, warnings.length, `the page's ${shown.warnings.join(' | ')} for ` +
    warnings.join(' | '));
}

// The page's run against the program's: the same lines, exit code and
// written file; a failed run offers no download.
export function assertSameRun(shown, cli) {
  assert.equal(shown.output, cli.stdout, 'standard output');
  assert.equal(shown.notes, cli.stderr.replace(/\n$/, ''), 'standard error');
  assert.equal(shown.exitCode, cli.exitCode, 'exit code');
  if (cli.exitCode === 0) {
    assert.equal(cli.made.length, 1, 'the program writes one file');
    assert.ok(shown.download, 'a download is offered');
    assert.equal(shown.download.name, cli.made[0].name);
    assert.ok(shown.download.bytes.equals(cli.made[0].bytes), 'the download holds the program\'s bytes');
  } else {
    assert.equal(shown.download, null, 'a failed run offers nothing');
  }
  assertVerdict(shown, cli);
}

// The records of a record file read plainly from the format, for the
// oracles of the map's and the lists' tests.
export function dataRecords(bytes) {
  const records = [];
  for (let at = 0; at + 7 <= bytes.length && bytes[at] === 0x53 && bytes[at + 1] === 0x42;) {
    const length = bytes[at + 2] - 5;
    const address = bytes.readUInt32BE(at + 3);
    records.push({ offset: at, address, length });
    at += length + 8;
  }
  return records;
}

// Covered addresses are those that hold the same byte whatever the fill.
export function coveredBy(records) {
  const zeros = runProgram('unmint', ['--fill', '00', 'r.sb7'], { 'r.sb7': records }).made[0].bytes;
  const ones = runProgram('unmint', ['--fill', 'FF', 'r.sb7'], { 'r.sb7': records }).made[0].bytes;
  return (address) => zeros[address] === ones[address];
}

export const hex = (value, digits) => '0x' + value.toString(16).toUpperCase().padStart(digits, '0');
export const byte = (value) => value.toString(16).toUpperCase().padStart(2, '0');

export function withEdits(image, edits) {
  const edited = Buffer.from(image);
  for (const [address, value] of edits) edited[address] = value;
  return edited;
}

// The command line's options for the base and size fields of a half on
// the page, none for an empty one.
export const windowOptions = ({ base = '', size = '' } = {}) =>
  [...(base ? ['--base', base] : []), ...(size ? ['--size', size] : [])];

// The command line's options for the write-back's controls on the page.
export const cliOptions = ({ fill = '', strict = false, ...window }) =>
  [...(strict ? ['--strict'] : []), ...(fill ? ['--fill', fill] : []), ...windowOptions(window)];

export const imageOf = (records) => runProgram('unmint', ['--fill', 'FF', 'r.sb7'], { 'r.sb7': records }).made[0].bytes;

// The data bytes `updated` changes in `records`, and the records they lie in.
export function changeCounts(records, updated) {
  let bytes = 0;
  let changedRecords = 0;
  for (const { offset, length } of dataRecords(records)) {
    let changed = 0;
    for (let i = 0; i < length; ++i) if (records[offset + 7 + i] !== updated[offset + 7 + i]) ++changed;
    bytes += changed;
    if (changed) ++changedRecords;
  }
  return { bytes, records: changedRecords };
}

// The addresses of `image` that no record of `records` covers and that
// differ from `fill`: the edits that cannot be written back.
export function lostAddresses(records, image, fill) {
  const covered = coveredBy(records);
  return [...Array(imageSize).keys()].filter((a) => !covered(a) && image[a] !== fill);
}

export const counted = (count, one, many) => `${count.toLocaleString('en')} ${count === 1 ? one : many || one + 's'}`;

// Text record files written plainly from their layout, for the text
// forms' cases. `chunks`: [address, data] pairs, each a data line. As
// S-records, of `type` '1', '2' or '3', between an S0 header and the end
// line that type takes; as Intel HEX, with an 04 line before each line of
// another 64 KiB page than the last. `lineEnd` ends each line, `lower`
// writes the digits in lower case, `wrong` names the chunk whose line's
// checksum is one off.
const pairs = (bytes) => bytes.map(byte).join('');
const bigEndian = (value, count) => [...Array(count).keys()].map((i) => (value >>> (8 * (count - 1 - i))) & 0xff);
const sum = (bytes) => bytes.reduce((total, value) => total + value, 0);

function textFile(mark, lines, { lineEnd = '\n', lower = false }) {
  return Buffer.from(lines.map(([kind, digits]) => mark(kind) + (lower ? digits.toLowerCase() : digits) + lineEnd)
    .join(''));
}

export function sRecordText(chunks, type = '1', { wrong = -1, ...form } = {}) {
  const width = Number(type) + 1;
  const line = (kind, address, data, off = 0) => {
    const body = [width + data.length + 1, ...bigEndian(address, width), ...data];
    return [kind, pairs([...body, (~sum(body) - off) & 0xff])];
  };
  const header = [0x00, 0x00, 0x48, 0x44, 0x52]; // its address, then "HDR"
  const lines = [['0', pairs([header.length + 1, ...header, ~sum([header.length + 1, ...header]) & 0xff])],
    ...chunks.map(([address, data], i) => line(type, address, [...data], i === wrong ? 1 : 0)),
    line(String(10 - Number(type)), 0, [])];
  return textFile((kind) => 'S' + kind, lines, form);
}

export function intelHexText(chunks, { wrong = -1, ...form } = {}) {
  const line = (type, address, data, off = 0) => {
    const body = [data.length, ...bigEndian(address, 2), type, ...data];
    return ['', pairs([...body, (-sum(body) - off) & 0xff])];
  };
  const lines = [];
  let page = 0;
  chunks.forEach(([address, data], i) => {
    if (address >>> 16 !== page) lines.push(line(4, 0, bigEndian((page = address >>> 16), 2)));
    lines.push(line(0, address & 0xffff, [...data], i === wrong ? 1 : 0));
  });
  lines.push(line(1, 0, []));
  return textFile(() => ':', lines, form);
}

// `length` data bytes that differ from chunk to chunk.
export const chunk = (address, length, seed) =>
  [address, Buffer.from([...Array(length).keys()].map((i) => (i * 29 + seed * 71 + 3) & 0xff))];
