// The page around the programs: it reads the chosen files, hands them to
// the module (the programs' own flows, compiled from their C++), and
// shows what the run printed and wrote. Every rule about names, records
// and images is the programs'; this file only moves bytes and draws.
'use strict';

(function () {
  const $ = (selector) => document.querySelector(selector);
  const mapWidth = 512;
  const mapHeight = 256;
  // What an address shows, as the module numbers the map's marks: not
  // covered, partly covered (only ever a cell of --map's text, never one
  // address), covered, changed, lost edit.
  const cellColours = [
    [0xc8, 0xc8, 0xc8],
    null,
    [0x1f, 0x5f, 0xa8],
    [0xf0, 0xa0, 0x00],
    [0xd0, 0x10, 0x10],
  ];
  const cellWords = ['not covered', null, 'covered', 'changed by the write-back', 'an edit that is lost'];

  let programs = null;
  const chosen = {}; // input id -> { name, bytes }
  const reading = {}; // input id -> promise of the read
  const offered = {}; // result id -> object URL of the download on offer
  let shown = null; // the run the map shows
  let cursor = 0;

  const counted = (count, thing) => count + ' ' + thing + (count === 1 ? '' : 's');
  const hex = (value, digits) => '0x' + value.toString(16).toUpperCase().padStart(digits, '0');

  function readChosen(input) {
    const file = input.files[0];
    delete chosen[input.id];
    if (!file) return updateButtons();
    document.body.dataset.reading = 'yes';
    reading[input.id] = file.arrayBuffer().then((buffer) => {
      chosen[input.id] = { name: file.name, bytes: new Uint8Array(buffer) };
      delete reading[input.id];
      if (Object.keys(reading).length === 0) delete document.body.dataset.reading;
      updateButtons();
    });
  }

  function updateButtons() {
    const ready = programs !== null;
    $('#unmint-run').disabled = !ready || !chosen['unmint-records'];
    const both = ready && chosen['remint-records'] && chosen['remint-image'];
    $('#remint-check').disabled = !both;
    $('#remint-run').disabled = !both;
  }

  // Runs `task` once every file read has finished.
  function afterReading(task) {
    const pending = Object.values(reading);
    if (pending.length) Promise.all(pending).then(task);
    else task();
  }

  function withdrawOffer(resultId) {
    if (offered[resultId]) URL.revokeObjectURL(offered[resultId]);
    delete offered[resultId];
    $('#' + resultId + ' .offer').replaceChildren();
  }

  function offerDownload(resultId, run) {
    withdrawOffer(resultId);
    const url = URL.createObjectURL(new Blob([run.outputBytes], { type: 'application/octet-stream' }));
    offered[resultId] = url;
    const link = document.createElement('a');
    link.href = url;
    link.download = run.outputName;
    link.className = 'download';
    link.textContent = 'Download ' + run.outputName + ' (' + run.outputBytes.length + ' bytes)';
    $('#' + resultId + ' .offer').append(link);
    link.focus();
  }

  function showRun(resultId, run, status) {
    const result = $('#' + resultId);
    result.hidden = false;
    result.querySelector('.status').textContent = status;
    result.querySelector('.output').textContent = run.output;
    result.querySelector('.notes').textContent = run.notes.join('\n');
    result.dataset.exitCode = String(run.exitCode);
    result.dataset.runs = String(Number(result.dataset.runs || 0) + 1);
    showMap(run);
  }

  // The exit code, and whether a download comes of it.
  function exitWords(run, dryRun) {
    if (dryRun)
      return 'Dry run (remint -n), ended with exit code ' + run.exitCode + ': nothing is written or downloaded ' +
        'until you press Write back.';
    return 'Ended with exit code ' + run.exitCode + (run.exitCode === 0 ? '.' : ': nothing offered for download.');
  }

  function runUnmint() {
    const fill = document.querySelector('input[name="fill"]:checked');
    const records = chosen['unmint-records'];
    withdrawOffer('unmint-result');
    if (!fill) {
      const result = $('#unmint-result');
      result.hidden = false;
      result.querySelector('.status').textContent = 'Choose the fill byte first: 00 or FF.';
      return;
    }
    const run = programs.unmint(records.name, records.bytes, fill.value);
    showRun('unmint-result', run, exitWords(run));
    if (run.exitCode === 0 && run.outputName) offerDownload('unmint-result', run);
  }

  // The dry run is remint -n, which writes nothing; the write-back offers
  // what it wrote for download.
  function runRemint(dryRun) {
    const records = chosen['remint-records'];
    const image = chosen['remint-image'];
    withdrawOffer('remint-result');
    const run = programs.remint(records.name, records.bytes, image.name, image.bytes, dryRun);
    showRun('remint-result', run, exitWords(run, dryRun));
    if (run.exitCode === 0 && run.outputName) offerDownload('remint-result', run);
  }

  // A run that stopped before its views (a refusal, a cut record) has no map.
  function showMap(run) {
    shown = run.views ? run : null;
    $('#map-section').hidden = !shown;
    if (!shown) return;
    const cells = run.views.cells;
    const context = $('#map').getContext('2d');
    const picture = context.createImageData(mapWidth, mapHeight);
    const pixels = picture.data;
    for (let address = 0; address < cells.length; ++address) {
      const colour = cellColours[cells[address]];
      const at = address * 4;
      pixels[at] = colour[0];
      pixels[at + 1] = colour[1];
      pixels[at + 2] = colour[2];
      pixels[at + 3] = 255;
    }
    context.putImageData(picture, 0, 0);
    const views = run.views;
    $('#map-about').textContent = counted(views.dataRecords, 'data record') + ', ' +
      counted(views.changes.length, 'changed record') + ', ' + counted(views.lostEdits, 'lost edit') + '.';
    $('#changes').textContent = views.changes.length ? views.changes.join('\n') : '(none)';
    $('#ranges').textContent = views.ranges.join('\n');
    describe(cursor);
  }

  // What the map shows at `address`: the byte, its kind, and its record.
  function describe(address) {
    if (!shown) return;
    cursor = address;
    const views = shown.views;
    let text = hex(address, 5) + ': ';
    text += shown.image && address < shown.image.length ? 'byte ' + hex(shown.image[address], 2) : 'no byte';
    text += ', ' + cellWords[views.cells[address]];
    const holder = views.holders[address];
    if (holder >= 0) {
      const offset = views.records[holder * 3];
      const first = views.records[holder * 3 + 1];
      const length = views.records[holder * 3 + 2];
      text += '; held by the record at offset ' + hex(offset, 6) + ' (' + hex(first, 5) + '-' +
              hex(first + length - 1, 5) + ')';
    } else {
      text += '; no record holds it';
    }
    $('#map-info').textContent = text;
    const mark = $('#map-cursor');
    mark.hidden = false;
    mark.style.left = ((address % mapWidth) + 0.5) / mapWidth * 100 + '%';
    mark.style.top = (Math.floor(address / mapWidth) + 0.5) / mapHeight * 100 + '%';
  }

  function pointAt(event) {
    const box = $('#map').getBoundingClientRect();
    const x = Math.min(mapWidth - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * mapWidth)));
    const y = Math.min(mapHeight - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * mapHeight)));
    describe(y * mapWidth + x);
  }

  const moves = {
    ArrowLeft: (a) => a - 1,
    ArrowRight: (a) => a + 1,
    ArrowUp: (a) => a - mapWidth,
    ArrowDown: (a) => a + mapWidth,
    PageUp: (a) => a - 16 * mapWidth,
    PageDown: (a) => a + 16 * mapWidth,
    Home: (a) => a - (a % mapWidth),
    End: (a) => a - (a % mapWidth) + mapWidth - 1,
  };

  function moveCursor(event) {
    const move = moves[event.key];
    if (!move || !shown) return;
    event.preventDefault();
    const size = mapWidth * mapHeight;
    describe((move(cursor) % size + size) % size);
  }

  function acceptDrops(zone) {
    const input = $('#' + zone.dataset.input);
    zone.addEventListener('dragover', (event) => {
      event.preventDefault();
      zone.classList.add('over');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('over'));
    zone.addEventListener('drop', (event) => {
      event.preventDefault();
      zone.classList.remove('over');
      if (!event.dataTransfer.files.length) return;
      input.files = event.dataTransfer.files;
      readChosen(input);
    });
  }

  for (const input of document.querySelectorAll('input[type="file"]'))
    input.addEventListener('change', () => readChosen(input));
  for (const zone of document.querySelectorAll('.drop')) acceptDrops(zone);
  $('#unmint-run').addEventListener('click', () => afterReading(runUnmint));
  $('#remint-check').addEventListener('click', () => afterReading(() => runRemint(true)));
  $('#remint-run').addEventListener('click', () => afterReading(() => runRemint(false)));
  $('#map').addEventListener('mousemove', pointAt);
  $('#map').addEventListener('keydown', moveCursor);

  createUnmintRemint().then((module) => {
    programs = module;
    $('#version').textContent = 'Version: ' + module.version().trim().split('\n').join(', ');
    document.body.dataset.ready = 'yes';
    updateButtons();
  });
})();
