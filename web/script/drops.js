// ---- Drops: anywhere on the page, sorted by the programs' name rule

function takeDropped(files) {
  const news = [];
  if (!programs) {
    showDropNews(['Nothing taken: the programs did not load (see above).']);
    return;
  }
  const byKind = { records: [], image: [] };
  for (const file of files) {
    const kind = programs.kindOfName(file.name);
    if (kind) byKind[kind].push(file);
    else news.push(`${file.name}: not taken, since a record file's name holds ${recordNames()}, and an ` +
      'image\'s .bin or .BIN.');
  }
  for (const [kind, words] of [['records', 'record files'], ['image', 'images']]) {
    const list = byKind[kind];
    if (list.length > 1) {
      news.push(`${list.length} ${words} dropped at once (${list.map((file) => file.name).join(', ')}): none ` +
        'taken; drop one at a time.');
      continue;
    }
    if (!list.length) continue;
    if (kind === 'records') {
      takeFile('unmint-records', list[0], 'dropped');
      takeFile('remint-records', list[0], 'dropped');
      news.push(`${list[0].name}: taken as the record file of both the extraction and the write-back.`);
    } else {
      takeFile('remint-image', list[0], 'dropped');
      news.push(`${list[0].name}: taken as the image of the write-back.`);
    }
  }
  showDropNews(news);
}

function showDropNews(news) {
  const box = $('#drop-news');
  box.textContent = news.join(' ');
  box.hidden = !news.length;
}

function acceptDrops() {
  const veil = $('#drop-veil');
  let depth = 0;
  // Whatever is dropped, the browser must never open or save it itself.
  window.addEventListener('dragenter', (event) => {
    event.preventDefault();
    ++depth;
    veil.hidden = false;
  });
  window.addEventListener('dragover', (event) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('dragleave', () => {
    depth = Math.max(0, depth - 1);
    if (!depth) veil.hidden = true;
  });
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    depth = 0;
    veil.hidden = true;
    if (event.dataTransfer && event.dataTransfer.files.length) takeDropped([...event.dataTransfer.files]);
  });
}
