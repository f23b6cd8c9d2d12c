"""The page's module holds none of the programs' words and calls none of
the functions that word a refusal: it learns how a run ended from the
run's typed outcome, and the page words its verdict itself.

    python3 check_page_words.py PROJECT_ROOT [MODULE]

MODULE is web/module.cpp unless another file is given. The programs'
words are the string literals of report/ and of each program's
screen_texts.hpp. The module fails for a piece of one of them of two
words or more that a literal of its own holds, and for a literal of its
own of two words or more that one of theirs holds (a search for part of
a message); for reaching a program's fixed lines (including its
screen_texts.hpp, or naming its `text::`); and for including
report/refusals.hpp or calling any function that header declares, the
words of every refusal."""

import pathlib
import re
import sys

from cpp_words import code_only, collapsed, literals, pieces

root = pathlib.Path(sys.argv[1])
module = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else root / "web/module.cpp"
shown = module.name if len(sys.argv) > 2 else module.relative_to(root)
source = module.read_text(encoding="utf-8")

words_of = sorted((root / "report").glob("*.[ch]pp")) + [root / "unmint/screen_texts.hpp",
                                                          root / "remint/screen_texts.hpp"]
theirs = []  # (piece, file)
for path in words_of:
    for text, _ in literals(path.read_text(encoding="utf-8")):
        theirs.extend((piece, path.relative_to(root)) for piece in pieces(text))
if not theirs:
    sys.exit("no words found in report/ and the screen texts: have they moved?")

findings = []
own = [collapsed(text) for text, _ in literals(source)]
for piece, path in theirs:
    for text in own:
        if piece in text:
            findings.append(f"{shown}: {text!r} holds {piece!r}, words of {path}")
for text in own:
    for piece in pieces(text):
        holders = sorted({str(path) for their, path in theirs if piece in their and piece != their})
        if holders:
            findings.append(f"{shown}: {piece!r} is part of the words of {', '.join(holders)}")

includes = re.findall(r'^\s*#\s*include\s*"([^"]+)"', source, re.M)
for included in includes:
    if included.endswith("/screen_texts.hpp"):
        findings.append(f"{shown}: includes {included}, a program's fixed lines")
    if included == "report/refusals.hpp":
        findings.append(f"{shown}: includes {included}, the words of every refusal")
code = code_only(source)
if re.search(r"\btext::", code):
    findings.append(f"{shown}: names a program's fixed lines (text::)")
refusals = root / "report/refusals.hpp"
wording = set(re.findall(r"^[\w:<>&*\s]*?\b(\w+)\(", code_only(refusals.read_text(encoding="utf-8")), re.M))
if not wording:
    sys.exit("report/refusals.hpp declares no function: has it moved?")
for name in sorted(wording):
    if re.search(rf"\b{name}\s*\(", code):
        findings.append(f"{shown}: calls {name}, which words a refusal (report/refusals.hpp)")

for finding in findings:
    print(finding)
if findings:
    sys.exit(f"{len(findings)} findings: the page reads a run's outcome, not its words")
print(f"{shown} holds none of the {len(theirs)} pieces of the programs' words and calls none of the "
      f"{len(wording)} functions that word a refusal")
