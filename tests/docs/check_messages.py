"""Every message the programs compose appears in README's Messages and in
a manual page.

    python3 check_messages.py PROJECT_ROOT

The messages are read from the sources as they stand, by their words, not
by the names of the functions that compose them: each string literal of
report/*.cpp, and of each program's screen_texts.hpp but its help, is cut
where a value goes in (a printf conversion; the literal's own ends, where
the code adds a name or a number), and each piece that holds at least two
words must appear, with its spacing collapsed, in the Messages section of
README.md and in the manual pages as they read once rendered. A piece of
one word (", or ", "place") says too little to look for."""

import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])


def literals(source):
    """(text, declaration) for each string literal of C++ `source`, the
    adjacent ones joined as the compiler joins them; `declaration` is the
    name of the last `std::string_view NAME` before it, or ""."""
    found = []
    declaration = ""
    i, n = 0, len(source)
    last_end = None  # where the previous literal ended, for joining
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
        elif source.startswith("/*", i):
            i = source.index("*/", i) + 2
        elif c == "#" and (i == 0 or source[i - 1] == "\n"):
            i = source.find("\n", i)  # #include "..." and the like
            i = n if i < 0 else i
        elif c == "'" and i > 0 and source[i - 1].isalnum():
            i += 1  # a digit separator
        elif c == "'":
            i += 1
            while source[i] != "'":
                i += 2 if source[i] == "\\" else 1
            i += 1
        elif c == '"':
            text, i = read_literal(source, i + 1)
            if last_end is not None and source[last_end:i - len(text) - 2].strip() == "" and found:
                found[-1] = (found[-1][0] + text, found[-1][1])
            else:
                found.append((text, declaration))
            last_end = i
        else:
            match = re.compile(r"string_view\s+(\w+)").match(source, i)
            if match:
                declaration = match.group(1)
                i = match.end()
            else:
                if not c.isspace():
                    last_end = None
                i += 1
    return found


ESCAPES = {"n": "\n", "t": "\t", '"': '"', "'": "'", "\\": "\\", "?": "?"}


def read_literal(source, i):
    """The text of the literal whose body starts at `i`, and where it ends."""
    text = []
    while source[i] != '"':
        if source[i] == "\\":
            nxt = source[i + 1]
            if nxt == "x":
                digits = re.compile(r"[0-9A-Fa-f]+").match(source, i + 2).group(0)
                text.append(chr(int(digits, 16)))
                i += 2 + len(digits)
                continue
            text.append(ESCAPES.get(nxt, nxt))
            i += 2
        else:
            text.append(source[i])
            i += 1
    return "".join(text), i + 1


CONVERSION = re.compile(r"%[-+ #0]*[0-9*]*(?:\.[0-9*]+)?(?:hh|h|ll|l|z|j|t)?[diouxXcsp]")
WORD = re.compile(r"[A-Za-z]{2,}")


def pieces(text):
    """The parts of a literal between the values put into it, with at
    least two words."""
    for piece in CONVERSION.split(text):
        piece = " ".join(piece.split())
        if len(WORD.findall(piece)) >= 2:
            yield piece


def collapsed(text):
    return " ".join(text.split())


def readme_messages():
    text = (root / "README.md").read_text(encoding="utf-8")
    start = text.index("\n## Messages\n")
    end = text.find("\n## ", start + 1)
    return collapsed(text[start:end if end >= 0 else len(text)])


# What the manual pages' few escapes stand for.
ROFF_ESCAPES = {r"\-": "-", r"\(dq": '"', r"\(lq": '"', r"\(rq": '"', r"\(aq": "'", r"\e": "\\", r"\&": "",
                r"\ ": " ", r"\fB": "", r"\fI": "", r"\fR": "", r"\fP": ""}
ROFF_ESCAPE = re.compile("|".join(re.escape(e) for e in sorted(ROFF_ESCAPES, key=len, reverse=True)))
# The macros that set their arguments one after another without a blank.
ALTERNATING = {"BR", "RB", "IB", "BI", "IR", "RI"}


def roff_arguments(line):
    """The arguments of a macro line, as roff splits them."""
    arguments, i = [], 0
    while i < len(line):
        if line[i] == " ":
            i += 1
        elif line[i] == '"':
            argument, i = [], i + 1
            while i < len(line):
                if line.startswith('""', i):
                    argument.append('"')
                    i += 2
                elif line[i] == '"':
                    i += 1
                    break
                else:
                    argument.append(line[i])
                    i += 1
            arguments.append("".join(argument))
        else:
            end = line.find(" ", i)
            end = len(line) if end < 0 else end
            arguments.append(line[i:end])
            i = end
    return arguments


def page_text(path):
    """A manual page's words as it reads rendered, without the line breaks."""
    words = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith('.\\"'):
            continue
        if line.startswith("."):
            macro, _, rest = line[1:].partition(" ")
            arguments = roff_arguments(rest)
            line = ("" if macro in ALTERNATING else " ").join(arguments)
        words.append(ROFF_ESCAPE.sub(lambda m: ROFF_ESCAPES[m.group(0)], line))
    return collapsed(" ".join(words))


# Where each source's words go: the sources and the manual pages that must
# hold them. json_run's literals are the syntax of --json's object, whose
# keys README's JSON and the pages' JSON OUTPUT describe.
pages = {path.name: page_text(path) for path in sorted((root / "man").glob("*.1"))}
report = set((root / "report").glob("*.cpp")) | set((root / "report").glob("*.hpp"))
SOURCES = [
    (sorted(report - {root / "report/json_run.cpp"}), list(pages)),
    ([root / "unmint/screen_texts.hpp"], ["unmint.1"]),
    ([root / "remint/screen_texts.hpp"], ["remint.1"]),
]
# Help is a document of its own: the texts declared under a name that
# starts with this are left out.
HELP = "help_"

readme = readme_messages()
missing = 0
checked = 0
for files, page_names in SOURCES:
    for path in files:
        if not path.is_file():
            sys.exit(f"{path.relative_to(root)} is gone: name in SOURCES where its words are now")
        for text, declaration in literals(path.read_text(encoding="utf-8")):
            if declaration.startswith(HELP):
                continue
            for piece in pieces(text):
                checked += 1
                where = []
                if piece not in readme:
                    where.append("README.md's Messages")
                if not any(piece in pages[name] for name in page_names):
                    where.append(" or ".join(f"man/{name}" for name in page_names))
                if where:
                    missing += 1
                    print(f"{path.relative_to(root)}: {piece!r} is not in {' nor in '.join(where)}")
if checked == 0:
    sys.exit("no message found in the sources: has report/ moved?")
if missing:
    sys.exit(f"{missing} of {checked} pieces of messages are not in the documents")
print(f"{checked} pieces of messages, each in README.md's Messages and a manual page")
