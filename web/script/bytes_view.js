// ---- The bytes around the cursor, which the map and the magnifier share

let cursor = 0;
let hexTop = 0;
let lensOrigin = { x: 0, y: 0 };
let firstDigit = null; // the high digit typed at the cursor, waiting for the low one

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

function pointInHex(event) {
  const cell = event.target.closest('[data-address]');
  if (!cell || !shownResult()) return;
  describe(Number(cell.dataset.address));
  $('#hex').focus();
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

// The next (or previous) address after the cursor that shows `kind`.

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
