// ---- The verdict: the page's own words, from the facts of the run

// What a record file's name holds, from remint's own list of extensions:
// the binary form's first, then the text forms'.
function recordNames() {
  const [binary, ...text] = programs.recordExtensions();
  return `${binary} for the binary form, or ${listed(text)} for text S-records and Intel HEX, all in lower or ` +
    'all in upper case';
}

const withSign = (places) => (places > 0 ? 'up' : 'down');
const placeOf = (places, at) => (places === 'lines' ? `line ${number(at)}` : `offset ${hex(at, 6)}`);

// One sentence for each warning a run gives, in the order it gives them.
const warningWords = {
  'long-image': (w, about) => `The image holds ${number(w.bytes)} bytes: only its first ` +
    `${number(about.window.size)} are read, the other ${number(w.bytes - about.window.size)} are left out.`,
  'wrong-checksums': (w, about) => `${counted(w.count, 'data record has', 'data records have')} a wrong ` +
    `checksum, the first at ${placeOf(w.places, w.offsets[0])}; ` + (about.program === 'unmint'
    ? 'the image holds their data as the file has it.'
    : `${about.copyWill} the right ${them(w.count, 'one', 'ones')}.`),
  contradictions: (w, about) => `${counted(w.addresses, 'address is', 'addresses are')} given different ` +
    `values by two records, the first ${addressText(about.window, w.first)}; ` + (about.program === 'unmint'
    ? 'the image holds the value of the record read last.'
    : `${about.copyWill} the image's byte in every record there.`),
  'shifted-image': (w, about) => `From ${addressText(about.window, w.from)} on, the image holds the record ` +
    'file\'s bytes moved ' +
    `${withSign(w.places)} by ${counted(Math.abs(w.places), 'place')}, as a hex editor's insert mode leaves ` +
    'them: edit the image again in overwrite mode.',
  'another-file': (w) => `The image changes ${number(w.changed)} of the record file's ${number(w.covered)} ` +
    'data bytes: is it the image of this record file?',
  'lost-edits': (w, about) => {
    const [it, there] = w.count === 1 ? ['it', 'that address'] : ['them', 'those addresses'];
    const how = w.fillGiven ? `told from the fill ${hex(w.fill, 2)} that ${fillLabel} gives`
      : w.fill === null ? 'the bytes there hold neither 00 nor FF most, so only those that are neither are counted'
        : `told from ${hex(w.fill, 2)}, the commonest byte there`;
    return `${counted(w.count, 'edited byte lies', 'edited bytes lie')} where no record reaches: ` +
      `${lostPlaces(w, about.window)} (${how}). No record holds ${there}, so the copy cannot carry ${it} and a flasher ` +
      `never writes ${it}. ` + (w.fill === null ? `Choose the fill the image was made with under ${fillLabel} ` +
        'for the exact list.' : `If the image was made with fill ${hex(w.fill ^ 0xff, 2)}, choose ` +
        `${hexPair(w.fill ^ 0xff)} under ${fillLabel}: ${them(w.count, 'it', 'they')} may then be no edit at all.`);
  },
  'no-data': (w, about) => (about.program === 'unmint'
    ? 'The record file holds no data record: the image is the fill byte only.'
    : `The record file holds no data record: ${about.copyIs} the record file as it is ` +
      `(${counted(about.recordSize, 'byte')}), and no byte of the image reaches it.`),
  'no-change': () => 'The image changes no data byte of the record file: is it the image you edited?',
};

function lostPlaces(w, window) {
  const places = w.ranges.map(([first, last]) => spanText(window, first, last));
  if (w.moreRanges) places.push(`and ${counted(w.moreRanges, 'more range')}`);
  return places.join(', ');
}

// Why a run offers nothing, in one sentence, by how it ended.
function failureWords(end, about) {
  switch (end.kind) {
  case 'cut':
    return `${about.recordName} ends inside the record at offset ${hex(end.at, 6)}: the file was cut short; ` +
      'get the whole file again.';
  case 'stop':
    if (end.role === 'image' && end.short) {
      const image = isDefaultWindow(about.window) ? 'an image'
        : 'the image ' + spanText(about.window, about.window.base, about.window.last);
      return `${about.imageName} holds ${counted(about.imageSize, 'byte')}, fewer than the ` +
        `${number(about.window.size)} of ${image}: choose the whole image.`;
    }
    return `${end.subject} could not be read or written: ${end.reason}.`;
  case 'strict':
    return `${strictLabel} is on, and the image would not arrive whole: the warnings below say why.`;
  case 'rejected':
    if (end.line)
      return `${about.recordName} has no record the programs take at line ${number(end.line)}: ${end.fault}.`;
    if (end.hint)
      return `${about.recordName} has a record at offset ${hex(end.at, 6)} whose data lie outside the image ` +
        `${spanText(about.window, about.window.base, about.window.last)}.`;
    if (end.firstLineFault)
      return `${about.recordName} starts as a text ${end.firstLineForm} file does, but its line ${end.firstLine} is no record ` +
        `(${end.firstLineFault}), so it is read as a binary record file, and its first bytes are no record.`;
    return `${about.recordName} is damaged at offset ${hex(end.at, 6)}, or is no record file: the bytes there ` +
      'are no record.';
  case 'refused':
    return refusalWords[end.refusal] ? refusalWords[end.refusal](about)
      : 'the program refused; its own lines below say why.';
  default:
    return `the program ended with exit code ${about.exitCode}; its own lines below say why.`;
  }
}

const refusalWords = {
  'record-name': (about) => `${about.recordName} cannot be the record file: a record file's name holds ` +
    `${recordNames()}. Rename it, or choose the record file.`,
  'image-name': (about) => `${about.imageName} cannot be the image: an image's name holds .bin or .BIN. ` +
    'Rename it, or choose the image.',
  swapped: (about) => `${about.recordName} is an image and ${about.imageName} a record file: choose each ` +
    'in the other\u2019s place.',
  'image-is-record-file': (about) => `the image would take the record file's own name, ${about.recordName}: ` +
    'an image is named after the record file up to the first dot of its name, then .bin. Rename the record ' +
    `file to end in ${listed(programs.recordExtensions())} and choose it again.`,
  'copy-is-input': (about) => `the record file is named ${about.copy}, the name of the copy Write back makes: ` +
    `rename it (say, to original${about.copy.slice(about.copy.indexOf('.'))}) and choose it again.`,
};

// Why a half's base and size fields cannot be run with, by the module's
// reading of them: the programs' own reading of --base and --size.
const windowMistakeWords = {
  base: ({ base }) => `${quoted(base)} is no address: give the ${baseLabel} in hex with 0x, as 0x08000000, or in ` +
    'decimal.',
  size: ({ size }) => `${quoted(size)} is no size: give the ${sizeLabel} in bytes, in decimal or in hex with 0x, ` +
    'or with K or M, as 256K or 2M.',
  'size-range': ({ size }) => `the ${sizeLabel} ${quoted(size)} is not what an image holds: from 1 byte to 64 MiB.`,
  'past-end': ({ base, size }) => `the image from ${quoted(base)}, ` +
    `${size ? quoted(size) : counted(defaultWindow().size, 'byte')} long, would pass 0xFFFFFFFF, the last 32-bit ` +
    `address: give a lower ${baseLabel} or a smaller ${sizeLabel}.`,
};
const windowMistake = (half) => windowMistakeWords[fieldWindow(half).mistake](state.options.windows[half]);

const isDefaultWindow = (window) => window.base === defaultWindow().base && window.size === defaultWindow().size;

// The window a run made its image of, as its verdict tells it.
const windowLine = (window) => `The image: ${spanText(window, window.base, window.last)}, ` +
  `${counted(window.size, 'byte')}${isDefaultWindow(window) ? ', as without a base and size' : ''}.`;

// Where the data of a file refused for data outside the image lie, and
// the base and size that take them, if any do.
function hintWords(hint) {
  const stop = hint.line ? 'line ' + number(hint.at) : 'offset ' + hex(hint.at, 6);
  const where = hint.whole ? 'Its data lie' : `Its data before ${stop} lie`;
  const lie = `${where} at ${hint.lowestText}-${hint.highestText}`;
  if (!hint.window) return `${lie}, more than the 64 MiB an image holds, so no base and size take them all.`;
  return `${lie}: base ${hint.baseText} and size ${hint.sizeText} take ${hint.whole ? 'them' : 'those'}.`;
}

// The button that takes a hint's base and size into the half's fields and
// runs the half again, as it was run.
function hintButton(about, hint) {
  const button = element('button', { type: 'button', className: 'take-hint',
    textContent: `Take base ${hint.baseText} and size ${hint.sizeText}` });
  button.addEventListener('click', () => takeWindow(about.program, hint.baseText, hint.sizeText, about.dryRun));
  return button;
}

function verdictOf(run, about) {
  const end = run.end;
  const facts = run.facts || {};
  const warnings = (facts.warnings || []).map((w) => warningWords[w.kind](w, about));
  const window = windowLine(about.window);
  if (end.kind !== 'done') {
    const lead = about.dryRun ? 'Write back would offer nothing: ' : 'Nothing offered: ';
    const hint = end.kind === 'rejected' && end.hint;
    return { tone: 'fail', headline: lead + failureWords(end, about), window,
      warnings: end.kind === 'strict' ? warnings : hint ? [hintWords({ ...hint, line: Boolean(end.line) })] : [],
      button: hint && hint.window ? hintButton(about, hint) : null };
  }
  const also = warnings.length ? `, with ${counted(warnings.length, 'warning')}` : '';
  const tone = warnings.length ? 'warn' : 'ok';
  if (about.program === 'unmint') {
    return { tone, warnings, window, headline: `${run.outputName} ready${also}: the data of ` +
      `${counted(facts.dataRecords, 'record')}, ${hex(about.fill, 2)} wherever no record reaches.` };
  }
  // A copy that no record changes, its data or its checksum, is the
  // record file itself.
  const views = run.views;
  if (!facts.changedBytes && views && (views.changeCount ?? views.changes.length) === 0) {
    return { tone: 'warn', warnings, window, headline: about.dryRun
      ? `Write back would change nothing${also}: ${about.copy} would be ${about.recordName} byte for byte.`
      : `${run.outputName} changes nothing${also}: it is ${about.recordName} byte for byte.` };
  }
  const made = about.dryRun ? `Write back would give ${about.copy}` : `${run.outputName} ready`;
  return { tone, warnings, window, headline: `${made}${also}: ${counted(facts.changedBytes, 'byte')} changed in ` +
    `${counted(facts.changedRecords, 'record')}.` };
}

// The programs' lines speak of the command line; what each part of it is
// on this page, for the lines that name it.
const glossary = [
  [/--fill/, `--fill: the fill byte (under ${quoted('Extract an image')}) and ${fillLabel} (under ` +
    `${quoted('Write an edited image back')}).`],
  [/--strict/, `--strict: ${strictLabel}.`],
  [/--base|--size/, `--base and --size: the ${baseLabel} and ${sizeLabel} of each half.`],
  [/(^|\s)-n\b|Dry run/, `-n: ${quoted('Show what would change')}.`],
  [/(^|\s)-o\b/, '-o: the page writes no file itself; your browser saves each download where you tell it.'],
  [/--help|Use cmd like|Usage:/, 'The usage lines and --help speak of the command line; on this page the ' +
    'files you choose take the place of its arguments.'],
  [/srec_to_sb7/, 'srec_to_sb7 comes with the command-line programs; it is not part of this page.'],
  [/Runtime error/, '"Runtime error NNN at RRRR:OOOO." is the programs\u2019 code for a failure, which the ' +
    'verdict above says in words.'],
];

// What made a result no longer the inputs' on screen, in words.
function changeWords(result) {
  const file = (id, was) => {
    const input = state.inputs[id];
    if (input.status === 'changed') return `${input.name} changed on disk`;
    if (input.status === 'gone') return `${input.name} is no longer there`;
    return input.name === was ? `${was} changed` : `${input.name} took the place of ${was}`;
  };
  const words = {
    records: () => file(result.half + '-records', result.names.records),
    image: () => file('remint-image', result.names.image),
    edits: () => 'the image was edited in the page',
    fill: () => (result.half === 'unmint' ? 'the fill byte' : fillLabel) + ' changed',
    window: () => `the ${baseLabel} or ${sizeLabel} changed`,
    strict: () => `${strictLabel} changed`,
  };
  const parts = changedParts(result);
  return listed((parts.includes('image') ? parts.filter((part) => part !== 'edits') : parts)
    .map((part) => words[part]()), 'and');
}

// ---- Showing the results

const offered = {}; // half -> object URL of the download on offer
const drawn = {}; // half -> what its box shows: a result, or 'withdrawn'
const resultOf = (half) => $('#' + half + '-result');

function showVerdict(box, verdict) {
  const verdictBox = box.querySelector('.verdict');
  verdictBox.className = 'verdict ' + verdict.tone;
  box.dataset.tone = verdict.tone;
  verdictBox.querySelector('.headline').textContent = verdict.headline;
  const window = verdictBox.querySelector('.window');
  window.textContent = verdict.window || '';
  window.hidden = !verdict.window;
  verdictBox.querySelector('.warnings').replaceChildren(...verdict.warnings.map((text) =>
    element('li', { textContent: text })));
  verdictBox.querySelector('.again').replaceChildren(...(verdict.button ? [verdict.button] : []));
}

function withdrawOffer(half) {
  if (offered[half]) URL.revokeObjectURL(offered[half]);
  delete offered[half];
  resultOf(half).querySelector('.offer').replaceChildren();
}

// A half's box: its result while it is current; a result of other inputs
// withdrawn, and said why; a notice (a run not made) only while current.
function showResult(half) {
  const result = state.results[half];
  const box = resultOf(half);
  const current = isCurrent(result);
  const shows = current ? result : result && !result.notice ? 'withdrawn' : null;
  if (drawn[half] === shows && shows !== 'withdrawn') return null;
  const withdrawn = shows === 'withdrawn' ? 'Withdrawn, since ' + changeWords(result) + ': run it again.' : '';
  if (shows === 'withdrawn' && box.dataset.withdrawn === withdrawn) return null;
  drawn[half] = shows;
  box.dataset.withdrawn = withdrawn;
  withdrawOffer(half);
  box.hidden = !shows;
  const lines = box.querySelector('details.lines');
  lines.hidden = true;
  const note = box.querySelector('.preview');
  if (note) note.hidden = !shows || !shows.preview;
  if (!shows) return null;
  if (shows === 'withdrawn') {
    showVerdict(box, { tone: 'outdated', headline: withdrawn, warnings: [] });
    return null;
  }
  box.dataset.runs = String(Number(box.dataset.runs || 0) + 1);
  box.dataset.exitCode = result.run && !result.preview ? String(result.run.exitCode) : '';
  if (result.notice) {
    showVerdict(box, result.notice);
    return result.notice.button || box.querySelector('.verdict');
  }
  const { run, about } = result;
  const verdict = verdictOf(run, about);
  showVerdict(box, verdict);
  // A result the page made from the typed bytes has no lines of the
  // program's: "Show what would change" runs it.
  if (!result.preview) {
    lines.hidden = false;
    box.querySelector('.exit').textContent = `${about.program} ended with exit code ${run.exitCode}.`;
    box.querySelector('.output').textContent = run.output;
    box.querySelector('.notes').textContent = run.notes.join('\n');
    const said = run.output + '\n' + run.notes.join('\n');
    box.querySelector('.glossary').replaceChildren(...glossary.filter(([pattern]) => pattern.test(said))
      .map(([, text]) => element('li', { textContent: text })));
  }
  if (run.exitCode === 0 && run.outputName && !result.dryRun) {
    const url = URL.createObjectURL(new Blob([run.outputBytes], { type: 'application/octet-stream' }));
    offered[half] = url;
    const link = element('a', { href: url, download: run.outputName, className: 'download ' + verdict.tone,
      textContent: `Download ${run.outputName} (${counted(run.outputBytes.length, 'byte')})` });
    box.querySelector('.offer').append(link);
    return link;
  }
  return box.querySelector('.verdict');
}

// The whole verdict in the window where it fits, its top where it does
// not, and the focus on what comes of it.
function bringIntoView(half, target) {
  const result = resultOf(half);
  const box = result.getBoundingClientRect();
  if (box.top < 0 || box.bottom > window.innerHeight)
    result.scrollIntoView({ block: box.height > window.innerHeight ? 'start' : 'end' });
  target.focus({ preventScroll: true });
}
