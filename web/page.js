// The page around the programs: it reads the chosen files when a run uses
// them, hands them to the module (the programs' own flows, compiled from
// their C++), words a verdict from the facts the run hands back, offers
// what the run wrote, and draws the image as a map and as bytes that can
// be edited. Every rule about names, records and images is the programs';
// this file moves bytes, words the verdict and draws.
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
  // Name -> number, and by number each mark's colour, words, CSS colour and
  // class.
  let mark = null;
  const cellColours = [];
  const cellWords = [];
  const cellCss = [];
  const cellClasses = [];
  function learnMarks(numbers) {
    mark = numbers;
    for (const [name, looks] of Object.entries(markLooks)) {
      cellColours[mark[name]] = looks.colour;
      cellWords[mark[name]] = looks.words;
      cellCss[mark[name]] = `rgb(${looks.colour.join(',')})`;
      cellClasses[mark[name]] = 'kind-' + looks.css;
    }
  }

  // The halves of the page and the file slots each one runs on.
  const halves = { unmint: ['unmint-records'], remint: ['remint-records', 'remint-image'] };
  const halfOf = (id) => (id.startsWith('unmint') ? 'unmint' : 'remint');

  let programs = null;
  // Slot id -> { file, name, size, base, bytes, readAt, stale, origin }:
  // `base` the bytes as last read from `file`, `bytes` what a run uses (the
  // same array, or the image as edited in the page).
  const slots = {};
  const tokens = { unmint: 0, remint: 0 }; // a run is dropped when its half's inputs change under it
  const offered = {}; // half -> object URL of the download on offer
  let editedUrl = null;
  const history = { undo: [], redo: [] }; // edits of the write-back's image: { address, before, after }
  let shown = null; // the run the map and the bytes show: { half, run, image, changed, lost }
  let cursor = 0;
  let hexTop = 0;
  let lensOrigin = { x: 0, y: 0 };
  let firstDigit = null; // the high digit typed at the cursor, waiting for the low one

  const number = (value) => value.toLocaleString('en');
  const counted = (count, one, many) => `${number(count)} ${count === 1 ? one : many || one + 's'}`;
  const hex = (value, digits) => '0x' + value.toString(16).toUpperCase().padStart(digits, '0');
  const hexPair = (value) => value.toString(16).toUpperCase().padStart(2, '0');
  const clock = (date) => date.toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  const quoted = (text) => `\u201c${text}\u201d`;
  const listed = (items) => items.join(', ').replace(/, ([^,]*)$/, ' or $1');
  const strictLabel = quoted('Write nothing if any edit would be lost');
  const fillLabel = quoted('Fill the image was made with');

  // ---- Failures of the page's own files

  function showPageFailure(what, todo) {
    const box = $('#page-failure');
    box.replaceChildren();
    for (const [text, strong] of [[what, true], [todo, false]]) {
      const line = document.createElement('p');
      if (strong) line.append(Object.assign(document.createElement('strong'), { textContent: text }));
      else line.textContent = text;
      box.append(line);
    }
    box.hidden = false;
    $('#version').textContent = 'The programs did not load.';
    document.body.dataset.failed = 'yes';
  }

  const unpackWhole = 'Unpack the whole zip into one folder, so that index.html, page.css, page.js and ' +
    'unmint_remint.js lie side by side, and open index.html from there.';

  function loadPrograms() {
    const script = document.createElement('script');
    script.src = 'unmint_remint.js';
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
        updateButtons();
      }, (error) => showPageFailure('The programs are damaged: unmint_remint.js would not start (' +
        (error && error.message ? error.message : String(error)) + ').',
      'Unpack the zip again, whole, and open index.html from there.'));
    });
    document.body.append(script);
  }

  // ---- The files: read when chosen, and again when a run uses them

  function showSlot(id) {
    const line = $('#' + id + '-line');
    const slot = slots[id];
    line.replaceChildren();
    line.classList.toggle('stale', Boolean(slot && slot.stale));
    if (!slot) {
      line.textContent = 'none chosen';
      return;
    }
    const parts = [slot.name, counted(slot.size, 'byte')];
    if (slot.stale) parts.push(`changed on disk after it was read at ${clock(slot.readAt)}`);
    else if (slot.readAt) parts.push('read at ' + clock(slot.readAt));
    else parts.push('reading\u2026');
    if (slot.origin === 'extraction') parts.push('the record file of the extraction');
    if (slot.origin === 'extracted') parts.push('extracted in this page');
    const edited = editedCount(slot);
    if (edited) parts.push(counted(edited, 'byte') + ' edited in this page');
    line.textContent = parts.join(' \u00b7 ');
    if (slot.stale) line.append(' ', chooseAgainButton(id));
  }

  function editedCount(slot) {
    if (!slot.bytes || slot.bytes === slot.base) return 0;
    let count = 0;
    for (let i = 0; i < slot.bytes.length; ++i) if (slot.bytes[i] !== slot.base[i]) ++count;
    return count;
  }

  function chooseAgainButton(id) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'choose-again';
    button.textContent = `Choose ${slots[id].name} again`;
    button.addEventListener('click', () => $('#' + id).click());
    return button;
  }

  // The bytes of a slot as its file holds them now. A file changed on disk
  // since it was chosen cannot be read (NotReadableError in Chromium): the
  // slot is then stale until the file is chosen again.
  async function readSlot(id) {
    const slot = slots[id];
    try {
      const bytes = new Uint8Array(await slot.file.arrayBuffer());
      if (slots[id] !== slot) return null;
      const edits = slot.bytes !== slot.base;
      slot.base = bytes;
      if (!edits) slot.bytes = bytes;
      slot.size = bytes.length;
      slot.readAt = new Date();
      slot.stale = false;
    } catch (error) {
      if (slots[id] !== slot) return null;
      slot.stale = true;
      slot.readAt = slot.readAt || new Date();
    } finally {
      if (slots[id] === slot) showSlot(id);
    }
    return slot.stale ? null : slot.bytes;
  }

  // What a run uses: an image edited in the page, or one extracted here,
  // as it stands; any other file read again.
  async function bytesForRun(id) {
    const slot = slots[id];
    if (!slot.file || slot.bytes !== slot.base) return slot.bytes;
    return readSlot(id);
  }

  function takeFile(id, file, origin) {
    slots[id] = { file, name: file.name, size: file.size, base: null, bytes: null, readAt: null, stale: false,
      origin };
    if (id === 'remint-image') forgetEdits();
    inputsChanged(halfOf(id));
    showSlot(id);
    updateButtons();
    readSlot(id).then(updateButtons);
  }

  // A file of the write-back's that came from this page, not from the disk.
  function putBytes(id, name, bytes, origin, file) {
    slots[id] = { file, name, size: bytes.length, base: bytes, bytes, readAt: new Date(), stale: false, origin };
    showSlot(id);
  }

  function updateButtons() {
    const ready = programs !== null;
    const has = (id) => Boolean(slots[id]);
    $('#unmint-run').disabled = !ready || !has('unmint-records');
    const both = ready && has('remint-records') && has('remint-image');
    $('#remint-check').disabled = !both;
    $('#remint-run').disabled = !both;
  }

  // After a trip to another program: a file changed on disk since it was
  // read is marked, and what was offered of it withdrawn.
  function checkFiles() {
    for (const id of Object.keys(slots)) {
      const slot = slots[id];
      if (!slot.file || slot.stale || !slot.base || slot.bytes !== slot.base) continue;
      const before = slot.base;
      readSlot(id).then((bytes) => {
        if (slots[id] !== slot) return;
        if (!bytes || bytes.length !== before.length || bytes.some((value, i) => value !== before[i]))
          inputsChanged(halfOf(id));
      });
    }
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

  // One sentence for each warning a run gives, in the order it gives them.
  const warningWords = {
    'long-image': (w) => `The image holds ${number(w.bytes)} bytes: only its first ${number(imageSize)} are ` +
      `read, the other ${number(w.bytes - imageSize)} are left out.`,
    'wrong-checksums': (w, about) => `${counted(w.count, 'data record has', 'data records have')} a wrong ` +
      `checksum, the first at ${w.places === 'lines' ? 'line' : 'offset'} ${number(w.offsets[0])}; ` +
      (about.program === 'unmint'
      ? 'the image holds their data as the file has it.'
      : `${about.copyWill} the right ${w.count === 1 ? 'one' : 'ones'}.`),
    contradictions: (w, about) => `${counted(w.addresses, 'address is', 'addresses are')} given different ` +
      `values by two records, the first ${hex(w.first, 5)}; ` + (about.program === 'unmint'
      ? 'the image holds the value of the record read last.'
      : `${about.copyWill} the image's byte in every record there.`),
    'shifted-image': (w) => `From ${hex(w.from, 5)} on, the image holds the record file's bytes moved ` +
      `${withSign(w.places)} by ${counted(Math.abs(w.places), 'place')}, as a hex editor's insert mode leaves ` +
      'them: edit the image again in overwrite mode.',
    'another-file': (w) => `The image changes ${number(w.changed)} of the record file's ${number(w.covered)} ` +
      'data bytes: is it the image of this record file?',
    'lost-edits': (w) => `${counted(w.count, 'edited byte lies', 'edited bytes lie')} where no record ` +
      `reaches, so ${w.count === 1 ? 'it' : 'they'} cannot be written back: ${lostPlaces(w)} ` +
      (w.fillGiven ? `(told from the fill ${hex(w.fill, 2)} that ${fillLabel} gives).`
        : w.fill === null ? '(the bytes there hold neither 00 nor FF most, so only those that are neither are ' +
          `counted; choose 00 or FF under ${fillLabel} to be exact).`
          : `(told from ${hex(w.fill, 2)}, the commonest byte there; choose 00 or FF under ${fillLabel} to be ` +
          'exact).') + ` Move ${w.count === 1 ? 'it' : 'them'} to an address a record covers.`,
    'no-data': (w, about) => (about.program === 'unmint'
      ? 'The record file holds no data record: the image is the fill byte only.'
      : `The record file holds no data record: ${about.copyIs} the record file as it is ` +
        `(${counted(about.recordSize, 'byte')}), and no byte of the image reaches it.`),
    'no-change': (w, about) => `The image changes no data byte: ${about.copyIs} the same as the record file. ` +
      'Is it the image you edited?',
  };

  function lostPlaces(w) {
    const places = w.ranges.map(([first, last]) => (first === last ? hex(first, 5) : `${hex(first, 5)}-${hex(last, 5)}`));
    if (w.moreRanges) places.push(`and ${counted(w.moreRanges, 'more range')}`);
    return places.join(', ');
  }

  // Why a run offers nothing, in one sentence, by how it ended.
  function failureWords(end, about) {
    switch (end.kind) {
    case 'stale':
      return `${end.name} changed on disk after it was read at ${clock(end.readAt)}: choose it again to read ` +
        'its new bytes.';
    case 'cut':
      return `${about.recordName} ends inside the record at offset ${number(end.at)}: the file was cut short; ` +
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
      return `${about.recordName} is damaged at offset ${number(end.at)}, or is no record file: the bytes there ` +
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
      const reason = failureWords(end, about);
      const lead = end.kind === 'stale' ? 'Not run: ' : about.dryRun ? 'Write back would offer nothing: '
        : 'Nothing offered: ';
      return { tone: 'fail', headline: lead + reason, warnings: end.kind === 'strict' ? warnings : [] };
    }
    const summary = about.program === 'unmint'
      ? `the data of ${counted(facts.dataRecords, 'record')}, ${hex(about.fill, 2)} wherever no record reaches`
      : `${counted(facts.changedBytes, 'byte')} changed in ${counted(facts.changedRecords, 'record')}`;
    const made = about.dryRun ? `Write back would give ${about.copy}` : `${run.outputName} ready`;
    if (!warnings.length) return { tone: 'ok', headline: `${made}: ${summary}.`, warnings };
    return { tone: 'warn', headline: `${made}, with ${counted(warnings.length, 'warning')}: ${summary}.`, warnings };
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

  // ---- Showing a run

  function resultOf(half) {
    return $('#' + half + '-result');
  }

  function withdrawOffer(half) {
    if (offered[half]) URL.revokeObjectURL(offered[half]);
    delete offered[half];
    resultOf(half).querySelector('.offer').replaceChildren();
  }

  // A download belongs to the inputs on screen: when they change, it goes.
  function inputsChanged(half) {
    ++tokens[half];
    const result = resultOf(half);
    if (offered[half] || !result.hidden) {
      withdrawOffer(half);
      showVerdict(result, { tone: 'outdated', headline: 'The files or the fill changed after this run: its ' +
        'results are withdrawn. Run it again.', warnings: [] });
      result.querySelector('details.lines').hidden = true;
    }
    if (shown && shown.half === half) hideMap();
  }

  function showVerdict(result, verdict) {
    const box = result.querySelector('.verdict');
    box.className = 'verdict ' + verdict.tone;
    result.dataset.tone = verdict.tone;
    box.querySelector('.headline').textContent = verdict.headline;
    box.querySelector('.warnings').replaceChildren(...verdict.warnings.map((text) =>
      Object.assign(document.createElement('li'), { textContent: text })));
    box.querySelector('.again').replaceChildren();
  }

  function offerDownload(half, name, bytes) {
    withdrawOffer(half);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    offered[half] = url;
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.className = 'download';
    link.textContent = `Download ${name} (${counted(bytes.length, 'byte')})`;
    resultOf(half).querySelector('.offer').append(link);
    return link;
  }

  // `about`: what the verdict names (program, files, fill, a dry run);
  // `focus`: whether the run came from a button, so that the focus moves to
  // its outcome.
  function showRun(half, run, about, focus) {
    const result = resultOf(half);
    result.hidden = false;
    const verdict = verdictOf(run, about);
    showVerdict(result, verdict);
    const lines = result.querySelector('details.lines');
    lines.hidden = false;
    result.querySelector('.exit').textContent = `${about.program} ended with exit code ${run.exitCode}.`;
    result.querySelector('.output').textContent = run.output;
    result.querySelector('.notes').textContent = run.notes.join('\n');
    const said = run.output + '\n' + run.notes.join('\n');
    result.querySelector('.glossary').replaceChildren(...glossary.filter(([pattern]) => pattern.test(said))
      .map(([, text]) => Object.assign(document.createElement('li'), { textContent: text })));
    result.dataset.exitCode = String(run.exitCode);
    result.dataset.runs = String(Number(result.dataset.runs || 0) + 1);
    let link = null;
    if (run.exitCode === 0 && run.outputName && !about.dryRun) {
      link = offerDownload(half, run.outputName, run.outputBytes);
      link.classList.add(verdict.tone);
    }
    if (focus) bringIntoView(result, link || result.querySelector('.verdict'));
  }

  // The whole verdict in the window where it fits, its top where it does
  // not, and the focus on what comes of it.
  function bringIntoView(result, target) {
    const box = result.getBoundingClientRect();
    if (box.top < 0 || box.bottom > window.innerHeight)
      result.scrollIntoView({ block: box.height > window.innerHeight ? 'start' : 'end' });
    target.focus({ preventScroll: true });
  }

  function showStale(half, id) {
    const result = resultOf(half);
    result.hidden = false;
    withdrawOffer(half);
    const slot = slots[id];
    showVerdict(result, verdictOf({ end: { kind: 'stale', name: slot.name, readAt: slot.readAt } }, {}));
    result.querySelector('details.lines').hidden = true;
    result.dataset.runs = String(Number(result.dataset.runs || 0) + 1);
    result.dataset.exitCode = '';
    const button = chooseAgainButton(id);
    result.querySelector('.again').append(button);
    bringIntoView(result, button);
  }

  function chosenFill(name) {
    const input = document.querySelector(`input[name="${name}"]:checked`);
    return input ? input.value : null;
  }

  function remintOptions() {
    return { fill: chosenFill('remint-fill') || '', strict: $('#remint-strict').checked };
  }

  async function runUnmint() {
    const half = 'unmint';
    const token = ++tokens[half];
    withdrawOffer(half);
    const fill = chosenFill('fill');
    if (!fill) {
      const result = resultOf(half);
      result.hidden = false;
      showVerdict(result, { tone: 'fail', headline: 'Choose the fill byte first: 00 or FF.', warnings: [] });
      result.querySelector('details.lines').hidden = true;
      result.querySelector('.verdict').focus();
      return;
    }
    const bytes = await bytesForRun('unmint-records');
    if (token !== tokens[half]) return;
    if (!bytes) return showStale(half, 'unmint-records');
    const records = slots['unmint-records'];
    const run = programs.unmint(records.name, bytes, fill);
    const about = { program: 'unmint', recordName: records.name, fill: parseInt(fill, 16), exitCode: run.exitCode };
    showRun(half, run, about, true);
    showMap({ half, run, image: run.outputBytes, records: bytes, fill });
    if (run.exitCode === 0) handExtractionOn(records, fill);
  }

  // The record file of an extraction is the write-back's too, unless the
  // user gave the write-back one of their own.
  function handExtractionOn(records, fill) {
    const held = slots['remint-records'];
    if (held && held.origin !== 'extraction') return;
    if (held && held.file === records.file && held.base === records.base) return;
    slots['remint-records'] = { ...records, origin: 'extraction' };
    inputsChanged('remint');
    showSlot('remint-records');
    setRemintFill(fill);
    updateButtons();
  }

  function setRemintFill(fill) {
    document.querySelector(`input[name="remint-fill"][value="${fill}"]`).checked = true;
  }

  function remintAbout(records, image, options, dryRun, run) {
    return { program: 'remint', recordName: records.name, imageName: image.name, imageSize: image.bytes.length,
      recordSize: records.bytes.length, dryRun, copy: run.copyName, exitCode: run.exitCode,
      copyWill: dryRun ? 'Write back would give' : `${run.copyName} has`,
      copyIs: dryRun ? `${run.copyName} would be` : `${run.copyName} is` };
  }

  function runRemintOn(dryRun, focus) {
    const records = slots['remint-records'];
    const image = slots['remint-image'];
    const options = remintOptions();
    const run = programs.remint(records.name, records.bytes, image.name, image.bytes, options.fill, options.strict,
      dryRun);
    showRun('remint', run, remintAbout(records, image, options, dryRun, run), focus);
    showMap({ half: 'remint', run, image: run.image, records: records.bytes });
  }

  // The dry run is remint -n, which writes nothing; the write-back offers
  // what it wrote for download.
  async function runRemint(dryRun) {
    const half = 'remint';
    const token = ++tokens[half];
    withdrawOffer(half);
    const ids = halves[half];
    const read = await Promise.all(ids.map(bytesForRun));
    if (token !== tokens[half]) return;
    const stale = ids.find((id, i) => !read[i]);
    if (stale) return showStale(half, stale);
    runRemintOn(dryRun, true);
  }

  // ---- The map, the magnifier and the bytes

  function hideMap() {
    shown = null;
    firstDigit = null;
    $('#map-section').hidden = true;
  }

  // The map's picture, kept from run to run, and each mark's colour as
  // one word of it, in the byte order of this machine.
  let mapPicture = null;
  let mapWords = null;
  let cellWords32 = null;

  // A run that stopped before its views (a refusal, a cut record) has none.
  function showMap(view) {
    if (!view.run.views) return hideMap();
    shown = view;
    const cells = view.run.views.cells;
    view.changed = [];
    view.lost = [];
    $('#map-section').hidden = false;
    const context = $('#map').getContext('2d');
    if (!mapPicture) {
      mapPicture = context.createImageData(mapWidth, mapHeight);
      mapWords = new Uint32Array(mapPicture.data.buffer);
      cellWords32 = Array.from(cellColours, (colour) => (colour
        ? new Uint32Array(new Uint8Array([...colour, 255]).buffer)[0] : 0));
    }
    for (let address = 0; address < cells.length; ++address) {
      const cell = cells[address];
      mapWords[address] = cellWords32[cell];
      if (cell === mark.changed) view.changed.push(address);
      else if (cell === mark.lost) view.lost.push(address);
    }
    context.putImageData(mapPicture, 0, 0);
    drawMarks();
    const views = view.run.views;
    $('#map-about').textContent = counted(views.dataRecords, 'data record') + ', ' +
      counted(views.changes.length, 'changed record') + ', ' + counted(views.lostEdits, 'lost edit') + '.';
    $('#changes').textContent = views.changes.length ? views.changes.join('\n') : '(none)';
    $('#ranges').textContent = views.ranges.join('\n');
    showEditState();
    describe(cursor);
  }

  // A changed byte or a lost edit is less than a pixel of the map on a
  // small screen: each gets a mark of a few pixels on top, placed in
  // percent of the map so that it follows the map's size by itself. Past
  // that many, the map's own colours show them as well.
  const marksDrawn = 512;
  function drawMarks() {
    const layer = $('#map-marks');
    const wanted = [];
    for (const [addresses, kind] of [[shown.changed, 'changed'], [shown.lost, 'lost']])
      for (const address of addresses.slice(0, marksDrawn)) wanted.push([address, kind]);
    while (layer.children.length < wanted.length) layer.append(document.createElement('span'));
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

  function cellOf(address) {
    return shown.run.views.cells[address];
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

  function drawLens() {
    const lens = $('#magnifier');
    lens.dataset.column = String(lensOrigin.x);
    lens.dataset.row = String(lensOrigin.y);
    const context = lens.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, lensWidth * lensCell, lensHeight * lensCell);
    for (let row = 0; row < lensHeight; ++row) {
      for (let column = 0; column < lensWidth; ++column) {
        const address = (lensOrigin.y + row) * mapWidth + lensOrigin.x + column;
        context.fillStyle = cellCss[cellOf(address)];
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
    const head = document.createElement('div');
    head.className = 'hex-row hex-head';
    head.setAttribute('role', 'row');
    for (let column = -1; column < hexWidth; ++column) {
      const label = Object.assign(document.createElement('span'), { className: column < 0 ? 'hex-address' : 'hex-cell',
        textContent: column < 0 ? '' : column.toString(16).toUpperCase() });
      label.setAttribute('role', 'columnheader');
      head.append(label);
    }
    grid.append(head);
    for (let row = 0; row < hexRows; ++row) {
      const line = document.createElement('div');
      line.className = 'hex-row';
      line.setAttribute('role', 'row');
      const address = document.createElement('span');
      address.className = 'hex-address';
      address.setAttribute('role', 'rowheader');
      line.append(address);
      for (let column = 0; column < hexWidth; ++column) {
        const cell = document.createElement('span');
        cell.setAttribute('role', 'gridcell');
        cell.id = `hex-${row}-${column}`;
        cell.dataset.column = String(column);
        cell.append(Object.assign(document.createElement('b'), { className: 'image-byte' }),
          Object.assign(document.createElement('i'), { className: 'record-byte' }));
        line.append(cell);
      }
      grid.append(line);
    }
  }

  function drawHex() {
    const views = shown.run.views;
    const image = shown.image;
    const rows = $('#hex').querySelectorAll('.hex-row:not(.hex-head)');
    for (let row = 0; row < hexRows; ++row) {
      const first = (hexTop + row) * hexWidth;
      const line = rows[row];
      line.firstChild.textContent = hex(first, 5);
      for (let column = 0; column < hexWidth; ++column) {
        const address = first + column;
        const cell = line.children[column + 1];
        const kind = views.cells[address];
        const covered = kind !== mark.notCovered;
        const holder = views.holders[address];
        let imageText = image ? hexPair(image[address]) : '--';
        if (address === cursor && firstDigit !== null) imageText = firstDigit + '\u00b7';
        cell.firstChild.textContent = imageText;
        cell.lastChild.textContent = covered ? hexPair(views.source[address]) : '\u00b7\u00b7';
        cell.className = 'hex-cell ' + cellClasses[kind] + (address === cursor ? ' cursor' : '') +
          (holder >= 0 && (address === 0 || views.holders[address - 1] !== holder) ? ' record-start' : '');
        cell.dataset.address = String(address);
      }
    }
    const at = cursor - hexTop * hexWidth;
    $('#hex').setAttribute('aria-activedescendant', `hex-${Math.floor(at / hexWidth)}-${at % hexWidth}`);
  }

  // What the views show at `address`: the byte, its kind, the record file's
  // byte there, and its record.
  function describe(address) {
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
    drawLens();
    drawHex();
  }

  function pointAt(event) {
    const box = $('#map').getBoundingClientRect();
    const x = Math.min(mapWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * mapWidth)));
    const y = Math.min(mapHeight - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * mapHeight)));
    describe(y * mapWidth + x);
  }

  function pointInLens(event) {
    if (!shown) return;
    const box = $('#magnifier').getBoundingClientRect();
    const column = Math.min(lensWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * lensWidth)));
    const row = Math.min(lensHeight - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * lensHeight)));
    describe((lensOrigin.y + row) * mapWidth + lensOrigin.x + column);
  }

  function pointInHex(event) {
    const cell = event.target.closest('[data-address]');
    if (!cell || !shown) return;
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

  // The next (or previous) address after the cursor in a sorted list.
  function jump(list, forward, what) {
    if (!shown) return;
    let index = forward ? list.findIndex((a) => a > cursor) : list.findLastIndex((a) => a < cursor);
    if (index < 0) {
      $('#map-info').textContent = `No ${what} ${forward ? 'after' : 'before'} ${hex(cursor, 5)}.`;
      return;
    }
    describe(list[index]);
  }

  const jumps = {
    n: () => jump(shown.changed, true, 'changed byte'),
    N: () => jump(shown.changed, false, 'changed byte'),
    l: () => jump(shown.lost, true, 'lost edit'),
    L: () => jump(shown.lost, false, 'lost edit'),
  };

  function moveBy(moves, event) {
    const move = moves[event.key];
    if (!move) return false;
    event.preventDefault();
    describe((move(cursor) % imageSize + imageSize) % imageSize);
    return true;
  }

  function mapKey(event) {
    if (!shown || event.ctrlKey || event.metaKey || event.altKey) return;
    if (moveBy(mapMoves, event)) return;
    if (jumps[event.key]) {
      event.preventDefault();
      jumps[event.key]();
    }
  }

  function hexKey(event) {
    if (!shown) return;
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

  // ---- Edits in the page: the write-back's image, changed byte by byte

  function typeDigit(digit) {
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
    if (!editable()) return;
    const image = slots['remint-image'];
    history.undo.push({ address, before: image.bytes[address], after: value });
    history.redo = [];
    setByte(address, value, Math.min(address + 1, imageSize - 1));
  }

  // The image the bytes show becomes the write-back's: after an extraction,
  // its record file and its image, edited here.
  function editable() {
    if (shown.half === 'remint') return true;
    const records = slots['unmint-records'];
    slots['remint-records'] = { ...records, base: shown.records, bytes: shown.records, origin: 'extraction' };
    showSlot('remint-records');
    const name = shown.run.outputName;
    putBytes('remint-image', name, shown.image, 'extracted', null);
    setRemintFill(shown.fill);
    forgetEdits();
    inputsChanged('remint');
    updateButtons();
    return true;
  }

  function setByte(address, value, then) {
    const image = slots['remint-image'];
    if (image.bytes === image.base) image.bytes = image.base.slice();
    image.bytes[address] = value;
    ++tokens.remint;
    withdrawOffer('remint');
    cursor = then;
    runRemintOn(true, false);
    showSlot('remint-image');
  }

  function undo() {
    if (!shown || shown.half !== 'remint') return;
    const edit = history.undo.pop();
    if (!edit) return;
    history.redo.push(edit);
    setByte(edit.address, edit.before, edit.address);
  }

  function redo() {
    if (!shown || shown.half !== 'remint') return;
    const edit = history.redo.pop();
    if (!edit) return;
    history.undo.push(edit);
    setByte(edit.address, edit.after, edit.address);
  }

  function forgetEdits() {
    history.undo = [];
    history.redo = [];
    showEditState();
  }

  // The edited image's download, made of its bytes as they are when it is
  // taken, so that a byte typed costs no copy of the image.
  function showEditState() {
    const editing = Boolean(shown && shown.half === 'remint');
    $('#undo').disabled = !editing || !history.undo.length;
    $('#redo').disabled = !editing || !history.redo.length;
    const image = slots['remint-image'];
    const link = $('#edited-download');
    link.hidden = !editing || !image || image.bytes === image.base;
    if (!link.hidden) {
      link.download = image.name;
      link.textContent = `Download ${image.name} as edited here`;
    }
  }

  function takeEdited(event) {
    const image = slots['remint-image'];
    if (!image) return event.preventDefault();
    if (editedUrl) URL.revokeObjectURL(editedUrl);
    editedUrl = URL.createObjectURL(new Blob([image.bytes], { type: 'application/octet-stream' }));
    event.currentTarget.href = editedUrl;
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
      // Cleared, so that choosing the same file again is a change too.
      input.value = '';
      if (file) takeFile(input.id, file, 'chosen');
    });
  }
  for (const radio of document.querySelectorAll('input[name="fill"]'))
    radio.addEventListener('change', () => inputsChanged('unmint'));
  for (const control of document.querySelectorAll('input[name="remint-fill"], #remint-strict'))
    control.addEventListener('change', () => inputsChanged('remint'));
  $('#unmint-run').addEventListener('click', runUnmint);
  $('#remint-check').addEventListener('click', () => runRemint(true));
  $('#remint-run').addEventListener('click', () => runRemint(false));
  $('#map').addEventListener('mousemove', pointAt);
  $('#map').addEventListener('keydown', mapKey);
  $('#magnifier').addEventListener('mousemove', pointInLens);
  $('#magnifier').addEventListener('click', () => $('#hex').focus());
  $('#hex').addEventListener('keydown', hexKey);
  $('#hex').addEventListener('click', pointInHex);
  for (const [id, key] of [['next-change', 'n'], ['prev-change', 'N'], ['next-lost', 'l'], ['prev-lost', 'L']])
    $('#' + id).addEventListener('click', () => shown && jumps[key]());
  $('#undo').addEventListener('click', undo);
  $('#edited-download').addEventListener('click', takeEdited);
  $('#redo').addEventListener('click', redo);
  window.addEventListener('focus', checkFiles);
  acceptDrops();
  buildHex();
  loadPrograms();
})();
