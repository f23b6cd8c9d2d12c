// ---- Go to an address, and find bytes or text, in the image the bytes
// show: the typed bytes among them

// An address of `window` to give as an example, in hex without 0x: all
// eight digits where the programs write eight.
const exampleAddress = (window) => (window.base + Math.min(0x1f00, window.size - 1)).toString(16).toUpperCase()
  .padStart(window.digits > 5 ? window.digits : 0, '0');

// An address typed in hex, with 0x or without, that lies in the image of
// `window`: its place there.
function addressOf(typed, window) {
  const text = typed.trim();
  const digits = /^(?:0x)?([0-9a-f]+)$/i.exec(text);
  const example = `as ${exampleAddress(window)} or 0x${exampleAddress(window)}`;
  if (!text) return { error: `Type an address in hex first, ${example}.` };
  if (!digits) return { error: `${quoted(text)} is no address: type it in hex, ${example}.` };
  const address = parseInt(digits[1], 16);
  if (address < window.base || address > window.last)
    return { error: `${quoted(text)} lies outside the image, whose addresses run from ` +
      `${addressText(window, window.base)} to ${addressText(window, window.last)}.` };
  return { place: address - window.base };
}

// What to find: hex bytes, two digits each, apart or together, each
// group with 0x or without; or text, as the bytes of its printable ASCII.
function patternOf(typed, as) {
  if (as === 'text') {
    if (!typed) return { error: 'Type the text to find first.' };
    const other = [...typed].find((character) => !printable(character.codePointAt(0)));
    if (other !== undefined)
      return { error: `Only printable ASCII can be found as text, and ${quoted(other)} is not: give its bytes ` +
        'in hex.' };
    return { bytes: Uint8Array.from(typed, (character) => character.charCodeAt(0)), words: quoted(typed) };
  }
  const groups = typed.trim().split(/[\s,]+/).filter(Boolean);
  if (!groups.length) return { error: 'Type the bytes to find first, as 4A 5A 1D.' };
  const wrong = groups.find((group) => !/^(?:0x)?(?:[0-9a-f]{2})+$/i.test(group));
  if (wrong !== undefined)
    return { error: `${quoted(wrong)} is not hex bytes: give each byte as two hex digits, as 4A 5A 1D.` };
  const digits = groups.map((group) => group.replace(/^0x/i, '')).join('');
  const bytes = Uint8Array.from(digits.match(/../g), (pair) => parseInt(pair, 16));
  return { bytes, words: Array.from(bytes, hexPair).join(' ') };
}

// Where `pattern` first starts in `bytes` at `from` or after, or -1.
function matchFrom(bytes, pattern, from) {
  const last = bytes.length - pattern.length;
  for (let at = bytes.indexOf(pattern[0], from); at >= 0 && at <= last; at = bytes.indexOf(pattern[0], at + 1)) {
    let i = 1;
    while (i < pattern.length && bytes[at + i] === pattern[i]) ++i;
    if (i === pattern.length) return at;
  }
  return -1;
}

// Where `pattern` last starts in `bytes` before `before`, or -1.
function matchBefore(bytes, pattern, before) {
  for (let at = Math.min(before - 1, bytes.length - pattern.length); at >= 0; --at) {
    at = bytes.lastIndexOf(pattern[0], at);
    if (at < 0) break;
    let i = 1;
    while (i < pattern.length && bytes[at + i] === pattern[i]) ++i;
    if (i === pattern.length) return at;
  }
  return -1;
}

// The next (or previous) match of the find field's bytes from the
// cursor, round the image's end when none is left that way, selected
// and said: where it lies, which of how many, and whether the search
// went round.
function find(forward) {
  const shown = shownResult();
  if (!shown) return;
  if (!shown.image) {
    say('This run made no image to search.');
    return;
  }
  const pattern = patternOf($('#find').value, $('#find-as').value);
  if (pattern.error) {
    say(pattern.error);
    return;
  }
  const window = windowShown(shown);
  const bytes = shown.image.subarray(0, window.size);
  const wanted = pattern.bytes;
  const range = selectedRange();
  // From the match this find shows, on to the next; else from the cursor on.
  const onMatch = Boolean(range) && range[0] === cursor && range[1] - range[0] + 1 === wanted.length &&
    matchFrom(bytes, wanted, cursor) === cursor;
  let at = forward ? matchFrom(bytes, wanted, onMatch ? cursor + 1 : cursor) : matchBefore(bytes, wanted, cursor);
  const wrapped = at < 0;
  if (wrapped) at = forward ? matchFrom(bytes, wanted, 0) : matchBefore(bytes, wanted, bytes.length);
  if (at < 0) {
    say(`${pattern.words} is not in the image.`);
    return;
  }
  let count = 0;
  let which = 0;
  for (let match = matchFrom(bytes, wanted, 0); match >= 0; match = matchFrom(bytes, wanted, match + 1)) {
    ++count;
    if (match === at) which = count;
  }
  selection = { anchor: at + wanted.length - 1, end: at };
  describe(at, 'keep');
  say((wrapped ? `Past the ${forward ? 'end of the image, from its start' : 'start of the image, from its end'}: `
    : '') + `${pattern.words} at ${addressText(window, window.base + at)}, ` +
    (count === 1 ? 'the only match in the image.' : `match ${number(which)} of ${number(count)}.`));
}

function goTo() {
  const shown = shownResult();
  if (!shown) return;
  const wanted = addressOf($('#goto').value, windowShown(shown));
  if (wanted.error) {
    say(wanted.error);
    return;
  }
  say('');
  describe(wanted.place);
  panes[lastPane].focus();
}

// In the find field, Enter and F3 find the next match, with Shift the
// previous one.
function findKey(event) {
  if (event.key !== 'Enter' && event.key !== 'F3') return;
  event.preventDefault();
  find(!event.shiftKey);
}
