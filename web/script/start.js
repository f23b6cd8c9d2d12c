// ---- The page's start: its own files, every view drawn from the state,
// and the wiring of its controls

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

// Draws every view from the state. `focus`: the half whose run a button
// started, so that the focus moves to what came of it.
function render(focus) {
  if (!programs) return;
  slotIds.forEach(showSlot);
  Object.keys(halves).forEach(showWindowFields);
  const targets = { unmint: showResult('unmint'), remint: showResult('remint') };
  showTypedBytes();
  showMap();
  const ready = (id) => Boolean(state.inputs[id] || reading[id]);
  $('#unmint-run').disabled = !ready('unmint-records');
  $('#remint-check').disabled = $('#remint-run').disabled = !halves.remint.every(ready);
  if (focus && targets[focus]) bringIntoView(focus, targets[focus]);
}

// What a half's base and size fields name, beside them: the image's
// addresses, or why a run would refuse the fields.
function showWindowFields(half) {
  const window = fieldWindow(half);
  const line = $(`#${half}-window`);
  const text = window.mistake ? 'Not understood: ' + windowMistake(half) : windowLine(window);
  if (line.textContent === text) return;
  line.textContent = text;
  line.classList.toggle('stale', Boolean(window.mistake));
  for (const part of ['base', 'size']) $(`#${half}-${part}`).setAttribute('aria-invalid', String(Boolean(window.mistake)));
}

function keep(half, result, focus) {
  state.results[half] = { half, inputs: inputsOf(half), names: namesOf(half), ...result };
  render(focus && half);
}

const namesOf = (half) => Object.fromEntries(halves[half].map((id) =>
  [id.replace(/^.*-/, ''), state.inputs[id] && state.inputs[id].name]));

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
// the typed image where one is judged, or where bytes are typed, so that
// they come back into view once the options let the run show them.
const optionChanged = (half) => {
  const shown = state.results[half];
  const options = { fill: state.options.remintFill, strict: state.options.strict, window: windowKey('remint') };
  if (half === 'remint' && !fieldWindow(half).mistake && shown && shown.run &&
    (shown.run.views || editsState() === 'here') && isCurrent({ ...shown, inputs: { ...shown.inputs, ...options } }))
    remake();
  else render();
};
// A base or size field is taken when it is left or Enter is pressed in
// it, not at each key: a number half typed is no window.
for (const half of Object.keys(halves)) {
  for (const part of ['base', 'size']) {
    $(`#${half}-${part}`).addEventListener('change', (event) => {
      const before = windowKey(half);
      setWindow(half, { ...state.options.windows[half], [part]: event.target.value.trim() });
      // Another spelling of the same window changes nothing.
      if (windowKey(half) === before) render();
      else optionChanged(half);
    });
  }
}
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
  strict: $('#remint-strict').checked, windows: Object.fromEntries(Object.keys(halves).map((half) =>
    [half, { base: $(`#${half}-base`).value.trim(), size: $(`#${half}-size`).value.trim() }])) };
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
$('#magnifier').addEventListener('click', () => panes[lastPane].focus());
for (const [pane, grid] of Object.entries(panes)) {
  grid.addEventListener('keydown', bytesKey);
  grid.addEventListener('pointerdown', pressOnBytes);
  grid.addEventListener('focus', () => {
    lastPane = pane;
  });
}
window.addEventListener('pointermove', dragOverBytes);
window.addEventListener('pointerup', () => {
  dragging = null;
});
document.addEventListener('copy', copyBytes);
for (const form of Object.keys(copyForms)) $('#copy-' + form).addEventListener('click', () => copyAs(form));
$('#goto').addEventListener('keydown', (event) => {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  goTo();
});
$('#goto-go').addEventListener('click', goTo);
$('#find').addEventListener('keydown', findKey);
$('#find-as').addEventListener('change', (event) => {
  $('#find').placeholder = event.target.value === 'text' ? 'text' : '4A 5A 1D';
});
$('#find-next').addEventListener('click', () => find(true));
$('#find-prev').addEventListener('click', () => find(false));
$('#changes').parentElement.addEventListener('toggle', showChanges);
for (const [id, key] of [['next-change', 'n'], ['prev-change', 'N'], ['next-lost', 'l'], ['prev-lost', 'L']])
  $('#' + id).addEventListener('click', () => shownResult() && jumps[key]());
$('#undo').addEventListener('click', undo);
$('#edited-download').addEventListener('click', takeEdited);
$('#redo').addEventListener('click', redo);
window.addEventListener('focus', checkFiles);
acceptDrops();
buildBytes();
loadPrograms();
