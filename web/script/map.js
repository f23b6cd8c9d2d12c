// ---- The map and its magnifier: the whole image, a pixel a byte, or on
// a larger image a pixel for a few bytes

// The result the map draws: the last run's, while it is current.
function shownResult() {
  const result = state.view && state.results[state.view];
  return isCurrent(result) && result.run && result.run.views ? result : null;
}

// The window of the image a result shows, and how the map lays it out:
// `scale` bytes to a pixel, the least power of two that keeps the image
// within the map's 512 x 256 pixels, 512 pixels to a row, and as many rows
// as the image fills. Places are the image's own, from 0; an address is
// the window's base and a place.
const windowShown = (shown) => shown.run.views.window;
function layoutOf(window) {
  let scale = 1;
  while (window.size > scale * mapWidth * mapHeight) scale *= 2;
  const pixels = Math.ceil(window.size / scale);
  return { scale, pixels, rows: Math.ceil(pixels / mapWidth), rowBytes: scale * mapWidth };
}
let layout = layoutOf({ size: mapWidth * mapHeight });
const pixelOf = (place) => Math.floor(place / layout.scale);

// The map's picture, kept from run to run, and the cells it was last
// painted from.
let mapPicture = null;
let mapWords = null;
let painted = null;
const repaint = []; // places of `painted` whose cell changed since
let mapDrawn = null;
let windowDrawn = null; // the window the map's words were last written for

// What a pixel shows of its bytes: a lost edit or a changed byte where
// any is, covered where all are, partly covered where some are.
function pixelCell(cells, pixel) {
  const first = pixel * layout.scale;
  const end = Math.min(first + layout.scale, cells.length);
  let high = cells[first];
  let low = high;
  for (let place = first + 1; place < end; ++place) {
    high = Math.max(high, cells[place]);
    low = Math.min(low, cells[place]);
  }
  return high === mark.covered && low === mark.notCovered ? mark.partlyCovered : high;
}

function paintPixel(pixel) {
  mapWords[pixel] = cellWords32[layout.scale === 1 ? painted[pixel] : pixelCell(painted, pixel)];
}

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
  const canvas = $('#map');
  const wanted = layoutOf(views.window);
  if (!mapPicture || wanted.rows !== layout.rows || wanted.scale !== layout.scale) {
    layout = wanted;
    canvas.height = layout.rows;
    canvas.style.aspectRatio = `${mapWidth} / ${layout.rows}`;
    Object.assign(canvas.dataset, { scale: String(layout.scale), rows: String(layout.rows) });
    mapPicture = canvas.getContext('2d').createImageData(mapWidth, layout.rows);
    mapWords = new Uint32Array(mapPicture.data.buffer);
    painted = null;
    $('#legend-partly').hidden = layout.scale === 1;
    $('#legend-partly-bytes').textContent = number(layout.scale);
  }
  if (windowDrawn !== views.window) {
    windowDrawn = views.window;
    $('#goto').placeholder = '0x' + exampleAddress(views.window);
    canvas.setAttribute('aria-label', `Map of the image's ${number(views.window.size)} addresses, ` +
      (layout.scale === 1 ? 'one pixel a byte' : `one pixel for ${number(layout.scale)} bytes`) +
      ', 512 to a row; the arrow keys move the cursor');
  }
  const context = canvas.getContext('2d');
  if (painted !== views.cells) {
    painted = views.cells;
    mapWords.fill(0);
    for (let pixel = 0; pixel < layout.pixels; ++pixel) paintPixel(pixel);
    context.putImageData(mapPicture, 0, 0);
  } else {
    for (const place of repaint) {
      const pixel = pixelOf(place);
      paintPixel(pixel);
      context.putImageData(mapPicture, 0, 0, pixel % mapWidth, Math.floor(pixel / mapWidth), 1, 1);
    }
  }
  drawMarks(views.cells);
  repaint.length = 0;
  const changeCount = views.changeCount ?? views.changes.length;
  $('#map-about').textContent = `The image ${spanText(views.window, views.window.base, views.window.last)}: ` +
    counted(views.dataRecords, 'data record') + ', ' + counted(changeCount, 'changed record') + ', ' +
    counted(views.lostEdits, 'lost edit') + '.';
  showChanges();
  if ($('#ranges').ranges !== views.ranges) {
    $('#ranges').ranges = views.ranges;
    $('#ranges').textContent = views.ranges.join('\n');
  }
  describe(cursor < views.window.size ? cursor : 0, 'keep');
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
// that many of a kind, the map's own colours show them as well. The
// marks of cells painted before are found again only where a byte typed
// since may have changed which are the first: each byte typed costs no
// look at every place.
const marksDrawn = 512;
const markKinds = () => ({ [mark.changed]: 'changed', [mark.lost]: 'lost' });
let marked = null; // the cells the marks were found in, each kind's places and count, and what was typed over
function findMarks(cells) {
  const kinds = markKinds();
  marked = { cells, changed: [], lost: [], counts: { changed: 0, lost: 0 }, cellsBefore: null };
  for (let place = 0; place < cells.length; ++place) {
    const kind = kinds[cells[place]];
    if (kind && marked.counts[kind]++ < marksDrawn) marked[kind].push(place);
  }
}

// Each kind's first places again after bytes typed at `places`, whose
// cells were `before`: exact as long as every place of a kind fits among
// the marks, else found anew.
function followMarks(places, before) {
  const kinds = markKinds();
  for (let i = 0; i < places.length; ++i) {
    const was = kinds[before[i]];
    const now = kinds[marked.cells[places[i]]];
    if (was === now) continue;
    for (const [kind, step] of [[was, -1], [now, 1]]) {
      if (!kind) continue;
      const before = marked.counts[kind];
      marked.counts[kind] += step;
      if (step < 0 ? before > marksDrawn : before >= marksDrawn) return findMarks(marked.cells);
      const list = marked[kind];
      if (step < 0) list.splice(list.indexOf(places[i]), 1);
      else list.splice(sortedIndex(list, places[i]), 0, places[i]);
    }
  }
  return null;
}

const sortedIndex = (list, value) => {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (list[middle] < value) low = middle + 1;
    else high = middle;
  }
  return low;
};

// The cells of places about to be typed over, so that the marks follow.
const typedOver = { places: [], before: [] };

function drawMarks(cells) {
  if (!marked || marked.cells !== cells) findMarks(cells);
  else followMarks(typedOver.places, typedOver.before);
  typedOver.places = [];
  typedOver.before = [];
  const wanted = [...marked.changed.map((place) => [place, 'changed']), ...marked.lost.map((place) => [place, 'lost'])];
  const layer = $('#map-marks');
  while (layer.children.length < wanted.length) layer.append(element('span'));
  for (let i = 0; i < layer.children.length; ++i) {
    const spot = layer.children[i];
    spot.hidden = i >= wanted.length;
    if (spot.hidden) continue;
    const [place, kind] = wanted[i];
    spot.className = 'mark ' + kind;
    spot.dataset.address = String(place);
    placeOnMap(spot, place);
  }
}

// Puts a mark of the map at the pixel of `place`, in percent of the map.
function placeOnMap(spot, place) {
  const pixel = pixelOf(place);
  spot.style.left = ((pixel % mapWidth) + 0.5) / mapWidth * 100 + '%';
  spot.style.top = (Math.floor(pixel / mapWidth) + 0.5) / layout.rows * 100 + '%';
}

let lensOrigin = { x: 0, y: 0 };

// The magnifier shows the map's pixels around the cursor's, and stays
// put while the cursor is in it.
function followInLens() {
  const pixel = pixelOf(cursor);
  const x = pixel % mapWidth;
  const y = Math.floor(pixel / mapWidth);
  if (x < lensOrigin.x || x >= lensOrigin.x + lensWidth || y < lensOrigin.y || y >= lensOrigin.y + lensHeight)
    lensOrigin = { x: Math.min(Math.max(0, x - lensWidth / 2), mapWidth - lensWidth),
      y: Math.max(0, Math.min(y - lensHeight / 2, layout.rows - lensHeight)) };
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
      const pixel = (lensOrigin.y + row) * mapWidth + lensOrigin.x + column;
      if (pixel >= layout.pixels) continue;
      context.fillStyle = cellCss[layout.scale === 1 ? cells[pixel] : pixelCell(cells, pixel)];
      context.fillRect(column * lensCell + 1, row * lensCell + 1, lensCell - 2, lensCell - 2);
    }
  }
  const pixel = pixelOf(cursor);
  const column = pixel % mapWidth - lensOrigin.x;
  const row = Math.floor(pixel / mapWidth) - lensOrigin.y;
  context.lineWidth = 2;
  context.strokeStyle = '#000000';
  context.strokeRect(column * lensCell + 1, row * lensCell + 1, lensCell - 2, lensCell - 2);
  context.strokeStyle = '#ffffff';
  context.strokeRect(column * lensCell + 3, row * lensCell + 3, lensCell - 6, lensCell - 6);
}

// The first byte of the pixel at `x`, `y`, or of the image's last pixel.
const placeAt = (x, y) => Math.min(y * mapWidth + x, layout.pixels - 1) * layout.scale;

function pointAt(event) {
  if (!shownResult()) return;
  const box = $('#map').getBoundingClientRect();
  const x = Math.min(mapWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * mapWidth)));
  const y = Math.min(layout.rows - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * layout.rows)));
  describe(placeAt(x, y), 'keep');
}

function pointInLens(event) {
  if (!shownResult()) return;
  const box = $('#magnifier').getBoundingClientRect();
  const column = Math.min(lensWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * lensWidth)));
  const row = Math.min(lensHeight - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * lensHeight)));
  describe(placeAt(lensOrigin.x + column, lensOrigin.y + row), 'keep');
}

// A byte left and right, a row of the map up and down.
const mapMoves = {
  ArrowLeft: (a) => a - 1,
  ArrowRight: (a) => a + 1,
  ArrowUp: (a) => a - layout.rowBytes,
  ArrowDown: (a) => a + layout.rowBytes,
  PageUp: (a) => a - 16 * layout.rowBytes,
  PageDown: (a) => a + 16 * layout.rowBytes,
  Home: (a) => a - (a % layout.rowBytes),
  End: (a) => a - (a % layout.rowBytes) + layout.rowBytes - 1,
};

// The next (or previous) place after the cursor that shows `kind`.
function jump(kind, forward, what) {
  const shown = shownResult();
  if (!shown) return;
  const cells = shown.run.views.cells;
  const step = forward ? 1 : -1;
  for (let a = cursor + step; a >= 0 && a < cells.length; a += step)
    if (cells[a] === mark[kind]) return describe(a);
  const window = windowShown(shown);
  $('#map-info').textContent = `No ${what} ${forward ? 'after' : 'before'} ` +
    `${addressText(window, window.base + cursor)}.`;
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
  const size = windowShown(shownResult()).size;
  const to = move(cursor);
  describe(how === 'stretch' ? Math.min(Math.max(to, 0), size - 1) : (to % size + size) % size, how);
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
