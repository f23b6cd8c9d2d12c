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
