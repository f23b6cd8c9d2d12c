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

from cpp_words import collapsed, literals, pieces

root = pathlib.Path(sys.argv[1])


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
