#!/usr/bin/env python3
"""The schema's closed list of warning ids, and the manual pages' list of
them, are the programs' own table:

    python3 check_schema_ids.py SCHEMA NOTE_ID_HEADER [PAGE...]"""
import json
import re
import sys

schema_path, header_path = sys.argv[1:3]
pages = sys.argv[3:]
with open(schema_path, encoding="utf-8") as f:
    listed = json.load(f)["definitions"]["warning"]["properties"]["id"]["enum"]
with open(header_path, encoding="utf-8") as f:
    table = re.findall(r'\{NoteId::(\w+), "(\w+)", NoteKind::\w+\}', f.read())
names = [name for _, name in table]
if any(id != name for id, name in table):
    sys.exit("note_table: a row whose name is not its id")
if listed != names:
    sys.exit(f"the schema lists {listed}\nthe table holds {names}")
for page in pages:
    with open(page, encoding="utf-8") as f:
        text = f.read()
    start = text.index("The ids are a closed list")
    listed_there = re.findall(r"^\.BR (\w+) [,.]$", text[start:text.index(".TP", start)], re.M)
    if listed_there != names:
        sys.exit(f"{page} lists {listed_there}\nthe table holds {names}")
print(f"{len(names)} ids, the same in the schema and {len(pages)} manual pages")
