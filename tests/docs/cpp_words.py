"""The words of C++ sources, read as the compiler reads their string
literals: shared by the checks that hold the programs' words to the
documents and keep them out of the page's module."""

import re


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



# A comment, a preprocessor line, or a string or character literal (not
# a digit separator, which follows a digit).
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|^[ \t]*#[^\n]*|"(?:\\.|[^"\\])*"|(?<!\w)\'(?:\\.|[^\'\\\n])*\'',
                      re.S | re.M)


def code_only(source):
    """`source` with its comments, preprocessor lines and literals blanked
    out: what is left is what it calls."""
    return NOT_CODE.sub(" ", source)
