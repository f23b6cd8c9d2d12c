// ---- The map and its magnifier: the whole image, one pixel a byte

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
    leaveImage(null);
    $('#map-section').hidden = true;
    return;
  }
  if (shown === mapDrawn) return;
  mapDrawn = shown;
  leaveImage(shown.image);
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
  describe(cursor, 'keep');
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

let lensOrigin = { x: 0, y: 0 };

// The magnifier stays put while the cursor is in it.
function followInLens() {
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

function pointAt(event) {
  const box = $('#map').getBoundingClientRect();
  const x = Math.min(mapWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * mapWidth)));
  const y = Math.min(mapHeight - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * mapHeight)));
  describe(y * mapWidth + x, 'keep');
}

function pointInLens(event) {
  if (!shownResult()) return;
  const box = $('#magnifier').getBoundingClientRect();
  const column = Math.min(lensWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * lensWidth)));
  const row = Math.min(lensHeight - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * lensHeight)));
  describe((lensOrigin.y + row) * mapWidth + lensOrigin.x + column, 'keep');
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

// A move of the cursor by a key: round the image's ends, but a selection
// it stretches stops there.
function moveBy(moves, event, how) {
  const move = moves[event.key];
  if (!move) return false;
  event.preventDefault();
  const to = move(cursor);
  describe(how === 'stretch' ? Math.min(Math.max(to, 0), imageSize - 1) : (to % imageSize + imageSize) % imageSize,
    how);
  return true;
}

function mapKey(event) {
  if (!shownResult() || event.ctrlKey || event.metaKey || event.altKey) return;
  if (moveBy(mapMoves, event, 'keep')) return;
  if (jumps[event.key]) {
    event.preventDefault();
    jumps[event.key]();
  }
}
