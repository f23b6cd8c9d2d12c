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
    base.inputs.window !== windowKey('remint') || !base.run.views) return runRemintNow(true, false);
  if (!typing || typing.records !== base.inputs.records || typing.window !== base.inputs.window) {
    const window = state.options.windows.remint;
    programs.typeInto(records.bytes, window.base, window.size);
    typing = { records: base.inputs.records, window: base.inputs.window, image: null, cells: null };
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
      if (marked && marked.cells === typing.cells) {
        typedOver.places.push(address);
        typedOver.before.push(typing.cells[address]);
      }
      typing.cells[address] = cell;
      if (painted === typing.cells) repaint.push(address);
    }
  }
  cursor = then;
  remake();
}

// Typed bytes start over the image in the write-back's slot, at places
// of that image; `window` is the one its places stand in.
function startEdits() {
  const image = state.inputs['remint-image'];
  state.edits = { image, bytes: image.bytes.slice(), typed: new Set(), undo: [], redo: [], version: ++version,
    window: remintWindow() };
}

// The write-back's window, or where its fields are not understood the one
// of bytes typed before, else the default.
function remintWindow() {
  const window = fieldWindow('remint');
  if (!window.mistake) return window;
  return state.edits ? state.edits.window : defaultWindow();
}

// The high digit of the byte at the cursor waits for the low one.
function typeDigit(digit) {
  if (!imageToType()) return;
  if (firstDigit === null) {
    firstDigit = digit;
    drawBytes();
    return;
  }
  const value = parseInt(firstDigit + digit, 16);
  firstDigit = null;
  typeByte(value);
}

function typeCharacter(code) {
  if (imageToType()) typeByte(code);
}

function imageToType() {
  if (shownResult().image) return true;
  say('This run made no image to edit.');
  return false;
}

// The byte at the cursor becomes `value`, written over the old one, and
// the cursor moves on to the next.
function typeByte(value) {
  const address = cursor;
  const shown = shownResult();
  if (!editable(shown)) return;
  const edits = state.edits;
  edits.undo.push({ address, before: edits.bytes[address], after: value });
  edits.redo = [];
  selection = null;
  firstDigit = null;
  setByte(address, value, Math.min(address + 1, windowShown(shown).size - 1));
}

// The image the bytes show becomes the write-back's: after an
// extraction, its record file and its image. Bytes typed on another
// image are then offered for this one first.
function editable(shown) {
  if (shown.half === 'unmint') {
    state.inputs['remint-records'] = { ...shown.records, origin: 'extraction' };
    state.inputs['remint-image'] = madeInput(shown.run.outputName, shown.image, 'extracted');
    setRemintFill(state.results.unmint.inputs.fill);
    setWindow('remint', state.options.windows.unmint);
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

// Where the bytes typed at `places` of the image they were typed on lie
// in the image now in the slot: at the same addresses, each [place there,
// place here], or outside it.
function carriedPlaces(edits, places) {
  const shift = edits.window.base - remintWindow().base;
  const size = state.inputs['remint-image'].size;
  const inside = [];
  let outside = 0;
  for (const place of places) {
    const to = place + shift;
    if (to >= 0 && to < size) inside.push([place, to]);
    else ++outside;
  }
  return { inside, outside };
}

// The typed bytes onto the image now in the slot: `which` 'all' of them,
// those where that image holds the byte the one they were typed on held
// ('unchanged'), or none (null).
function carry(which) {
  const edits = state.edits;
  const { inside } = carriedPlaces(edits, [...edits.typed].sort((a, b) => a - b));
  startEdits();
  const now = state.edits;
  const old = edits.image.bytes;
  for (const [from, address] of which ? inside : []) {
    const value = edits.bytes[from];
    if (which === 'unchanged' && now.bytes[address] !== old[from]) continue;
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
    const { inside, outside } = carriedPlaces(edits, [...edits.typed].sort((a, b) => a - b));
    const clashes = inside.filter(([from, to]) => image.bytes[to] !== old[from]);
    const from = `${edits.image.name} as ${readWord(edits.image)} at ${clock(edits.image.readAt)}`;
    words.push(`${counted(edits.typed.size, 'byte')} typed on ${from} ${them(edits.typed.size, 'is', 'are')} ` +
      `not in ${image.name} as ${readWord(image)} at ${clock(image.readAt)}.`);
    if (clashes.length) {
      const window = remintWindow();
      const named = clashes.slice(0, 4).map(([from, to]) => `${addressText(window, window.base + to)} ` +
        `(${hex(image.bytes[to], 2)} there, ${hex(edits.bytes[from], 2)} typed)`);
      if (clashes.length > 4) named.push(`${number(clashes.length - 4)} more`);
      words.push(`Its byte differs from the old one at ${listed(named, 'and')}.`);
    }
    if (outside) {
      words.push(`${counted(outside, 'byte lies', 'bytes lie')} outside its addresses and cannot go onto it.`);
    }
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
