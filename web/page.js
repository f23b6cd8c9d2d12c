// The page around the programs. It holds one state: the chosen files (each
// known by its name, its size and a hash of the bytes read),
// the bytes typed into the write-back's image, as edits of the image they
// were typed on, and the options. A run hands its files to the module (the
// programs' own flows, compiled from their C++) and its result keeps the
// inputs it was made from; every view is drawn from the state, and shows a
// result only while those inputs are the ones on screen. Every rule about
// names, records and images is the programs'; this file moves bytes, words
// the verdict and draws.
'use strict';

(function () {
  const $ = (selector) => document.querySelector(selector);
  document.body.dataset.started = 'yes';

  const imageSize = 0x20000;
  const mapWidth = 512;
  const mapHeight = 256;
  const hexWidth = 16;
  const hexRows = 8;
  const lensWidth = 32;
  const lensHeight = 8;
  const lensCell = 12;
  // What an address shows, by the name the module gives each of the map's
  // marks; the numbers the views hold are the module's own, learnt when it
  // loads. A cell partly covered is only ever one of --map's text, never an
  // address, and has no look here.
  const markLooks = {
    notCovered: { colour: [0xc8, 0xc8, 0xc8], words: 'not covered', css: 'not-covered' },
    covered: { colour: [0x1f, 0x5f, 0xa8], words: 'covered', css: 'covered' },
    changed: { colour: [0xff, 0xd0, 0x00], words: 'changed by the write-back', css: 'changed' },
    lost: { colour: [0xd0, 0x10, 0x10], words: 'an edit that is lost', css: 'lost' },
  };
  // Name -> number, and by number each mark's colour (as one word of the
  // map's picture, in this machine's byte order), words, CSS colour and
  // class.
  let mark = null;
  const cellWords32 = [];
  const cellWords = [];
  const cellCss = [];
  const cellClasses = [];
  function learnMarks(numbers) {
    mark = numbers;
    for (const [name, looks] of Object.entries(markLooks)) {
      cellWords32[mark[name]] = new Uint32Array(new Uint8Array([...looks.colour, 255]).buffer)[0];
      cellWords[mark[name]] = looks.words;
      cellCss[mark[name]] = `rgb(${looks.colour.join(',')})`;
      cellClasses[mark[name]] = 'kind-' + looks.css;
    }
  }

  // Made once: a format made for each number costs more than the drawing.
  const numbers = new Intl.NumberFormat('en');
  const times = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  const number = (value) => numbers.format(value);
  const counted = (count, one, many) => `${number(count)} ${count === 1 ? one : many || one + 's'}`;
  const hex = (value, digits) => '0x' + value.toString(16).toUpperCase().padStart(digits, '0');
  const hexPair = (value) => value.toString(16).toUpperCase().padStart(2, '0');
  const clock = (date) => times.format(date);
  const quoted = (text) => `\u201c${text}\u201d`;
  const listed = (items, last = 'or') =>
    items.length > 1 ? `${items.slice(0, -1).join(', ')} ${last} ${items[items.length - 1]}` : items.join('');
  const them = (count, one, many) => (count === 1 ? one : many);
  const element = (tag, props) => Object.assign(document.createElement(tag), props);
  const strictLabel = quoted('Write nothing if any edit would be lost');
  const fillLabel = quoted('Fill the image was made with');

  // ---- The state

  // The halves of the page and the file slots each one runs on.
  const halves = { unmint: ['unmint-records'], remint: ['remint-records', 'remint-image'] };
  const slotIds = [...halves.unmint, ...halves.remint];
  let programs = null;
  const state = {
    // Slot id -> input: { file (none for an image extracted here), name,
    // size, hash, bytes, readAt, status ('read', 'changed' on disk, 'gone'),
    // origin }. Its time of change is the browser's to watch: Chromium
    // refuses to read a file whose time of change moved on.
    inputs: {},
    options: { fill: null, remintFill: '', strict: false },
    // The bytes typed into the write-back's image: `image`, the input they
    // were typed on; `bytes`, that image with them; `typed`, the addresses
    // where the two differ; undo and redo as { address, before, after };
    // `version`, new with each byte.
    edits: null,
    // Half -> its last result: { half, inputs (as inputsOf gave them), names,
    // run, about, dryRun, preview, notice }.
    results: {},
    view: null, // the half whose result the map and the bytes draw
  };
  let version = 0;

  // What tells the bytes of an input from others, whatever became of its
  // file since; and the same for an input that holds them now.
  const bytesOf = (input) => (input && input.hash ? `${input.name}/${input.size}/${input.hash}` : null);
  const keyOf = (input) => (input && input.status === 'read' ? bytesOf(input) : null);

  // What a half's result is made from, part by part: a result is shown only
  // while each part is what it is now.
  function inputsOf(half) {
    if (half === 'unmint') return { records: keyOf(state.inputs['unmint-records']), fill: state.options.fill };
    const kind = editsState();
    return { records: keyOf(state.inputs['remint-records']), image: keyOf(state.inputs['remint-image']),
      edits: kind === 'here' ? state.edits.version : kind, fill: state.options.remintFill,
      strict: state.options.strict };
  }
  const changedParts = (result) => Object.entries(inputsOf(result.half))
    .filter(([part, now]) => now !== result.inputs[part]).map(([part]) => part);
  const isCurrent = (result) => Boolean(result) && !changedParts(result).length;

  // Where the typed bytes stand against the write-back's image: 'none'
  // typed; 'here', typed on the image in its slot; 'waiting', typed on it
  // but it changed on disk or is gone; 'offer', typed on another.
  function editsState() {
    const edits = state.edits;
    const image = state.inputs['remint-image'];
    if (!edits || !edits.typed.size) return 'none';
    if (image === edits.image) return image.status === 'read' ? 'here' : 'waiting';
    return image.status === 'read' ? 'offer' : 'waiting';
  }

  // Whether the typed bytes, any left or not, are the image's in the slot,
  // so that undo and redo work on it.
  const editsHere = () => Boolean(state.edits) && state.edits.image === state.inputs['remint-image'] &&
    state.edits.image.status === 'read';

  // The bytes the write-back takes as its image.
  const imageBytes = () => (editsState() === 'here' ? state.edits.bytes : state.inputs['remint-image'].bytes);

  // The 64-bit hash of a file's bytes that tells them apart from others.
  function hashOf(bytes) {
    const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);
    let a = 0x811c9dc5;
    let b = 0x9e3779b9;
    for (let i = 0; i < words.length; ++i) {
      a = Math.imul(a ^ words[i], 0x01000193);
      b = Math.imul(b ^ (b >>> 15) ^ words[i], 0x85ebca6b);
    }
    for (let i = words.length * 4; i < bytes.length; ++i) a = Math.imul(a ^ bytes[i], 0x01000193);
    return (a >>> 0).toString(16) + '.' + (b >>> 0).toString(16);
  }

  // ---- Failures of the page's own files

  function showPageFailure(what, todo) {
    const box = $('#page-failure');
    box.replaceChildren(element('p', {}), element('p', { textContent: todo }));
    box.firstChild.append(element('strong', { textContent: what }));
    box.hidden = false;
    // One failure at a time: the line that waited for the programs goes.
    $('#version').hidden = true;
    document.body.dataset.failed = 'yes';
  }

  const unpackWhole = 'Unpack the whole zip into one folder, so that index.html, page.css, page.js and ' +
    'unmint_remint.js lie side by side, and open index.html from there.';

  function loadPrograms() {
    const script = element('script', { src: 'unmint_remint.js' });
    script.addEventListener('error', () =>
      showPageFailure('The programs are missing: unmint_remint.js, beside index.html, could not be loaded.',
        unpackWhole));
    script.addEventListener('load', () => {
      if (typeof createUnmintRemint !== 'function') {
        showPageFailure('The programs are damaged: unmint_remint.js loaded, but holds no programs.',
          'Unpack the zip again, whole, and open index.html from there.');
        return;
      }
      Promise.resolve().then(() => createUnmintRemint()).then((module) => {
        programs = module;
        learnMarks(module.mapMarks());
        $('#version').textContent = 'Version: ' + module.version().trim().split('\n').join(', ');
        document.body.dataset.ready = 'yes';
        render();
      }, (error) => showPageFailure('The programs are damaged: unmint_remint.js would not start (' +
        (error && error.message ? error.message : String(error)) + ').',
      'Unpack the zip again, whole, and open index.html from there.'));
    });
    document.body.append(script);
  }

  // ---- The files: read when chosen, and again when a run uses them

  const readWord = (input) => (input.origin === 'extracted' ? 'extracted' : 'read');

  function showSlot(id) {
    const line = $('#' + id + '-line');
    const input = reading[id] || state.inputs[id];
    const stale = Boolean(input && (input.status === 'changed' || input.status === 'gone'));
    const parts = [];
    if (input) {
      parts.push(input.name, counted(input.size, 'byte'));
      if (input.status === 'changed') parts.push(`changed on disk after it was read at ${clock(input.readAt)}`);
      else if (input.status === 'gone') parts.push(`no longer there; it was read at ${clock(input.readAt)}`);
      else if (input.readAt) parts.push(`${readWord(input)} at ${clock(input.readAt)}`);
      else parts.push('reading\u2026');
      if (input.origin === 'extraction') parts.push('the record file of the extraction');
      if (input.origin === 'extracted') parts.push('extracted in this page');
      const edits = state.edits;
      if (edits && edits.image === input && edits.typed.size)
        parts.push(counted(edits.typed.size, 'byte') + ' edited in this page');
    }
    const text = parts.join(' \u00b7 ') || 'none chosen';
    if (line.dataset.text === text) return;
    line.dataset.text = text;
    line.classList.toggle('stale', stale);
    line.replaceChildren(text);
    if (stale) line.append(' ', chooseAgainButton(id));
  }

  function chooseAgainButton(id) {
    const button = element('button', { type: 'button', className: 'choose-again',
      textContent: `Choose ${state.inputs[id].name} again` });
    button.addEventListener('click', () => $('#' + id).click());
    return button;
  }

  // Reads an input's file, into the input. A file changed on disk since it
  // was chosen cannot be read (Chromium's NotReadableError), one deleted is
  // gone (NotFoundError).
  async function read(input) {
    try {
      const bytes = new Uint8Array(await input.file.arrayBuffer());
      Object.assign(input, { bytes, hash: hashOf(bytes), size: bytes.length, readAt: new Date(), status: 'read' });
    } catch (error) {
      input.status = error && error.name === 'NotFoundError' ? 'gone' : 'changed';
      input.readAt = input.readAt || new Date();
    }
  }

  // Reads a slot's file again. The input stays while its bytes do; a
  // browser that reads new bytes gives the slot a new input, so that what
  // was made of the old bytes stays theirs.
  async function reread(id) {
    const input = state.inputs[id];
    if (!input.file) return;
    const again = { ...input };
    await read(again);
    if (state.inputs[id] !== input) return;
    if (again.status !== 'read') input.status = again.status;
    else if (again.hash === input.hash) input.readAt = again.readAt;
    else state.inputs[id] = again;
  }

  // A file taken into a slot is read before it takes the slot's place, so
  // that what the slot held stays on screen until then, and stays current
  // where the file holds the same bytes.
  const reading = {};
  function takeFile(id, file, origin) {
    const input = { file, name: file.name, size: file.size, hash: null, bytes: null, readAt: null, status: 'reading',
      origin };
    reading[id] = input;
    showSlot(id);
    input.first = read(input).then(() => {
      if (reading[id] !== input) return;
      delete reading[id];
      state.inputs[id] = input;
      // The same bytes chosen again: the typed bytes are still theirs.
      const edits = state.edits;
      if (id === 'remint-image' && edits && bytesOf(edits.image) === keyOf(input)) edits.image = input;
      render();
    });
  }

  // An input made in the page (an extraction's image), never read again.
  function madeInput(name, bytes, origin) {
    return { file: null, name, size: bytes.length, hash: hashOf(bytes), bytes, readAt: new Date(), status: 'read',
      origin };
  }

  // After a trip to another program: every file is read again, so that one
  // changed on disk is marked and what was made of it withdrawn.
  function checkFiles() {
    Promise.all(slotIds.filter((id) => state.inputs[id] && state.inputs[id].status === 'read').map(reread))
      .then(render);
  }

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
    'long-image': (w) => `The image holds ${number(w.bytes)} bytes: only its first ${number(imageSize)} are ` +
      `read, the other ${number(w.bytes - imageSize)} are left out.`,
    'wrong-checksums': (w, about) => `${counted(w.count, 'data record has', 'data records have')} a wrong ` +
      `checksum, the first at ${placeOf(w.places, w.offsets[0])}; ` + (about.program === 'unmint'
      ? 'the image holds their data as the file has it.'
      : `${about.copyWill} the right ${them(w.count, 'one', 'ones')}.`),
    contradictions: (w, about) => `${counted(w.addresses, 'address is', 'addresses are')} given different ` +
      `values by two records, the first ${hex(w.first, 5)}; ` + (about.program === 'unmint'
      ? 'the image holds the value of the record read last.'
      : `${about.copyWill} the image's byte in every record there.`),
    'shifted-image': (w) => `From ${hex(w.from, 5)} on, the image holds the record file's bytes moved ` +
      `${withSign(w.places)} by ${counted(Math.abs(w.places), 'place')}, as a hex editor's insert mode leaves ` +
      'them: edit the image again in overwrite mode.',
    'another-file': (w) => `The image changes ${number(w.changed)} of the record file's ${number(w.covered)} ` +
      'data bytes: is it the image of this record file?',
    'lost-edits': (w) => {
      const [it, there] = w.count === 1 ? ['it', 'that address'] : ['them', 'those addresses'];
      const how = w.fillGiven ? `told from the fill ${hex(w.fill, 2)} that ${fillLabel} gives`
        : w.fill === null ? 'the bytes there hold neither 00 nor FF most, so only those that are neither are counted'
          : `told from ${hex(w.fill, 2)}, the commonest byte there`;
      return `${counted(w.count, 'edited byte lies', 'edited bytes lie')} where no record reaches: ` +
        `${lostPlaces(w)} (${how}). No record holds ${there}, so the copy cannot carry ${it} and a flasher ` +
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

  function lostPlaces(w) {
    const places = w.ranges.map(([first, last]) => (first === last ? hex(first, 5) : `${hex(first, 5)}-${hex(last, 5)}`));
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
      if (end.role === 'image' && end.short)
        return `${about.imageName} holds ${counted(about.imageSize, 'byte')}, fewer than the ` +
          `${number(imageSize)} of an image: choose the whole image.`;
      return `${end.subject} could not be read or written: ${end.reason}.`;
    case 'strict':
      return `${strictLabel} is on, and the image would not arrive whole: the warnings below say why.`;
    case 'rejected':
      if (end.line)
        return `${about.recordName} has no record the programs take at line ${number(end.line)}: ${end.fault}.`;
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

  function verdictOf(run, about) {
    const end = run.end;
    const facts = run.facts || {};
    const warnings = (facts.warnings || []).map((w) => warningWords[w.kind](w, about));
    if (end.kind !== 'done') {
      const lead = about.dryRun ? 'Write back would offer nothing: ' : 'Nothing offered: ';
      return { tone: 'fail', headline: lead + failureWords(end, about), warnings: end.kind === 'strict' ? warnings : [] };
    }
    const also = warnings.length ? `, with ${counted(warnings.length, 'warning')}` : '';
    const tone = warnings.length ? 'warn' : 'ok';
    if (about.program === 'unmint') {
      return { tone, warnings, headline: `${run.outputName} ready${also}: the data of ` +
        `${counted(facts.dataRecords, 'record')}, ${hex(about.fill, 2)} wherever no record reaches.` };
    }
    // A copy that no record changes, its data or its checksum, is the
    // record file itself.
    const views = run.views;
    if (!facts.changedBytes && views && (views.changeCount ?? views.changes.length) === 0) {
      return { tone: 'warn', warnings, headline: about.dryRun
        ? `Write back would change nothing${also}: ${about.copy} would be ${about.recordName} byte for byte.`
        : `${run.outputName} changes nothing${also}: it is ${about.recordName} byte for byte.` };
    }
    const made = about.dryRun ? `Write back would give ${about.copy}` : `${run.outputName} ready`;
    return { tone, warnings, headline: `${made}${also}: ${counted(facts.changedBytes, 'byte')} changed in ` +
      `${counted(facts.changedRecords, 'record')}.` };
  }

  // The programs' lines speak of the command line; what each part of it is
  // on this page, for the lines that name it.
  const glossary = [
    [/--fill/, `--fill: the fill byte (under ${quoted('Extract an image')}) and ${fillLabel} (under ` +
      `${quoted('Write an edited image back')}).`],
    [/--strict/, `--strict: ${strictLabel}.`],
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

  // Draws every view from the state. `focus`: the half whose run a button
  // started, so that the focus moves to what came of it.
  function render(focus) {
    if (!programs) return;
    slotIds.forEach(showSlot);
    const targets = { unmint: showResult('unmint'), remint: showResult('remint') };
    showTypedBytes();
    showMap();
    const ready = (id) => Boolean(state.inputs[id] || reading[id]);
    $('#unmint-run').disabled = !ready('unmint-records');
    $('#remint-check').disabled = $('#remint-run').disabled = !halves.remint.every(ready);
    if (focus && targets[focus]) bringIntoView(focus, targets[focus]);
  }

  function keep(half, result, focus) {
    state.results[half] = { half, inputs: inputsOf(half), names: namesOf(half), ...result };
    render(focus && half);
  }

  const namesOf = (half) => Object.fromEntries(halves[half].map((id) =>
    [id.replace(/^.*-/, ''), state.inputs[id] && state.inputs[id].name]));

  // ---- The runs

  // Every file a half runs on is read again; a run is made only when they
  // all hold bytes it can vouch for, or it says why not.
  async function readForRun(half) {
    await Promise.all(halves[half].map((id) => reading[id] && reading[id].first));
    await Promise.all(halves[half].map((id) => state.inputs[id].status === 'read' && reread(id)));
    const stale = halves[half].find((id) => state.inputs[id].status !== 'read');
    if (stale) {
      const input = state.inputs[stale];
      const headline = input.status === 'gone' ? `Not run: ${input.name} is no longer there; it was read at ` +
          `${clock(input.readAt)}. Choose it where it is now.`
          : `Not run: ${input.name} changed on disk after it was read at ${clock(input.readAt)}: choose it ` +
          'again to read its new bytes.';
      keep(half, { notice: { tone: 'fail', headline, warnings: [], button: chooseAgainButton(stale) } }, true);
      return false;
    }
    if (half === 'remint' && editsState() !== 'none' && editsState() !== 'here') {
      const typed = state.edits.typed.size;
      keep(half, { notice: { tone: 'fail', warnings: [], headline: `Not run: first say what becomes of the ` +
        `${counted(typed, 'byte')} typed on ${state.edits.image.name}, above.` } }, false);
      const first = $('#typed-bytes button');
      if (first) first.focus();
      return false;
    }
    return true;
  }

  async function runUnmint() {
    const half = 'unmint';
    if (!state.options.fill) {
      keep(half, { notice: { tone: 'fail', headline: 'Choose the fill byte first: 00 or FF.', warnings: [] } }, true);
      return;
    }
    if (!await readForRun(half)) return;
    const records = state.inputs['unmint-records'];
    const fill = state.options.fill;
    const run = programs.unmint(records.name, records.bytes, fill);
    const about = { program: 'unmint', recordName: records.name, fill: parseInt(fill, 16), exitCode: run.exitCode };
    state.view = half;
    keep(half, { run, about, image: run.outputBytes, records }, true);
    if (run.exitCode === 0) handExtractionOn(records, fill, run);
  }

  // The record file of an extraction is the write-back's too, unless the
  // user gave the write-back one of their own; an image the write-back took
  // from the extraction before follows with it, and any bytes typed on it
  // are offered for the new one.
  function handExtractionOn(records, fill, run) {
    const held = state.inputs['remint-records'];
    if (held && held.origin !== 'extraction') return;
    if (!held || keyOf(held) !== keyOf(records)) state.inputs['remint-records'] = { ...records, origin: 'extraction' };
    const image = state.inputs['remint-image'];
    if (image && image.origin === 'extracted' && keyOf(image) !== keyOf(madeInput(run.outputName, run.outputBytes)))
      state.inputs['remint-image'] = madeInput(run.outputName, run.outputBytes, 'extracted');
    setRemintFill(fill);
    render();
  }

  function setRemintFill(fill) {
    document.querySelector(`input[name="remint-fill"][value="${fill}"]`).checked = true;
    state.options.remintFill = fill;
  }

  function remintAbout(run, dryRun) {
    const records = state.inputs['remint-records'];
    const image = state.inputs['remint-image'];
    return { program: 'remint', recordName: records.name, imageName: image.name, imageSize: image.size,
      recordSize: records.size, dryRun, copy: run.copyName, exitCode: run.exitCode,
      copyWill: dryRun ? 'Write back would give' : `${run.copyName} has`,
      copyIs: dryRun ? `${run.copyName} would be` : `${run.copyName} is` };
  }

  // The last write-back run that walked the record file and showed its
  // views: what a byte typed after it is judged against.
  let walked = null;

  // remint over the inputs on screen: the dry run is remint -n, which writes
  // nothing; the write-back offers what it wrote for download.
  function runRemintNow(dryRun, focus) {
    const records = state.inputs['remint-records'];
    const image = state.inputs['remint-image'];
    const options = state.options;
    const run = programs.remint(records.name, records.bytes, image.name, imageBytes(), options.remintFill,
      options.strict, dryRun);
    state.view = 'remint';
    keep('remint', { run, about: remintAbout(run, dryRun), dryRun, image: run.image, records }, focus);
    if (run.views) walked = state.results.remint;
  }

  async function runRemint(dryRun) {
    if (await readForRun('remint')) runRemintNow(dryRun, true);
  }

  // ---- Typed bytes: judged without a run, from the record file walked once

  // What the module holds to judge typed bytes by: the record file it
  // walked (`records`, its key) and the image it judges (`image`, the
  // key and version of the bytes), with the marks it gave them.
  let typing = null;
  const imageToken = () => `${keyOf(state.inputs['remint-image'])}#${editsState() === 'here' ? state.edits.version : 0}`;

  // The write-back's result made again from the inputs on screen, after a
  // typed byte or a changed option: the verdict, the map and the changes
  // from the module's judgement of the image, as remint -n would give
  // them. Without a run that walked this record file for these names, the
  // dry run is made, once.
  function remake() {
    const records = state.inputs['remint-records'];
    const base = walked;
    if (!base || base.inputs.records !== keyOf(records) || base.names.image !== state.inputs['remint-image'].name ||
      !base.run.views) return runRemintNow(true, false);
    if (!typing || typing.records !== base.inputs.records) {
      programs.typeInto(records.bytes);
      typing = { records: base.inputs.records, image: null, cells: null };
    }
    if (typing.image !== imageToken()) {
      programs.typedImage(imageBytes());
      typing.image = imageToken();
      typing.cells = programs.typedCells();
    }
    const options = state.options;
    const judged = programs.judgeTyped(options.remintFill, options.strict);
    const views = { ...base.run.views, cells: typing.cells, lostEdits: judged.lostEdits,
      changeCount: judged.changeCount, changes: null };
    const run = { end: judged.end, facts: judged.facts, views, copyName: base.run.copyName };
    state.view = 'remint';
    keep('remint', { run, about: remintAbout(run, true), dryRun: true, preview: true, image: imageBytes(), records });
  }

  // The byte at `address` of the typed image becomes `value`, the module's
  // judgement with it where it holds the bytes just before.
  function setByte(address, value, then) {
    const edits = state.edits;
    const before = imageToken();
    edits.bytes[address] = value;
    if (value === edits.image.bytes[address]) edits.typed.delete(address);
    else edits.typed.add(address);
    edits.version = ++version;
    if (typing && typing.image === before) {
      const cell = programs.typeByte(address, value);
      typing.image = imageToken();
      if (cell < 0) {
        typing.cells = programs.typedCells();
      } else {
        typing.cells[address] = cell;
        if (painted === typing.cells) repaint.push(address);
      }
    }
    cursor = then;
    remake();
  }

  // Typed bytes start over the image in the write-back's slot.
  function startEdits() {
    const image = state.inputs['remint-image'];
    state.edits = { image, bytes: image.bytes.slice(), typed: new Set(), undo: [], redo: [], version: ++version };
  }

  function typeDigit(digit) {
    const shown = shownResult();
    if (!shown.image) {
      $('#map-info').textContent = 'This run made no image to edit.';
      return;
    }
    if (firstDigit === null) {
      firstDigit = digit;
      drawHex();
      return;
    }
    const value = parseInt(firstDigit + digit, 16);
    firstDigit = null;
    const address = cursor;
    if (!editable(shown)) return;
    const edits = state.edits;
    edits.undo.push({ address, before: edits.bytes[address], after: value });
    edits.redo = [];
    setByte(address, value, Math.min(address + 1, imageSize - 1));
  }

  // The image the bytes show becomes the write-back's: after an
  // extraction, its record file and its image. Bytes typed on another
  // image are then offered for this one first.
  function editable(shown) {
    if (shown.half === 'unmint') {
      state.inputs['remint-records'] = { ...shown.records, origin: 'extraction' };
      state.inputs['remint-image'] = madeInput(shown.run.outputName, shown.image, 'extracted');
      setRemintFill(state.results.unmint.inputs.fill);
      walked = null;
    }
    const kind = editsState();
    if (kind === 'offer' || kind === 'waiting') {
      render();
      return false;
    }
    if (kind === 'none' && (!state.edits || state.edits.image !== state.inputs['remint-image'])) startEdits();
    return true;
  }

  function undo() {
    const edit = editsHere() && state.edits.undo.pop();
    if (!edit) return;
    state.edits.redo.push(edit);
    setByte(edit.address, edit.before, edit.address);
  }

  function redo() {
    const edit = editsHere() && state.edits.redo.pop();
    if (!edit) return;
    state.edits.undo.push(edit);
    setByte(edit.address, edit.after, edit.address);
  }

  // The typed bytes onto the image now in the slot: `which` 'all' of them,
  // those where that image holds the byte the one they were typed on held
  // ('unchanged'), or none (null).
  function carry(which) {
    const edits = state.edits;
    const typed = [...edits.typed].sort((a, b) => a - b).map((address) => [address, edits.bytes[address]]);
    startEdits();
    const now = state.edits;
    const old = edits.image.bytes;
    for (const [address, value] of which ? typed : []) {
      if (address >= now.bytes.length || (which === 'unchanged' && now.bytes[address] !== old[address])) continue;
      now.undo.push({ address, before: now.bytes[address], after: value });
      now.bytes[address] = value;
      if (value !== now.image.bytes[address]) now.typed.add(address);
    }
    if (halves.remint.every((id) => state.inputs[id] && state.inputs[id].status === 'read')) runRemintNow(true, true);
    else render();
  }

  // Where typed bytes wait for a word from the user: the image they were
  // typed on changed on disk or is gone, or another took its place.
  let typedShown = '';
  function showTypedBytes() {
    const box = $('#typed-bytes');
    const kind = editsState();
    const edits = state.edits;
    const image = state.inputs['remint-image'];
    const words = [];
    const buttons = [];
    if (kind === 'waiting') {
      // The slot's own line offers to choose it again.
      const gone = image.status === 'gone' ? 'is no longer there' : 'changed on disk';
      const count = edits.typed.size;
      words.push(`${counted(count, 'byte')} typed on ${edits.image.name} ${them(count, 'is', 'are')} kept, since ` +
        `${image.name} ${gone}: choose it again to put ${them(count, 'it', 'them')} onto its bytes as they are ` +
        `now, or drop ${them(count, 'it', 'them')}.`);
    } else if (kind === 'offer') {
      const old = edits.image.bytes;
      const clashes = [...edits.typed].sort((a, b) => a - b).filter((a) => a < image.size && image.bytes[a] !== old[a]);
      const outside = [...edits.typed].filter((a) => a >= image.size).length;
      const from = `${edits.image.name} as ${readWord(edits.image)} at ${clock(edits.image.readAt)}`;
      words.push(`${counted(edits.typed.size, 'byte')} typed on ${from} ${them(edits.typed.size, 'is', 'are')} ` +
        `not in ${image.name} as ${readWord(image)} at ${clock(image.readAt)}.`);
      if (clashes.length) {
        const named = clashes.slice(0, 4).map((a) => `${hex(a, 5)} (${hex(image.bytes[a], 2)} there, ` +
          `${hex(edits.bytes[a], 2)} typed)`);
        if (clashes.length > 4) named.push(`${number(clashes.length - 4)} more`);
        words.push(`Its byte differs from the old one at ${listed(named, 'and')}.`);
      }
      if (outside) words.push(`${counted(outside, 'byte lies', 'bytes lie')} past its end and cannot go onto it.`);
      if (clashes.length) {
        buttons.push(['unchanged', `Put them onto ${image.name}, keeping its own byte where it differs`]);
        buttons.push(['all', `Put them all on, the typed ${them(clashes.length, 'byte', 'bytes')} winning`]);
      } else {
        buttons.push(['all', `Put the typed ${them(edits.typed.size, 'byte', 'bytes')} onto ${image.name}`]);
      }
    }
    if (words.length) buttons.push([null, `Drop the typed ${them(edits.typed.size, 'byte', 'bytes')}`]);
    const text = words.join(' ');
    if (text === typedShown) return;
    typedShown = text;
    box.hidden = !text;
    box.replaceChildren(element('p', { textContent: text }), ...buttons.map(([which, label]) =>
      Object.assign(element('button', { type: 'button', textContent: label }), { onclick: () => carry(which) })));
  }

  // The edited image's download, made of its bytes as they are when it is
  // taken, so that a byte typed costs no copy of the image.
  let editedUrl = null;
  function showEditState() {
    const here = editsHere() && shownResult() && shownResult().half === 'remint';
    const edits = state.edits;
    $('#undo').disabled = !here || !edits.undo.length;
    $('#redo').disabled = !here || !edits.redo.length;
    // Withdrawn when no typed byte is left.
    const link = $('#edited-download');
    link.hidden = !here || !edits.typed.size;
    if (here) {
      link.download = edits.image.name;
      link.textContent = `Download ${edits.image.name} as edited here`;
    }
  }

  function takeEdited(event) {
    if (editsState() !== 'here') return event.preventDefault();
    if (editedUrl) URL.revokeObjectURL(editedUrl);
    editedUrl = URL.createObjectURL(new Blob([state.edits.bytes], { type: 'application/octet-stream' }));
    event.currentTarget.href = editedUrl;
  }

  // ---- The map, the magnifier and the bytes

  let cursor = 0;
  let hexTop = 0;
  let lensOrigin = { x: 0, y: 0 };
  let firstDigit = null; // the high digit typed at the cursor, waiting for the low one

  // The result the map draws: the last run's, while it is current.
  function shownResult() {
    const result = state.view && state.results[state.view];
    return isCurrent(result) && result.run && result.run.views ? result : null;
  }

  // The map's picture, kept from run to run, and the cells it was last
  // painted from.
  let mapPicture = null;
  let mapWords = null;
  let painted = null;
  const repaint = []; // addresses of `painted` whose cell changed since
  let mapDrawn = null;

  function showMap() {
    const shown = shownResult();
    showEditState();
    if (!shown) {
      mapDrawn = null;
      firstDigit = null;
      $('#map-section').hidden = true;
      return;
    }
    if (shown === mapDrawn) return;
    mapDrawn = shown;
    const views = shown.run.views;
    $('#map-section').hidden = false;
    const context = $('#map').getContext('2d');
    if (!mapPicture) {
      mapPicture = context.createImageData(mapWidth, mapHeight);
      mapWords = new Uint32Array(mapPicture.data.buffer);
    }
    if (painted !== views.cells) {
      painted = views.cells;
      for (let address = 0; address < imageSize; ++address) mapWords[address] = cellWords32[painted[address]];
      context.putImageData(mapPicture, 0, 0);
    } else {
      for (const address of repaint) {
        mapWords[address] = cellWords32[painted[address]];
        context.putImageData(mapPicture, 0, 0, address % mapWidth, Math.floor(address / mapWidth), 1, 1);
      }
    }
    repaint.length = 0;
    drawMarks(views.cells);
    const changeCount = views.changeCount ?? views.changes.length;
    $('#map-about').textContent = counted(views.dataRecords, 'data record') + ', ' +
      counted(changeCount, 'changed record') + ', ' + counted(views.lostEdits, 'lost edit') + '.';
    showChanges();
    if ($('#ranges').ranges !== views.ranges) {
      $('#ranges').ranges = views.ranges;
      $('#ranges').textContent = views.ranges.join('\n');
    }
    describe(cursor);
  }

  // The changed records of a result the page made are listed only while
  // they are looked at.
  function showChanges() {
    const shown = shownResult();
    const list = $('#changes');
    const lines = shown && (shown.run.views.changes || (list.parentElement.open ? programs.typedChanges() : null));
    list.textContent = !lines ? '' : lines.length ? lines.join('\n') : '(none)';
  }

  // A changed byte or a lost edit is less than a pixel of the map on a
  // small screen: each gets a mark of a few pixels on top, placed in
  // percent of the map so that it follows the map's size by itself. Past
  // that many, the map's own colours show them as well.
  const marksDrawn = 512;
  function drawMarks(cells) {
    const wanted = [];
    const counts = { changed: 0, lost: 0 };
    for (let address = 0; address < imageSize; ++address) {
      const kind = cells[address] === mark.changed ? 'changed' : cells[address] === mark.lost ? 'lost' : null;
      if (kind && counts[kind]++ < marksDrawn) wanted.push([address, kind]);
    }
    const layer = $('#map-marks');
    while (layer.children.length < wanted.length) layer.append(element('span'));
    for (let i = 0; i < layer.children.length; ++i) {
      const spot = layer.children[i];
      spot.hidden = i >= wanted.length;
      if (spot.hidden) continue;
      const [address, kind] = wanted[i];
      spot.className = 'mark ' + kind;
      spot.dataset.address = String(address);
      spot.style.left = ((address % mapWidth) + 0.5) / mapWidth * 100 + '%';
      spot.style.top = (Math.floor(address / mapWidth) + 0.5) / mapHeight * 100 + '%';
    }
  }

  // The view around the cursor stays put while the cursor is in it.
  function followCursor() {
    const row = Math.floor(cursor / hexWidth);
    if (row < hexTop || row >= hexTop + hexRows)
      hexTop = Math.min(Math.max(0, row - 3), imageSize / hexWidth - hexRows);
    const x = cursor % mapWidth;
    const y = Math.floor(cursor / mapWidth);
    if (x < lensOrigin.x || x >= lensOrigin.x + lensWidth || y < lensOrigin.y || y >= lensOrigin.y + lensHeight)
      lensOrigin = { x: Math.min(Math.max(0, x - lensWidth / 2), mapWidth - lensWidth),
        y: Math.min(Math.max(0, y - lensHeight / 2), mapHeight - lensHeight) };
  }

  function drawLens(cells) {
    const lens = $('#magnifier');
    lens.dataset.column = String(lensOrigin.x);
    lens.dataset.row = String(lensOrigin.y);
    const context = lens.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, lensWidth * lensCell, lensHeight * lensCell);
    for (let row = 0; row < lensHeight; ++row) {
      for (let column = 0; column < lensWidth; ++column) {
        const address = (lensOrigin.y + row) * mapWidth + lensOrigin.x + column;
        context.fillStyle = cellCss[cells[address]];
        context.fillRect(column * lensCell + 1, row * lensCell + 1, lensCell - 2, lensCell - 2);
      }
    }
    const column = cursor % mapWidth - lensOrigin.x;
    const row = Math.floor(cursor / mapWidth) - lensOrigin.y;
    context.lineWidth = 2;
    context.strokeStyle = '#000000';
    context.strokeRect(column * lensCell + 1, row * lensCell + 1, lensCell - 2, lensCell - 2);
    context.strokeStyle = '#ffffff';
    context.strokeRect(column * lensCell + 3, row * lensCell + 3, lensCell - 6, lensCell - 6);
  }

  function buildHex() {
    const grid = $('#hex');
    const head = element('div', { className: 'hex-row hex-head' });
    head.setAttribute('role', 'row');
    for (let column = -1; column < hexWidth; ++column) {
      const label = element('span', { className: column < 0 ? 'hex-address' : 'hex-cell',
        textContent: column < 0 ? '' : column.toString(16).toUpperCase() });
      label.setAttribute('role', 'columnheader');
      head.append(label);
    }
    grid.append(head);
    for (let row = 0; row < hexRows; ++row) {
      const line = element('div', { className: 'hex-row' });
      line.setAttribute('role', 'row');
      const address = element('span', { className: 'hex-address' });
      address.setAttribute('role', 'rowheader');
      line.append(address);
      for (let column = 0; column < hexWidth; ++column) {
        const cell = element('span', { id: `hex-${row}-${column}` });
        cell.setAttribute('role', 'gridcell');
        cell.dataset.column = String(column);
        cell.append(element('b', { className: 'image-byte' }), element('i', { className: 'record-byte' }));
        line.append(cell);
      }
      grid.append(line);
    }
  }

  function drawHex() {
    const shown = shownResult();
    const views = shown.run.views;
    const image = shown.image;
    const rows = $('#hex').querySelectorAll('.hex-row:not(.hex-head)');
    for (let row = 0; row < hexRows; ++row) {
      const first = (hexTop + row) * hexWidth;
      const line = rows[row];
      if (line.firstChild.textContent !== hex(first, 5)) line.firstChild.textContent = hex(first, 5);
      for (let column = 0; column < hexWidth; ++column) {
        const address = first + column;
        const cell = line.children[column + 1];
        const kind = views.cells[address];
        const covered = kind !== mark.notCovered && kind !== mark.lost;
        const holder = views.holders[address];
        let imageText = image ? hexPair(image[address]) : '--';
        if (address === cursor && firstDigit !== null) imageText = firstDigit + '\u00b7';
        // Only what differs is written: most cells stay as they were.
        const looks = [imageText, covered ? hexPair(views.source[address]) : '\u00b7\u00b7', 'hex-cell ' +
          cellClasses[kind] + (address === cursor ? ' cursor' : '') +
          (holder >= 0 && (address === 0 || views.holders[address - 1] !== holder) ? ' record-start' : ''), address];
        const was = cell.looks || [];
        if (was[0] !== looks[0]) cell.firstChild.textContent = looks[0];
        if (was[1] !== looks[1]) cell.lastChild.textContent = looks[1];
        if (was[2] !== looks[2]) cell.className = looks[2];
        if (was[3] !== looks[3]) cell.dataset.address = String(address);
        cell.looks = looks;
      }
    }
    const at = cursor - hexTop * hexWidth;
    $('#hex').setAttribute('aria-activedescendant', `hex-${Math.floor(at / hexWidth)}-${at % hexWidth}`);
  }

  // What the views show at `address`: the byte, its kind, the record file's
  // byte there, and its record.
  function describe(address) {
    const shown = shownResult();
    if (!shown) return;
    if (address !== cursor) firstDigit = null;
    cursor = address;
    followCursor();
    const views = shown.run.views;
    let text = hex(address, 5) + ': ';
    text += shown.image && address < shown.image.length ? 'byte ' + hex(shown.image[address], 2) : 'no byte';
    text += ', ' + cellWords[views.cells[address]];
    const holder = views.holders[address];
    if (holder >= 0) {
      // A text file's records are told by their line, a binary one's by their offset.
      const place = views.records[holder * 3];
      const first = views.records[holder * 3 + 1];
      const length = views.records[holder * 3 + 2];
      text += `; the record file holds ${hex(views.source[address], 2)}, ` +
        (views.places === 'lines' ? `in line ${number(place)}` : `in the record at offset ${hex(place, 6)}`) +
        ` (${hex(first, 5)}-${hex(first + length - 1, 5)})`;
    } else {
      text += '; no record holds it';
    }
    $('#map-info').textContent = text;
    const spot = $('#map-cursor');
    spot.hidden = false;
    spot.style.left = ((address % mapWidth) + 0.5) / mapWidth * 100 + '%';
    spot.style.top = (Math.floor(address / mapWidth) + 0.5) / mapHeight * 100 + '%';
    drawLens(views.cells);
    drawHex();
  }

  function pointAt(event) {
    const box = $('#map').getBoundingClientRect();
    const x = Math.min(mapWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * mapWidth)));
    const y = Math.min(mapHeight - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * mapHeight)));
    describe(y * mapWidth + x);
  }

  function pointInLens(event) {
    if (!shownResult()) return;
    const box = $('#magnifier').getBoundingClientRect();
    const column = Math.min(lensWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * lensWidth)));
    const row = Math.min(lensHeight - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * lensHeight)));
    describe((lensOrigin.y + row) * mapWidth + lensOrigin.x + column);
  }

  function pointInHex(event) {
    const cell = event.target.closest('[data-address]');
    if (!cell || !shownResult()) return;
    describe(Number(cell.dataset.address));
    $('#hex').focus();
  }

  const mapMoves = {
    ArrowLeft: (a) => a - 1,
    ArrowRight: (a) => a + 1,
    ArrowUp: (a) => a - mapWidth,
    ArrowDown: (a) => a + mapWidth,
    PageUp: (a) => a - 16 * mapWidth,
    PageDown: (a) => a + 16 * mapWidth,
    Home: (a) => a - (a % mapWidth),
    End: (a) => a - (a % mapWidth) + mapWidth - 1,
  };
  const hexMoves = {
    ArrowLeft: (a) => a - 1,
    ArrowRight: (a) => a + 1,
    ArrowUp: (a) => a - hexWidth,
    ArrowDown: (a) => a + hexWidth,
    PageUp: (a) => a - hexRows * 2 * hexWidth,
    PageDown: (a) => a + hexRows * 2 * hexWidth,
    Home: (a) => a - (a % hexWidth),
    End: (a) => a - (a % hexWidth) + hexWidth - 1,
  };

  // The next (or previous) address after the cursor that shows `kind`.
  function jump(kind, forward, what) {
    const shown = shownResult();
    if (!shown) return;
    const step = forward ? 1 : -1;
    for (let a = cursor + step; a >= 0 && a < imageSize; a += step)
      if (shown.run.views.cells[a] === mark[kind]) return describe(a);
    $('#map-info').textContent = `No ${what} ${forward ? 'after' : 'before'} ${hex(cursor, 5)}.`;
  }

  const jumps = {
    n: () => jump('changed', true, 'changed byte'),
    N: () => jump('changed', false, 'changed byte'),
    l: () => jump('lost', true, 'lost edit'),
    L: () => jump('lost', false, 'lost edit'),
  };

  function moveBy(moves, event) {
    const move = moves[event.key];
    if (!move) return false;
    event.preventDefault();
    describe((move(cursor) % imageSize + imageSize) % imageSize);
    return true;
  }

  function mapKey(event) {
    if (!shownResult() || event.ctrlKey || event.metaKey || event.altKey) return;
    if (moveBy(mapMoves, event)) return;
    if (jumps[event.key]) {
      event.preventDefault();
      jumps[event.key]();
    }
  }

  function hexKey(event) {
    if (!shownResult()) return;
    const key = event.key;
    if (event.ctrlKey || event.metaKey) {
      const lower = key.toLowerCase();
      if (lower === 'z' && !event.shiftKey) undo();
      else if (lower === 'y' || (lower === 'z' && event.shiftKey)) redo();
      else return;
      event.preventDefault();
      return;
    }
    if (event.altKey) return;
    if (moveBy(hexMoves, event)) return;
    if (jumps[key]) {
      event.preventDefault();
      jumps[key]();
    } else if (/^[0-9a-fA-F]$/.test(key)) {
      event.preventDefault();
      typeDigit(key.toUpperCase());
    } else if (key === 'Escape' && firstDigit !== null) {
      event.preventDefault();
      firstDigit = null;
      drawHex();
    }
  }

  // ---- Drops: anywhere on the page, sorted by the programs' name rule

  function takeDropped(files) {
    const news = [];
    if (!programs) {
      showDropNews(['Nothing taken: the programs did not load (see above).']);
      return;
    }
    const byKind = { records: [], image: [] };
    for (const file of files) {
      const kind = programs.kindOfName(file.name);
      if (kind) byKind[kind].push(file);
      else news.push(`${file.name}: not taken, since a record file's name holds ${recordNames()}, and an ` +
        'image\'s .bin or .BIN.');
    }
    for (const [kind, words] of [['records', 'record files'], ['image', 'images']]) {
      const list = byKind[kind];
      if (list.length > 1) {
        news.push(`${list.length} ${words} dropped at once (${list.map((file) => file.name).join(', ')}): none ` +
          'taken; drop one at a time.');
        continue;
      }
      if (!list.length) continue;
      if (kind === 'records') {
        takeFile('unmint-records', list[0], 'dropped');
        takeFile('remint-records', list[0], 'dropped');
        news.push(`${list[0].name}: taken as the record file of both the extraction and the write-back.`);
      } else {
        takeFile('remint-image', list[0], 'dropped');
        news.push(`${list[0].name}: taken as the image of the write-back.`);
      }
    }
    showDropNews(news);
  }

  function showDropNews(news) {
    const box = $('#drop-news');
    box.textContent = news.join(' ');
    box.hidden = !news.length;
  }

  function acceptDrops() {
    const veil = $('#drop-veil');
    let depth = 0;
    // Whatever is dropped, the browser must never open or save it itself.
    window.addEventListener('dragenter', (event) => {
      event.preventDefault();
      ++depth;
      veil.hidden = false;
    });
    window.addEventListener('dragover', (event) => {
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    });
    window.addEventListener('dragleave', () => {
      depth = Math.max(0, depth - 1);
      if (!depth) veil.hidden = true;
    });
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      depth = 0;
      veil.hidden = true;
      if (event.dataTransfer && event.dataTransfer.files.length) takeDropped([...event.dataTransfer.files]);
    });
  }

  // ---- Wiring

  for (const input of document.querySelectorAll('input[type="file"]')) {
    input.addEventListener('change', () => {
      const file = input.files[0];
      // Cleared, so that choosing the same file again reads it again.
      input.value = '';
      if (file) takeFile(input.id, file, 'chosen');
    });
  }
  // The options change the verdict: the write-back's is made again from
  // the typed image where one is judged.
  const optionChanged = (half) => {
    const shown = state.results[half];
    const options = { fill: state.options.remintFill, strict: state.options.strict };
    if (half === 'remint' && shown && shown.run && shown.run.views && isCurrent({ ...shown,
      inputs: { ...shown.inputs, ...options } })) remake();
    else render();
  };
  for (const radio of document.querySelectorAll('input[name="fill"]'))
    radio.addEventListener('change', () => {
      state.options.fill = radio.value;
      optionChanged('unmint');
    });
  for (const radio of document.querySelectorAll('input[name="remint-fill"]'))
    radio.addEventListener('change', () => {
      state.options.remintFill = radio.value;
      optionChanged('remint');
    });
  // As the form stands at the start, which a reload may keep.
  const checked = (name) => document.querySelector(`input[name="${name}"]:checked`);
  state.options = { fill: checked('fill') && checked('fill').value, remintFill: checked('remint-fill').value,
    strict: $('#remint-strict').checked };
  $('#remint-strict').addEventListener('change', (event) => {
    state.options.strict = event.target.checked;
    optionChanged('remint');
  });
  $('#unmint-run').addEventListener('click', runUnmint);
  $('#remint-check').addEventListener('click', () => runRemint(true));
  $('#remint-run').addEventListener('click', () => runRemint(false));
  $('#map').addEventListener('mousemove', pointAt);
  $('#map').addEventListener('keydown', mapKey);
  $('#magnifier').addEventListener('mousemove', pointInLens);
  $('#magnifier').addEventListener('click', () => $('#hex').focus());
  $('#hex').addEventListener('keydown', hexKey);
  $('#hex').addEventListener('click', pointInHex);
  $('#changes').parentElement.addEventListener('toggle', showChanges);
  for (const [id, key] of [['next-change', 'n'], ['prev-change', 'N'], ['next-lost', 'l'], ['prev-lost', 'L']])
    $('#' + id).addEventListener('click', () => shownResult() && jumps[key]());
  $('#undo').addEventListener('click', undo);
  $('#edited-download').addEventListener('click', takeEdited);
  $('#redo').addEventListener('click', redo);
  window.addEventListener('focus', checkFiles);
  acceptDrops();
  buildHex();
  loadPrograms();
})();
