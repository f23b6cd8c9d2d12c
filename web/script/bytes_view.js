// ---- The bytes around the cursor: 16 to a row in hex, each over the
// record file's byte, and beside them the same bytes as text. The map,
// the magnifier and both panes share one cursor, a place in the image (its
// address less the image's base); a selection stretches from it, and is
// what a copy takes.

let cursor = 0;
let hexTop = 0; // the row of 16 bytes the view starts at
let firstDigit = null; // the high digit typed at the cursor, waiting for the low one
// The selected bytes, from `anchor` to `end` either way round, or null. A
// plain move in the bytes drops it; Shift with a move, a drag or a find
// stretches it; the map and the magnifier point without touching it.
let selection = null;
const selectedRange = () => (selection
  ? [Math.min(selection.anchor, selection.end), Math.max(selection.anchor, selection.end)] : null);

const panes = { hex: $('#hex'), text: $('#hex-text') };
const paneOf = (element) => Object.keys(panes).find((pane) => panes[pane] === element) || null;
let lastPane = 'hex'; // where the focus goes back to after a go-to

// Printable ASCII shows as itself, every other byte as a dot.
const printable = (value) => value >= 0x20 && value <= 0x7e;
const asText = (value) => (printable(value) ? String.fromCharCode(value) : '.');

// What the bytes view says of a find, a go-to, a copy or a key that does
// nothing, in its own live line.
function say(text) {
  $('#bytes-news').textContent = text;
}

// A selection, and what the bytes view said, belong to the bytes they
// were made on: another image shown drops them.
let imageDrawn = null;
function leaveImage(image) {
  if (image === imageDrawn) return;
  imageDrawn = image;
  selection = null;
  say('');
}

function buildBytes() {
  for (const [pane, grid] of Object.entries(panes)) {
    const head = element('div', { className: 'hex-row hex-head' });
    head.setAttribute('role', 'row');
    for (let column = pane === 'hex' ? -1 : 0; column < hexWidth; ++column) {
      const label = element('span', { className: column < 0 ? 'hex-address' : pane + '-cell',
        textContent: column < 0 ? '' : column.toString(16).toUpperCase() });
      label.setAttribute('role', 'columnheader');
      head.append(label);
    }
    grid.append(head);
    for (let row = 0; row < hexRows; ++row) {
      const line = element('div', { className: 'hex-row' });
      line.setAttribute('role', 'row');
      if (pane === 'hex') {
        const address = element('span', { className: 'hex-address' });
        address.setAttribute('role', 'rowheader');
        line.append(address);
      }
      for (let column = 0; column < hexWidth; ++column) {
        const cell = element('span', { id: `${pane}-${row}-${column}` });
        cell.setAttribute('role', 'gridcell');
        if (pane === 'hex') cell.append(element('b', { className: 'image-byte' }), element('i', { className: 'record-byte' }));
        line.append(cell);
      }
      grid.append(line);
    }
  }
}

// Writes only what differs from what the cell shows (`looks`: its text,
// the record file's byte, its classes, its address): most cells stay as
// they were from one key to the next. A text cell has no record byte.
function paint(cell, looks) {
  const was = cell.looks || [];
  const [text, record, classes, address] = looks;
  if (was[0] !== text) (record === null ? cell : cell.firstChild).textContent = text;
  if (record !== null && was[1] !== record) cell.lastChild.textContent = record;
  if (was[2] !== classes) {
    cell.className = classes;
    cell.setAttribute('aria-selected', String(classes.includes(' selected')));
  }
  if (was[3] !== address) cell.dataset.address = String(address);
  cell.looks = looks;
}

function drawBytes() {
  const shown = shownResult();
  const views = shown.run.views;
  const window = views.window;
  const image = shown.image;
  const range = selectedRange();
  panes.hex.classList.toggle('wide-addresses', window.digits > 5);
  const hexLines = panes.hex.querySelectorAll('.hex-row:not(.hex-head)');
  const textLines = panes.text.querySelectorAll('.hex-row:not(.hex-head)');
  for (let row = 0; row < hexRows; ++row) {
    const first = (hexTop + row) * hexWidth;
    const line = hexLines[row];
    const label = first < window.size ? addressText(window, window.base + first) : '';
    if (line.firstChild.textContent !== label) line.firstChild.textContent = label;
    for (let column = 0; column < hexWidth; ++column) {
      const address = first + column;
      // Past the image's end, where its last row stops short, no byte.
      if (address >= window.size) {
        paint(line.children[column + 1], ['', '', 'hex-cell outside', -1]);
        paint(textLines[row].children[column], ['', null, 'text-cell outside', -1]);
        continue;
      }
      const kind = views.cells[address];
      const covered = kind !== mark.notCovered && kind !== mark.lost;
      const holder = views.holders[address];
      let imageText = image ? hexPair(image[address]) : '--';
      if (address === cursor && firstDigit !== null) imageText = firstDigit + '\u00b7';
      const marks = cellClasses[kind] + (address === cursor ? ' cursor' : '') +
        (range && address >= range[0] && address <= range[1] ? ' selected' : '');
      const starts = holder >= 0 && (address === 0 || views.holders[address - 1] !== holder);
      paint(line.children[column + 1], [imageText, covered ? hexPair(views.source[address]) : '\u00b7\u00b7',
        'hex-cell ' + marks + (starts ? ' record-start' : ''), address]);
      paint(textLines[row].children[column], [image ? asText(image[address]) : ' ', null, 'text-cell ' + marks,
        address]);
    }
  }
  const at = cursor - hexTop * hexWidth;
  for (const pane of Object.keys(panes))
    panes[pane].setAttribute('aria-activedescendant', `${pane}-${Math.floor(at / hexWidth)}-${at % hexWidth}`);
}

// Moves the cursor to `address` and says what the views show there: the
// byte, its kind, the record file's byte there and its record, and what
// is selected. `how`: 'drop' the selection (a plain move in the bytes),
// 'stretch' it to the new cursor, from where it ended or from the old
// cursor, or 'keep' it.
function describe(address, how = 'drop') {
  const shown = shownResult();
  if (!shown) return;
  const window = windowShown(shown);
  if (how === 'stretch')
    selection = { anchor: selection && selection.end === cursor ? selection.anchor : cursor, end: address };
  else if (how === 'drop') selection = null;
  if (address !== cursor) firstDigit = null;
  cursor = address;
  followCursor();
  const views = shown.run.views;
  let text = addressText(window, window.base + address) + ': ';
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
      ` (${spanText(window, first, first + length - 1)})`;
  } else {
    text += '; no record holds it';
  }
  const range = selectedRange();
  if (range) text += `; ${counted(range[1] - range[0] + 1, 'byte')} selected, ${placeOfRange(range)}`;
  $('#map-info').textContent = text;
  const spot = $('#map-cursor');
  spot.hidden = false;
  placeOnMap(spot, address);
  drawLens(views.cells);
  drawBytes();
}

// The addresses of the places from `first` to `last` of the image shown.
function placeOfRange([first, last]) {
  const window = windowShown(shownResult());
  return spanText(window, window.base + first, window.base + last);
}

// The view around the cursor stays put while the cursor is in it.
function followCursor() {
  const row = Math.floor(cursor / hexWidth);
  const rows = Math.ceil(windowShown(shownResult()).size / hexWidth);
  if (row < hexTop || row >= hexTop + hexRows) hexTop = Math.max(0, Math.min(row - 3, rows - hexRows));
  followInLens();
}

// A press on a byte of either pane puts the cursor there (with Shift, the
// selection stretches to it) and starts a drag, which stretches the
// selection over each byte the pointer passes, and a row further each
// time the pointer moves above or below the rows.
let dragging = null; // the pane a drag started in
function pressOnBytes(event) {
  const cell = event.target.closest('[data-address]');
  if (!cell || event.button !== 0 || !shownResult() || Number(cell.dataset.address) < 0) return;
  dragging = paneOf(event.currentTarget);
  panes[dragging].focus();
  describe(Number(cell.dataset.address), event.shiftKey ? 'stretch' : 'drop');
}

function dragOverBytes(event) {
  if (!dragging) return;
  if (!(event.buttons & 1) || !shownResult()) {
    dragging = null;
    return;
  }
  const cell = event.target.closest && event.target.closest('#hex [data-address], #hex-text [data-address]');
  const size = windowShown(shownResult()).size;
  let to = cell ? Number(cell.dataset.address) : null;
  // Past the image's end in its last row: its last byte.
  if (to !== null && to < 0) to = size - 1;
  if (to === null) {
    const lines = panes[dragging].querySelectorAll('.hex-row:not(.hex-head)');
    if (event.clientY < lines[0].getBoundingClientRect().top) to = Math.max(0, cursor - hexWidth);
    else if (event.clientY > lines[lines.length - 1].getBoundingClientRect().bottom)
      to = Math.min(size - 1, cursor + hexWidth);
    else return;
  }
  if (to !== cursor) describe(to, 'stretch');
}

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

// With Ctrl (or Command): the image's first and last byte, undo and redo,
// and the fields that find and go to. Ctrl+C is left to the browser's
// copy, which copyBytes answers.
const commandKeys = {
  Home: (event) => describe(0, event.shiftKey ? 'stretch' : 'drop'),
  End: (event) => describe(windowShown(shownResult()).size - 1, event.shiftKey ? 'stretch' : 'drop'),
  z: (event) => (event.shiftKey ? redo() : undo()),
  y: () => redo(),
  f: () => $('#find').select(),
  g: () => $('#goto').select(),
};

// Keys that insert or delete in a text: the image keeps its length.
const lengthKeys = new Set(['Delete', 'Backspace', 'Insert']);

// The keys of both panes: moves (Shift: stretching the selection), F3 to
// find again, Escape, and typing: two hex digits in the hex, a printable
// character in the text.
function bytesKey(event) {
  if (!shownResult()) return;
  const pane = paneOf(event.currentTarget);
  const key = event.key;
  if (event.ctrlKey || event.metaKey) {
    const command = commandKeys[key.length === 1 ? key.toLowerCase() : key];
    if (!command || event.altKey) return;
    event.preventDefault();
    command(event);
    return;
  }
  if (event.altKey) return;
  if (moveBy(hexMoves, event, event.shiftKey ? 'stretch' : 'drop')) return;
  const typed = [...key].length === 1 ? key.codePointAt(0) : null;
  let handled = true;
  if (key === 'F3') {
    find(!event.shiftKey);
  } else if (key === 'Escape' && (firstDigit !== null || selection)) {
    if (firstDigit === null) selection = null;
    firstDigit = null;
    describe(cursor, 'keep');
  } else if (lengthKeys.has(key)) {
    say('Bytes are typed over, never inserted or deleted: the image keeps its ' +
      `${number(windowShown(shownResult()).size)} bytes.`);
  } else if (pane === 'hex' && jumps[key]) {
    jumps[key]();
  } else if (pane === 'hex' && /^[0-9a-fA-F]$/.test(key)) {
    typeDigit(key.toUpperCase());
  } else if (pane === 'text' && typed !== null && printable(typed)) {
    typeCharacter(typed);
  } else if (pane === 'text' && typed !== null) {
    say(`Only printable ASCII can be typed in the text, and ${quoted(key)} is not: type its byte in the hex.`);
  } else {
    handled = false;
  }
  if (handled) event.preventDefault();
}

// ---- Copying the selection, or the byte at the cursor

// The forms a copy takes: hex as the bytes show it (Ctrl+C), a C array,
// or text as the text column shows it.
const copyForms = {
  hex: { words: 'hex', text: (bytes) => Array.from(bytes, hexPair).join(' ') },
  c: { words: 'a C array', text: cArray },
  text: { words: 'text', text: (bytes) => Array.from(bytes, asText).join('') },
};

function cArray(bytes, first) {
  const lines = [];
  for (let at = 0; at < bytes.length; at += 12)
    lines.push('  ' + Array.from(bytes.subarray(at, at + 12), (value) => hex(value, 2)).join(', ') + ',');
  const window = windowShown(shownResult());
  return `/* ${placeOfRange([first, first + bytes.length - 1])} of the image */\n` +
    `const unsigned char image_${addressText(window, window.base + first).slice(2)}[${bytes.length}] = ` +
    `{\n${lines.join('\n')}\n};\n`;
}

// The form a copy button asked for, until the copy it starts is answered.
let copyAsked = null;

// A button's copy: the browser fires its copy event only for a copy it
// runs itself, and the event is where the page may fill the clipboard.
function copyAs(form) {
  copyAsked = form;
  document.execCommand('copy');
  if (copyAsked) say('The browser would not copy here: select the bytes and press Ctrl+C.');
  copyAsked = null;
}

// The browser's copy, from a key or a button: the selected bytes, or the
// byte at the cursor, while a pane has the focus or a button asked.
function copyBytes(event) {
  const form = copyAsked || (paneOf(document.activeElement) ? 'hex' : null);
  copyAsked = null;
  const shown = shownResult();
  if (!form || !shown) return;
  event.preventDefault();
  if (!shown.image) {
    say('This run made no image to copy.');
    return;
  }
  const range = selectedRange() || [cursor, cursor];
  const bytes = shown.image.subarray(range[0], range[1] + 1);
  event.clipboardData.setData('text/plain', copyForms[form].text(bytes, range[0]));
  say(`Copied ${counted(bytes.length, 'byte')}, ${placeOfRange(range)}, as ${copyForms[form].words}.`);
}
