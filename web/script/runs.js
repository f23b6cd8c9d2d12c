// ---- The runs

// Every file a half runs on is read again; a run is made only when they
// all hold bytes it can vouch for, and its base and size are ones the
// programs take, or it says why not.
async function readForRun(half) {
  if (fieldWindow(half).mistake) {
    keep(half, { notice: { tone: 'fail', headline: 'Not run: ' + windowMistake(half), warnings: [] } }, true);
    return false;
  }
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
  const window = state.options.windows.unmint;
  const run = programs.unmint(records.name, records.bytes, fill, window.base, window.size);
  const about = { program: 'unmint', recordName: records.name, fill: parseInt(fill, 16), exitCode: run.exitCode,
    window: fieldWindow(half) };
  state.view = half;
  keep(half, { run, about, image: run.outputBytes, records }, true);
  if (run.exitCode === 0) handExtractionOn(records, fill, window, run);
}

// The record file of an extraction is the write-back's too, with its fill,
// base and size, unless the user gave the write-back one of their own; an
// image the write-back took from the extraction before follows with it,
// and any bytes typed on it are offered for the new one.
function handExtractionOn(records, fill, window, run) {
  const held = state.inputs['remint-records'];
  if (held && held.origin !== 'extraction') return;
  if (!held || keyOf(held) !== keyOf(records)) state.inputs['remint-records'] = { ...records, origin: 'extraction' };
  const image = state.inputs['remint-image'];
  if (image && image.origin === 'extracted' && keyOf(image) !== keyOf(madeInput(run.outputName, run.outputBytes)))
    state.inputs['remint-image'] = madeInput(run.outputName, run.outputBytes, 'extracted');
  setRemintFill(fill);
  setWindow('remint', window);
  render();
}

function setRemintFill(fill) {
  document.querySelector(`input[name="remint-fill"][value="${fill}"]`).checked = true;
  state.options.remintFill = fill;
}

// A half's base and size fields, as typed or taken. Bytes typed into the
// write-back's image stay on its bytes, which the new window puts at other
// addresses.
function setWindow(half, { base, size }) {
  state.options.windows[half] = { base, size };
  $(`#${half}-base`).value = base;
  $(`#${half}-size`).value = size;
  if (half === 'remint' && editsHere()) state.edits.window = remintWindow();
}

function remintAbout(run, dryRun) {
  const records = state.inputs['remint-records'];
  const image = state.inputs['remint-image'];
  return { program: 'remint', recordName: records.name, imageName: image.name, imageSize: image.size,
    recordSize: records.size, dryRun, copy: run.copyName, exitCode: run.exitCode, window: fieldWindow('remint'),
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
  const window = options.windows.remint;
  const run = programs.remint(records.name, records.bytes, image.name, imageBytes(), options.remintFill,
    options.strict, dryRun, window.base, window.size);
  state.view = 'remint';
  keep('remint', { run, about: remintAbout(run, dryRun), dryRun, image: run.image, records }, focus);
  if (run.views) walked = state.results.remint;
}

async function runRemint(dryRun) {
  if (await readForRun('remint')) runRemintNow(dryRun, true);
}

// A hint taken: the half's base and size become those that take the
// record file's data, and the half runs again as it was run.
function takeWindow(half, base, size, dryRun) {
  setWindow(half, { base, size });
  if (half === 'unmint') runUnmint();
  else runRemint(dryRun);
}
