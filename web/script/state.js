// The page around the programs, in parts joined into one script (the
// order is web/CMakeLists.txt's; they share one scope). This part holds
// the state: the chosen files (each known by its name, its size and a
// hash of the bytes read), the bytes typed into the write-back's image,
// as edits of the image they were typed on, and the options. A run hands
// its files to the module (the programs' own flows, compiled from their
// C++) and its result keeps the inputs it was made from; every view is
// drawn from the state, and shows a result only while those inputs are
// the ones on screen. Every rule about names, records and images is the
// programs'; the script moves bytes, words the verdict and draws.

const $ = (selector) => document.querySelector(selector);
document.body.dataset.started = 'yes';

const mapWidth = 512;
const mapHeight = 256;
const hexWidth = 16;
const hexRows = 8;
const lensWidth = 32;
const lensHeight = 8;
const lensCell = 12;
// What an address shows, by the name the module gives each of the map's
// marks; the numbers the views hold are the module's own, learnt when it
// loads. Only a pixel of the map that stands for several bytes is partly
// covered, never an address.
const markLooks = {
  notCovered: { colour: [0xc8, 0xc8, 0xc8], words: 'not covered', css: 'not-covered' },
  covered: { colour: [0x1f, 0x5f, 0xa8], words: 'covered', css: 'covered' },
  // Only a pixel of the map for more than a byte shows it.
  partlyCovered: { colour: [0x8c, 0xb0, 0xdc], words: 'partly covered', css: 'partly-covered' },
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
const baseLabel = quoted('Base address');
const sizeLabel = quoted('Size');
// An address as the programs write it in `window`: 0x and five hex
// digits, or eight where the window reaches past 0xFFFFF; and a span of
// them.
const addressText = (window, address) => hex(address, window.digits);
const spanText = (window, first, last) =>
  (first === last ? addressText(window, first) : `${addressText(window, first)}-${addressText(window, last)}`);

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
  // `windows`: each half's base and size fields as typed, empty for the
  // default (--base and --size).
  options: { fill: null, remintFill: '', strict: false,
    windows: { unmint: { base: '', size: '' }, remint: { base: '', size: '' } } },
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

// The image's window a half's fields name, as the programs read --base
// and --size: { base, size, last, digits }, or { mistake } where a run
// would refuse them (the module's words for why); and what tells it from
// others.
const windowReadings = new Map();
function readWindow(base, size) {
  const key = base + ' ' + size;
  if (!windowReadings.has(key)) windowReadings.set(key, programs.windowOf(base, size));
  return windowReadings.get(key);
}
const fieldWindow = (half) => readWindow(state.options.windows[half].base, state.options.windows[half].size);
// The window of fields left empty: the programs' default.
const defaultWindow = () => readWindow('', '');
function windowKey(half) {
  const window = fieldWindow(half);
  const { base, size } = state.options.windows[half];
  return window.mistake ? `mistake ${base} ${size}` : `${window.base}+${window.size}`;
}

// What a half's result is made from, part by part: a result is shown only
// while each part is what it is now.
function inputsOf(half) {
  const window = windowKey(half);
  if (half === 'unmint') return { records: keyOf(state.inputs['unmint-records']), fill: state.options.fill, window };
  const kind = editsState();
  return { records: keyOf(state.inputs['remint-records']), image: keyOf(state.inputs['remint-image']),
    edits: kind === 'here' ? state.edits.version : kind, fill: state.options.remintFill,
    strict: state.options.strict, window };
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
